// Shared by the pixel decoding tests: our decode of a file's frame and DCMTK's
// native samples of a file, both as top-down unpadded samples (8-bit bytes,
// 16-bit little-endian words, colour as R G B), and the DCMTK tools that make
// the encoded inputs.
#pragma once
#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>
#include "platform/win32/wintypes.h"

namespace decodetest {

struct Samples {
    int width = 0, height = 0, bits = 0;  // bits per pixel of the decoded form (8, 16, 24, 48)
    std::vector<uint8_t> data;
};

// Runs a shell command; true when it exits with 0.
bool Shell(const std::string& command);
// The tools a test needs; false (with a skip message in *missing) when one is absent.
bool HaveTools(std::initializer_list<const char*> tools, std::string* missing);
// A path in the test's temporary folder.
std::string Temp(const std::string& name);
// A pydicom test file (empty when missing); palette files with palette = true.
std::string Pydicom(const std::string& name, bool palette = false);

// Samples of a DIB section.
Samples FromBitmap(HBITMAP bitmap);
// Reads the file with the toolkit and decodes a frame; empty samples and the
// reason when it fails.
Samples DecodeFile(const std::string& file, int frame, std::string* reason, int targetWidth = 0, int targetHeight = 0);
// DCMTK's native samples of frame (from 1) of a native little-endian file.
Samples Reference(const std::string& nativeFile, int frame = 1);
// Largest absolute difference of two sample sets of the same layout (-1 when the
// layouts differ); the first differing sample index in *at.
int MaxDifference(const Samples& a, const Samples& b, size_t* at = nullptr);

// A pydicom file turned into our input by a command ("" = the file itself) and
// into a native reference by another.
struct ReferenceCase {
    const char* file;
    const char* make;
    const char* oracle;
    int frame;
};
std::ostream& operator<<(std::ostream& o, const ReferenceCase& c);
// Our decode of the case's frame equals the reference's samples exactly (test
// assertions; skips when the file is not installed).
void ExpectReferenceSamples(const ReferenceCase& c);

// A decode as it came out, for comparing two decoders byte for byte: the
// section's bytes (rows bottom-up, padding included), or the error it gave.
struct Outcome {
    std::vector<uint8_t> bytes;
    int width = 0, height = 0, bits = 0;
    std::string error;
    bool operator==(const Outcome&) const = default;
};
// The outcome of a decode that gave the section (deleted here) or null.
Outcome TakeOutcome(HBITMAP bitmap);
// A 16-bit gray DIB for the encoders, pixel x of memory row y being sample(x, y).
struct Gray16Dib {
    BITMAPINFOHEADER header{};
    std::vector<uint8_t> bits;
    const BITMAPINFO* Info() const { return reinterpret_cast<const BITMAPINFO*>(&header); }
};
Gray16Dib Gray16(int width, int height, const std::function<uint16_t(int x, int y)>& sample);
// The bytes of a global block an encoder gave (empty for none), the block freed.
std::vector<uint8_t> TakeBlock(HGLOBAL block);
// Copies of a stream cut short at five places and with one byte changed
// (every third to 0xFF), `changes` of them, none in [keepFrom, keepTo).
std::vector<std::vector<uint8_t>> Damaged(const std::vector<uint8_t>& stream, uint32_t seed, int changes,
                                          size_t keepFrom = 0, size_t keepTo = 0);

// Each case decodes with ours as with the library alone (the same section or
// the same error); ours takes some of them whole and leaves the rest (test
// assertions, each failure named by `label` and the case's index).
template <class Case, class Ours, class Library, class Taken>
void ExpectTheLibrarysOutcomes(const std::vector<Case>& cases, Ours ours, Library library, Taken takenByOurs,
                               const std::string& label) {
    int same = 0, taken = 0;
    for (size_t i = 0; i < cases.size(); ++i) {
        taken += takenByOurs(cases[i]);
        const Outcome want = library(cases[i]);
        const Outcome got = ours(cases[i]);
        EXPECT_TRUE(got == want) << label << "case " << i << ": ours \"" << got.error << "\", the library's \""
                                 << want.error << "\"";
        same += got == want;
    }
    EXPECT_EQ(same, int(cases.size()));
    // Changed data bytes that still decode whole are ours; the rest the library's.
    EXPECT_GT(taken, 0);
    EXPECT_LT(taken, int(cases.size()));
}

}  // namespace decodetest
