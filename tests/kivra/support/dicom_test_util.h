// Helpers shared by the DICOM toolkit tests: byte builders, temporary files,
// and the DCMTK oracle (dcmdump text parsed into elements).
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace dicomtest {

inline const char* kPydicomData = "/usr/lib/python3/dist-packages/pydicom/data";

std::string RunCommand(const std::string& command, int* status = nullptr);
bool HaveTool(const char* name);
std::filesystem::path TempDir();
std::string WriteTempFile(const std::string& name, const std::vector<uint8_t>& bytes);
std::string PydicomFile(const std::string& name);  // empty when missing
std::vector<std::string> AllPydicomFiles();

// Little builder for element streams.
struct Bytes {
    std::vector<uint8_t> b;
    bool big = false;
    Bytes& u8(uint8_t v) {
        b.push_back(v);
        return *this;
    }
    Bytes& u16(uint16_t v);
    Bytes& u32(uint32_t v);
    Bytes& raw(const std::string& s) {
        b.insert(b.end(), s.begin(), s.end());
        return *this;
    }
    Bytes& zeros(size_t n) {
        b.insert(b.end(), n, 0);
        return *this;
    }
    Bytes& tag(uint16_t g, uint16_t e) { return u16(g).u16(e); }
    // Explicit VR element with a short (2-byte) or long (4-byte) length form.
    Bytes& expl(uint16_t g, uint16_t e, const char* vr, const std::string& value);
    Bytes& explLong(uint16_t g, uint16_t e, const char* vr, uint32_t length);
    Bytes& impl(uint16_t g, uint16_t e, const std::string& value);
    Bytes& preambleMeta(const char* syntaxUid);  // 128 zeros, DICM, explicit LE meta
};

// One element line of dcmdump (top level only).
struct DumpElement {
    uint16_t group = 0, element = 0;
    std::string vr;
    std::string value;  // raw text between VR and "#"
    int depth = 0;      // nesting level (2 blanks of indentation per level)
};
// dcmdump -q -dc -Un +L -M output of the file's top-level elements (with allLevels
// also those inside sequence items, depth set); ok false when dcmdump failed.
std::vector<DumpElement> Dcmdump(const std::string& file, bool* ok, bool withPixels = false, bool allLevels = false);

}  // namespace dicomtest
