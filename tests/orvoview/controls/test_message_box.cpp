// The message box: sizing from its text (wrapping beyond 7000 twips), the
// minimum size, the countdown in its caption ticking inside the modal loop,
// and the error reporter showing its boxes in it.
#include <gtest/gtest.h>

#include <QTimer>

#include <string>
#include <vector>

#include "controls_support.h"
#include "orvoview/controls/frmMsg.h"
#include "orvoview/core/mdlDatabaseClassInterface.h"
#include "platform/forms/Screen.h"
#include "platform/forms/core/Strings.h"

using namespace orvoview;
using namespace orvo::forms;

TEST(MessageSizing, WrapsOnlyBeyond7000Twips) {
    // Design places: label at (900, 225), button 375 high, "a" 195 high.
    MessageSize s = SizeMessage(900, 225, 7000, 195, 1, 195, 375);
    EXPECT_FALSE(s.wrapped);
    EXPECT_EQ(s.windowWidth, 7000 + 1560);
    EXPECT_EQ(s.windowHeight, 1800);  // 225 + 195 + 375 + 780 = 1575 is below the minimum
    s = SizeMessage(900, 225, 7001, 195, 3, 195, 375);
    EXPECT_TRUE(s.wrapped);
    EXPECT_EQ(s.labelWidth, 7000);
    EXPECT_EQ(s.labelHeight, 3 * 195);
    EXPECT_EQ(s.windowWidth, 8560);
    EXPECT_EQ(s.windowHeight, 3 * 195 + 1380);
    s = SizeMessage(900, 225, 300, 195, 1, 195, 375);
    EXPECT_EQ(s.windowWidth, 4200);
    EXPECT_EQ(s.windowHeight, 1800);
    s = SizeMessage(900, 225, 3000.4, 195, 1, 195, 375);
    EXPECT_EQ(s.windowWidth, 4560);  // 900 + 3000.4 + 660 rounded to whole twips
}

TEST(MessageSizing, CountdownCaptions) {
    MessageCountdown c;
    EXPECT_FALSE(c.Start(-1, u"Orvo"));
    EXPECT_FALSE(c.Start(0, u"Orvo"));
    ASSERT_TRUE(c.Start(5, u"Orvo"));
    std::vector<String> seen{c.Caption()};
    while (!c.Tick()) seen.push_back(c.Caption());
    EXPECT_EQ(seen, (std::vector<String>{u"Orvo  [5]", u"Orvo  [4]", u"Orvo  [3]", u"Orvo  [2]", u"Orvo  [1]"}));
    EXPECT_FALSE(c.Running());
}

TEST(MessageBox, ShortTextGivesTheMinimumWithTheButtonCentred) {
    Screen().SetLogicalDpiForTesting(96);
    auto box = New<frmMsg>();
    box->SetMsg(u"Short.", {});
    EXPECT_EQ(box->Caption(), u"Orvo");  // the empty caption: text 1
    EXPECT_EQ(box->Width(), 4200);
    EXPECT_EQ(box->Height(), 1800);
    EXPECT_FALSE(box->LastSize().wrapped);
    const float centre = box->CMD->Left() + box->CMD->Width() / 2;
    EXPECT_NEAR(centre, box->ScaleWidth() / 2, 15);
    EXPECT_NEAR(box->CMD->Top() + box->CMD->Height(), box->ScaleHeight() - 90, 15);
    EXPECT_EQ(Trim(box->CMD->Caption()), u"&Close");  // centred with blanks by the localisation
    box->Unload();
}

TEST(MessageBox, LongTextWrapsAt7000Twips) {
    Screen().SetLogicalDpiForTesting(96);
    auto box = New<frmMsg>();
    String text;
    for (int i = 0; i < 60; ++i) text += u"wrapping words ";
    box->SetMsg(text, u"Caption");
    ASSERT_TRUE(box->LastSize().wrapped);
    EXPECT_EQ(box->Label1->Width(), 7000);
    EXPECT_NEAR(box->Width(), 8560, 15);  // the window holds whole pixels
    EXPECT_GE(box->Label1->Height(), 2 * box->TextHeight(u"a"));
    EXPECT_NEAR(box->Label1->Height(), box->LastSize().labelHeight, 15);
    EXPECT_NEAR(box->Height(), box->Label1->Height() + 1380, 15);
    EXPECT_EQ(box->Caption(), u"Caption");
    box->Unload();
}

TEST(MessageBox, CountdownTicksInsideTheModalLoopThenCloses) {
    auto box = New<frmMsg>();
    std::vector<String> captions;
    box->AutoAnswer.On(&Timer::Tick, [&] { captions.push_back(box->Caption()); });
    box->SetMsg(u"Closing soon.", u"Note", 2);
    EXPECT_EQ(box->Caption(), u"Note  [2]");
    box->Show(vbModal);  // returns when the countdown hides the box
    EXPECT_FALSE(box->Visible());
    EXPECT_FALSE(box->AutoAnswer->Enabled());
    // The form's handler ran first: after the first tick [1], after the second the box closed.
    EXPECT_EQ(captions, (std::vector<String>{u"Note  [1]", u"Note  [1]"}));
    box->Unload();
}

TEST(MessageBox, NoCountdownLeavesTheCaption) {
    auto box = New<frmMsg>();
    box->SetMsg(u"Text", u"Plain", -1);
    EXPECT_EQ(box->Caption(), u"Plain");
    EXPECT_FALSE(box->AutoAnswer->Enabled());
    box->SetMsg(u"Text", u"Plain", 0);
    EXPECT_EQ(box->Caption(), u"Plain");
    box->Unload();
}

// The error reporter's boxes come up in frmMsg; the test closes each with its button.
TEST(MessageBox, ErrorReporterShowsItsMessagesInTheBox) {
    InstallMessageBox();
    struct Seen {
        String caption, text;
    };
    std::vector<Seen> seen;
    auto closeSoon = [&] {
        QTimer::singleShot(50, [&] {
            for (Form* f : Forms())
                if (auto* box = dynamic_cast<frmMsg*>(f); box && box->Visible()) {
                    seen.push_back({box->Caption(), box->Label1->Caption()});
                    box->CMD->Value(true);
                }
        });
    };
    closeSoon();
    ShowMessageBox(u"#402", {});
    Err().Clear();
    closeSoon();
    Trap([] { Raise(53, u"test"); });
    ShowError(u"Reading the exam");
    SetMessageWindow(nullptr);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].caption, u"Orvo");
    EXPECT_EQ(seen[0].text, u"File does not exist.");
    EXPECT_EQ(seen[1].caption, u"Error");
    EXPECT_EQ(seen[1].text, u"Reading the exam\r\n53: File not found");
    Err().Clear();
}
