/*
 * Turns decoded DIB sections and DCMTK's raw dumps into one common sample layout, so that the two
 * can be compared number by number. A reference case goes from a pydicom file through an optional
 * command that makes the input, then through a second command that makes the native file; the
 * input is decoded here, the native file is dumped by dcmdump, and the largest difference must be
 * 0. Separate helpers build gray images, take over encoder blocks and decoded sections, and derive
 * damaged streams for comparing two decoders.
 */
#include "decode_support.h"
#include <gtest/gtest.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include "dicom_test_util.h"
#include "kivra/codecs/DC3DecodeError.h"
#include "kivra/codecs/DC3DibHelpers.h"
#include "kivra/codecs/DC3FrameDecoder.h"
#include "kivra/dicom/DC3ListofAttributes.h"
#include "kivra/dicom/DC3Reader.h"
#include "kivra/dicom/DC3istream.h"
#include "kivra/pixels/Dib.h"
#include "platform/win32/windows.h"

namespace decodetest {

// The redirection is appended to the end of the text, so in a pipeline or a command list it
// silences just the last command.
bool Shell(const std::string& command) {
    int status = 0;
    dicomtest::RunCommand(command + " >/dev/null 2>&1", &status);
    return status == 0;
}

// Stops at the first absent tool, so *missing names one tool even if several are absent, and stays
// untouched when all are present.
bool HaveTools(std::initializer_list<const char*> tools, std::string* missing) {
    for (const char* t : tools) {
        if (!dicomtest::HaveTool(t)) {
            *missing = std::string(t) + " is not installed";
            return false;
        }
    }
    return true;
}

std::string Temp(const std::string& name) { return (dicomtest::TempDir() / name).string(); }

std::string Pydicom(const std::string& name, bool palette) {
    const std::string p = std::string(dicomtest::kPydicomData) + (palette ? "/palettes/" : "/test_files/") + name;
    return std::filesystem::exists(p) ? p : std::string();
}

// A DIB stores colour as B G R, so the channels are reversed here to match the reference's order.
// A depth without a case keeps its size and bits but yields no data.
Samples FromBitmap(HBITMAP bm) {
    Samples s;
    dc3dib::SectionView v;
    if (!dc3dib::View(bm, &v)) return s;
    s.width = v.width;
    s.height = v.height;
    s.bits = v.bits;
    for (int y = 0; y < v.height; ++y) {
        const uint8_t* p = v.Row(y);
        for (int x = 0; x < v.width; ++x) {
            switch (v.bits) {
            case 8: s.data.push_back(p[x]); break;
            case 16: s.data.insert(s.data.end(), {p[2 * x], p[2 * x + 1]}); break;
            case 24: s.data.insert(s.data.end(), {p[3 * x + 2], p[3 * x + 1], p[3 * x]}); break;
            case 32: s.data.insert(s.data.end(), {p[4 * x + 3], p[4 * x + 2], p[4 * x + 1], p[4 * x]}); break;
            case 48:
                // Channels run backwards, but the two bytes of each word keep their order, low
                // byte first.
                for (int c = 2; c >= 0; --c) s.data.insert(s.data.end(), {p[6 * x + 2 * c], p[6 * x + 2 * c + 1]});
                break;
            }
        }
    }
    return s;
}

Samples DecodeFile(const std::string& file, int frame, std::string* reason, int tw, int th) {
    DC3ifstream in;
    DC3ListofAttributes ds;
    Samples s;
    if (!in.Open(file.c_str(), nullptr) || !ReadDataSet(&in, &ds)) {
        *reason = "cannot read " + file;
        return s;
    }
    ds.SetFileName(file.c_str());
    HBITMAP bm = DecodeDicomFrame(&in, &ds, frame, tw, th);
    *reason = bm ? "" : DC3GetDecodeError();
    if (bm) {
        s = FromBitmap(bm);
        DeleteObject(bm);
    }
    return s;
}

namespace {

// Reads the first line holding the tag: after "(0028,0010)" comes "US 512", so the VR is skipped
// and 512 returned. An absent tag gives -1.
int DumpNumber(const std::string& dump, const char* tag) {
    const size_t at = dump.find(tag);
    if (at == std::string::npos) return -1;
    std::istringstream line(dump.substr(at + std::string(tag).size()));
    std::string vr;
    int v = -1;
    line >> vr >> v;
    return v;
}

}  // namespace

Samples Reference(const std::string& file, int frame) {
    Samples s;
    const std::string dump = dicomtest::RunCommand("dcmdump -q -M '" + file + "'");
    const int rows = DumpNumber(dump, "(0028,0010)"), columns = DumpNumber(dump, "(0028,0011)");
    const int samples = DumpNumber(dump, "(0028,0002)"), allocated = DumpNumber(dump, "(0028,0100)");
    const int planar = DumpNumber(dump, "(0028,0006)");
    // The planar value is left out of this check: most gray files lack it, and -1 then simply
    // means interleaved.
    if (rows <= 0 || columns <= 0 || samples <= 0 || allocated <= 0) return s;
    const std::string dir = Temp("raw_" + std::filesystem::path(file).filename().string());
    // Files left by an earlier run could otherwise be picked as the biggest one below.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    if (!Shell("dcmdump -q +W '" + dir + "' '" + file + "'")) return s;
    std::string biggest;
    uintmax_t size = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        if (e.file_size() > size) {
            size = e.file_size();
            biggest = e.path().string();
        }
    }
    std::ifstream f(biggest, std::ios::binary);
    std::vector<uint8_t> raw((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    const size_t bytesPerSample = allocated > 8 ? 2 : 1;
    const size_t frameBytes = size_t(rows) * columns * samples * bytesPerSample;
    // Frames count from 1 and lie back to back, so frame 2 starts at frameBytes. A trailing pad
    // byte does no harm, but too few bytes, or no dumped file at all, return empty samples.
    if (raw.size() < frameBytes * frame) return s;
    s.width = columns;
    s.height = rows;
    s.bits = int(samples * bytesPerSample * 8);
    const uint8_t* p = raw.data() + frameBytes * (frame - 1);
    if (planar == 1 && samples > 1) {
        const size_t plane = size_t(rows) * columns;
        // Interleaves the planes: two RGB pixels stored as R0 R1 G0 G1 B0 B1 (plane = 2) become R0
        // G0 B0 R1 G1 B1.
        for (size_t i = 0; i < plane; ++i)
            for (int c = 0; c < samples; ++c) s.data.push_back(p[c * plane + i]);
    } else {
        s.data.assign(p, p + frameBytes);
    }
    return s;
}

// Words are compared whole, so 0x00FF against 0x0100 differs by 1. *at receives a byte offset into
// data, twice the sample index for words, and is not written when nothing differs.
int MaxDifference(const Samples& a, const Samples& b, size_t* at) {
    if (a.width != b.width || a.height != b.height || a.bits != b.bits || a.data.size() != b.data.size()) return -1;
    int worst = 0;
    const bool words = a.bits == 16 || a.bits == 48;
    for (size_t i = 0; i < a.data.size(); i += words ? 2 : 1) {
        const int x = words ? a.data[i] | a.data[i + 1] << 8 : a.data[i];
        const int y = words ? b.data[i] | b.data[i + 1] << 8 : b.data[i];
        const int d = std::abs(x - y);
        if (d > worst) {
            if (worst == 0 && at) *at = i;
            worst = d;
        }
    }
    return worst;
}

std::ostream& operator<<(std::ostream& o, const ReferenceCase& c) {
    return o << c.file << " [" << c.make << "] frame " << c.frame;
}

void ExpectReferenceSamples(const ReferenceCase& c) {
    const std::string source = Pydicom(c.file);
    if (source.empty()) GTEST_SKIP() << c.file << " is not installed";
    std::string tag = std::string(c.file) + c.make + std::to_string(c.frame);
    // The tag holds command options and spaces, and the paths built from it go unquoted into the
    // shell commands below.
    for (char& ch : tag)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
    std::string input = source;
    if (*c.make) {
        input = Temp("in_" + tag + ".dcm");
        ASSERT_TRUE(Shell(std::string(c.make) + " '" + source + "' " + input));
    }
    const std::string reference = Temp("ref_" + tag + ".dcm");
    ASSERT_TRUE(Shell(std::string(c.oracle) + " '" + input + "' " + reference));
    std::string reason;
    const Samples ours = DecodeFile(input, c.frame, &reason);
    // Must come before the comparison: two empty sample sets have equal layouts and a difference
    // of 0, so a double failure would pass.
    ASSERT_FALSE(ours.data.empty()) << reason;
    size_t at = 0;
    const Samples ref = Reference(reference, c.frame);
    const int diff = MaxDifference(ours, ref, &at);
    ASSERT_GE(diff, 0) << "layout differs: ours " << ours.width << "x" << ours.height << "x" << ours.bits
                       << ", reference " << ref.width << "x" << ref.height << "x" << ref.bits;
    EXPECT_EQ(diff, 0) << "first difference at sample byte " << at;
}

// Owns the bitmap on every path, including the one where it cannot be viewed.
Outcome TakeOutcome(HBITMAP bitmap) {
    Outcome r;
    dc3dib::SectionView v;
    if (!bitmap || !dc3dib::View(bitmap, &v)) {
        r.error = DC3GetDecodeError();
        if (bitmap) DeleteObject(bitmap);
        return r;
    }
    r.width = v.width;
    r.height = v.height;
    r.bits = v.bits;
    r.bytes.assign(v.base, v.base + v.stride * v.height);
    DeleteObject(bitmap);
    return r;
}

Gray16Dib Gray16(int width, int height, const std::function<uint16_t(int x, int y)>& sample) {
    Gray16Dib dib;
    DibInitHeader(&dib.header, width, height, 16);
    const int64_t stride = orvo::DibRowStride(width, 16);
    // The resize zeroes the row padding, so equal samples always give equal buffers.
    dib.bits.resize(size_t(stride * height));
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<uint16_t*>(dib.bits.data() + y * stride);
        for (int x = 0; x < width; ++x) row[x] = sample(x, y);
    }
    return dib;
}

// The block is freed even when locking it fails, so the caller must not use the handle again.
std::vector<uint8_t> TakeBlock(HGLOBAL block) {
    std::vector<uint8_t> out;
    if (!block) return out;
    if (const auto* p = static_cast<const uint8_t*>(GlobalLock(block))) {
        out.assign(p, p + GlobalSize(block));
        GlobalUnlock(block);
    }
    GlobalFree(block);
    return out;
}

std::vector<std::vector<uint8_t>> Damaged(const std::vector<uint8_t>& stream, uint32_t seed, int changes,
                                          size_t keepFrom, size_t keepTo) {
    std::vector<std::vector<uint8_t>> out;
    // In a stream shorter than 3 bytes the subtractions wrap to huge values, which the size test
    // drops. A 100-byte stream loses the cut at 200 and gives four copies.
    for (size_t cut : {size_t(20), size_t(200), stream.size() / 2, stream.size() - 3, stream.size() - 2})
        if (cut < stream.size()) out.emplace_back(stream.begin(), stream.begin() + std::ptrdiff_t(cut));
    std::mt19937 random(seed);
    // Only a kept change advances i, so the stream must be non-empty and have bytes outside the
    // kept range, or the loop cannot end.
    for (int i = 0; i < changes;) {
        const size_t at = random() % stream.size();
        if (at >= keepFrom && at < keepTo) continue;
        std::vector<uint8_t> changed = stream;
        // Changes 0, 3, 6 and so on write 0xFF; a random byte may happen to equal the old one.
        changed[at] = i % 3 == 0 ? 0xFF : uint8_t(random());
        out.push_back(std::move(changed));
        ++i;
    }
    return out;
}

}  // namespace decodetest
