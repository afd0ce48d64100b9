// User options, the edition record, font metrics and stored window placement.
#include <gtest/gtest.h>

#include <cstring>

#include "orvoview/core/core_support.h"
#include "orvoview/core/FormPosition.h"
#include "orvoview/core/clsFontMetrics.h"
#include "orvoview/core/clsUser.h"
#include "orvoview/core/mdlSettings.h"
#include "platform/win32/winnls.h"

using namespace orvoview;

// Checks how stored settings, the locale and the platform's metrics turn into the state the
// program starts from: language and code page, edition options, form font and window placement.
// The language and placement tests work on the user's settings store, so a value written by one
// step is still there for the next and the order of steps matters. The font tests hand a LOGFONTA
// straight to the conversion, or give clsFontMetrics a query function in place of the platform's.
TEST(UserOptions, LanguageFromTheLocalesEnglishName) {
    EXPECT_EQ(LanguageFromLocaleName(u"Croatian"), 0);
    EXPECT_EQ(LanguageFromLocaleName(u"Slovenian"), 6);
    EXPECT_EQ(LanguageFromLocaleName(u"Slovak"), 1);
    EXPECT_EQ(LanguageFromLocaleName(u"Serbian"), 1);
    EXPECT_EQ(LanguageFromLocaleName(u"croatian"), 1);  // compared case-sensitively
    EXPECT_EQ(LanguageFromLocaleName(u""), 1);
}

namespace {
// A key that cannot be opened ends this quietly: RegOpenKeyExW creates nothing, so a missing key
// already means no stored language.
void RemoveLanguage() {
    HKEY key = 0;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, SettingsKeyPath(u"AppOptions").c_str(), 0, KEY_WRITE, &key) != ERROR_SUCCESS)
        return;
    RegDeleteValueW(key, u"Language");
    RegCloseKey(key);
}
}  // namespace

TEST(UserOptions, StoredLanguageIsKeptOnlyWhenKnown) {
    // A stored 6 or 1 wins over the locale: 1.0 with Croatian stays 1, though the locale alone
    // would give 0. A stored 2 or 3 is dropped and the locale decides, so 2.0 with Slovenian gives
    // 6.
    const struct {
        std::optional<double> stored;
        const char16_t* locale;
        int32_t expected;
    } cases[] = {
        {std::nullopt, u"Croatian", 0}, {std::nullopt, u"Slovak", 1}, {6.0, u"English", 6},
        {2.0, u"Slovenian", 6},         {3.0, u"English", 1},         {1.0, u"Croatian", 1},
    };
    for (const auto& c : cases) {
        if (c.stored) SettingsSet(kStoreUser, u"AppOptions", u"Language", *c.stored);
        else RemoveLanguage();
        clsUser user([&] { return String(c.locale); });
        user.RunClassInitialize();
        EXPECT_EQ(user.Language, c.expected) << core_test::U8(c.locale);
        EXPECT_EQ(GetACP(), c.expected == 1 ? 1252u : 1250u);
    }
    // The code page outlasts each clsUser, so it is set here whichever case ran last.
    SetAnsiCodePage(1252);
}

TEST(UserOptions, EditionRecord) {
    clsVersions one, two;
    one.LoadOptions(1);
    two.LoadOptions(2);
    EXPECT_FALSE(one.MultiMonitorOn);
    EXPECT_TRUE(two.MultiMonitorOn);
    EXPECT_FALSE(two.MultiMonitorEnabled);
    EXPECT_EQ(one.AppName, u"OrvoAny");
    EXPECT_EQ(one.PelkName, u"PelkTec");
    EXPECT_FALSE(one.AppVersion.empty());
}

TEST(FontMetrics, MessageFontBecomesTheFormsFont) {
    LOGFONTA font{};
    font.lfHeight = -12;
    font.lfWeight = 400;
    std::strcpy(font.lfFaceName, "Tahoma");
    auto f = FontFromLogFont(font, 96);
    EXPECT_EQ(f.Name, u"Tahoma");
    // 12 pixels at 96 dpi are 12 * 72 / 96 = 9 points; at 120 dpi, below, 12 * 72 / 120 = 7.2.
    EXPECT_FLOAT_EQ(f.Size, 9.0f);
    EXPECT_FALSE(f.Bold);
    EXPECT_FLOAT_EQ(FontFromLogFont(font, 120).Size, 7.2f);
    // 400 was not bold above, so 401 pins the boundary.
    font.lfWeight = 401;
    font.lfItalic = 1;
    font.lfCharSet = 238;
    font.lfHeight = 10;  // a positive height is taken as it stands
    f = FontFromLogFont(font, 96);
    EXPECT_TRUE(f.Bold);
    EXPECT_TRUE(f.Italic);
    EXPECT_EQ(f.Charset, 238);
    EXPECT_FLOAT_EQ(f.Size, 10.0f);
}

TEST(FontMetrics, AFailedMetricsQueryAsksNoFurther) {
    std::vector<UINT> asked;
    clsFontMetrics failing([&](UINT action, UINT, void*) {
        asked.push_back(action);
        return FALSE;
    });
    EXPECT_FALSE(failing.GetMetrics());
    EXPECT_EQ(asked, std::vector<UINT>{SPI_GETNONCLIENTMETRICS});
    // The platform's metrics: both records filled, a message font with a face.
    clsFontMetrics real;
    ASSERT_TRUE(real.GetMetrics());
    EXPECT_NE(real.NonClientMetrics.lfMessageFont.lfFaceName[0], 0);
    EXPECT_GT(real.Font(0).Size, 0.0f);
    // The program-wide metrics are read on first use: a form localised
    // before start-up asks gets the message font, not a nameless one.
    EXPECT_EQ(FontMetrics().Font(0), real.Font(0));
}

namespace {
core_test::FakeForm PlacedForm() { return core_test::FakeForm(u"frmDicomAttributes", 0, 100, 200, 3000, 4000); }
}  // namespace

TEST(FormPlacement, SavedAndRestoredUnderTheFormsSection) {
    // The section name loses the "frm" prefix and takes the second argument as a suffix.
    EXPECT_EQ(FormPositionSection(u"frmMain", u""), u"Forms\\Main");
    EXPECT_EQ(FormPositionSection(u"frmScout", u"2"), u"Forms\\Scout2");
    auto form = PlacedForm();
    SaveFormPosition(form);
    // Starts with values unlike the saved ones, so the matches below can only come from the store.
    core_test::FakeForm restored(u"frmDicomAttributes", 0, 1, 1, 1, 1);
    LoadFormPosition(restored, 2);
    EXPECT_EQ(restored.Left(), 100);
    EXPECT_EQ(restored.Height(), 4000);
    EXPECT_EQ(restored.WindowState(), 0);

    // Maximised: the normal rectangle stays, the state is written.
    form.SetWindowState(2);
    // A Left that differs from the stored 100 would show up below if the maximised save wrote the
    // rectangle.
    form.SetLeft(999);
    SaveFormPosition(form);
    EXPECT_EQ(SettingsGetLong(kStoreUser, u"Forms\\DicomAttributes", u"Left", 0), 100);
    EXPECT_EQ(SettingsGetLong(kStoreUser, u"Forms\\DicomAttributes", u"WindowState", 0), 2);
    // Minimised: nothing is written.
    form.SetWindowState(1);
    // The 2 left by the maximised save must survive; a written state would read back as 1.
    SaveFormPosition(form);
    EXPECT_EQ(SettingsGetLong(kStoreUser, u"Forms\\DicomAttributes", u"WindowState", 0), 2);
    // Position only keeps the size; a missing section keeps everything but the state.
    auto other = PlacedForm();
    // Nothing here saves under this section, so the 2 passed in becomes the state. In the earlier
    // load the stored 0 won over the same argument.
    LoadFormPosition(other, 2, kAppName, true, u"Never");
    EXPECT_EQ(other.WindowState(), 2);
    EXPECT_EQ(other.Width(), 3000);
}
