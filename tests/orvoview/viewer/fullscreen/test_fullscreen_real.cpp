// Full-screen cine on the real imaging control (Kivra through COM, offscreen):
// a 30-frame 512x512 multi-frame written by the fixture library, native and
// JPEG lossless (dcmcjpeg), shows each frame with DCMTK's pixels (dcmj2pnm),
// decodes each frame once, and leaves no bitmap behind.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include "tools/fixtures/PhantomSeries.h"
#include "orvoview/core/mdlDatabaseClassInterface.h"
#include "orvoview/viewer/engine/OleCell.h"
#include "orvoview/viewer/fullscreen/FullScreenCine.h"
#include "platform/forms/core/Strings.h"
#include "platform/win32/wingdi.h"
#include "support/FakeViewerControls.h"
#include "support/HostedDecoder.h"
#include "support/KivraScope.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using namespace orvoview::viewer;

// DCMTK's frame n (from 0) as 8-bit rows, top row first.
std::vector<uint8_t> DcmtkFrame(const fs::path& pgm) {
    // Reads a binary PGM: magic, width, height and maximum as text, then one byte per pixel
    // without row padding.
    std::ifstream in(pgm, std::ios::binary);
    std::string magic;
    int w = 0, h = 0, max = 0;
    in >> magic >> w >> h >> max;
    // Takes exactly the one whitespace byte that ends the header. Skipping whitespace generally
    // would also swallow leading pixels whose values happen to be 9 to 13 or 32.
    in.get();
    std::vector<uint8_t> v(size_t(w) * h);
    in.read(reinterpret_cast<char*>(v.data()), long(v.size()));
    // A short read or an absent file leaves the stream failed, and the empty result then trips the
    // caller's check that the reference is not empty.
    return in ? v : std::vector<uint8_t>{};
}

// The cached frame's stored values, top row first (an 8-bit grey DIB section).
std::vector<uint8_t> CachedFrame(Handle hBitmap) {
    DIBSECTION ds{};
    // GetObject fills a whole DIBSECTION only for a DIB section; for another kind of bitmap it
    // returns a smaller size, and the result is empty. Going through uint32_t first keeps a
    // negative 32-bit handle from being sign-extended.
    if (GetObject(HGDIOBJ(uintptr_t(uint32_t(hBitmap))), sizeof ds, &ds) != int(sizeof ds)) return {};
    if (ds.dsBm.bmBitsPixel != 8 || !ds.dsBm.bmBits) return {};
    // Rows are stepped by the stride, which can exceed the width because of row padding; only w
    // bytes of each row are copied.
    const int w = ds.dsBm.bmWidth, h = ds.dsBm.bmHeight, stride = ds.dsBm.bmWidthBytes;
    // A positive height means the bottom row is stored first, so with 512 rows the top row is read
    // from row 511.
    const bool bottomUp = ds.dsBmih.biHeight > 0;
    std::vector<uint8_t> v(size_t(w) * h);
    const auto* bits = static_cast<const uint8_t*>(ds.dsBm.bmBits.get());
    for (int y = 0; y < h; ++y)
        std::copy_n(bits + size_t(bottomUp ? h - 1 - y : y) * stride, w, v.begin() + long(size_t(y) * w));
    return v;
}

// Calls back only when the value really changes, and only after storing it, so a handler that
// reads the slider sees the new frame number.
struct CountingSlider : orvo_test::FakeSlider {
    std::function<void()> onChange;
    void SetValue(int32_t v) override {
        const bool changed = v != value;
        value = v;
        if (changed && onChange) onChange();
    }
};

// Time stands still unless the test sets it, so which frame is due follows from arithmetic and not
// from the machine's speed.
struct Clock : IClock {
    uint32_t now = 0;
    uint32_t Milliseconds() override { return now; }
};

class FullScreenReal : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(temp.Path() / "log");
        orvoview::SetLogFolder((temp.Path() / "log").string());
        // The log folder is already set at this point, and TearDown resets it even when the test
        // is skipped here.
        if (!kivra.Registered()) GTEST_SKIP() << orvo_test::KivraScope::kNotBuilt;
        orvo::fixtures::PhantomSpec spec;
        spec.Modality = "US";
        spec.Rows = spec.Columns = 512;
        spec.BitsAllocated = 8;
        spec.Frames = 30;
        native = orvo::fixtures::WritePhantomSeries(spec, temp.path(), "cine").at(0).Path;
    }
    void TearDown() override { orvoview::SetLogFolder(""); }

    void PlaysEveryFrameAsDcmtkShowsIt(const fs::path& file) {
        const fs::path ref = temp.Path() / (file.stem().string() + "-ref");
        // dcmj2pnm writes each frame of the file to a PGM of its own, with the reference path as
        // prefix.
        const std::string cmd = "dcmj2pnm +Fa +op '" + file.string() + "' '" + ref.string() + "' 2>/dev/null";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;

        orvoview::clsImage record;
        record.SetLargeFT(orvoview::kFtDicom);
        record.FileName = orvo::forms::FromUtf8(file.string());
        record.NOF = 30;
        auto image = MakeHostedCell();
        auto decoder = orvo_test::MakeDecoder();
        // The cache makes its cells through this factory, so each is a real hosted control like
        // the one that is shown.
        clsCacheColl cache([] { return std::unique_ptr<ICell>(MakeHostedCell()); });
        CountingSlider slider;
        orvo_test::FakeTimer timer;
        Clock clock;
        // The cine receives plain pointers, so the parts are declared before it and outlive it.
        FullScreenCine cine({image.get(), decoder.get(), &cache, &slider, &timer, &clock});
        // Connected once the cine exists, as the handler calls into it. From here on, moving the
        // slider is what shows a frame.
        slider.onChange = [&] { cine.ShowSliderFrame(); };
        ASSERT_TRUE(decoder->LoadImageTo(*image, record, false));  // the shown control holds the file
        ASSERT_TRUE(decoder->LoadImage(record));
        cine.Begin(record, record.NOF);
        // Writing the field directly raises no change. The following SetValue(1) then counts as
        // one and shows the first frame.
        slider.value = 0;
        slider.SetValue(1);
        cine.SetPlayState(0, 1);
        EXPECT_EQ(cine.FrameTimeMs(), 100);  // the file's Frame Time
        std::set<uint32_t> bitmaps;
        // The first loop collects the handles and compares the pixels; the second must meet the
        // same handles again, which shows that nothing was decoded twice.
        for (int loop = 0; loop < 2; ++loop)
            for (int32_t f = 1; f <= 30; ++f) {
                // Aims at the middle of each 100 ms slot, away from the edges where a rounding
                // step could pick a neighbour. One loop of 30 frames lasts 3000 ms, so frame 3 of
                // the second loop falls at 3000 + 200 + 50 = 3250.
                clock.now = uint32_t(loop * 3000 + (f - 1) * 100 + 50);
                cine.FireTimer();
                ASSERT_EQ(cine.Frame(), f);
                ASSERT_TRUE(image->IsImage());
                const Handle h = cache.Item(f).hBitmap;
                ASSERT_NE(h, 0);
                if (loop == 0) bitmaps.insert(uint32_t(h));
                else EXPECT_TRUE(bitmaps.count(uint32_t(h))) << "frame " << f << " decoded again";
                if (loop == 0) {
                    char name[32];
                    // The reference files count from 0 while the cine counts from 1, so frame 1 is
                    // compared with .f0. If that name does not exist, the form without the f is
                    // tried.
                    std::snprintf(name, sizeof name, ".f%d.pgm", f - 1);
                    fs::path pgm = ref;
                    pgm += name;
                    if (!fs::exists(pgm)) pgm = ref.string() + "." + std::to_string(f - 1) + ".pgm";
                    const auto expected = DcmtkFrame(pgm);
                    ASSERT_FALSE(expected.empty()) << pgm;
                    EXPECT_TRUE(CachedFrame(h) == expected) << "frame " << f;
                }
            }
        // The cine, the shown control and the decoder's view must all let go before the handles
        // are tested. GetObjectType answers 0 only for a handle that no longer names an object.
        cine.End();
        image->Clear();
        decoder->View().Clear();
        for (uint32_t b : bitmaps) EXPECT_EQ(GetObjectType(HGDIOBJ(uintptr_t(b))), 0u) << "bitmap left " << b;
    }

    orvo_test::KivraScope kivra;  // first in, last out
    orvo_test::TempDir temp{"orvo-fullscreen-real"};
    std::string native;
};

TEST_F(FullScreenReal, NativeMultiFrameShowsDcmtksFrames) { PlaysEveryFrameAsDcmtkShowsIt(native); }

TEST_F(FullScreenReal, JpegLosslessMultiFrameShowsDcmtksFrames) {
    const fs::path jpeg = temp.Path() / "cine-jpll.dcm";
    // The compression is lossless, so the same exact pixel comparison can be used as for the
    // native file.
    const std::string cmd = "dcmcjpeg +e1 '" + native + "' '" + jpeg.string() + "' 2>/dev/null";
    if (std::system(cmd.c_str()) != 0) GTEST_SKIP() << "dcmcjpeg failed";
    PlaysEveryFrameAsDcmtkShowsIt(jpeg);
}

}  // namespace
