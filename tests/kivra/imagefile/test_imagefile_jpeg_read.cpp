// A JPEG file is read whole into a buffer its thread keeps for the next one: each
// read answers as it would on a thread of its own, whatever was read before it or
// is being read around it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "kivra/imagefile/ImageFile.h"
#include "platform/win32/winbase.h"
#include "tests/kivra/support/imagefile_support.h"

using namespace imagetest;

namespace {

struct Outcome {
    bool ok = false;
    int code = 0;  // the failure's, when it failed
    std::vector<uint8_t> dib;
};

Outcome ReadJpeg(const std::string& file, ImageFileProgressProc progress = nullptr) {
    ImageFileRequest r;
    ImageFileRequestInit(&r);
    r.name = file.c_str();
    r.progress = progress;
    Outcome o;
    HGLOBAL dib = ImageFileReadJpeg(&r);
    o.ok = dib != 0;
    if (!dib) {
        o.code = ImageFileLastError();
        return o;
    }
    auto* block = static_cast<const uint8_t*>(GlobalLock(dib));
    o.dib.assign(block, block + GlobalSize(dib));
    GlobalUnlock(dib);
    GlobalFree(dib);
    return o;
}

// The same read on a new thread: nothing kept from earlier reads.
Outcome ReadJpegAlone(const std::string& file) {
    Outcome o;
    std::thread([&] { o = ReadJpeg(file); }).join();
    return o;
}

void ExpectSame(const Outcome& got, const Outcome& alone) {
    EXPECT_EQ(got.ok, alone.ok);
    EXPECT_EQ(got.code, alone.code);
    EXPECT_TRUE(got.dib == alone.dib);
}

// Colour noise, which compresses poorly: the file's size follows its area.
std::string NoiseJpeg(const std::string& name, int width, int height, uint32_t seed) {
    Picture p;
    p.width = width;
    p.height = height;
    p.rgba.resize(size_t(width) * height * 4);
    for (auto& b : p.rgba) b = uint8_t((seed = seed * 1664525u + 1013904223u) >> 24);
    std::string file = Temp(name);
    HGLOBAL dib = MakeDib(p, 24);
    EXPECT_TRUE(Save(dib, file));
    GlobalFree(dib);
    return file;
}

std::string GrayJpeg(const std::string& name) {
    std::string file = Temp(name);
    HGLOBAL dib = MakeDib(Smooth(40, 30, true), 8, true);
    EXPECT_TRUE(Save(dib, file));
    GlobalFree(dib);
    return file;
}

TEST(ImageFileJpegRead, EachReadAnswersAsOnItsOwnThread) {
    const std::string medium = NoiseJpeg("medium.jpg", 200, 150, 1);
    // Larger than the buffer a thread keeps.
    const std::string large = NoiseJpeg("large.jpg", 800, 600, 2);
    ASSERT_GT(ReadBytes(large).size(), 300000u);
    const std::string small = GrayJpeg("small.jpg");
    // The first half of a file read just before it: the rest must not come from that read.
    std::vector<uint8_t> half = ReadBytes(medium);
    half.resize(half.size() / 2);
    const std::string cut = Temp("cut.jpg");
    WriteBytes(cut, half);
    const std::string empty = Temp("empty.jpg");
    WriteBytes(empty, {});
    const std::string headerCut = Temp("header_cut.jpg");
    WriteBytes(headerCut, {0xFF, 0xD8, 0xFF, 0xC0, 0, 11, 8, 0, 8, 0});
    const std::string missing = Temp("missing.jpg");
    const std::string folder = Temp("folder.jpg");
    std::filesystem::create_directories(folder);

    const std::vector<std::string> order = {medium, cut,       small,  missing, small, empty, large,
                                            small,  headerCut, medium, folder,  cut,   large, cut};
    for (const auto& file : order) {
        SCOPED_TRACE(file);
        ExpectSame(ReadJpeg(file), ReadJpegAlone(file));
    }
    // What the files themselves call for.
    EXPECT_TRUE(ReadJpegAlone(cut).ok);
    EXPECT_TRUE(ReadJpegAlone(large).ok);
    EXPECT_EQ(ReadJpegAlone(missing).code, IMAGEFILE_CANNOT_OPEN);
    for (const auto& bad : {empty, headerCut, folder}) EXPECT_EQ(ReadJpegAlone(bad).code, IMAGEFILE_UNSUPPORTED) << bad;
}

// A progress callback that reads another file while the first is decoding, as
// a pumped message may.
std::string g_inner;
Outcome g_innerOutcome;
bool g_innerRead = false;

void ReadInner(ImageFileProgress*) {
    if (g_innerRead) return;
    g_innerRead = true;
    g_innerOutcome = ReadJpeg(g_inner);
}

TEST(ImageFileJpegRead, AReadWithinAReadLeavesTheOuterWhole) {
    const std::string outer = NoiseJpeg("outer.jpg", 200, 150, 3);
    // Smaller and larger than the outer file: in one buffer, the one would overwrite
    // what the outer has yet to decode, the other move it.
    for (int height : {100, 400}) {
        SCOPED_TRACE(height);
        g_inner = NoiseJpeg("inner" + std::to_string(height) + ".jpg", 200, height, 4);
        g_innerRead = false;
        ReadJpeg(outer);  // the thread has a buffer the outer file fits
        Outcome got = ReadJpeg(outer, ReadInner);
        ASSERT_TRUE(g_innerRead);
        ExpectSame(got, ReadJpegAlone(outer));
        ExpectSame(g_innerOutcome, ReadJpegAlone(g_inner));
    }
}

}  // namespace
