/*
 * Turns a media record's file name into the name the player opens, and serves the prefixed names
 * by pulling the MPEG-2 stream out of a DICOM file. FullScreenMediaName checks the path and adds
 * the prefix; the opener set up by RegisterDicomVideoSource later gets the rest of that name,
 * loads the whole file and hands it to ReadDicomVideoStream. That function walks the elements with
 * Reader, skipping nested sequences, until it meets the pixel data. The opener must be registered
 * before the player is given a prefixed name.
 */
#include "orvoview/viewer/fullscreen/FullScreenVideoSource.h"

#include <cstring>
#include <fstream>

#include "orvoview/viewer/engine/VideoPath.h"
#include "platform/forms/core/Strings.h"
#include "platform/media/MediaStream.h"

namespace orvoview::viewer {

namespace {

constexpr uint32_t kUndefined = 0xFFFFFFFFu;
// Sequences and items each take a level: a sequence at depth 0 has its items at 1 and a sequence
// inside them at 2. The limit bounds the recursion on deeply nested input.
constexpr int kMaxDepth = 32;
// 2 GiB; the cast comes before the shift because the result does not fit a 32-bit int.
constexpr uint64_t kMaxFileBytes = uint64_t(2) << 30;

struct Header {
    uint16_t group = 0, element = 0;
    // Two letters and a terminating zero, so that strcmp can be used on it; empty for item and
    // delimiter tags.
    char vr[3] = {};
    uint32_t length = 0;
    bool Is(uint16_t g, uint16_t e) const { return group == g && element == e; }
};

// Explicit VR little endian, the only encoding of the MPEG-2 transfer syntaxes.
class Reader {
public:
    explicit Reader(const std::vector<uint8_t>& b, size_t pos = 0) : b_(b), pos_(pos) {}
    bool AtEnd() const { return pos_ >= b_.size(); }
    size_t Pos() const { return pos_; }
    void Rewind(size_t pos) { pos_ = pos; }
    bool Skip(uint64_t n) {
        // Compared with the bytes left, not as pos_ + n, which could wrap. Each advance is checked
        // this way, so pos_ stays within the buffer and the subtraction cannot go below zero.
        if (n > b_.size() - pos_) return false;
        pos_ += size_t(n);
        return true;
    }
    bool Next(Header& h) {
        if (!U16(h.group) || !U16(h.element)) return false;
        // Items and delimiters carry no VR: a 32-bit length follows the tag directly, 8 bytes in
        // all.
        if (h.group == 0xFFFE) {
            h.vr[0] = 0;
            return U32(h.length);
        }
        if (b_.size() - pos_ < 2) return false;
        h.vr[0] = char(b_[pos_]), h.vr[1] = char(b_[pos_ + 1]), h.vr[2] = 0;
        pos_ += 2;
        // These VRs have two reserved bytes and a 32-bit length, a 12-byte header; the others have
        // a 16-bit length and an 8-byte header. Taking one for the other would misplace every
        // later element.
        static const char* const kLong[] = {"OB", "OW", "OF", "SQ", "UT", "UN", "UC",
                                            "UR", "OD", "OL", "OV", "SV", "UV"};
        for (const char* v : kLong)
            if (std::strcmp(h.vr, v) == 0) return Skip(2) && U32(h.length);
        uint16_t n = 0;
        if (!U16(n)) return false;
        h.length = n;
        return true;
    }
    bool Bytes(uint32_t n, std::vector<uint8_t>& out) {
        if (n > b_.size() - pos_) return false;
        // Appends, so successive fragments join into one stream.
        out.insert(out.end(), b_.begin() + long(pos_), b_.begin() + long(pos_ + n));
        pos_ += n;
        return true;
    }
    // Values are padded to even length, so the padding must go before comparing: the 23 characters
    // of the Main Level UID are stored as 24 bytes. If fewer than n bytes are left, the result is
    // empty and the position stays.
    std::string Text(uint32_t n) {
        std::vector<uint8_t> v;
        if (!Bytes(n, v)) return {};
        std::string s(v.begin(), v.end());
        while (!s.empty() && (s.back() == '\0' || s.back() == ' ')) s.pop_back();
        return s;
    }

private:
    bool U16(uint16_t& v) {
        if (b_.size() - pos_ < 2) return false;
        v = uint16_t(b_[pos_] | b_[pos_ + 1] << 8);
        pos_ += 2;
        return true;
    }
    bool U32(uint32_t& v) {
        if (b_.size() - pos_ < 4) return false;
        v = uint32_t(b_[pos_]) | uint32_t(b_[pos_ + 1]) << 8 | uint32_t(b_[pos_ + 2]) << 16 |
            uint32_t(b_[pos_ + 3]) << 24;
        pos_ += 4;
        return true;
    }
    const std::vector<uint8_t>& b_;
    size_t pos_;
};

// Declared ahead because SkipItem and SkipSequence call each other.
bool SkipSequence(Reader& r, int depth);

// Elements of an item of undefined length, up to its delimiter.
bool SkipItem(Reader& r, int depth) {
    if (depth > kMaxDepth) return false;
    Header h;
    while (r.Next(h)) {
        if (h.Is(0xFFFE, 0xE00D)) return true;
        if (h.length == kUndefined) {
            if (!SkipSequence(r, depth + 1)) return false;
        } else if (!r.Skip(h.length)) {
            return false;
        }
    }
    // The data ran out before the delimiter, which counts as damage.
    return false;
}

// Items of a sequence of undefined length, up to its delimiter.
bool SkipSequence(Reader& r, int depth) {
    if (depth > kMaxDepth) return false;
    Header h;
    while (r.Next(h)) {
        if (h.Is(0xFFFE, 0xE0DD)) return true;
        if (!h.Is(0xFFFE, 0xE000)) return false;
        if (h.length == kUndefined) {
            if (!SkipItem(r, depth + 1)) return false;
        } else if (!r.Skip(h.length)) {
            return false;
        }
    }
    return false;
}

bool Fail(std::string* error, const char* text) {
    if (error) *error = text;
    return false;
}

}  // namespace

bool ReadDicomVideoStream(const std::vector<uint8_t>& file, std::vector<uint8_t>& out, std::string* error) {
    out.clear();
    size_t start = 0;
    // A DICOM file: a 128-byte preamble, "DICM", then the meta group.
    constexpr size_t kPreamble = 128, kMetaStart = kPreamble + 4;
    // Without the preamble and mark, reading starts at byte 0, so a bare meta group is accepted
    // too.
    if (file.size() >= kMetaStart && std::memcmp(file.data() + kPreamble, "DICM", 4) == 0) start = kMetaStart;
    Reader r(file, start);
    std::string syntax;
    Header h;
    // The file meta group.
    for (;;) {
        const size_t at = r.Pos();
        if (!r.Next(h)) return Fail(error, "not a DICOM file");
        if (h.group != 0x0002) {
            // The header just read belongs to the data set, so the main loop must read it again.
            r.Rewind(at);
            break;
        }
        if (h.length == kUndefined) return Fail(error, "damaged file meta information");
        if (h.element == 0x0010) syntax = r.Text(h.length);
        else if (!r.Skip(h.length)) return Fail(error, "truncated file meta information");
    }
    // MPEG-2 Main Profile at Main Level, and at High Level.
    if (syntax != "1.2.840.10008.1.2.4.100" && syntax != "1.2.840.10008.1.2.4.101")
        return Fail(error, "not an MPEG-2 video object");
    while (r.Next(h)) {
        if (h.Is(0x7FE0, 0x0010)) {
            if (h.length != kUndefined) return Fail(error, "pixel data not encapsulated");
            // The first item is the offset table, not video, and is skipped even when its length
            // is 0. Items of 0, 100 and 50 bytes give a stream of 150.
            bool offsetTable = true;
            while (r.Next(h)) {
                if (h.Is(0xFFFE, 0xE0DD)) {
                    if (out.empty()) return Fail(error, "no video stream");
                    return true;
                }
                if (!h.Is(0xFFFE, 0xE000) || h.length == kUndefined) return Fail(error, "damaged pixel data");
                const bool ok = offsetTable ? r.Skip(h.length) : r.Bytes(h.length, out);
                if (!ok) break;
                offsetTable = false;
            }
            // Reached when an item is cut short or the delimiter never comes; the fragments
            // gathered so far are dropped.
            out.clear();
            return Fail(error, "truncated video stream");
        }
        if (h.length == kUndefined) {
            // An undefined length can't be skipped by count, so the nested items are walked to the
            // closing delimiter.
            if (!SkipSequence(r, 0)) return Fail(error, "damaged data set");
        } else if (!r.Skip(h.length)) {
            return Fail(error, "truncated data set");
        }
    }
    return Fail(error, "no pixel data");
}

// The prefix goes on after the check, since CheckedVideoPath must see the bare path. ShowMedia
// reports nullopt as a bad file name.
std::optional<orvo::forms::String> FullScreenMediaName(const orvo::forms::String& fileName, bool mpeg2Dicom,
                                                       const orvo::forms::String& cdFolder) {
    if (cdFolder.empty()) return std::nullopt;  // no folder to check against: nothing is handed on
    std::optional<orvo::forms::String> path = CheckedVideoPath(fileName, cdFolder);
    if (!path) return std::nullopt;
    if (mpeg2Dicom) return orvo::forms::String(kDicomVideoPrefix) + *path;
    return path;
}

void RegisterDicomVideoSource() {
    orvo::media::RegisterMediaPrefix(
        "vdicommpeg2:", [](const std::string& rest, std::string* error) -> std::unique_ptr<orvo::media::MediaStream> {
            // The rest was checked by the form; checked again, it must still be a regular local file.
            const auto path = CheckedVideoPath(orvo::forms::FromUtf8(rest), {});
            if (!path) {
                if (error) *error = "not a local file";
                return nullptr;
            }
            std::ifstream in(orvo::forms::ToUtf8(*path), std::ios::binary | std::ios::ate);
            // The file is opened at its end, so tellg gives its size; a failed open gives -1 and
            // is caught below. The limit is tested before the buffer is allocated.
            const std::streamoff size = in ? std::streamoff(in.tellg()) : -1;
            if (size < 0 || uint64_t(size) > kMaxFileBytes) {
                if (error) *error = "cannot read the file";
                return nullptr;
            }
            std::vector<uint8_t> bytes(static_cast<size_t>(size));
            // Back to the start, as opening left the position at the end.
            in.seekg(0);
            if (!in.read(reinterpret_cast<char*>(bytes.data()), size)) {
                if (error) *error = "cannot read the file";
                return nullptr;
            }
            std::vector<uint8_t> stream;
            if (!ReadDicomVideoStream(bytes, stream, error)) return nullptr;
            return orvo::media::MemoryMediaStream(std::move(stream));
        });
}

}  // namespace orvoview::viewer
