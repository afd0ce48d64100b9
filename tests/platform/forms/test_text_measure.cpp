// Text widths are kept per font and text: a form measuring texts in changing
// fonts, and the same texts again, gets what the font's own metrics say each time.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QString>

#include <string>

#include "platform/forms/Form.h"
#include "platform/forms/FormsInternal.h"
#include "platform/forms/core/Strings.h"
#include "platform/win32/qtapp.h"

using namespace orvo::forms;

TEST(TextMeasure, KeptWidthsFollowTheFontAndTheText) {
    orvo::EnsureGuiApplication();
    Form form(FormDesign{u"frmMeasure", 6000, 4500, {{u"ScaleMode", vbPixels}}, {}});
    form.Load();
    StdFont small, big = small, bold = small, other = small;
    big.Size = 14;
    bold.Bold = true;
    other.Name = u"Courier New";
    const StdFont fonts[] = {small, big, bold, other};
    const String texts[] = {u"Series 1", u"Series 12", u"WWW", u"iii", u"", u"Série ÄÖ"};
    for (int pass = 0; pass < 2; ++pass) {  // the second pass answers from what was kept
        for (const StdFont& f : fonts) {
            form.Font(f);
            for (const String& t : texts) {
                const int expected = QFontMetrics(QtFont(f)).horizontalAdvance(QString::fromStdU16String(t));
                EXPECT_EQ(form.TextWidth(t), float(expected)) << "pass " << pass << " " << ToUtf8(f.Name) << " "
                                                              << f.Size << (f.Bold ? " bold " : " ") << ToUtf8(t);
            }
        }
    }
    // The widths differ where the font or the text does, so a width kept for the wrong key would show.
    form.Font(small);
    const float narrow = form.TextWidth(u"iii"), wide = form.TextWidth(u"WWW");
    form.Font(big);
    EXPECT_LT(narrow, wide);
    EXPECT_GT(form.TextWidth(u"WWW"), wide);
    form.Unload();
}
