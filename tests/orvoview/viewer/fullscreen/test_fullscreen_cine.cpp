// Full-screen cine: the frame follows the elapsed time on an injected clock,
// each frame is decoded once into the frame cache, an undecodable frame
// stays blank while cine goes on, and the frame time falls back to 40 ms.
#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "orvoview/viewer/fullscreen/FullScreenCine.h"
#include "support/FakeCell.h"
#include "support/FakeViewerControls.h"

namespace {

using namespace orvoview::viewer;
using orvo_test::FakeCell;
using orvo_test::FakeHandles;

// The key of DICOM Frame Time (0018,1063), with the group in the high 16 bits and the element in
// the low 16. Its value is in milliseconds.
constexpr int32_t kFrameTime = 0x00181063;

// The decoder's control: counts the frames it decodes; listed frames fail as the control's own error.
struct FrameCell : FakeCell {
    using FakeCell::FakeCell;
    void LoadFrame(int32_t n) override {
        // Counted before the failure is raised, so a failed attempt counts too; the test of the
        // undecodable frame relies on that.
        ++loads[n];
        if (bad.count(n)) orvo::forms::Raise(long(0x80020009u), u"VImage", u"cannot decode");
        TakeNewImage(16, 16, 16, false);
    }
    std::map<int32_t, int> loads;
    std::set<int32_t> bad;
};

struct FrameDecoder : IImageDecoder {
    explicit FrameDecoder(FakeHandles& h) : view(h) {}
    ICell& View() override { return view; }
    bool LoadImage(orvoview::clsImage&) override { return true; }
    bool LoadImageTo(ICell&, orvoview::clsImage&, bool) override { return true; }
    String GetModality2(const orvoview::clsImage&) override { return {}; }
    FrameCell view;
};

struct Slider : orvo_test::FakeSlider {
    std::function<void()> onChange;
    // The value is stored before the callback runs, so a handler that reads the slider sees the
    // new frame. Setting the same value again calls nothing.
    void SetValue(int32_t v) override {
        const bool changed = v != value;
        value = v;
        if (changed && onChange) onChange();
    }
};

struct Clock : IClock {
    uint32_t now = 5000;
    uint32_t Milliseconds() override { return now; }
};

struct FullScreenCineTest : ::testing::Test {
    FakeHandles h;
    FakeCell image{h};
    FrameDecoder decoder{h};
    // Each cached cell is made on the shared handle table h, so h.Live can tell whether the cache
    // let go of its bitmaps.
    clsCacheColl cache{[this] { return std::make_unique<FakeCell>(h); }};
    Slider slider;
    orvo_test::FakeTimer timer;
    Clock clock;
    orvoview::clsImage record;
    std::unique_ptr<FullScreenCine> cine;
    std::vector<int32_t> shown;

    void Open(int32_t frames, const AttrValue& frameTime) {
        image.TakeNewImage(16, 16, 16, true);  // the file's attributes stay in the shown control
        // An empty variant leaves the attribute absent, which is how the tests play a file without
        // a frame time.
        if (!std::holds_alternative<std::monostate>(frameTime)) image.attributeValues[{kFrameTime, 0}] = frameTime;
        clock.now = 5000;
        record.SetLargeFT(orvoview::kFtDicom);
        record.NOF = frames;
        cine = std::make_unique<FullScreenCine>(FullScreenCineParts{&image, &decoder, &cache, &slider, &timer, &clock});
        slider.onChange = [this] { cine->ShowSliderFrame(); };
        cine->frameShown = [this](int32_t f) { shown.push_back(f); };
        cine->Begin(record, frames);
        // Written straight to the field, without the callback, so that SetValue(1) is a real
        // change and shows frame 1 even when the slider already stood at 1.
        slider.value = 0;
        slider.SetValue(1);
        cine->SetPlayState(0, 1);
    }
    // The time counts from the clock's start at 5000, not from the last call, so ms is the total
    // elapsed time. The frame returned is the one after a single tick.
    int32_t At(uint32_t ms) {
        clock.now = 5000 + ms;
        cine->FireTimer();
        return cine->Frame();
    }
    // Ends cine while the whole fixture is still alive: shown is declared after cine and is
    // destroyed before it. A test that called End itself makes this a second call.
    void TearDown() override {
        if (cine) cine->End();
    }
};

TEST_F(FullScreenCineTest, ThirtyFramesAt33msLoopOnTheElapsedTime) {
    Open(30, 33.0);
    EXPECT_TRUE(timer.enabled);
    EXPECT_EQ(timer.interval, 10);
    EXPECT_EQ(cine->FrameTimeMs(), 33);
    EXPECT_EQ(At(0), 1);
    // 956 / 33 gives 28 whole frame times, so frame 29. At 957 the 29th is complete and frame 30
    // shows until 990 = 30 * 33 wraps to 1.
    EXPECT_EQ(At(956), 29);
    EXPECT_EQ(At(957), 30);
    EXPECT_EQ(At(989), 30);
    EXPECT_EQ(At(990), 1);
    EXPECT_EQ(slider.value, 1);
    EXPECT_EQ(shown.back(), 1);
}

TEST_F(FullScreenCineTest, PlayContinuesFromTheFrameShown) {
    Open(30, 33.0);
    cine->SetPlayState(1, 1);
    EXPECT_FALSE(timer.enabled);
    slider.SetValue(17);
    // Play must start at the base that At counts from, or At(0) would not mean zero elapsed time.
    clock.now = 5000;
    cine->SetPlayState(0, 1);
    EXPECT_EQ(At(0), 17);
    // 13 steps from frame 17 reach 30 and the 14th wraps to 1. At 989 ms 29 steps are complete: 17
    // + 29 = 46, less 30, is 16.
    EXPECT_EQ(At(13 * 33), 30);
    EXPECT_EQ(At(14 * 33), 1);
    EXPECT_EQ(At(989), 16);
    EXPECT_EQ(At(990), 17);
}

TEST_F(FullScreenCineTest, EachFrameIsDecodedOnce) {
    Open(30, 33.0);
    // Steps of 10 ms are shorter than the 33 ms frame time, so no frame is skipped and all 30 are
    // asked for in every loop.
    for (int loop = 0; loop < 3; ++loop)
        for (uint32_t t = 0; t < 990; t += 10) At(loop * 990 + t);
    ASSERT_EQ(decoder.view.loads.size(), 30u);
    for (const auto& [frame, n] : decoder.view.loads) EXPECT_EQ(n, 1) << "frame " << frame;
    EXPECT_EQ(cache.LoanOf(image), cine->Frame());  // the control only borrows the cached frame
    cine->End();
    EXPECT_EQ(h.Live(FakeHandles::kBitmap), 0);  // every decoded frame freed with the cache
}

TEST_F(FullScreenCineTest, OneFrameDoesNothingOnTheTick) {
    Open(1, 33.0);
    // Taken after Open, so only what the tick itself shows would raise the count.
    const size_t before = shown.size();
    At(500);
    EXPECT_EQ(cine->Frame(), 1);
    EXPECT_EQ(shown.size(), before);
}

TEST_F(FullScreenCineTest, MissingZeroNegativeOrTextFrameTimePlaysAt40ms) {
    const AttrValue bad[] = {std::monostate{}, 0.0, -33.0, String(u"fast"), String(u"")};
    for (const AttrValue& v : bad) {
        // The absent case needs an empty map, because Open writes nothing for it and would leave
        // an older value in place.
        image.attributeValues.clear();
        Open(30, v);
        EXPECT_EQ(cine->FrameTimeMs(), 40);
        // 29 steps of 40 ms reach frame 30. At 33 ms the same 1160 ms would be 35 steps and give
        // frame 6.
        EXPECT_EQ(At(40 * 29), 30);
        cine->End();
    }
}

TEST_F(FullScreenCineTest, AnUndecodableFrameStaysBlankAndCineGoesOn) {
    decoder.view.bad = {5};
    Open(10, 33.0);
    EXPECT_EQ(At(4 * 33), 5);
    EXPECT_FALSE(image.IsImage());  // blank, not the previous frame
    EXPECT_EQ(At(5 * 33), 6);
    EXPECT_TRUE(image.IsImage());
    EXPECT_TRUE(timer.enabled);
    // 462 ms is 14 steps; in a loop of 10 frames that is frame 5 again.
    At(10 * 33 + 4 * 33);  // the next loop does not try again
    EXPECT_EQ(decoder.view.loads[5], 1);
}

TEST_F(FullScreenCineTest, KeysAndSliderValueStopCineAndStayInRange) {
    Open(30, 33.0);
    int stops = 0;
    cine->pressStop = [&] {
        ++stops;
        cine->SetPlayState(1, 1);  // what the "playstopmf" broadcast does here
    };
    // 330 ms is 10 steps, so frame 11 shows and key 39 moves on to 12.
    At(330);
    int32_t key = 39;
    cine->NavigationKey(key);
    // A consumed key comes back as 0 through the reference.
    EXPECT_EQ(key, 0);
    EXPECT_EQ(stops, 1);
    EXPECT_FALSE(timer.enabled);
    EXPECT_EQ(slider.value, 12);
    // Key 40 jumps to the last frame and 38 to the first, while 39 on the last frame stays there
    // instead of wrapping as cine does.
    key = 40;
    cine->NavigationKey(key);
    EXPECT_EQ(slider.value, 30);
    key = 39;
    cine->NavigationKey(key);
    EXPECT_EQ(slider.value, 30);
    key = 38;
    cine->NavigationKey(key);
    EXPECT_EQ(slider.value, 1);
    key = 34;  // Page Down is the form's: not consumed here
    cine->NavigationKey(key);
    EXPECT_EQ(key, 34);
    cine->SetSliderValue(99);
    EXPECT_EQ(slider.value, 30);
    cine->SetSliderValue(-3);
    EXPECT_EQ(slider.value, 1);
    EXPECT_EQ(stops, 1);  // stopped already: no second stop
}

}  // namespace
