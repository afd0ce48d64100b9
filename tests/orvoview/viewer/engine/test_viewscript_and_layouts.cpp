// ViewScript recipes written from a cell's display state, and the copying of
// overlay-text layout records.
#include <gtest/gtest.h>

#include "orvoview/viewer/engine/clsMontage.h"
#include "orvoview/viewer/engine/clsTTRecordColl.h"
#include "platform/forms/core/Locale.h"
#include "support/FakeCell.h"

namespace {

using orvoview::clsMontageAction;
using orvoview::String;
using orvoview::viewer::clsMontage;
using orvoview::viewer::clsTTRecordColl;
using Lines = std::vector<String>;

// MakeMontage reads the display state from the cell and the bit depth goes into both cell and
// record, so the tests set the two alike before each call.
struct Script : ::testing::Test {
    orvo_test::FakeHandles handles;
    orvo_test::FakeCell cell{handles};
    orvoview::clsImage record;
    // The user locale outlives the test that sets it; without the reset a decimal comma would
    // reach later tests.
    void TearDown() override { orvo::forms::ResetUserLocale(); }
};

TEST_F(Script, StretchedEightBitCellAtTheNeutralWindowGivesTwoLines) {
    cell.TakeNewImage(256, 256, 8);
    record.BitCount = 8;
    cell.SetWindowWidthCenter(256, 128);
    cell.stretch = true;
    clsMontage m;
    m.MakeMontage(cell, record, clsMontageAction{}, 0, false);
    // A stretched cell gets no zoom or pan lines, and 256 / 128 at 8 bits needs no window lines.
    // The closing SetRoi line is written in either case.
    EXPECT_EQ(m.Action.Lines, (Lines{u"View.Stretch = True", u"View.SetRoi 0,0,0,0"}));
    EXPECT_EQ(m.UsersID, 2);
}

TEST_F(Script, TwelveBitCtCellGivesEightLinesAlsoWithADecimalComma) {
    for (char16_t decimal : {u'.', u','}) {
        orvo::forms::LocaleFormats f;
        f.decimal = decimal;
        // The thousands sign takes the other character, so the two signs never coincide.
        f.thousands = decimal == u',' ? u'.' : u',';
        orvo::forms::SetUserLocale(f);
        cell.TakeNewImage(512, 512, 12);
        record.BitCount = 12;
        cell.SetWindowWidthCenter(400, 40);
        cell.stretch = false;
        cell.zoom = 1.5f;
        cell.panX = -10, cell.panY = -20, cell.dibRight = 600, cell.dibBottom = 700;  // wholly visible
        clsMontage m;
        // Frame 3 puts a LoadFrame line first; the calls below pass 0 and get none.
        m.MakeMontage(cell, record, clsMontageAction{}, 3, false);
        EXPECT_EQ(m.Action.Lines, (Lines{u"View.LoadFrame 3", u"If View.ImageBitCount = 12 Then",
                                         u"View.SetWindowWidthCenter 400, 40", u"End if", u"View.Stretch = False",
                                         u"View.Zoom = 1.5", u"View.Pan -10, -20", u"View.SetRoi 0,0,0,0"}));
        // Zoomed in: crop lines replace the pan line, except in the active recipe.
        cell.panX = 100, cell.panY = 120, cell.dibRight = 300, cell.dibBottom = 320;
        // A fraction shows where the locale matters: with a comma the width is written "400,5",
        // while the zoom line keeps "1.5".
        cell.SetWindowWidthCenter(400.5f, 40);
        m.MakeMontage(cell, record, clsMontageAction{}, 0, false);
        // Still eight lines: LoadFrame and Pan are gone, and SetRoi and Crop have come in ahead of
        // the zoom. The same montage is used again, so each call must start its lines afresh.
        EXPECT_EQ(m.Action.Lines, (Lines{u"If View.ImageBitCount = 12 Then",
                                         String(u"View.SetWindowWidthCenter 400") + decimal + u"5, 40", u"End if",
                                         u"View.Stretch = False", u"View.SetRoi 100, 120, 300, 320", u"View.Crop",
                                         u"View.Zoom = 1.5", u"View.SetRoi 0,0,0,0"}));
        // With the last argument true the crop pair is left out, so Zoom moves up to index 4 and
        // Pan follows at 5.
        m.MakeMontage(cell, record, clsMontageAction{}, 0, true);
        EXPECT_EQ(m.Action.Lines[4], u"View.Zoom = 1.5");
        EXPECT_EQ(m.Action.Lines[5], u"View.Pan 100, 120");
    }
}

TEST_F(Script, WindowLinesByBitCount) {
    // (bits, width, centre, window lines written)
    const std::vector<std::tuple<int, float, float, bool>> cases = {
        {8, 256, 128, false}, {8, 200, 100, true}, {24, 256, 128, false}, {24, 100, 50, true},    {12, 256, 128, true},
        {16, 256, 128, true}, {4, 100, 50, false}, {12, 0, 0, false},     {12, 0.4f, 0.3f, false}};
    for (const auto& [bits, w, c, lines] : cases) {
        cell.TakeNewImage(64, 64, bits);
        record.BitCount = int16_t(bits);
        cell.SetWindowWidthCenter(w, c);
        cell.stretch = true;
        clsMontage m;
        m.MakeMontage(cell, record, clsMontageAction{}, 0, false);
        // Two lines are the stretch and the closing SetRoi; a window adds three, the If, the
        // setting and the End if.
        EXPECT_EQ(m.Action.Lines.size(), lines ? 5u : 2u) << bits << " " << w << "/" << c;
    }
}

TEST(ViewScriptText, AddMemoActionsOnlyAndTheScriptForm) {
    clsMontageAction a;
    // The line break at the end adds no empty line, and the frame number is picked up from the
    // LoadFrame line, in upper or lower case.
    orvoview::viewer::AddMemo(a, u"View.LoadFrame 7\r\nView.Crop\r\n");
    EXPECT_EQ(a.Lines, (Lines{u"View.LoadFrame 7", u"View.Crop"}));
    EXPECT_EQ(a.FrameNumber, 7);
    clsMontageAction lower;
    orvoview::viewer::AddMemo(lower, u"view.loadframe 4\r\n");
    EXPECT_EQ(lower.FrameNumber, 4);
    clsMontageAction single;
    single.FrameNumber = 9;
    // Text without a line break adds no lines and leaves the frame number at 9.
    orvoview::viewer::AddMemo(single, u"View.LoadFrame 2");
    EXPECT_TRUE(single.Lines.empty());
    EXPECT_EQ(single.FrameNumber, 9);
    EXPECT_EQ(orvoview::viewer::ActionsOnly(clsMontageAction{}), u"");
    EXPECT_EQ(orvoview::viewer::ActionsOnly(a), u"View.LoadFrame 7\r\nView.Crop\r\n");
    EXPECT_EQ(orvoview::viewer::RunOnViewScript(a), u"Sub RunOnView()\r\nView.LoadFrame 7\r\nView.Crop\r\nEnd Sub\r\n");
}

TEST(LayoutRecords, CopiesAreUnsharedAndDropKeys) {
    clsTTRecordColl source;
    source.Add(u"&H00100010", 0, 1, u"Name: ", false, u"a");
    source.Add(u"FPS", 1, 2, u"", true, u"b");
    source.Add(u"&H00080020", 2, 1, u"", false, u"c");
    source.rsFontName = u"Arial";
    source.rsFontSize = 9;
    source.ID = 77;
    // Key "a" is taken. The refused record must not be added, as the copy's count of 3 confirms.
    EXPECT_THROW(source.Add(u"x", 0, 0, u"", false, u"a"), orvo::forms::RuntimeError);
    clsTTRecordColl copy, second;
    // AddColl replaces what the target held, so this record must be gone afterwards.
    copy.Add(u"stale", 0, 0, u"", false);
    copy.AddColl(source);
    second.AddColl(source);
    ASSERT_EQ(copy.Count(), 3);
    EXPECT_EQ(copy.Item(2).rsTag, u"FPS");
    EXPECT_TRUE(copy.Item(2).rsOrvoField);
    for (int32_t i = 1; i <= 3; ++i) EXPECT_TRUE(copy.KeyOf(i).empty());
    // The two copies are compared with each other, not with the source's 77.
    EXPECT_EQ(copy.ID, second.ID);
    // Records are copied one by one; a shared record would carry this change back to the source.
    copy.Item(1).rsCaption = u"changed";
    EXPECT_EQ(source.Item(1).rsCaption, u"Name: ");
    // A layout without records but with a font.
    clsTTRecordColl fontOnly, target;
    fontOnly.rsFontName = u"Arial";
    fontOnly.rsFontColor = 0xFF;
    fontOnly.ID = 5;
    // The font must come across even though there is no record to copy.
    target.AddColl(fontOnly);
    EXPECT_EQ(target.Count(), 0);
    EXPECT_EQ(target.rsFontName, u"Arial");
    EXPECT_EQ(target.rsFontColor, 0xFF);
    // Clear keeps size and ID.
    source.Clear();
    EXPECT_EQ(source.Count(), 0);
    EXPECT_TRUE(source.rsFontName.empty());
    EXPECT_EQ(source.rsFontSize, 9);
    EXPECT_EQ(source.ID, 77);
}

}  // namespace
