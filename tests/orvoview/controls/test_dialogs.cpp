// The tooltip, About and image information windows: placement at the screen
// edges, blank tips, the About layout and version line, splash mode and
// Escape, and the information window's layout, refresh in place and modality.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>

#include <filesystem>
#include <fstream>

#include "controls_support.h"
#include "orvoview/controls/frmAbout.h"
#include "orvoview/controls/frmImageInfo.h"
#include "orvoview/controls/frmToolTip.h"
#include "orvoview/core/clsImageOptions.h"
#include "tools/fixtures/SmallFiles.h"
#include "platform/forms/Screen.h"
#include "platform/forms/core/App.h"
#include "platform/forms/core/Strings.h"

using namespace orvoview;
using namespace orvo::forms;
using controls_test::W;
namespace fs = std::filesystem;

TEST(ToolTip, PlacementAtTheEdges) {
    TipPlace p = PlaceTip(1000, 1000, 900, 285, 19200, 14400);
    EXPECT_EQ(p.left, 1000);
    EXPECT_EQ(p.top, 1000);
    p = PlaceTip(19000, 1000, 900, 285, 19200, 14400);  // right edge meets the limit
    EXPECT_EQ(p.left, 19200 - 900);
    // The tip moves up by two and a half heights from the bottom: 14400 - 712.5 = 13687.5.
    p = PlaceTip(1000, 14000, 900, 285, 19200, 14400);  // 14000 + 570 > 14400
    EXPECT_EQ(p.top, 14400 - 2.5 * 285);
    p = PlaceTip(1000, 14400 - 570, 900, 285, 19200, 14400);  // exactly twice the height fits
    EXPECT_EQ(p.top, 14400 - 570);
}

// ShowMe loads the window only for text that is more than blanks. While a tip is loaded, a further
// call alters neither its text nor its place.
TEST(ToolTip, BlanksShowNothingAndASecondCallChangesNothing) {
    Screen().SetLogicalDpiForTesting(96);
    auto tip = New<frmToolTip>();
    tip->ShowMe(u"   ", 100, 100);
    EXPECT_FALSE(tip->Loaded());
    tip->ShowMe(u"Zoom", 1500, 1500);
    ASSERT_TRUE(tip->Loaded());
    EXPECT_EQ(tip->Label2->Caption(), u"Zoom");
    // The margin left of the text is repeated on its right, and the window is then exactly as wide
    // as Label1.
    EXPECT_EQ(tip->Label1->Width(), 2 * tip->Label2->Left() + tip->Label2->Width());
    EXPECT_EQ(tip->Width(), tip->Label1->Width());
    EXPECT_EQ(tip->Left(), 1500);
    EXPECT_TRUE(tip->Timer1->Enabled());
    EXPECT_EQ(tip->Timer1->Interval(), 2000);
    tip->ShowMe(u"Pan", 3000, 3000);
    EXPECT_EQ(tip->Label2->Caption(), u"Zoom");
    EXPECT_EQ(tip->Left(), 1500);
    tip->Unload();
}

TEST(About, LayoutVersionLineAndEscape) {
    Screen().SetLogicalDpiForTesting(96);
    // App() is shared by the whole program, so each About test sets the numbers it expects in the
    // version line.
    App().Major = 3, App().Minor = 1, App().Revision = 25;
    auto about = New<frmAbout>();
    // The caption is kept only while the window is loaded; earlier calls, and those after closing,
    // are dropped and read back empty.
    about->CurrentWorkCaption(u"ignored");  // before ShowMe: not remembered
    EXPECT_EQ(about->CurrentWorkCaption(), u"");
    about->ShowMe(0);
    EXPECT_TRUE(about->mVisable);
    EXPECT_EQ(about->Caption(), u"About Orvo Viewer");
    EXPECT_EQ(about->lblVersion->Caption(), u"Orvo Viewer version 3.1 (build 25)");
    EXPECT_EQ(about->lblDescription->Caption(),
              u"An integrated system for archiving patient data, examination data, including images.");
    EXPECT_FALSE(about->lblCurrentWork->Visible());
    Frame& f0 = about->Frame1(0);
    Frame& f1 = about->Frame1(1);
    Frame& f3 = about->Frame1(3);
    EXPECT_EQ(f1.Left(), f0.Left());
    // At 96 dpi a pixel is 1440 / 96 = 15 twips, so the tolerance of 15 allows one pixel of
    // rounding.
    EXPECT_NEAR(f1.Top(), f0.Top() + f0.Height(), 15);
    EXPECT_GE(f1.Width(), 4200);
    // Frame 1 is as wide as lblPELK but at least 4200 twips; frame 3 adds 240 to that, and the
    // window adds frame 3's left margin on both sides.
    EXPECT_NEAR(f1.Width(), std::max(4200.0f, about->lblPELK->Width()), 15);
    EXPECT_NEAR(f3.Width(), f1.Width() + 240, 15);
    // The window manager's frame is known only once the window is shown: allow for it.
    EXPECT_NEAR(about->Width(), 2 * f3.Left() + f3.Width(), 75);
    EXPECT_GE(about->Width(), 6420 - 15);
    // No main window: centred on the screen without the OK button.
    EXPECT_FALSE(about->VButton1->Visible());
    // Escape closes it whichever control has the focus (the form previews keys).
    int16_t key = 27;
    // The handler is called directly, so the test needs neither keyboard focus nor a running event
    // loop.
    about->PreviewKeyDown(key, 0);
    EXPECT_FALSE(about->Loaded());
    EXPECT_FALSE(about->mVisable);
    about->CurrentWorkCaption(u"after");
    EXPECT_EQ(about->CurrentWorkCaption(), u"");
}

TEST(About, SplashModeShowsCurrentWork) {
    App().Major = 3, App().Minor = 1, App().Revision = 25;
    auto about = New<frmAbout>();
    about->ShowMe(0, true);
    EXPECT_TRUE(about->lblCurrentWork->Visible());
    // The label shows this text until the first CurrentWorkCaption, which now takes effect because
    // the window is loaded.
    EXPECT_EQ(about->lblCurrentWork->Caption(), u"CurrentWork");
    about->CurrentWorkCaption(u"Reading the CD");
    EXPECT_EQ(about->lblCurrentWork->Caption(), u"Reading the CD");
    // Splash mode writes "Version" with a capital, the plain About window "version"; the two lines
    // are distinct texts.
    EXPECT_EQ(about->lblVersion->Caption(), u"Orvo Viewer Version 3.1 (build 25)");
    about->Unload();
}

namespace {

// A list of two images for the window to ask about. Facts answers for 1 and 2 and gives nullopt
// for other indexes; it changes a copy, so the name of image 2 gains its x without touching the
// shared facts.
struct OneImage : ImageInfoList {
    ImageInfoFacts facts;
    int selected = 0;
    std::optional<ImageInfoFacts> Facts(int32_t index) override {
        if (index != 1 && index != 2) return std::nullopt;
        ImageInfoFacts f = facts;
        if (index == 2) f.FileName += u"x";
        return f;
    }
    int32_t CountSelected() override { return selected; }
    // One MiB for each selected image: 3 << 20 is 3145728 bytes, which the window prints as
    // 3.00MB. The cast comes before the shift so that it is done in 64 bits.
    int64_t SelectedLargeFileSize() override { return int64_t(selected) << 20; }
};

}  // namespace

TEST(ImageInfo, ModelessLayoutAndRefreshInPlace) {
    Screen().SetLogicalDpiForTesting(96);
    const fs::path dir = controls_test::FreshDir("info-window");
    // The content is no bitmap; picture size and depth reach the window through list.facts.
    std::ofstream(dir / "a.bmp") << std::string(1536, 'x');
    OneImage list;
    list.facts.FileName = W((dir / "a.bmp").string());
    list.facts.Thumbnail = W((dir / "no-thumb.jpg").string());
    list.facts.Width = 512, list.facts.Height = 512, list.facts.BitCount = 8;
    // The default instance is shared by the tests below, so each of them closes or releases it
    // before it ends.
    auto& info = Default<frmImageInfo>();
    // Facts returns nullopt for 9, and ShowMessage then leaves the form unloaded.
    info.ShowMessage(list, 9, 0, nullptr);  // no such image: nothing shown
    EXPECT_FALSE(info.Loaded());
    // With 0 as the third argument the call returns while the window stays open; the modal test
    // passes 1.
    info.ShowMessage(list, 1, 0, nullptr);
    ASSERT_TRUE(info.pVisible);
    EXPECT_EQ(info.Caption(), u"Image Properties");
    EXPECT_EQ(info.VImage1->Width(), PixelsToTwipsX(ImageOptions().ThumbnailWidth));
    EXPECT_EQ(info.VImage1->Height(), PixelsToTwipsY(ImageOptions().ThumbnailHeight));
    EXPECT_TRUE(info.VImage1->Picture());  // the no-picture image for a missing thumbnail
    // The text box starts one margin to the right of the thumbnail, the same margin as on the
    // thumbnail's left.
    EXPECT_EQ(info.Picture1->Left(), 2 * info.VImage1->Left() + info.VImage1->Width());
    EXPECT_GE(info.Picture1->Height(), info.VImage1->Height());
    EXPECT_GE(info.Width(), 6000);
    EXPECT_NEAR(info.CMD->Left() + info.CMD->Width() / 2, info.ScaleWidth() / 2, 15);
    EXPECT_NEAR(info.Height(), info.Picture1->Top() + info.Picture1->Height() + 720 + info.CMD->Height(), 75);
    EXPECT_NE(info.Text().find(u"Thumbnail does not exist."), String::npos);
    EXPECT_EQ(Trim(info.CMD->Caption()), u"&Close");
    // A long file name widens the window; the refresh keeps its place.
    const float left = info.Left(), top = info.Top();
    list.facts.FileName = W((dir / (std::string(120, 'n') + ".bmp")).string());
    list.selected = 3;
    // The window is still open, so this call takes the refresh path: it lays out the new text but
    // must not move the window.
    info.ShowMessage(list, 1, 0, nullptr);
    EXPECT_GT(info.Width(), 6000);
    EXPECT_EQ(info.Left(), left);
    EXPECT_EQ(info.Top(), top);
    EXPECT_NE(info.Text().find(u"Selected:\t3 images (3.00MB used)"), String::npos);
    // Setting Value to true presses the button from code, which also unloads the form.
    info.CMD->Value(true);
    EXPECT_FALSE(info.pVisible);
    EXPECT_FALSE(info.Loaded());
}

// The thumbnail keeps its aspect in the thumbnail box, centred: a square
// thumbnail is shown square, a wide one as wide as the box.
TEST(ImageInfo, TheThumbnailKeepsItsAspect) {
    Screen().SetLogicalDpiForTesting(96);
    const fs::path dir = controls_test::FreshDir("info-aspect");
    const float boxW = float(PixelsToTwipsX(ImageOptions().ThumbnailWidth));
    const float boxH = float(PixelsToTwipsY(ImageOptions().ThumbnailHeight));
    const struct { int width, height; } cases[] = {{84, 84}, {112, 84}, {112, 40}, {20, 84}};
    auto& info = Default<frmImageInfo>();
    for (const auto& c : cases) {
        const fs::path thumb = dir / ("m" + std::to_string(c.width) + "x" + std::to_string(c.height) + ".jpg");
        const auto bytes = orvo::fixtures::GreyJpeg(c.width, c.height, 1);
        std::ofstream(thumb, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        OneImage list;
        list.facts.FileName = W(thumb.string());
        list.facts.Thumbnail = W(thumb.string());
        list.facts.Width = int16_t(c.width), list.facts.Height = int16_t(c.height), list.facts.BitCount = 8;
        // From the second case on, this refreshes an open window. The picture must be fitted to
        // the full box again, not to the size left by the case before.
        info.ShowMessage(list, 1, 0, nullptr);
        const float w = info.VImage1->Width(), h = info.VImage1->Height();
        // The aspect is compared by cross-multiplying, without a division. For 112x84 shown at
        // 1680 by 1260 twips both products are 141120; the tolerance of 3360 lets the height be
        // off by 3360 / 112 = 30 twips, two pixels.
        EXPECT_NEAR(w * float(c.height), h * float(c.width), std::max(w, h) * 2) << c.width << "x" << c.height;
        // At least one side must fill the box to within about a pixel; otherwise a picture shrunk
        // too far would still pass the aspect check.
        EXPECT_TRUE(std::abs(w - boxW) < 16 || std::abs(h - boxH) < 16) << c.width << "x" << c.height;
        // The box's corner is at 180, 180, so the centre stays put while Left and Top vary with
        // the picture; 8 twips is about half a pixel.
        EXPECT_NEAR(info.VImage1->Left() + w / 2, 180 + boxW / 2, 8);
        EXPECT_NEAR(info.VImage1->Top() + h / 2, 180 + boxH / 2, 8);
    }
    info.Unload();
}

TEST(ImageInfo, ModalShowReturnsAfterClose) {
    const fs::path dir = controls_test::FreshDir("info-modal");
    OneImage list;
    list.facts.FileName = W((dir / "gone.bmp").string());
    auto& info = Default<frmImageInfo>();
    // The timer is set before ShowMessage because the modal call does not return until the window
    // closes. Its event loop fires the timer after 50 ms, and that presses the button; set
    // afterwards, it would never run.
    QTimer::singleShot(50, [&] { info.CMD->Value(true); });
    info.ShowMessage(list, 1, 1, nullptr);
    EXPECT_FALSE(info.pVisible);
    EXPECT_FALSE(info.Loaded());
    // The text can still be read after the form is unloaded. The first 20 characters are exactly
    // this sentence.
    EXPECT_EQ(info.Text().substr(0, 20), u"File does not exist.");
}

// Every value of the information text in one column: the short "Colors:"
// label's two TABs lead where the others' one does, whatever the font.
TEST(ImageInfo, ValuesShareOneColumn) {
    auto& info = Default<frmImageInfo>();
    // Load creates the controls without showing the form, which is enough to measure in Picture1.
    info.Load();
    PictureBox& box = *info.Picture1;
    // Measures a text printed from the top left corner. The position is reset each time because
    // printing may move it, and a shifted start would spoil the comparison.
    const auto width = [&](const String& text) {
        float w = 0, h = 0;
        box.CurrentX(0);
        box.CurrentY(0);
        PrintTabbed(box, text, false, &w, &h);
        return w;
    };
    const float others = width(u"Filename:\tX\r\nNo. of frames:\tX\r\nImage size:\tX");
    // The width must exceed the longest label plus the X, which shows that the TAB really opened a
    // gap before the values.
    EXPECT_GT(others, box.TextWidth(u"No. of frames:") + box.TextWidth(u"X"));
    // Adding the Colors line must leave the width unchanged: if its two TABs led further right
    // than the single one, its X would widen the text.
    EXPECT_EQ(width(u"Filename:\tX\r\nColors:\t\tX\r\nNo. of frames:\tX\r\nImage size:\tX"), others)
        << "the Colors value sits apart";
    ReleaseDefault<frmImageInfo>();
}
