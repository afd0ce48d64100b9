// Cine arithmetic without a window: real-time frames on a fake clock, the
// frame time of a multi-frame image, the frame-rate list, the stack cine
// tables and the grouping of nuclear-medicine frames.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "viewer_support.h"
#include "cine_support.h"
#include "orvoview/core/mdlConversions.h"
#include "orvoview/viewer/engine/NMFrames.h"
#include "orvoview/viewer/engine/RateCombo.h"
#include "orvoview/viewer/engine/ViewerCine.h"
#include "orvoview/viewer/engine/clsRealTimePlay.h"
#include "platform/forms/core/Conversion.h"
#include "platform/forms/core/Strings.h"
#include "support/FakeCell.h"

namespace {

using namespace viewer_test;
using orvoview::viewer::clsRealTimePlay;

// Frames shown at the start of each frame time, for `count` frame times.
std::vector<int32_t> Frames(clsRealTimePlay& rt, cine_test::HandClock& clock, int count, int32_t direction) {
    // The frame is asked for before the clock moves, so the first entry belongs to the caller's
    // current time. The clock ends `count` frame times later, and a caller that wants a fresh run
    // must set StartTime again.
    std::vector<int32_t> out;
    for (int i = 0; i < count; ++i) {
        out.push_back(rt.GetCurrentFrames(direction));
        clock.now += uint32_t(rt.OneFrameTime);
    }
    return out;
}

// The frame follows from the time since StartTime, counted on from StartFrame and wrapped within 1
// to NOF. From frame 4 of 10, six frame times reach 10 and the seventh gives 1.
TEST(RealTimePlay, LoopAndReverseFromFrame4Of10) {
    cine_test::HandClock clock;
    clsRealTimePlay rt(&clock);
    rt.NOF = 10, rt.OneFrameTime = 40, rt.StartFrame = 4, rt.StartTime = clock.now = 1000;
    EXPECT_EQ(Frames(rt, clock, 20, 1),
              (std::vector<int32_t>{4, 5, 6, 7, 8, 9, 10, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 1, 2, 3}));
    // The clock stands at 1800 by now. Moving only StartTime begins again at StartFrame 4, not at
    // the frame the first run ended on.
    rt.StartTime = clock.now;
    EXPECT_EQ(Frames(rt, clock, 10, -1), (std::vector<int32_t>{4, 3, 2, 1, 10, 9, 8, 7, 6, 5}));
    // Between two frame times the frame stays; a slow tick skips frames rather than slowing down.
    rt.StartTime = clock.now;
    // One millisecond short of a frame time, so still frame 4. The next step brings the total to
    // 160 ms, four whole frame times, and the answer jumps to 8 without 5, 6 and 7 having been
    // asked for.
    clock.now += 39;
    EXPECT_EQ(rt.GetCurrentFrames(1), 4);
    clock.now += 1 + 3 * 40;
    EXPECT_EQ(rt.GetCurrentFrames(1), 8);
}

// A full sweep over 10 frames takes 20 frame times, because each end is held for two of them: 1 to
// 10, then 10 to 1, then 1 again.
TEST(RealTimePlay, SweepShowsEachEndTwiceAndResumesBackward) {
    cine_test::HandClock clock;
    clsRealTimePlay rt(&clock);
    rt.NOF = 10, rt.OneFrameTime = 33, rt.StartFrame = 1, rt.StartTime = clock.now = 5;
    bool back = false;
    std::vector<int32_t> shown;
    for (int i = 0; i < 22; ++i) {
        // The flag works both ways: the call sets it when the sweep turns, and the next call takes
        // its direction from it. A caller that passed a fixed direction would not be following the
        // sweep.
        shown.push_back(rt.GetCurrentFramesFB(back ? -1 : 1, back));
        clock.now += 33;
    }
    EXPECT_EQ(shown, (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 1, 2}));
    // A sweep started later from frame 6 while the flag says backward goes backward.
    back = true;
    // The flag is set before the new start, so frame 6 is followed by 5. The sweep's direction
    // comes from the flag and is not reset to forward by a new StartFrame.
    rt.StartFrame = 6, rt.StartTime = clock.now;
    shown.clear();
    for (int i = 0; i < 3; ++i) {
        shown.push_back(rt.GetCurrentFramesFB(back ? -1 : 1, back));
        clock.now += 33;
    }
    EXPECT_EQ(shown, (std::vector<int32_t>{6, 5, 4}));
}

// The clock is an unsigned 32-bit count of milliseconds, so the time passed has to be taken by
// unsigned subtraction, which stays right across the wrap. Comparing the two times directly would
// see the clock jump backward.
TEST(RealTimePlay, AStartJustBeforeTheClockWrapsKeepsCounting) {
    cine_test::HandClock clock;
    clsRealTimePlay rt(&clock);
    rt.NOF = 10, rt.OneFrameTime = 40, rt.StartFrame = 1;
    rt.StartTime = clock.now = std::numeric_limits<uint32_t>::max() - 50;  // 51 ms before the wrap
    // The readings fall 0, 40, 80, 120 and 160 ms after the start, and the wrap comes at 51 ms,
    // between the second and the third.
    EXPECT_EQ(Frames(rt, clock, 5, 1), (std::vector<int32_t>{1, 2, 3, 4, 5}));
    EXPECT_LT(clock.now, 1000u);  // wrapped
    // Eleven milliseconds before the wrap and 30 after it make 41 ms, just over one frame time, so
    // the sweep must be on frame 2.
    rt.StartTime = std::numeric_limits<uint32_t>::max() - 10;
    clock.now = 30;  // 41 ms later
    bool back = false;
    EXPECT_EQ(rt.GetCurrentFramesFB(1, back), 2);
}

// Both divisors are zero here, the frame count and the frame time. The plain run must answer frame
// 1, and the sweep at least 1, so a caller still gets a number it can use as a frame position.
TEST(RealTimePlay, NoFramesOrNoFrameTimeNeverDivideByZero) {
    cine_test::HandClock clock;
    clsRealTimePlay rt(&clock);
    rt.NOF = 0, rt.OneFrameTime = 0, rt.StartFrame = 0;
    clock.now = 12345;
    EXPECT_EQ(rt.GetCurrentFrames(1), 1);
    bool back = false;
    EXPECT_GE(rt.GetCurrentFramesFB(1, back), 1);
}

TEST(RealTimePlay, FrameTimeOfAMultiFrameImage) {
    orvo_test::FakeHandles handles;
    struct Case {
        const char* name;
        int32_t ft, nof, currentFrame;
        std::map<std::pair<int32_t, int32_t>, orvoview::viewer::AttrValue> attributes;
        // The interval in milliseconds. 7 is the default handed to GetSpeedMS below, so an
        // expected 7 means that no usable frame time was found.
        int32_t expected;
    };
    // In the vector case the value under FIP, 1577061, is FTV's own tag 0x00181065 written in
    // decimal. It points to the vector, so the answer is 40 from the vector's later entries, not
    // its leading 0 and not the 99 under FT.
    const int32_t FT = 0x00181063, FIP = 0x00280009, FTV = 0x00181065;
    const std::vector<Case> cases = {
        {"Frame Time 0.04 is seconds", orvoview::kFtDicom, 10, 0, {{{FT, 0}, 0.04}}, 40},
        {"Frame Time 33.3", orvoview::kFtDicom, 10, 0, {{{FT, 0}, 33.3}}, 33},
        {"Frame Time as text", orvoview::kFtDicom, 10, 0, {{{FT, 0}, String(u"66.5")}}, 66},
        {"halves to even", orvoview::kFtDicom, 10, 0, {{{FT, 0}, 40.5}}, 40},
        {"the vector 0\\40\\40",
         orvoview::kFtDicom,
         3,
         0,
         {{{FIP, 0}, 1577061.0}, {{FTV, 0}, 0.0}, {{FTV, 1}, 40.0}, {{FTV, 2}, 40.0}, {{FT, 0}, 99.0}},
         40},
        {"no frame time", orvoview::kFtDicom, 10, 0, {}, 7},
        {"Frame Time 0", orvoview::kFtDicom, 10, 0, {{{FT, 0}, 0.0}}, 7},
        {"Frame Time negative", orvoview::kFtDicom, 10, 0, {{{FT, 0}, -40.0}}, 7},
        {"Frame Time that is no number", orvoview::kFtDicom, 10, 0, {{{FT, 0}, String(u"fast")}}, 7},
        {"a single frame", orvoview::kFtDicom, 1, 0, {{{FT, 0}, 40.0}}, 7},
        {"a frame record of a file", orvoview::kFtDicom, 1, 3, {{{FT, 0}, 100.0}}, 100},
        {"not DICOM", orvoview::kFtAvi, 10, 0, {{{FT, 0}, 40.0}}, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new cell for each case, so no attribute of an earlier case can answer for one that is
        // missing.
        orvo_test::FakeCell view(handles);
        view.TakeNewImage(8, 8, 8);
        view.attributeValues = c.attributes;
        orvoview::clsImage img;
        img.SetLargeFT(c.ft);
        img.NOF = c.nof;
        // This decides between the two cases with NOF 1. With CurrentFrame 0 the record is a
        // single image and gets the default; with 3 it is one frame of a larger file and the
        // file's time of 100 counts.
        img.CurrentFrame = c.currentFrame;
        EXPECT_EQ(clsRealTimePlay::GetSpeedMS(img, view, 7), c.expected);
    }
}

// An interval is 1000 divided by the rate, rounded half to even and never below 1 ms. Rates under
// 0.05, negative ones and NaN give 0, which marks them as refused.
TEST(RateList, IntervalsOfTheFixedEntriesAndRefusedRates) {
    cine_test::ListCombo combo;
    orvoview::viewer::FillRateCombo(combo);
    std::vector<int32_t> ms;
    // Each entry's text is turned back into a number first, so this also proves that the texts in
    // the list can be read again: 30.3 gives 33.
    for (const String& t : combo.items) ms.push_back(orvoview::viewer::OneFrameTime(orvo::forms::Val(t)));
    EXPECT_EQ(ms, (std::vector<int32_t>{33, 40, 80, 100, 160, 200, 500, 1000, 2000, 10000}));
    EXPECT_EQ(orvoview::viewer::OneFrameTime(14.3), 70);  // 69.93
    EXPECT_EQ(orvoview::viewer::OneFrameTime(2000), 1);   // 0.5 ms: halves to even gives 0, at least 1
    EXPECT_EQ(orvoview::viewer::OneFrameTime(5000), 1);   // 0.2 ms
    // The slowest rate accepted; 0.049 in the next line is already refused.
    EXPECT_EQ(orvoview::viewer::OneFrameTime(0.05), 20000);
    for (double refused : {0.049, 0.01, 0.0, -5.0, std::nan("")}) EXPECT_EQ(orvoview::viewer::OneFrameTime(refused), 0);
}

// The list has ten fixed entries and room for one free rate. A rate that matches a fixed entry
// selects it; another rate takes the eleventh place, replacing what was there.
TEST(RateList, SelectAddReplaceAndRefuse) {
    struct Step {
        double fps;
        char16_t separator;
        bool accepted;
        const char16_t* selected;
        // Stays at 11 from the first step on: selecting a fixed entry does not take the free one
        // away, and a refused rate does not touch the list.
        int32_t count;
    };
    // All steps act on one combo, so each starts from the previous selection. 6.25 and 0.1 are
    // fixed entries (160 ms and 10000 ms) and keep their own text, while 99.96 is a free rate and
    // is shown with one decimal.
    const std::vector<Step> steps = {
        {30.303, u'.', true, u"30.3", 11},  // added as the eleventh
        {14.3, u'.', true, u"14.3", 11},    // replaces it
        {25.0004, u'.', true, u"25", 11},   // within 0.001 of a fixed entry
        {0.01, u'.', false, u"25", 11},     // refused: nothing changes, no "0.0"
        {6.25, u'.', true, u"6.25", 11},   {0.1, u'.', true, u"0.1", 11},
        {99.96, u'.', true, u"100.0", 11},  // "##0.0" rounds
    };
    cine_test::ListCombo combo;
    orvoview::viewer::FillRateCombo(combo);
    for (const Step& s : steps) {
        SCOPED_TRACE(orvo::forms::ToUtf8(s.selected));
        EXPECT_EQ(orvoview::viewer::SelectRate(combo, s.fps, s.separator), s.accepted);
        EXPECT_EQ(orvoview::viewer::RateComboText(combo), s.selected);
        EXPECT_EQ(combo.ListCount(), s.count);
    }
    cine_test::ListCombo comma;
    orvoview::viewer::FillRateCombo(comma);
    // With a comma as separator the text must come back through ValLocale, as the last check does:
    // 30,3 has to give 33 ms again.
    orvoview::viewer::SelectRate(comma, 30.303, u',');
    EXPECT_EQ(orvoview::viewer::RateComboText(comma), u"30,3");
    EXPECT_EQ(orvoview::viewer::OneFrameTime(orvoview::ValLocale(u"30,3")), 33);
}

// Stack cine positions over a list of series (ids in order, by series number).
std::vector<int32_t> CinePositions(const std::vector<int32_t>& series, int32_t mode, int32_t start, bool seriesOn,
                                   bool back, int steps) {
    // Ids count from 1 in list order. `p` is fed back into each call, and `back` is a local copy
    // that carries a sweep's direction from step to step, so the caller's value is not changed.
    orvoview::clsImages images;
    std::vector<ImageSpec> specs;
    for (size_t i = 0; i < series.size(); ++i) specs.push_back({int32_t(i + 1), series[i]});
    Fill(images, specs);
    std::vector<int32_t> out;
    int32_t p = start;
    for (int i = 0; i < steps; ++i) {
        p = orvoview::viewer::NextStackCinePosition(images, mode, p, seriesOn, back);
        out.push_back(p);
    }
    return out;
}

// Positions count from 1, and the start itself is not among the expected ones. Unlike the
// real-time sweep above, a stack sweep shows an end only once before it turns: from 3 it goes 4,
// 5, 4.
TEST(StackCine, TablesWithSeriesOffAndOn) {
    const std::vector<int32_t> two = {1, 1, 1, 2, 2};  // series 1 at 1..3, series 2 at 4..5
    struct Case {
        const char* name;
        // Mode 0 loops forward, 1 runs backward and 2 sweeps. `back` matters to the sweep, as its
        // starting direction.
        int32_t mode, start;
        bool seriesOn, back;
        std::vector<int32_t> expected;
    };
    const std::vector<Case> cases = {
        {"loop, Series off", 0, 4, false, false, {5, 1, 2, 3}},
        {"reverse, Series off", 1, 2, false, false, {1, 5, 4, 3}},
        {"sweep, Series off: the ends are not repeated", 2, 3, false, false, {4, 5, 4, 3, 2, 1, 2}},
        {"loop, Series on: the last of the series goes to its first", 0, 2, true, false, {3, 1, 2, 3}},
        {"loop, Series on in the last series", 0, 4, true, false, {5, 4, 5}},
        {"reverse, Series on", 1, 5, true, false, {4, 5, 4}},
        {"reverse, Series on from the first image", 1, 1, true, false, {3, 2, 1, 3}},
        {"sweep, Series on bounces inside the series", 2, 1, true, false, {2, 3, 2, 1, 2, 3}},
        {"sweep backward, Series on", 2, 5, true, true, {4, 5, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The length of the expected list sets the number of steps, so a longer list tests a
        // longer run.
        EXPECT_EQ(CinePositions(two, c.mode, c.start, c.seriesOn, c.back, int(c.expected.size())), c.expected);
    }
    // One image: a sweep stays; a loop stays on it.
    EXPECT_EQ(CinePositions({1}, 2, 1, false, false, 2), (std::vector<int32_t>{1, 1}));
    // The wrap from the last position to the first lands on the same image, with Series on as
    // well.
    EXPECT_EQ(CinePositions({1}, 0, 1, true, false, 2), (std::vector<int32_t>{1, 1}));
    // A series of one image inside others: Series on keeps it.
    EXPECT_EQ(CinePositions({1, 2, 3}, 2, 2, true, false, 3), (std::vector<int32_t>{2, 2, 2}));
}

// A new group starts where the vector goes back to 1. One bad value drops the whole vector, even
// when the rest of it holds a clear restart, and all frames then form group 1.
TEST(NMGroups, GroupsFromTheVectorAndTheBadVectorsThatMakeOneGroup) {
    std::vector<double> twoRuns;
    for (int r = 0; r < 2; ++r)
        for (int i = 1; i <= 64; ++i) twoRuns.push_back(i);
    const auto g = orvoview::viewer::GroupNMFrames(twoRuns, 128);
    EXPECT_TRUE(g.fromVector);
    EXPECT_EQ(g.count, 2);
    EXPECT_EQ(g.group[0], 1);
    // The array counts from 0 and group numbers from 1, so index 63 is the 64th frame, the last
    // before the restart.
    EXPECT_EQ(g.group[63], 1);
    EXPECT_EQ(g.group[64], 2);
    EXPECT_EQ(g.group[127], 2);

    struct Case {
        const char* name;
        std::vector<double> vector;
    };
    // Each vector is tried against 4 frames and has just one fault, so each case tests one reason
    // for refusal.
    const std::vector<Case> bad = {
        {"missing", {}},
        {"shorter than the frames", {1, 2, 3}},
        {"not starting with 1", {2, 3, 1, 2}},
        {"out of 16-bit range", {1, 2, 70000, 1}},
        {"not a whole number", {1, 1.5, 1, 2}},
        {"not a number", {1, std::nan(""), 1, 2}},
    };
    for (const Case& c : bad) {
        SCOPED_TRACE(c.name);
        const auto one = orvoview::viewer::GroupNMFrames(c.vector, 4);
        EXPECT_FALSE(one.fromVector);
        EXPECT_EQ(one.count, 1);
        EXPECT_EQ(one.group, (std::vector<int32_t>{1, 1, 1, 1}));
    }
}

// The arguments are the group's lowest and highest value, then the file's window width and centre.
// A group's own range is used unless it is wider than 90 % of the file's window.
TEST(NMGroups, TheNinetyPercentRule) {
    using orvoview::viewer::NMGroupWindow;
    auto w = NMGroupWindow(0, 1000, 1000, 600);  // wider than 90 % of 1000: the file's window
    EXPECT_EQ(w.width, 1000);
    EXPECT_EQ(w.center, 600);
    // A range of 500 is not above 900, so the group gets its own window: width 500, centred
    // halfway at 250.
    w = NMGroupWindow(0, 500, 1000, 600);
    EXPECT_EQ(w.width, 500);
    EXPECT_EQ(w.center, 250);
    // With a file width of 0 there is nothing to compare with, so the range counts: 4000 - 10 =
    // 3990, and the centre is 10 + 1995 = 2005.
    w = NMGroupWindow(10, 4000, 0, 0);  // no window of its own
    EXPECT_EQ(w.width, 3990);
    EXPECT_EQ(w.center, 2005);
}

}  // namespace
