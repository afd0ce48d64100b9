// HALFTONE against ImageMagick: shrinking by a whole factor averages the
// source block (its box filter), enlarging interpolates between pixel centres
// (its triangle filter). Both the colour and the grey-ramp paths are checked;
// fixed-point rounding may leave a channel one level off.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "gdi_util.h"

namespace {

const char* const kConvert = "/usr/bin/convert";

struct Picture {
    int w = 0, h = 0, channels = 3;
    std::vector<uint8_t> px;  // top-down, R G B (or grey)
};

bool WritePnm(const std::string& path, const Picture& p) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    std::fprintf(f, "P%d\n%d %d\n255\n", p.channels == 3 ? 6 : 5, p.w, p.h);
    const bool ok = std::fwrite(p.px.data(), 1, p.px.size(), f) == p.px.size();
    return std::fclose(f) == 0 && ok;
}

// Reads back what convert wrote, as RGB whatever it chose.
bool ReadPpm(const std::string& path, Picture& p) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    int maxval = 0;
    const bool head = std::fscanf(f, "P6 %d %d %d", &p.w, &p.h, &maxval) == 3 && maxval == 255 && std::fgetc(f) != EOF;
    p.channels = 3;
    p.px.resize(size_t(p.w) * size_t(p.h) * 3);
    const bool ok = head && std::fread(p.px.data(), 1, p.px.size(), f) == p.px.size();
    std::fclose(f);
    return ok;
}

struct Case {
    const char* name;
    bool grey;   // an 8-bit DIB with the grey ramp, else 24-bit
    int sw, sh;  // source
    int dw, dh;  // destination
    const char* filter;
};

}  // namespace

TEST(GdiBlitHalftone, MatchesImageMagickBoxAndTriangleFilters) {
    if (access(kConvert, X_OK) != 0) GTEST_SKIP() << "ImageMagick missing";
    char dirTemplate[] = "/tmp/orvo-halftone-XXXXXX";
    ASSERT_NE(mkdtemp(dirTemplate), nullptr);
    const std::string dir = dirTemplate;
    const Case cases[] = {
        {"colour shrink by 4", false, 64, 48, 16, 12, "Box"},
        {"grey shrink by 4", true, 64, 48, 16, 12, "Box"},
        {"colour shrink by 2 and 3", false, 42, 39, 21, 13, "Box"},
        {"colour enlarge by 2", false, 13, 9, 26, 18, "Triangle"},
        {"grey enlarge by 3", true, 11, 7, 33, 21, "Triangle"},
    };
    std::mt19937 rng(7);
    for (const Case& k : cases) {
        // Smooth content with noise: neither flat nor all edges.
        Picture src;
        src.w = k.sw;
        src.h = k.sh;
        src.channels = k.grey ? 1 : 3;
        for (int y = 0; y < k.sh; ++y)
            for (int x = 0; x < k.sw; ++x)
                for (int c = 0; c < src.channels; ++c)
                    src.px.push_back(
                        uint8_t(std::clamp(int(x * 5 + y * 3 * (c + 1)) % 256 + int(rng() % 60) - 30, 0, 255)));
        const std::string in = dir + "/in.pnm", out = dir + "/out.ppm";
        ASSERT_TRUE(WritePnm(in, src));
        const std::string cmd = std::string(kConvert) + " " + in + " -filter " + k.filter + " -resize " +
                                std::to_string(k.dw) + "x" + std::to_string(k.dh) + "! -type TrueColor ppm:" + out +
                                " >/dev/null 2>&1";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
        Picture want;
        ASSERT_TRUE(ReadPpm(out, want)) << k.name;
        ASSERT_EQ(want.w, k.dw);
        ASSERT_EQ(want.h, k.dh);

        // The same picture as a top-down DIB.
        std::vector<uint8_t> info(sizeof(BITMAPINFOHEADER) + 256 * 4);
        auto* bi = reinterpret_cast<BITMAPINFO*>(info.data());
        bi->bmiHeader = {sizeof(BITMAPINFOHEADER), k.sw, -k.sh, 1, WORD(k.grey ? 8 : 24), BI_RGB, 0, 0, 0, 0, 0};
        for (int i = 0; i < 256; ++i) bi->bmiColors[i] = {BYTE(i), BYTE(i), BYTE(i), 0};
        const int stride = ((k.sw * (k.grey ? 8 : 24) + 31) / 32) * 4;
        std::vector<uint8_t> bits(size_t(stride) * size_t(k.sh));
        for (int y = 0; y < k.sh; ++y)
            for (int x = 0; x < k.sw; ++x) {
                const uint8_t* p = &src.px[(size_t(y) * size_t(k.sw) + size_t(x)) * size_t(src.channels)];
                uint8_t* d = &bits[size_t(y) * size_t(stride) + size_t(x) * (k.grey ? 1 : 3)];
                if (k.grey) d[0] = p[0];
                else d[0] = p[2], d[1] = p[1], d[2] = p[0];  // B G R
            }
        gdi_test::Canvas c(k.dw, k.dh);
        SetStretchBltMode(c.dc, HALFTONE);
        ASSERT_EQ(StretchDIBits(c.dc, 0, 0, k.dw, k.dh, 0, 0, k.sw, k.sh, bits.data(), bi, DIB_RGB_COLORS, SRCCOPY),
                  k.dh);
        int worst = 0;
        for (int y = 0; y < k.dh; ++y)
            for (int x = 0; x < k.dw; ++x) {
                const uint32_t got = c.Px(x, y);
                const uint8_t* w = &want.px[(size_t(y) * size_t(k.dw) + size_t(x)) * 3];
                const int d[3] = {int((got >> 16) & 0xFF) - w[0], int((got >> 8) & 0xFF) - w[1],
                                  int(got & 0xFF) - w[2]};
                for (int e : d) worst = std::max(worst, std::abs(e));
                ASSERT_LE(std::max({std::abs(d[0]), std::abs(d[1]), std::abs(d[2])}), 1)
                    << k.name << " at " << x << "," << y << ": " << std::hex << got;
            }
        RecordProperty(k.name, worst);
    }
    std::system(("rm -rf " + dir).c_str());
}

// A reduction of hundreds of thousands of rows or columns to a few (a
// client's image in a small view) averages evenly spaced samples of each
// block: on a smooth ramp that is the block's mean, the same way up and
// mirrored.
TEST(GdiBlitHalftone, FarReductionsStillAverageEachBlock) {
    constexpr int kLong = 600000, kOut = 3;
    for (const bool wide : {false, true}) {
        const int sw = wide ? kLong : 1, sh = wide ? 1 : kLong;
        std::vector<uint8_t> info(sizeof(BITMAPINFOHEADER) + 256 * 4);
        auto* bi = reinterpret_cast<BITMAPINFO*>(info.data());
        bi->bmiHeader = {sizeof(BITMAPINFOHEADER), sw, -sh, 1, 8, BI_RGB, 0, 0, 0, 0, 0};
        for (int i = 0; i < 256; ++i) bi->bmiColors[i] = {BYTE(i), BYTE(i), BYTE(i), 0};
        const size_t step = wide ? 1 : 4;  // a tall image's rows hold one pixel in 4 bytes
        std::vector<uint8_t> bits(size_t(kLong) * step + 4);
        double mean[kOut] = {};
        for (int i = 0; i < kLong; ++i) {
            bits[size_t(i) * step] = uint8_t(int64_t(i) * 256 / kLong);
            mean[i * kOut / kLong] += bits[size_t(i) * step] / double(kLong / kOut);
        }
        for (const bool mirrored : {false, true}) {
            const int dw = wide ? kOut : 1, dh = wide ? 1 : kOut;
            gdi_test::Canvas c(dw, dh);
            SetStretchBltMode(c.dc, HALFTONE);
            // A negative extent runs from its start back to start - extent + 1.
            const int x = wide && mirrored ? dw - 1 : 0, y = !wide && mirrored ? dh - 1 : 0;
            const int w = wide && mirrored ? -dw : dw, h = !wide && mirrored ? -dh : dh;
            ASSERT_NE(StretchDIBits(c.dc, x, y, w, h, 0, 0, sw, sh, bits.data(), bi, DIB_RGB_COLORS, SRCCOPY), 0);
            for (int k = 0; k < kOut; ++k) {
                const int at = mirrored ? kOut - 1 - k : k;
                const int got = int(c.Px(wide ? at : 0, wide ? 0 : at) & 0xFF);
                EXPECT_NEAR(got, mean[k], 1.0)
                    << (wide ? "columns" : "rows") << ", block " << k << (mirrored ? ", mirrored" : "");
            }
        }
    }
}
