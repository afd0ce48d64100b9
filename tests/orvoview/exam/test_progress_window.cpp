// The progress window of long loops: the bar never shows more than its
// maximum, error lines open the error box, the Cancel button's two heights,
// and Cancel read after the click unloaded the window.
#include <gtest/gtest.h>

#include "orvoview/core/clsUser.h"
#include "orvoview/core/mdlStrings.h"
#include "platform/forms/core/Strings.h"
#include "orvoview/exam/frmProgress.h"
#include "platform/forms/Screen.h"

using namespace orvoview;
using namespace orvo::forms;

TEST(ProgressWindow, ValueClamping) {
    struct Case {
        int value, min, max, shown;
    };
    for (const Case& c : {Case{12, 0, 10, 10}, Case{10, 0, 10, 10}, Case{3, 0, 10, 3}, Case{-12, 0, 10, 10},
                          Case{-3, 0, 10, 0}, Case{5, 0, 0, 0}}) {
        EXPECT_EQ(ClampProgressValue(c.value, c.min, c.max), c.shown) << c.value << " of " << c.max;
    }
}

TEST(ProgressWindow, BarErrorsAndCancelButton) {
    Screen().SetLogicalDpiForTesting(96);
    LoadTexts(kLanguageEnglish);
    auto f = New<frmProgress>();
    f->ShowMe(u"Reading exam", 10, 0, nullptr, u"first line", u"second line");
    EXPECT_EQ(f->FormCaption(), u"Reading exam");
    EXPECT_EQ(f->Height(), kProgressLoadedHeight);
    EXPECT_EQ(f->lblProgress(0).Caption(), u"first line");
    EXPECT_EQ(f->lblProgress(1).Caption(), u"second line");
    EXPECT_EQ(Trim(f->cmdCancel->Caption()), u"&Cancel");
    f->ProgressBarValue(12);
    EXPECT_EQ(f->ProgressBarValue(), 10);
    EXPECT_EQ(f->ProgressBarMax(), 10);
    f->StoreBarValue(4);  // the value alone, for a loop that paints at its own pace
    EXPECT_EQ(f->ProgressBarValue(), 4);
    f->StoreBarValue(-3);
    EXPECT_EQ(f->ProgressBarValue(), 0);
    f->ProgressBarValue(10);
    f->AllowCancel(false);
    EXPECT_FALSE(f->AllowCancel());
    EXPECT_EQ(f->Height(), kProgressNoCancelHeight);
    f->AllowCancel(true);
    EXPECT_TRUE(f->AllowCancel());
    EXPECT_EQ(f->Height(), kProgressCancelHeight);
    f->AddError(u"first.orv: CRC error");
    EXPECT_EQ(f->Height(), kProgressErrorHeight);
    f->AddError(u"second.orv: missing");
    EXPECT_EQ(f->txtError->Text(), u"first.orv: CRC error\r\nsecond.orv: missing");
    EXPECT_EQ(f->Height(), kProgressErrorHeight);
    f->StopPlay();
    EXPECT_EQ(Trim(f->cmdCancel->Caption()), u"&Close");
    f->Unload();
}

TEST(ProgressWindow, CancelIsReadableAfterTheClickUnloaded) {
    auto f = New<frmProgress>();
    f->ShowMe(u"Adding exams", 100, 0);
    EXPECT_FALSE(f->Cancel);
    for (int step = 0; step < 100 && !f->Cancel; ++step) {
        f->ProgressBarValue(step + 1);
        if (step == 4) f->cmdCancel->Value(true);  // the user's click
        DoEvents();
    }
    EXPECT_TRUE(f->Cancel);
    EXPECT_FALSE(f->Loaded());  // gone from the screen at once
}
