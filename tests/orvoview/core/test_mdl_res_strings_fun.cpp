// Form localisation on a real form: references by control kind, 3-D buttons
// dressed from the hidden form's strips, caption centring, and the hidden
// form's strips scaled for the screen. ORVO_SCREENSHOT_DIR=<folder> also
// saves the localised form in each language as a PNG, for a person to look at.
#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>

#include <cstdlib>

#include "orvoview/core/core_support.h"
#include "orvoview/core/clsFontMetrics.h"
#include "orvoview/core/frmUnvisible.h"
#include "orvoview/core/mdlResStringsFun.h"
#include "orvoview/core/mdlStrings.h"
#include "platform/forms/CheckBox.h"
#include "platform/forms/ControlRef.h"
#include "platform/forms/Label.h"
#include "platform/forms/Menu.h"
#include "platform/forms/SSCommand.h"
#include "platform/forms/SSPanel.h"
#include "platform/forms/SSRibbon.h"
#include "platform/forms/Screen.h"
#include "platform/forms/TabStrip.h"
#include "platform/forms/TextBox.h"

using namespace orvoview;
using namespace orvo::forms;
using core_test::U8;

namespace {

// Each design row gives a control's name, its maker, its index (-1 when it is not in a control
// array), left, top, width, height and its properties. Each row is there for one case: a caption
// reference, a tag that overrides the caption, a bare "#", a frame number that picks a button
// kind, or a TagVariant that changes the dressing. The tests find controls by these names, so a
// changed property changes what they expect.
class frmDemo : public Form {
public:
    // The name is open so that the same controls can also be localised as "frmView", which gets
    // the viewer strips.
    explicit frmDemo(String name = u"frmDemo")
        : Form(FormDesign{
              name,
              6600,
              3900,
              {{u"Caption", u"#1443"}, {u"Tag", u""}},
              {
                  {u"lblContents", &Make<Label>, -1, 120, 120, 2400, 255, {{u"Caption", u"#1441"}}},
                  {u"lblTagWins", &Make<Label>, -1, 120, 420, 2400, 255, {{u"Caption", u"#1441"}, {u"Tag", u"#200"}}},
                  {u"lblPlain",
                   &Make<Label>,
                   -1,
                   120,
                   720,
                   2400,
                   255,
                   {{u"Caption", u"Plain text"}, {u"ToolTipText", u"#203"}}},
                  {u"lblEmptyKey", &Make<Label>, -1, 120, 1020, 2400, 255, {{u"Caption", u"#"}}},
                  {u"chkOption", &Make<CheckBox>, -1, 2640, 120, 3600, 255, {{u"Caption", u"#375"}}},
                  {u"picTag", &Make<PictureBox>, -1, 2640, 420, 300, 300, {{u"Tag", u"#258"}}},
                  {u"picLetters", &Make<PictureBox>, -1, 3000, 420, 300, 300, {{u"Tag", u"#258abc"}}},
                  {u"txtNote", &Make<TextBox>, -1, 3360, 420, 1200, 300, {}},
                  {u"tabMain", &Make<TabStrip>, -1, 120, 1320, 4000, 900, {}},
                  {u"cmdOK", &Make<SSCommand>, -1, 120, 3000, 1200, 375, {{u"PictureFrame", 1}}},
                  {u"cmdCancel", &Make<SSCommand>, -1, 1440, 3000, 1200, 375, {{u"PictureFrame", 2}}},
                  {u"cmdHelp", &Make<SSCommand>, -1, 2760, 3000, 1200, 375, {{u"PictureFrame", 4}}},
                  {u"cmdPlain",
                   &Make<SSCommand>,
                   -1,
                   4080,
                   3000,
                   1200,
                   375,
                   {{u"PictureFrame", 2}, {u"TagVariant", -1}}},
                  {u"cmdStyle",
                   &Make<SSCommand>,
                   -1,
                   5400,
                   2340,
                   1080,
                   600,
                   {{u"PictureFrame", 2}, {u"TagVariant", -5}}},
                  {u"pbMainTool2",
                   &Make<SSRibbon>,
                   -1,
                   2640,
                   2340,
                   1320,
                   600,
                   {{u"PictureFrame", 3}, {u"Tag", u"4697"}}},
                  {u"pbMain",
                   &Make<SSRibbon>,
                   30,
                   4080,
                   2340,
                   480,
                   600,
                   {{u"ToolTipText", u"#1441"}, {u"Tag", u"1339"}}},
                  {u"pbRibbon", &Make<SSRibbon>, -1, 4320, 1320, 1800, 600, {{u"Tag", u"1339"}, {u"PictureFrame", 5}}},
                  {u"pbHalf", &Make<SSRibbon>, -1, 4320, 720, 480, 480, {{u"TagVariant", -2}}},
                  {u"pnlStatus", &Make<SSPanel>, -1, 120, 3480, 6360, 300, {{u"Caption", u"#250"}}},
                  {u"mnuTop", &Make<Menu>, -1, 0, 0, 0, 0, {{u"Caption", u"#1999"}, {u"Visible", false}}},
              }}) {}

protected:
    // Tabs are added at load. The first has its reference in the tag and the second in the
    // caption, which shows that only the tag is translated into a tab's caption.
    void Form_Load() override {
        Tabs& tabs = Get<TabStrip>(u"tabMain").Tabs();
        tabs.Add(0, {}, u"design").Tag(u"#250");
        tabs.Add(0, {}, u"#251").ToolTipText(u"#252");
    }
};

// Every test here starts with the texts of language 1 and a loaded hidden form, whose strips dress
// the buttons.
class Localisation : public ::testing::Test {
protected:
    // The skip comes first, so without Kivra neither the texts nor the hidden form are touched.
    // The table is cleared before loading because the layers fill one shared table, and entries of
    // an earlier language would otherwise stay.
    void SetUp() override {
        if (!core_test::KivraRegistered()) GTEST_SKIP() << "Kivra is not built";
        ClearTexts();
        LoadTexts(1);
        Unvisible().Load();
    }
    // Some tests end with another language or an empty table, so language 1 is put back for
    // whatever runs next.
    void TearDown() override {
        ClearTexts();
        LoadTexts(1);
    }
};

}  // namespace

// Frames 37 and 39 share text 262 but differ in name, so a name cannot be worked out from the text
// id. Frame 40 is a gap inside the range; like 0, 45 and -1 it gives two empty strings.
TEST(ButtonKinds, FramesGiveTextIdsAndNames) {
    const struct {
        int32_t frame;
        const char* id;
        const char* name;
    } cases[] = {
        {1, "200", "OK"},       {2, "201", "Cancel"},  {29, "228", "Menu"},           {30, "229", "Default"},
        {31, "213", "First_2"}, {34, "214", "Last_2"}, {37, "262", "AcquireMedical"}, {39, "262", "AcquireCamera"},
        {40, "", ""},           {41, "1905", "Save"},  {44, "1857", "Finish"},        {0, "", ""},
        {45, "", ""},           {-1, "", ""}};
    for (const auto& c : cases) {
        const ButtonKindResult k = ButtonKind(c.frame);
        EXPECT_EQ(U8(k.textId), c.id) << c.frame;
        EXPECT_EQ(U8(k.name), c.name) << c.frame;
    }
}

// Three blanks are taken off before padding. Width 1050: 1050 - 270 - 300 = 480, halved 240, which
// is 4 blanks, so 1 goes on each side. Width 989 gives 3.49 blanks, rounded to 3, so none; 990
// gives 3.5, rounded to 4, so one. Width 0 comes out negative and leaves the text alone.
TEST(CaptionCentring, PadsAboveThreeBlanksOnly) {
    // W - 18 px at 15 twips, less a 300-twip text, halved, in 60-twip blanks.
    const struct {
        double width;
        const char* expected;
    } cases[] = {{930, "&Go"}, {1050, " &Go "}, {989, "&Go"}, {990, " &Go "}, {1290, "   &Go   "}, {0, "&Go"}};
    for (const auto& c : cases) EXPECT_EQ(U8(CenteredCaption(u"&Go", c.width, 15, 300, 60)), c.expected) << c.width;
    // An empty caption stays empty however wide the button is, so a picture-only button gets no
    // run of blanks.
    EXPECT_EQ(U8(CenteredCaption(u"", 5000, 15, 0, 60)), "");
    EXPECT_EQ(U8(CenteredCaption(u"&Go", 5000, 15, 300, 0)), "&Go");  // no blank width: left alone
}

TEST(StripScaling, FramesStayEqualAndEven) {
    // The argument is twips per pixel: 15 is 96 dpi, 12 is 120 dpi and 10 is 144 dpi. Anything
    // just under 15 already takes the next step, and a coarser screen (20) never shrinks the
    // strip.
    EXPECT_EQ(StripScale(15), 1.0);
    EXPECT_EQ(StripScale(12), 1.25);
    EXPECT_EQ(StripScale(14.9), 1.25);
    EXPECT_EQ(StripScale(10), 1.5);
    EXPECT_EQ(StripScale(20), 1.0);
    // 1600 / 80 = 20 pixels a frame, times 1.25 = 25, raised to the even 26; the strip is then 80
    // * 26 = 2080 wide. The height is only scaled, 20 * 1.25 = 25, and may stay odd.
    const StripSize s = ScaledStripSize(1600, 20, 80, StripScale(12));  // 20-pixel frames at 120 dpi
    EXPECT_EQ(s.frameWidth, 26);
    EXPECT_EQ(s.width, 2080);
    EXPECT_EQ(s.height, 25);
    EXPECT_EQ(ScaledStripSize(656, 16, 41, 1.0).width, 656);
    EXPECT_EQ(ScaledStripSize(41 * 15, 16, 41, 1.0).frameWidth, 16);  // odd frames grow to even
    // No frames gives width 0 rather than a division by zero.
    EXPECT_EQ(ScaledStripSize(100, 10, 0, 1.0).width, 0);
}

// Which property holds the reference depends on the kind of control, so each kind is checked by
// itself.
TEST_F(Localisation, ControlsByKind) {
    auto f = New<frmDemo>();
    f->Load();
    LoadFormStrings(*f);
    EXPECT_EQ(U8(f->Caption()), "About Orvo...");
    EXPECT_EQ(U8(f->Get<Label>(u"lblContents").Caption()), "Contents...");
    // Both caption (#1441) and tag (#200) hold a reference here; the tag's text is the one shown.
    EXPECT_EQ(U8(f->Get<Label>(u"lblTagWins").Caption()), "&OK");
    EXPECT_EQ(U8(f->Get<Label>(u"lblPlain").Caption()), "Plain text");
    // The tooltip is resolved on its own, even though the caption beside it is plain text.
    EXPECT_EQ(U8(f->Get<Label>(u"lblPlain").ToolTipText()), "Help");
    EXPECT_EQ(U8(f->Get<Label>(u"lblEmptyKey").Caption()), "");
    EXPECT_EQ(U8(f->Get<PictureBox>(u"picTag").Tag()), U8(GetTextById(258)));
    // A picture box's tag counts by its leading digits: "#258abc" gives text 258. ResolveText, by
    // contrast, hands such a mixed reference back as text.
    EXPECT_EQ(U8(f->Get<PictureBox>(u"picLetters").Tag()), U8(GetTextById(258)));
    EXPECT_EQ(U8(f->Get<Menu>(u"mnuTop").Caption()), "");  // 1999 is empty in English
    Tabs& tabs = f->Get<TabStrip>(u"tabMain").Tabs();
    EXPECT_EQ(U8(tabs(1).Caption()), "Patient");
    EXPECT_EQ(U8(tabs(2).Caption()), "#251");  // a tab's caption comes from its tag only
    EXPECT_EQ(U8(tabs(2).ToolTipText()), "Search");
    // A panel's caption is not translated, so the reference stays as it was designed.
    EXPECT_EQ(U8(f->Get<SSPanel>(u"pnlStatus").Caption()), "#250");
    EXPECT_EQ(f->Get<Label>(u"lblContents").Font(), FontMetrics().Font(0));
    // 0 means that no reference failed in the whole pass.
    EXPECT_EQ(FailedTextId(), 0);
    f->Unload();

    // A new form is needed for the second language: in the first one the references have already
    // been replaced by their texts, so nothing is left to resolve.
    ClearTexts();
    LoadTexts(0);
    auto hr = New<frmDemo>();
    hr->Load();
    LoadFormStrings(*hr);
    EXPECT_EQ(U8(hr->Get<Menu>(u"mnuTop").Caption()), "Postavi kalibraciju");
    hr->Unload();
}

// The face follows from PictureFrame and TagVariant: the frame picks the kind of button, the
// variant decides which parts of the face are set.
TEST_F(Localisation, CommandButtonsTakeTheirFaceFromTheStrips) {
    auto f = New<frmDemo>();
    f->Load();
    LoadFormStrings(*f);
    frmUnvisible& hidden = Unvisible();
    SSCommand& cancel = f->Get<SSCommand>(u"cmdCancel");
    EXPECT_EQ(cancel.Picture(), hidden.ImageForCB->Picture());
    EXPECT_EQ(cancel.PictureFrames(), 41);
    // Frame 2 is the kind with text 201 and name "Cancel". The text becomes the caption, padded
    // with blanks (hence the Trim), and the name goes into the tag.
    EXPECT_EQ(U8(Trim(cancel.Caption())), "&Cancel");
    EXPECT_EQ(cancel.ButtonStyle(), 1);
    EXPECT_EQ(U8(cancel.Tag()), "Cancel");
    // Centred with blanks: as many on each side.
    const String c = cancel.Caption();
    // The left side counts the leading blanks, the right side the trailing ones. For "  &Cancel  "
    // (11 characters) the first letter is at 2 and the last at 8: 2 == 11 - 1 - 8.
    EXPECT_EQ(c.find_first_not_of(u' '), c.size() - 1 - c.find_last_not_of(u' '));

    // TagVariant -1 gives the picture alone: no caption, no name in the tag, and button style 0.
    SSCommand& plain = f->Get<SSCommand>(u"cmdPlain");
    EXPECT_EQ(plain.Picture(), hidden.ImageForCB->Picture());
    EXPECT_EQ(U8(plain.Caption()), "");
    EXPECT_EQ(plain.ButtonStyle(), 0);
    EXPECT_EQ(U8(plain.Tag()), "");

    // TagVariant -5 keeps the caption but leaves the button style at 0, where cmdCancel with the
    // same frame gets 1.
    SSCommand& style = f->Get<SSCommand>(u"cmdStyle");
    EXPECT_EQ(U8(Trim(style.Caption())), "&Cancel");
    EXPECT_EQ(style.ButtonStyle(), 0);

    // A ribbon's tag holds a bare text id without "#". On this tool button the text loses its "&"
    // and replaces both the caption and the tag.
    SSRibbon& tool = f->Get<SSRibbon>(u"pbMainTool2");
    EXPECT_EQ(tool.Picture(), hidden.ImageToolbars->Picture());
    EXPECT_EQ(tool.PictureFrames(), 50);
    const String toolText = Replace(GetTextById(4697), u"&", u"");
    // Without this check a missing text 4697 would let the two comparisons below pass on empty
    // strings.
    EXPECT_FALSE(toolText.empty());
    EXPECT_EQ(U8(tool.Caption()), U8(toolText));
    EXPECT_EQ(U8(tool.Tag()), U8(toolText));

    // This button has a tag with a text id as well, yet only its tooltip is filled: caption and
    // picture stay empty.
    SSRibbon& main30 = f->Get<SSRibbon>(u"pbMain", 30);
    EXPECT_EQ(U8(main30.ToolTipText()), "Contents...");
    EXPECT_EQ(U8(main30.Caption()), "");  // only its tooltip
    EXPECT_TRUE(main30.Picture().IsEmpty());

    // Unlike the tool button above, this ribbon takes its text as it stands, with no "&" removed.
    SSRibbon& ribbon = f->Get<SSRibbon>(u"pbRibbon");
    EXPECT_EQ(ribbon.Picture(), hidden.ImageForPB->Picture());
    EXPECT_EQ(ribbon.PictureFrames(), 80);
    EXPECT_EQ(U8(ribbon.Caption()), U8(GetTextById(1339)));
    // TagVariant -2 counts the same strip in half frames, 2 * 80 = 160, so PictureFrame may go
    // beyond 80.
    SSRibbon& half = f->Get<SSRibbon>(u"pbHalf");
    EXPECT_EQ(half.PictureFrames(), 160);
    EXPECT_EQ(half.PictureFrame(), 89);
    f->Unload();

    // The viewer form takes the viewer strips.
    auto v = New<frmDemo>(u"frmView");
    v->Load();
    LoadFormStrings(*v, u"frmView");
    // IsViewerForm takes no form as argument, so it is asked right after frmView has been
    // localised.
    EXPECT_TRUE(IsViewerForm());
    EXPECT_EQ(v->Get<SSCommand>(u"cmdCancel").Picture(), hidden.ImageForCBView->Picture());
    EXPECT_EQ(v->Get<SSRibbon>(u"pbRibbon").Picture(), hidden.ImageForPBView->Picture());
    v->Unload();
}

// With an empty table the caption falls back to the name of the button's kind. The missing "&"
// shows it: text 200 would read "&OK".
TEST_F(Localisation, AButtonNeverGoesBlankWhenItsTextIsMissing) {
    ClearTexts();  // as if the text layers were lost
    auto f = New<frmDemo>();
    f->Load();
    LoadFormStrings(*f);
    EXPECT_EQ(U8(Trim(f->Get<SSCommand>(u"cmdOK").Caption())), "OK");
    EXPECT_EQ(U8(Trim(f->Get<SSCommand>(u"cmdHelp").Caption())), "Help");
    f->Unload();
}

TEST_F(Localisation, AFailingTranslationRecordsItsId) {
    auto f = New<frmDemo>();
    f->Load();
    PictureBox& pic = f->Get<PictureBox>(u"picTag");
    // The tag is set by hand and translated directly, without LoadFormStrings, so that just one id
    // can be the failing one.
    pic.Tag(u"#250");
    TranslateProperty(pic, u"Tag");  // a picture box has no caption
    EXPECT_EQ(FailedTextId(), 250);
    EXPECT_EQ(Err().Number, 0);  // the failure is recorded, not left as an error
    TextBox& text = f->Get<TextBox>(u"txtNote");
    TranslateProperty(text, u"Caption");  // fails before anything was read
    // The id goes back to 0 instead of keeping the 250 of the failure before, so a caller never
    // blames an old text.
    EXPECT_EQ(FailedTextId(), 0);
    f->Unload();
}

TEST_F(Localisation, HiddenFormStripsAreScaledForTheScreen) {
    frmUnvisible& hidden = Unvisible();
    // These are the frame counts the localised buttons report as PictureFrames; a strip with
    // another number of frames must change both.
    EXPECT_EQ(hidden.NumberOfImagesPB, 80);
    EXPECT_EQ(hidden.NumberOfImagesCB, 41);
    EXPECT_EQ(hidden.NumberOfImageTool, 50);
    EXPECT_EQ(hidden.ImageList2->ListImages().Count(), 4);
    EXPECT_EQ(hidden.ImageList3->ListImages()(u"play").Index(), 2);
    EXPECT_FALSE(hidden.Image1->Picture().IsEmpty());
    const long icon = FileTypeIconIndex(u"report.pdf", hidden.FileTypeIconList());
    EXPECT_GE(icon, 1);
    // The icon goes by the file's extension: a second pdf gets the same index, not a new entry.
    EXPECT_EQ(FileTypeIconIndex(u"other.pdf", hidden.FileTypeIconList()), icon);
    // Starts at 0 so that a non-zero value can only come from the handler, which writes it through
    // the reference.
    int16_t cancel = 0;
    hidden.Form_LinkExecute(u"[Open(x)]", cancel);
    EXPECT_NE(cancel, 0);

    // At 120 dpi the 20-pixel frames of the picture-button strip become 26.
    ReleaseDefault<frmUnvisible>();
    // The old hidden form is released before the resolution changes, so that Unvisible() makes a
    // new one at 120 dpi. From here on the checks use big, as hidden refers to the released form.
    Screen().SetLogicalDpiForTesting(120);
    frmUnvisible& big = Unvisible();
    big.Load();
    // Run with both values because the plain strips and the viewer strips are both measured below.
    big.ResizeImage(false);
    big.ResizeImage(true);
    // 80 frames of 26 pixels: 20 * 1.25 = 25, raised to even.
    EXPECT_EQ(big.ImageForPB->Picture().PixelWidth(), 2080);
    EXPECT_EQ(big.ImageForPB->Picture().PixelHeight(), 25);
    EXPECT_EQ(big.ImageForPBView->Picture().PixelWidth(), 2080);
    EXPECT_EQ(big.ImageToolbars->Picture().PixelWidth(), 50 * 20);  // 16 * 1.25
    EXPECT_EQ(big.ImageForCB->Picture().PixelWidth(), 41 * 20);
    EXPECT_EQ(big.Image2->Picture().PixelWidth(), 16);  // never scaled
    // The key colour became the button face, white became light grey.
    const QImage* strip = big.ImageForCB->Picture().Image();
    // An ASSERT, since the loop below reads through this pointer.
    ASSERT_NE(strip, nullptr);
    bool keyLeft = false;
    // The mask drops the alpha byte, so the key colour is found whatever its opacity; a single
    // pixel left over is enough to fail.
    for (int y = 0; y < strip->height(); ++y)
        for (int x = 0; x < strip->width(); ++x) keyLeft |= (strip->pixel(x, y) & 0xFFFFFF) == 0xFF00FF;
    EXPECT_FALSE(keyLeft);
    // The order matters: release the enlarged form, put the resolution back, then load a new one,
    // so that later tests get no strips sized for 120 dpi.
    ReleaseDefault<frmUnvisible>();
    Screen().SetLogicalDpiForTesting(0);
    Unvisible().Load();
}

TEST_F(Localisation, ScreenshotsOfALocalisedFormInEachLanguage) {
    const char* dir = std::getenv("ORVO_SCREENSHOT_DIR");
    if (!dir) GTEST_SKIP() << "set ORVO_SCREENSHOT_DIR to save the screenshots";
    Unvisible().ResizeImage(false);
    // The number is the language for LoadTexts, the name the ending of the file, as in
    // localised-en.png.
    for (const auto& [language, name] : {std::pair{1, "en"}, std::pair{0, "hr"}, std::pair{6, "sl"}}) {
        ClearTexts();
        LoadTexts(language);
        auto f = New<frmDemo>();
        // Shown rather than only loaded, because the picture is grabbed from its window; DoEvents
        // then lets pending painting finish first.
        f->Show();
        LoadFormStrings(*f);
        DoEvents();
        const QImage shot = f->Window()->grab().toImage();
        // save returns false when the folder cannot be written, so a wrong folder fails the test.
        EXPECT_TRUE(shot.save(QString::fromUtf8(dir) + "/localised-" + name + ".png"));
        f->Unload();
    }
}
