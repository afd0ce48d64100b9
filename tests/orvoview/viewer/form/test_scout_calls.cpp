// The localizer-lines object over a recording calculator: what it hands the
// calculator, which localizer it shows, what it draws and in which colour.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <utility>

#include "orvoview/core/mdlDatabaseClassInterface.h"
#include "orvoview/viewer/engine/viewer_support.h"
#include "orvoview/viewer/form/ScoutCalcAnswers.h"
#include "orvoview/viewer/form/clsScout.h"
#include "orvoview/viewer/form/clsScoutLines.h"
#include "orvoview/viewer/form/scout_support.h"
#include "support/FakeCell.h"
#include "support/TempDir.h"
#include "platform/forms/core/Conversion.h"

using namespace orvoview;
using namespace orvoview::viewer;
using namespace scout_test;

namespace {

struct Img {
    int32_t id;
    int32_t exam = 1;
    int32_t series = 1;
    int16_t localizer = 0;
};

void Add(clsImages& list, const Img& s) {
    clsImage img;
    img.SetID(s.id);
    img.ExamID = s.exam;
    img.SeriesID = s.series;
    img.SeriesNumber = s.series;
    img.ImageNumber = s.id;
    img.FileName = u"/cd/img" + orvo::forms::CStr(long(s.id)) + u".dcm";
    img.ImageUID = u"1.2." + orvo::forms::CStr(long(s.id));
    img.SeriesUID = u"1.3." + orvo::forms::CStr(long(s.series));
    img.Width = 512;
    img.Height = 256;
    img.DA().Localizer = s.localizer;
    img.DA().FrameOfReferenceUID = u"F";
    img.DA().ImagePosition = u"1\\2\\3";
    img.DA().ImageOrientation = u"1\\0\\0\\0\\1\\0";
    img.DA().PixelSpacing = u"0.5\\0.5";
    img.DA().RefImagesUids = u"9.9";
    list.Add(img);
}

clsImages List(const std::vector<Img>& specs) {
    clsImages list;
    for (const Img& s : specs) Add(list, s);
    return list;
}

// A run of n images of one series, ids from first.
std::vector<Img> SeriesRun(int32_t first, int32_t n, int32_t series, int32_t exam = 1) {
    std::vector<Img> out;
    for (int32_t i = 0; i < n; ++i) out.push_back({first + i, exam, series});
    return out;
}

class ScoutCalls : public testing::Test {
protected:
    ScoutCalls() { cache = std::make_unique<clsView>(); }

    // A scout over a new recording calculator (kept in calc).
    std::unique_ptr<clsScout> Make() {
        auto made = std::make_shared<RecordingCalc>();
        calc = made.get();
        keep.push_back(made);
        auto scout = std::make_unique<clsScout>(*cache, [made] { return made; });
        scout->SetView(&view);
        return scout;
    }

    viewer_test::MemorySettings settings;
    std::unique_ptr<clsView> cache;
    RecordingCalc* calc = nullptr;
    std::vector<std::shared_ptr<RecordingCalc>> keep;
    RecordingView view;
};

TEST_F(ScoutCalls, FillHandsABlankRecordFirstThenTheTenValuesOfEachImageInOrder) {
    clsImages list = List({{11, 1, 1, 1}, {12, 1, 2}});
    auto scout = Make();
    calc->localizers = {1};
    calc->counts[1] = 1;
    EXPECT_TRUE(scout->Fill(list, false));
    const std::vector<std::string> expected{
        "RemoveImageDataList",
        "AddImageDataList |||0||||0|0|",
        "AddImageDataList 1.2.11|F|1.3.1|-1|1\\2\\3|1\\0\\0\\0\\1\\0|0.5\\0.5|512|256|9.9",
        "AddImageDataList 1.2.12|F|1.3.2|0|1\\2\\3|1\\0\\0\\0\\1\\0|0.5\\0.5|512|256|9.9",
        "RecalculateImageDataList",
        "Localizers",
        "LocalizerCount 1",
    };
    EXPECT_EQ(calc->calls, expected);
    EXPECT_EQ(scout->pLastImageCount, 2);
    EXPECT_TRUE(scout->IfImageLocalizer(11));
    EXPECT_FALSE(scout->IfImageLocalizer(12));
    EXPECT_FALSE(scout->IfImageLocalizer(99));
}

TEST_F(ScoutCalls, WithoutFlaggedLocalizersTheMiddleOfEachRunIsOffered) {
    // Runs of 5, 2 and 1: positions 3, 6 and 8.
    std::vector<Img> specs = SeriesRun(1, 5, 1);
    for (const Img& s : SeriesRun(6, 2, 2)) specs.push_back(s);
    specs.push_back({8, 1, 3});
    clsImages list = List(specs);
    auto scout = Make();
    scout->Fill(list, false);
    EXPECT_EQ(calc->flags, (Ints{0, 0, 0, 1, 0, 0, 1, 0, 1}));  // the blank record first

    // The same series number in another exam is another run.
    clsImages two = List({{1, 1, 4}, {2, 1, 4}, {3, 1, 4}, {4, 2, 4}, {5, 2, 4}, {6, 2, 4}});
    auto second = Make();
    second->Fill(two, true);
    EXPECT_EQ(calc->flags, (Ints{0, 0, 1, 0, 0, 1, 0}));
}

TEST_F(ScoutCalls, ANegativeFlagCountsButIsNotHandedOver) {
    clsImages list = List({{1, 1, 1, -1}, {2, 1, 1}, {3, 1, 1}, {4, 1, 2, 2}});
    auto scout = Make();
    scout->Fill(list, false);
    EXPECT_EQ(calc->flags, (Ints{0, 0, 0, 0, -1}));
}

TEST_F(ScoutCalls, ACacheHitMakesNoCallsAndStillKnowsTheLocalizers) {
    clsImages list = List({{11, 7, 1, 1}, {12, 7, 2}, {13, 7, 2}});
    auto first = Make();
    RecordingCalc* cached = calc;
    cached->localizers = {1};
    cached->counts[1] = 2;
    ASSERT_TRUE(first->Fill(list, false));
    EXPECT_EQ(cache->ScoutEID, 7);

    // A second window on the same images: its own calculator gets nothing.
    clsImages same = List({{11, 7, 1, 1}, {12, 7, 2}, {13, 7, 2}});
    cached->calls.clear();
    auto second = Make();
    EXPECT_TRUE(second->Fill(same, false));
    EXPECT_TRUE(calc->calls.empty());
    EXPECT_EQ(cached->calls, (std::vector<std::string>{"Localizers", "LocalizerCount 1"}));
    EXPECT_TRUE(second->IfImageLocalizer(11));

    // The first window's list may go; the cache compares with its own copy.
    first.reset();
    list.Clear();
    cached->calls.clear();
    auto third = Make();
    third->Fill(same, false);
    EXPECT_TRUE(calc->calls.empty());

    // Another order, another count, or a forced recalculation: calculated anew.
    for (auto [other, recalc] : {std::pair{List({{11, 7, 1, 1}, {13, 7, 2}, {12, 7, 2}}), false},
                                 std::pair{List({{11, 7, 1, 1}, {12, 7, 2}}), false},
                                 std::pair{List({{11, 7, 1, 1}, {12, 7, 2}, {13, 7, 2}}), true}}) {
        auto fresh = Make();
        fresh->Fill(other, recalc);
        ASSERT_FALSE(calc->calls.empty());
        EXPECT_EQ(calc->calls.front(), "RemoveImageDataList");
    }
}

// Images 2 and 12 of 20 have the localizers 3, 7 and 20, in this order.
class ShowLocalizerTest : public ScoutCalls {
protected:
    void SetUp() override {
        std::vector<Img> specs = SeriesRun(1, 20, 1);
        list = List(specs);
        scout = Make();
        scout->Fill(list, false);
        // On each localizer, entry 0 is image 12 and entry 1 image 2.
        calc->imageLocs[12] = {{3, 7, 20}, {0, 0, 0}};
        calc->imageLocs[2] = {{3, 7, 20}, {1, 1, 1}};
        for (int32_t loc : {3, 7, 20}) {
            calc->Line(loc, 0, 12, {10, 11, 12, 13});
            calc->Line(loc, 1, 2, {20, 21, 22, 23});
        }
        calc->series[12] = calc->series[2] = 1;
        calc->members[1] = {2, 12};
    }
    clsImages list;
    std::unique_ptr<clsScout> scout;
};

TEST_F(ShowLocalizerTest, ChoosesTheLocalizerBeforeTheImageTheChosenOneOrTheFirst) {
    struct Case {
        int32_t index, activeLoc, shown;
    };
    for (const Case& c : {Case{12, 0, 7}, Case{2, 0, 3}, Case{12, 99, 3}, Case{12, 20, 20}, Case{2, 7, 7}}) {
        int32_t count = -5;
        EXPECT_TRUE(scout->ShowLocalizer(c.index, c.activeLoc, count)) << c.index << " " << c.activeLoc;
        EXPECT_EQ(count, 2);
        EXPECT_EQ(scout->TagIndex(), c.shown) << c.index << " " << c.activeLoc;
        EXPECT_EQ(view.tag, u"/cd/img" + orvo::forms::CStr(long(c.shown)) + u".dcm");
        EXPECT_EQ(scout->LocalizerIndex(0), 3);
        EXPECT_EQ(scout->LocalizerIndex(2), 20);
    }
}

TEST_F(ShowLocalizerTest, IndexZeroClearsAndAnIndexAboveTheCountChangesNothing) {
    int32_t count = 0;
    ASSERT_TRUE(scout->ShowLocalizer(12, 0, count));
    view.ops.clear();
    calc->calls.clear();
    EXPECT_FALSE(scout->ShowLocalizer(21, 0, count));
    EXPECT_TRUE(view.ops.empty());
    EXPECT_TRUE(calc->calls.empty());
    EXPECT_EQ(scout->TagIndex(), 0);
    EXPECT_FALSE(scout->ShowLocalizer(-1, 0, count));
    EXPECT_TRUE(view.ops.empty());

    EXPECT_FALSE(scout->ShowLocalizer(0, 0, count));
    EXPECT_EQ(count, -1);
    EXPECT_EQ(view.ops, (std::vector<std::string>{"Clear"}));
    EXPECT_EQ(view.tag, u"");
}

TEST_F(ShowLocalizerTest, TheSameLocalizerTwiceReloadsNothingAndRedrawsTheLines) {
    int32_t count = 0;
    scout->ShowLocalizer(12, 0, count);
    EXPECT_EQ(view.ops.front(), "Load /cd/img7.dcm");
    view.ops.clear();
    scout->ShowLocalizer(2, 7, count);
    ASSERT_FALSE(view.ops.empty());
    EXPECT_EQ(view.ops.front(), "DeleteAll");
    for (const std::string& op : view.ops) EXPECT_NE(op.rfind("Load", 0), 0u) << op;
}

TEST_F(ShowLocalizerTest, OutlineAndLinesInTheirOrderAndRoleColours) {
    int32_t count = 0;
    // The outline: first member's line, then the last member's reversed; then the active line.
    scout->SetDisplayAllLines(false);
    scout->ShowLocalizer(12, 0, count);
    EXPECT_EQ(view.Objects(), (std::vector<std::string>{
                                  "CreateObject 1006 [20,21,22,23,12,13,10,11] w0 c16777215",
                                  "CreateObject 1003 [10,11,12,13] w1 c16776960",
                              }));
    // All lines: every member's line in pale yellow except the active image's, then the active one.
    view.ops.clear();
    scout->SetDisplayAllLines(true);
    scout->ShowLocalizer(12, 0, count);
    EXPECT_EQ(view.Objects(), (std::vector<std::string>{
                                  "CreateObject 1003 [20,21,22,23] w0 c8454143",
                                  "CreateObject 1003 [10,11,12,13] w1 c16776960",
                              }));
}

TEST_F(ShowLocalizerTest, AnOutlineNeedsBothEndsAndASingleImageGivesADegenerateOne) {
    int32_t count = 0;
    scout->SetDisplayAllLines(false);
    calc->members[1] = {5, 12};  // image 5 has no line on the localizer
    calc->series[12] = 1;
    scout->ShowLocalizer(12, 0, count);
    EXPECT_EQ(view.Objects(), (std::vector<std::string>{"CreateObject 1003 [10,11,12,13] w1 c16776960"}));

    view.ops.clear();
    calc->members[1] = {12};
    scout->ShowLocalizer(12, 0, count);
    EXPECT_EQ(view.Objects(), (std::vector<std::string>{
                                  "CreateObject 1006 [10,11,12,13,12,13,10,11] w0 c16777215",
                                  "CreateObject 1003 [10,11,12,13] w1 c16776960",
                              }));
}

TEST_F(ShowLocalizerTest, EndPointsTheCalculatorLeftAtZeroDrawNothing) {
    // Image 2's slice does not reach the localizer's plane.
    for (int32_t loc : {3, 7, 20}) calc->Line(loc, 1, 2, {0, 0, 0, 0});
    int32_t count = 0;
    scout->SetDisplayAllLines(true);
    EXPECT_TRUE(scout->ShowLocalizer(12, 0, count));
    EXPECT_EQ(view.Objects(), (std::vector<std::string>{"CreateObject 1003 [10,11,12,13] w1 c16776960"}));
    view.ops.clear();
    scout->SetDisplayAllLines(false);  // no outline without both ends
    scout->ShowLocalizer(12, 0, count);
    EXPECT_EQ(view.Objects(), (std::vector<std::string>{"CreateObject 1003 [10,11,12,13] w1 c16776960"}));
    view.ops.clear();
    scout->ShowLocalizer(2, 0, count);
    EXPECT_TRUE(view.Objects().empty());
}

TEST_F(ShowLocalizerTest, TheFloatingWindowGetsTheSameImageAndLinesWhileOpen) {
    RecordingView second;
    scout->SetView2(&second);
    scout->SecondView = true;
    int32_t count = 0;
    scout->SetDisplayAllLines(true);
    scout->ShowLocalizer(12, 0, count);
    EXPECT_EQ(second.tag, view.tag);
    EXPECT_EQ(second.Objects(), view.Objects());
    scout->UpdateLW(400, 40);
    EXPECT_EQ(second.ops.back(), "SetWindowWidthCenter 400 40");
    scout->Clear();
    EXPECT_EQ(second.ops.back(), "Clear");

    // Closed: only the viewer's own control.
    scout->SecondView = false;
    second.ops.clear();
    scout->ShowLocalizer(2, 0, count);
    EXPECT_TRUE(second.ops.empty());
    EXPECT_FALSE(view.Objects().empty());
}

TEST_F(ShowLocalizerTest, ALocalizerThatCannotBeLoadedIsLoggedAndLoadedAgainNextTime) {
    orvo_test::TempDir logs("scout-log");
    SetLogFolder(logs.path());
    view.failLoad = true;
    int32_t count = 0;
    view.tag = u"/cd/previous.dcm";
    EXPECT_TRUE(scout->ShowLocalizer(12, 0, count));  // the lines are drawn all the same
    EXPECT_EQ(view.tag, u"");
    EXPECT_FALSE(view.Objects().empty());
    std::ifstream log(LogFilePath());
    std::stringstream text;
    text << log.rdbuf();
    EXPECT_NE(text.str().find("clsScout.SetLocImage"), std::string::npos);

    view.failLoad = false;
    view.ops.clear();
    scout->ShowLocalizer(12, 0, count);
    EXPECT_EQ(view.ops.front(), "Load /cd/img7.dcm");
    SetLogFolder("");
}

TEST_F(ScoutCalls, ReferenceLinesAreGreenAndARefusedCellGetsNoneWhileTheOthersDo) {
    clsImages list = List(SeriesRun(1, 4, 1));
    auto scout = Make();
    scout->Fill(list, false);
    calc->refuse[3] = true;
    calc->apart[2] = true;
    orvo_test::FakeHandles handles;
    orvo_test::FakeCell a(handles), b(handles), c(handles), parallel(handles);
    EXPECT_FALSE(scout->GetIntersectionLine(1, parallel, 2));
    EXPECT_TRUE(parallel.scoutLines.empty());
    calc->apart.clear();
    EXPECT_TRUE(scout->GetIntersectionLine(1, a, 2));
    EXPECT_FALSE(scout->GetIntersectionLine(1, b, 3));
    EXPECT_TRUE(scout->GetIntersectionLine(1, c, 4));
    ASSERT_EQ(a.scoutLines.size(), 1u);
    EXPECT_EQ(a.scoutLines[0].color, 0x00FF00);
    EXPECT_EQ((Ints{a.scoutLines[0].x1, a.scoutLines[0].y1, a.scoutLines[0].x2, a.scoutLines[0].y2}),
              (Ints{1, 2, 11, 12}));
    EXPECT_EQ(a.scoutLines[0].label, u"");
    EXPECT_TRUE(b.scoutLines.empty());
    EXPECT_EQ(c.scoutLines.size(), 1u);
}

// The answer MayCross gets is drawn by the GetIntersectionLine of the same
// pair that follows, once; any other pair, a second draw or a new fill asks
// the calculator again.
TEST_F(ScoutCalls, AnAnswerAskedAheadServesOnlyTheNextDrawOfItsPair) {
    clsImages list = List(SeriesRun(1, 4, 1));
    struct Case {
        const char* what;
        std::function<void(clsScout&, RecordingCalc&, orvo_test::FakeCell&)> run;
        std::vector<Ints> lines;  // drawn on the cell
        size_t asks;              // GetIntersectionLine calls to the calculator
    };
    const std::vector<Case> cases = {
        {"ahead, then its pair",
         [](clsScout& s, RecordingCalc&, orvo_test::FakeCell& c) {
             EXPECT_TRUE(s.MayCross(1, 2));
             EXPECT_TRUE(s.GetIntersectionLine(1, c, 2));
         },
         {{1, 2, 11, 12}},
         1},
        {"ahead, then another pair",
         [](clsScout& s, RecordingCalc&, orvo_test::FakeCell& c) {
             s.MayCross(1, 2);
             EXPECT_TRUE(s.GetIntersectionLine(1, c, 4));
             EXPECT_TRUE(s.GetIntersectionLine(2, c, 1));
         },
         {{1, 4, 11, 14}, {2, 1, 12, 11}},
         3},
        {"ahead once, drawn twice",
         [](clsScout& s, RecordingCalc&, orvo_test::FakeCell& c) {
             s.MayCross(3, 4);
             s.GetIntersectionLine(3, c, 4);
             s.GetIntersectionLine(3, c, 4);
         },
         {{3, 4, 13, 14}, {3, 4, 13, 14}},
         2},
        {"no crossing, no line",
         [](clsScout& s, RecordingCalc& calc, orvo_test::FakeCell&) {
             calc.apart[2] = true;
             EXPECT_FALSE(s.MayCross(1, 2));
         },
         {},
         1},
        {"refused ahead, refused when drawn",
         [](clsScout& s, RecordingCalc& calc, orvo_test::FakeCell& c) {
             calc.refuse[3] = true;
             EXPECT_FALSE(s.MayCross(1, 3));
             EXPECT_FALSE(s.GetIntersectionLine(1, c, 3));
         },
         {},
         1},
        {"a new fill between",
         [&list](clsScout& s, RecordingCalc& calc, orvo_test::FakeCell& c) {
             EXPECT_TRUE(s.MayCross(1, 2));
             s.Fill(list, true);
             calc.apart[2] = true;
             EXPECT_FALSE(s.GetIntersectionLine(1, c, 2));
         },
         {},
         2},
        {"cleared between",
         [](clsScout& s, RecordingCalc& calc, orvo_test::FakeCell& c) {
             EXPECT_TRUE(s.MayCross(1, 2));
             s.Clear();
             calc.apart[2] = true;
             EXPECT_FALSE(s.GetIntersectionLine(1, c, 2));
         },
         {},
         2},
    };
    for (const Case& k : cases) {
        auto scout = Make();
        scout->Fill(list, true);  // its own calculator, not the last case's
        orvo_test::FakeHandles handles;
        orvo_test::FakeCell cell(handles);
        k.run(*scout, *calc, cell);
        std::vector<Ints> drawn;
        for (const auto& l : cell.scoutLines) drawn.push_back({l.x1, l.y1, l.x2, l.y2});
        EXPECT_EQ(drawn, k.lines) << k.what;
        const auto asks = std::count_if(calc->calls.begin(), calc->calls.end(),
                                        [](const std::string& c) { return c.rfind("GetIntersectionLine", 0) == 0; });
        EXPECT_EQ(size_t(asks), k.asks) << k.what;
    }
}

TEST_F(ScoutCalls, TheWindowsObjectFillsWithTheViewOrTheWholeListAndDrawsOnItsControl) {
    clsImages viewList = List({{1, 1, 1, 1}, {2, 1, 2}});
    clsImages whole = List({{1, 1, 1, 1}, {2, 1, 2}, {3, 1, 2}});
    auto made = std::make_shared<RecordingCalc>();
    made->localizers = {1};
    made->counts[1] = 1;
    made->imageLocs[2] = {{1}, {0}};
    made->Line(1, 0, 2, {1, 2, 3, 4});
    clsScoutLines lines([&](bool all) { return all ? &whole : &viewList; }, &view, [made] { return made; },
                        cache.get());
    ASSERT_TRUE(lines.RunOK());
    EXPECT_TRUE(lines.Fill(true));
    EXPECT_EQ(lines.Scout().pLastImageCount, 3);
    EXPECT_TRUE(lines.Fill(false));
    EXPECT_EQ(lines.Scout().pLastImageCount, 2);
    lines.SetView();
    int32_t count = 0;
    EXPECT_TRUE(lines.Scout().ShowLocalizer(2, 0, count));
    EXPECT_EQ(view.ops.front(), "Load /cd/img1.dcm");

    // A calculator that fails while filling: no lines, nothing thrown.
    struct Failing : RecordingCalc {
        void RecalculateImageDataList() override { orvo::forms::Raise(5, u"Velkor.ScoutCalc.1"); }
    };
    auto broken = std::make_shared<Failing>();
    clsImages other = List({{7, 3, 1, 1}, {8, 3, 2}});  // not the cached calculation
    clsScoutLines bad([&](bool) { return &other; }, &view, [broken] { return broken; }, cache.get());
    EXPECT_FALSE(bad.Fill(false));
}

TEST(ScoutCreation, ACalculatorThatCannotBeMadeLeavesRunOKFalseWithoutAMessage) {
    viewer_test::MemorySettings settings;
    clsView cache;
    clsScout none(cache, [] { return std::shared_ptr<IScoutCalc>(); });
    EXPECT_FALSE(none.RunOK);
    clsScout failing(cache, []() -> std::shared_ptr<IScoutCalc> { orvo::forms::Raise(429); });
    EXPECT_FALSE(failing.RunOK);
    int32_t count = 0;
    EXPECT_FALSE(failing.ShowLocalizer(1, 0, count));
    EXPECT_FALSE(failing.IfImageLocalizer(1));
}

}  // namespace

// The answers that stay the same from one active image to the next are asked
// once per calculation; where two images cross is asked every time.
TEST(ScoutCalcAnswersTest, AsksEachLastingAnswerOnceUntilTheNextCalculation) {
    auto inner = std::make_shared<RecordingCalc>();
    inner->imageLocs[12] = {{3, 7}, {0, 4}};
    inner->Line(3, 0, 12, {10, 11, 12, 13});
    inner->series[12] = 2;
    inner->members[2] = {2, 12};
    ScoutCalcAnswers answers(inner);
    for (int round = 0; round < 3; ++round) {
        Ints locs, positions, line;
        answers.ImageLocalizers(12, locs, positions);
        EXPECT_EQ(locs, (Ints{3, 7}));
        EXPECT_EQ(positions, (Ints{0, 4}));
        EXPECT_EQ(answers.GetSingleLine(3, 0, line), 12);
        EXPECT_EQ(line, (Ints{10, 11, 12, 13}));
        EXPECT_EQ(answers.ImageSeries(12), 2);
        EXPECT_EQ(answers.SeriesMembers(2), (Ints{2, 12}));
        EXPECT_EQ(answers.IndexInLocalizer(12, 3), 0);
        EXPECT_EQ(answers.IndexInLocalizer(5, 3), -1);
        EXPECT_EQ(answers.GetIntersectionLine(12, 2), (Ints{12, 2, 22, 12}));
    }
    const std::vector<std::string> once{
        "ImageLocalizers 12",       "GetSingleLine 3 0",        "ImageSeries 12",
        "SeriesMembers 2",          "IndexInLocalizer 12 3",    "IndexInLocalizer 5 3",
        "GetIntersectionLine 12 2", "GetIntersectionLine 12 2", "GetIntersectionLine 12 2"};
    auto sorted = [](std::vector<std::string> v) {
        std::sort(v.begin(), v.end());
        return v;
    };
    EXPECT_EQ(sorted(inner->calls), sorted(once));

    // Each change of the images or of the calculation forgets them all.
    using Change = std::function<void()>;
    for (const auto& [name, change] :
         {std::pair<const char*, Change>{"recalculate", [&] { answers.RecalculateImageDataList(); }},
          {"add", [&] { answers.AddImageDataList(u"1", u"F", u"S", 0, u"", u"", u"", 1, 1, u""); }},
          {"remove", [&] { answers.RemoveImageDataList(); }}}) {
        inner->imageLocs[12] = {{7}, {1}};
        change();
        inner->calls.clear();
        Ints locs, positions;
        answers.ImageLocalizers(12, locs, positions);
        EXPECT_EQ(locs, (Ints{7})) << name;
        answers.ImageLocalizers(12, locs, positions);
        EXPECT_EQ(inner->calls, (std::vector<std::string>{"ImageLocalizers 12"})) << name;
        inner->imageLocs[12] = {{3, 7}, {0, 4}};
    }
}

TEST(ScoutCalcAnswersTest, ARefusedCallIsNotKeptAndRaisesAgain) {
    auto inner = std::make_shared<RecordingCalc>();
    ScoutCalcAnswers answers(inner);
    Ints line;
    for (int i = 0; i < 2; ++i) EXPECT_FALSE(orvo::forms::Trap([&] { answers.GetSingleLine(4, 9, line); }));
    EXPECT_EQ(inner->calls, (std::vector<std::string>{"GetSingleLine 4 9", "GetSingleLine 4 9"}));
    inner->refuse[3] = true;
    EXPECT_FALSE(orvo::forms::Trap([&] { answers.GetIntersectionLine(1, 3); }));
    // Once the calculator knows the entry, its answer is the one given.
    inner->Line(4, 9, 6, {1, 2, 3, 4});
    EXPECT_EQ(answers.GetSingleLine(4, 9, line), 6);
    EXPECT_EQ(line, (Ints{1, 2, 3, 4}));
}

// Stepping through a series with the kept answers draws what the calculator
// itself gives, and a step asks only for what belongs to the new image.
TEST_F(ShowLocalizerTest, KeptAnswersDrawTheSameLinesAndAStepAsksOnlyForTheNewImage) {
    calc->imageLocs[5] = {{3, 7, 20}, {2, 2, 2}};
    for (int32_t loc : {3, 7, 20}) calc->Line(loc, 2, 5, {30, 31, 32, 33});
    calc->series[5] = 1;
    calc->members[1] = {2, 5, 12};
    RecordingView direct, kept;
    auto answers = std::make_shared<ScoutCalcAnswers>(keep.back());
    clsView otherCache;
    clsScout viaAnswers(otherCache, [answers] { return answers; });
    viaAnswers.SetView(&kept);
    viaAnswers.Fill(list, true);
    scout->SetView(&direct);
    for (bool all : {false, true}) {
        scout->SetDisplayAllLines(all);
        viaAnswers.SetDisplayAllLines(all);
        std::set<int32_t> shown;
        for (int32_t image : {12, 2, 5, 12, 2}) {
            int32_t count = 0, keptCount = 0;
            direct.ops.clear();
            kept.ops.clear();
            ASSERT_TRUE(scout->ShowLocalizer(image, 0, count));
            calc->calls.clear();
            ASSERT_TRUE(viaAnswers.ShowLocalizer(image, 0, keptCount));
            EXPECT_EQ(keptCount, count);
            EXPECT_EQ(viaAnswers.TagIndex(), scout->TagIndex());
            EXPECT_EQ(kept.ops, direct.ops) << image << (all ? " all lines" : " outline");
            // Shown before in this mode: nothing is asked again.
            if (!shown.insert(image).second) {
                EXPECT_TRUE(calc->calls.empty()) << image;
            }
        }
    }
    // A first showing of an image asks only for that image: its localizers, its line, its series.
    calc->imageLocs[7] = {{3, 7, 20}, {3, 3, 3}};
    for (int32_t loc : {3, 7, 20}) calc->Line(loc, 3, 7, {40, 41, 42, 43});
    calc->series[7] = 1;
    calc->calls.clear();
    int32_t count = 0;
    ASSERT_TRUE(viaAnswers.ShowLocalizer(7, 0, count));
    EXPECT_EQ(calc->calls, (std::vector<std::string>{"ImageLocalizers 7", "GetSingleLine 3 3", "ImageSeries 7"}));
}

TEST_F(ShowLocalizerTest, APenInForceIsNotSetAgainAndEveryLineKeepsItsRoleColours) {
    // Four other slices of the series on localizer 7, then the active one.
    for (int32_t j = 2; j <= 5; ++j) calc->Line(7, j, 12 + j, {j, j, j + 1, j + 1});
    calc->members[1] = {2, 14, 15, 16, 17, 12};
    RecordingView second;
    scout->SetView2(&second);
    scout->SecondView = true;
    scout->SetDisplayAllLines(true);
    for (int pass = 0; pass < 2; ++pass) {  // the second showing starts from the active line's pen
        view.penSets = second.penSets = 0;
        view.ops.clear();
        second.ops.clear();
        int32_t count = 0;
        ASSERT_TRUE(scout->ShowLocalizer(12, 0, count));
        const std::vector<std::string> want{
            "CreateObject 1003 [20,21,22,23] w0 c8454143", "CreateObject 1003 [2,2,3,3] w0 c8454143",
            "CreateObject 1003 [3,3,4,4] w0 c8454143",     "CreateObject 1003 [4,4,5,5] w0 c8454143",
            "CreateObject 1003 [5,5,6,6] w0 c8454143",     "CreateObject 1003 [10,11,12,13] w1 c16776960",
        };
        EXPECT_EQ(view.Objects(), want) << pass;
        EXPECT_EQ(second.Objects(), want) << pass;
        // Width and colour once for the pale yellow lines and once for the active one.
        EXPECT_EQ(view.penSets, 4) << pass;
        EXPECT_EQ(second.penSets, 4) << pass;
    }
}

// Stepping through a series on a control that names its objects: after every
// step it shows what a drawing from scratch shows, and a step within one
// localizer only removes and adds the lines that changed.
class KeptLinesTest : public ScoutCalls {
protected:
    void SetUp() override {
        list = List(SeriesRun(1, 12, 1));
        scout = Make();
        scout->SetView(&kept);
        scout->Fill(list, false);
        // Images 3 to 12 are slices with a line on both localizers (entry j: image 3 + j).
        for (int32_t j = 0; j < 10; ++j) {
            const int32_t image = 3 + j;
            calc->imageLocs[image] = {{1, 2}, {j, j}};
            calc->Line(1, j, image, {0, 10 + j, 50, 10 + j});
            calc->Line(2, j, image, {10 + j, 0, 10 + j, 50});
            calc->series[image] = 1;
            calc->members[1].push_back(image);
        }
    }
    // What a fresh control shows for the same step.
    std::vector<std::string> FromScratch(int32_t image, int32_t activeLoc) {
        clsScout other(*cache, [this] { return keep.back(); });
        KeepingView fresh;
        other.SetView(&fresh);
        other.SetDisplayAllLines(scout->DisplayAllLines());
        other.Fill(list, false);
        int32_t count = 0;
        other.ShowLocalizer(image, activeLoc, count);
        return fresh.Drawing();
    }
    int Count(const KeepingView& v, const std::string& op) const {
        return int(
            std::count_if(v.ops.begin(), v.ops.end(), [&](const std::string& s) { return s.rfind(op, 0) == 0; }));
    }
    clsImages list;
    std::unique_ptr<clsScout> scout;
    KeepingView kept;
};

TEST_F(KeptLinesTest, EveryStepShowsWhatAFreshControlShowsAndChangesOnlyTheMovedLines) {
    struct Step {
        int32_t image, activeLoc;
    };
    std::vector<Step> steps;
    for (int32_t i = 3; i <= 12; ++i) steps.push_back({i, 1});   // down the series
    for (int32_t i = 11; i >= 3; --i) steps.push_back({i, 1});   // and back up
    for (int32_t i : {7, 12, 3, 3, 9}) steps.push_back({i, 1});  // jumps, the same image twice
    for (int32_t i : {9, 4}) steps.push_back({i, 2});            // the other localizer
    for (bool all : {true, false, true}) {
        scout->SetDisplayAllLines(all);
        for (size_t n = 0; n < steps.size(); ++n) {
            const Step& s = steps[n];
            kept.ops.clear();
            int32_t count = 0;
            ASSERT_TRUE(scout->ShowLocalizer(s.image, s.activeLoc, count));
            const std::string what = (all ? "all lines, image " : "outline, image ") + std::to_string(s.image);
            EXPECT_EQ(kept.Drawing(), FromScratch(s.image, s.activeLoc)) << what;
            // Within one localizer: the active line and the pale line under it (all lines), never everything.
            if (n > 0 && steps[n - 1].activeLoc == s.activeLoc) {
                EXPECT_EQ(Count(kept, "DeleteAll"), 0) << what;
                EXPECT_LE(Count(kept, "CreateObject"), all ? 2 : 1) << what;
                EXPECT_LE(Count(kept, "DeleteObject"), all ? 2 : 1) << what;
            }
        }
    }
}

TEST_F(KeptLinesTest, AUserSelectionOrChangeIsDroppedWithAllLinesAsBeforeAndKeepingResumes) {
    scout->SetDisplayAllLines(true);
    int32_t count = 0;
    for (int32_t i : {3, 4, 5}) scout->ShowLocalizer(i, 1, count);
    for (bool selection : {true, false}) {
        (selection ? kept.selected : kept.dirty) = true;
        kept.ops.clear();
        scout->ShowLocalizer(6, 1, count);
        EXPECT_EQ(kept.ops.front(), "DeleteAll") << selection;
        EXPECT_EQ(Count(kept, "CreateObject"), 10) << selection;
        EXPECT_EQ(kept.Drawing(), FromScratch(6, 1)) << selection;
        EXPECT_FALSE(kept.dirty) << selection;  // the user's change went with the lines
        kept.selected = false;
        kept.ops.clear();
        scout->ShowLocalizer(7, 1, count);
        EXPECT_EQ(Count(kept, "DeleteAll"), 0) << selection;
        EXPECT_EQ(kept.Drawing(), FromScratch(7, 1)) << selection;
    }
}

TEST_F(KeptLinesTest, TheFloatingWindowKeepsItsOwnObjectsAndAReopenedOneStartsAfresh) {
    scout->SetDisplayAllLines(true);
    KeepingView second;
    second.lastId = 500;  // its own ids
    scout->SetView2(&second);
    scout->SecondView = true;
    int32_t count = 0;
    for (int32_t i : {3, 4, 5, 9}) {
        scout->ShowLocalizer(i, 1, count);
        EXPECT_EQ(second.Drawing(), kept.Drawing()) << i;
        EXPECT_EQ(kept.Drawing(), FromScratch(i, 1)) << i;
    }
    // Closed, changed behind our back, opened again: drawn from scratch.
    scout->SecondView = false;
    scout->ShowLocalizer(10, 1, count);
    second.objects.clear();
    second.ops.clear();
    scout->SecondView = true;
    scout->ShowLocalizer(11, 1, count);
    EXPECT_EQ(Count(second, "CreateObject"), 10);
    EXPECT_EQ(second.Drawing(), FromScratch(11, 1));
}

// The pen last put on a control is not put again at the next step; whatever
// comes between two steps (the lines cleared, another control, a put that
// failed halfway, the floating window reopened on a new control), every step
// still shows what a fresh control shows.
TEST_F(KeptLinesTest, APenKeptFromTheLastStepNeverDrawsALineInAnotherPen) {
    // A control whose n-th colour put from now fails (its width put went through).
    struct FailingPen : KeepingView {
        int failColorAt = 0;
        void SetForeColor(int32_t c) override {
            if (failColorAt > 0 && --failColorAt == 0) orvo::forms::Raise(5, u"VImage");
            KeepingView::SetForeColor(c);
        }
    };
    struct Between {
        const char* what;
        std::function<void(clsScout&, FailingPen&, FailingPen&)> act;
    };
    const std::vector<Between> cases{
        {"nothing", [](clsScout&, FailingPen&, FailingPen&) {}},
        {"cleared", [](clsScout& s, FailingPen&, FailingPen&) { s.Clear(); }},
        {"another control and back",
         [this](clsScout& s, FailingPen& v, FailingPen&) {
             KeepingView other;
             other.width = 7, other.color = 0x0000FF;
             s.SetView(&other);
             int32_t count = 0;
             s.ShowLocalizer(9, 1, count);
             EXPECT_EQ(other.Drawing(), FromScratch(9, 1)) << "another control";
             s.SetView(&v);
         }},
        {"a colour put failed",
         [](clsScout& s, FailingPen& v, FailingPen&) {
             // The other localizer: a new drawing, whose active line's colour put fails.
             v.failColorAt = 2;
             int32_t count = 0;
             try {
                 s.ShowLocalizer(4, 2, count);
             } catch (...) {}
             v.failColorAt = 0;
         }},
        {"floating window reopened",
         [](clsScout& s, FailingPen&, FailingPen& w2) {
             s.SecondView = false;
             int32_t count = 0;
             s.ShowLocalizer(8, 1, count);
             w2 = FailingPen{};
             w2.width = 3, w2.color = 0x123456;
             s.SetView2(&w2);
             s.SecondView = true;
         }},
    };
    // Outline, all lines, then an outline without its polygon (the series'
    // first image has no line): a drawing of the active line alone.
    for (int mode : {0, 1, 2}) {
        const bool all = mode == 1;
        if (mode == 2) calc->members[1].insert(calc->members[1].begin(), 2);
        for (const Between& c : cases) {
            FailingPen v, w2;
            auto scout = std::make_unique<clsScout>(*cache, [this] { return keep.back(); });
            scout->SetView(&v);
            scout->SetView2(&w2);
            scout->SecondView = true;
            scout->Fill(list, false);
            scout->SetDisplayAllLines(all);
            this->scout->SetDisplayAllLines(all);
            int32_t count = 0;
            for (int32_t i : {5, 6}) ASSERT_TRUE(scout->ShowLocalizer(i, 1, count));
            c.act(*scout, v, w2);
            for (int32_t i : {7, 3, 12}) {
                const std::string what =
                    std::string(c.what) + ", mode " + std::to_string(mode) + ", image " + std::to_string(i);
                v.ops.clear();
                ASSERT_TRUE(scout->ShowLocalizer(i, 1, count)) << what;
                EXPECT_EQ(v.Drawing(), FromScratch(i, 1)) << what;
                if (scout->SecondView) {
                    EXPECT_EQ(w2.Drawing(), FromScratch(i, 1)) << what;
                }
            }
        }
    }
}
