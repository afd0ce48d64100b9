/*
 * Runs command-line tools and reads their output, keeps a scratch folder for the process, and
 * builds DICOM byte streams by hand. RunCommand carries both the tool probe and Dcmdump. The Bytes
 * methods append to one buffer and return the builder, so chained calls appear in stream order,
 * and the big flag sets the byte order of the numbers appended after it changes.
 */
#include "dicom_test_util.h"
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace dicomtest {

// Drains the pipe before pclose, so a command with much output can't block on a full pipe. Status
// is the exit code, or -1 when the pipe did not open or a signal ended the command.
std::string RunCommand(const std::string& command, int* status) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) {
        if (status) *status = -1;
        return out;
    }
    std::array<char, 65536> buf;
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
    const int rc = pclose(p);
    if (status) *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    return out;
}

bool HaveTool(const char* name) {
    int st = 0;
    RunCommand(std::string("command -v ") + name + " >/dev/null 2>&1", &st);
    return st == 0;
}

std::filesystem::path TempDir() {
    // Removed again when the test program ends.
    struct Dir {
        std::filesystem::path path;
        // The process id keeps test programs running at the same time out of each other's folder.
        Dir() : path(std::filesystem::temp_directory_path() / ("kvr_dicom_test_" + std::to_string(getpid()))) {
            std::filesystem::create_directories(path);
        }
        ~Dir() {
            // With an error_code a failed removal is reported, not thrown out of the destructor at
            // exit.
            std::error_code ec;
            std::filesystem::remove_all(path, ec);
        }
    };
    static Dir dir;
    return dir.path;
}

std::string WriteTempFile(const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::string path = (TempDir() / name).string();
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
}

std::string PydicomFile(const std::string& name) {
    const std::string p = std::string(kPydicomData) + "/test_files/" + name;
    return std::filesystem::exists(p) ? p : std::string();
}

std::vector<std::string> AllPydicomFiles() {
    std::vector<std::string> files;
    for (const char* sub : {"test_files", "charset_files", "palettes"}) {
        const std::filesystem::path dir = std::filesystem::path(kPydicomData) / sub;
        if (!std::filesystem::exists(dir)) continue;
        for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
            if (!e.is_regular_file()) continue;
            const std::string ext = e.path().extension().string();
            if (ext == ".py" || ext == ".pyc" || ext == ".txt" || ext == ".json" || ext == ".md" || ext == ".gz" ||
                ext == ".dump")
                continue;
            files.push_back(e.path().string());
        }
    }
    // Directory iteration has no fixed order; sorting gives the same list on each run.
    std::sort(files.begin(), files.end());
    return files;
}

Bytes& Bytes::u16(uint16_t v) {
    if (big) {
        b.push_back(uint8_t(v >> 8));
        b.push_back(uint8_t(v));
    } else {
        b.push_back(uint8_t(v));
        b.push_back(uint8_t(v >> 8));
    }
    return *this;
}

// Leaves the order inside each half to u16: 0x01020304 becomes 04 03 02 01, or 01 02 03 04 when
// big is set.
Bytes& Bytes::u32(uint32_t v) {
    if (big) {
        u16(uint16_t(v >> 16));
        u16(uint16_t(v));
    } else {
        u16(uint16_t(v));
        u16(uint16_t(v >> 16));
    }
    return *this;
}

Bytes& Bytes::expl(uint16_t g, uint16_t e, const char* vr, const std::string& value) {
    tag(g, e).raw(vr);
    // These VRs take two reserved zero bytes and a 32-bit length. The others get a 16-bit length,
    // so their value must stay below 65536 bytes.
    static const char* longForm[] = {"OB", "OW", "OF", "OD", "SQ", "UN", "UT", "UC", "UR", "OL", "OV", "SV", "UV"};
    bool isLong = false;
    for (const char* l : longForm) isLong |= std::strcmp(l, vr) == 0;
    if (isLong) u16(0).u32(uint32_t(value.size()));
    else u16(uint16_t(value.size()));
    return raw(value);
}

// Writes the header alone; length need not match what the caller appends, as with 0xFFFFFFFF for
// undefined length.
Bytes& Bytes::explLong(uint16_t g, uint16_t e, const char* vr, uint32_t length) {
    return tag(g, e).raw(vr).u16(0).u32(length);
}

Bytes& Bytes::impl(uint16_t g, uint16_t e, const std::string& value) {
    return tag(g, e).u32(uint32_t(value.size())).raw(value);
}

Bytes& Bytes::preambleMeta(const char* syntaxUid) {
    const bool wasBig = big;
    // The meta group is little endian whatever the data set uses, so the caller's order is put
    // aside and restored at the end.
    big = false;
    std::string uid = syntaxUid;
    if (uid.size() & 1) uid.push_back('\0');
    zeros(128).raw("DICM");
    expl(0x0002, 0x0000, "UL", std::string("\0\0\0\0", 4));
    // The group length was written as zero and is patched once the size is known. A 19-character
    // UID is padded to 20 bytes, its element takes 4 + 2 + 2 + 20 bytes, and 28 goes in here.
    const size_t lengthAt = b.size() - 4;
    const size_t start = b.size();
    expl(0x0002, 0x0010, "UI", uid);
    const uint32_t groupLength = uint32_t(b.size() - start);
    std::memcpy(&b[lengthAt], &groupLength, 4);
    big = wasBig;
    return *this;
}

std::vector<DumpElement> Dcmdump(const std::string& file, bool* ok, bool withPixels, bool allLevels) {
    std::vector<DumpElement> out;
    int st = 0;
    const std::string cmd =
        std::string("dcmdump -q -dc -Un +L ") + (withPixels ? "" : "-M ") + "'" + file + "' 2>/dev/null";
    const std::string text = RunCommand(cmd, &st);
    if (ok) *ok = st == 0;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        const size_t indent = line.find_first_not_of(' ');
        if (indent == std::string::npos || (indent > 0 && !allLevels)) continue;
        line.erase(0, indent);
        if (line.size() < 14 || line[0] != '(' || line[5] != ',' || line[10] != ')') continue;
        DumpElement e;
        e.depth = int(indent / 2);
        e.group = uint16_t(std::stoul(line.substr(1, 4), nullptr, 16));
        e.element = uint16_t(std::stoul(line.substr(6, 4), nullptr, 16));
        if (e.group == 0xFFFE) continue;  // delimiters are printed as lines of their own
        e.vr = line.substr(12, 2);
        // Searching from the right keeps a value that itself contains " #" whole.
        const size_t hash = line.rfind(" #");
        std::string v = line.substr(15, hash == std::string::npos ? std::string::npos : hash - 15);
        while (!v.empty() && v.back() == ' ') v.pop_back();
        e.value = v;
        out.push_back(e);
    }
    return out;
}

}  // namespace dicomtest
