/*
 * Turns a media name into a readable, seekable stream of bytes. ResolveMediaName tries the
 * registered prefixes first, then refuses other names that look like URLs, and opens what remains
 * as a regular local file. The prefix table is shared by the whole process and guarded by a mutex,
 * which is released before an opener runs.
 */
#include "platform/media/MediaStream.h"
#include <sys/stat.h>
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>

namespace orvo::media {
namespace {

class FileStream final : public MediaStream {
public:
    FileStream(FILE* file, int64_t size) : file_(file), size_(size) {}
    ~FileStream() override { std::fclose(file_); }
    // Bytes read before an error are still returned; -1 is given when an error left nothing to
    // return.
    int Read(uint8_t* buffer, int size) override {
        if (size <= 0) return 0;
        const size_t got = std::fread(buffer, 1, size_t(size), file_);
        if (got == 0 && std::ferror(file_)) return -1;
        return int(got);
    }
    int64_t Seek(int64_t position) override {
        if (position < 0 || fseeko(file_, off_t(position), SEEK_SET) != 0) return -1;
        return position;
    }
    int64_t Size() const override { return size_; }

private:
    FILE* file_;
    int64_t size_;
};

class MemoryStream final : public MediaStream {
public:
    explicit MemoryStream(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
    int Read(uint8_t* buffer, int size) override {
        if (size <= 0 || position_ >= bytes_.size()) return 0;
        const size_t n = std::min(bytes_.size() - position_, size_t(size));
        std::memcpy(buffer, bytes_.data() + position_, n);
        position_ += n;
        return int(n);
    }
    // Going exactly to the end is allowed, and Read then returns 0. For 100 bytes, 100 is accepted
    // and 101 gives -1 with the position unchanged.
    int64_t Seek(int64_t position) override {
        if (position < 0 || uint64_t(position) > bytes_.size()) return -1;
        position_ = size_t(position);
        return position;
    }
    int64_t Size() const override { return int64_t(bytes_.size()); }

private:
    std::vector<uint8_t> bytes_;
    size_t position_ = 0;
};

struct Prefixes {
    std::mutex lock;
    std::map<std::string, MediaStreamOpener> openers;  // lower-case prefix
};

// Built on first call, so a prefix can be registered even while other static objects are being
// initialised.
Prefixes& Registered() {
    static Prefixes p;
    return p;
}

std::string Lower(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// "scheme:" as URLs spell it; a one-letter prefix would be a drive letter.
bool HasSchemePrefix(const std::string& name) {
    // "C:\a.avi" has its colon at 1 and "my clip: 1.avi" has a space before it, so both count as
    // file names; "http:" counts as a scheme.
    const size_t colon = name.find(':');
    if (colon == std::string::npos || colon < 2 || !std::isalpha(static_cast<unsigned char>(name[0]))) return false;
    for (size_t i = 1; i < colon; ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return false;
    }
    return true;
}

}  // namespace

std::unique_ptr<MediaStream> OpenMediaFile(const std::string& path, std::string* error) {
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0) {
        if (error) *error = "File not found: " + path;
        return nullptr;
    }
    // Opening a directory for reading can succeed on some systems, and opening a pipe can block,
    // so both are refused before fopen.
    if (!S_ISREG(st.st_mode)) {
        if (error) *error = "Not a file: " + path;
        return nullptr;
    }
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        if (error) *error = "Cannot open file: " + path;
        return nullptr;
    }
    return std::make_unique<FileStream>(f, int64_t(st.st_size));
}

std::unique_ptr<MediaStream> MemoryMediaStream(std::vector<uint8_t> bytes) {
    return std::make_unique<MemoryStream>(std::move(bytes));
}

void RegisterMediaPrefix(const std::string& prefix, MediaStreamOpener opener) {
    Prefixes& p = Registered();
    std::lock_guard<std::mutex> hold(p.lock);
    p.openers[Lower(prefix)] = std::move(opener);
}

std::unique_ptr<MediaStream> ResolveMediaName(const std::string& name, std::string* error) {
    // Copied out under the lock and called after it is released, so an opener may itself register
    // or resolve names without a deadlock.
    MediaStreamOpener opener;
    size_t prefixLength = 0;
    {
        Prefixes& p = Registered();
        std::lock_guard<std::mutex> hold(p.lock);
        const std::string lower = Lower(name);
        // Lowering keeps the length, so the prefix length also fits the original name:
        // "VDICOMMPEG2:Abc" matches 12 characters and the opener gets "Abc" with its case kept.
        // The map is sorted, so of two matching prefixes the shorter wins.
        for (const auto& [prefix, open] : p.openers) {
            if (!prefix.empty() && lower.compare(0, prefix.size(), prefix) == 0) {
                opener = open;
                prefixLength = prefix.size();
                break;
            }
        }
    }
    if (opener) {
        std::string why;
        auto stream = opener(name.substr(prefixLength), &why);
        if (!stream && error) *error = why.empty() ? "Cannot open " + name : why;
        return stream;
    }
    if (HasSchemePrefix(name)) {
        if (error) *error = "Unsupported media name: " + name;
        return nullptr;
    }
    return OpenMediaFile(name, error);
}

}  // namespace orvo::media
