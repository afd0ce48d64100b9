// Text measured and drawn without shaping, only where shaping would give the
// same glyphs at the same places: Qt's shaping is the oracle.
#include <gtest/gtest.h>

#include <QGlyphRun>
#include <QTextLayout>

#include <cstring>

#include "platform/win32/gdi_internal.h"
#include "platform/win32/windows.h"

namespace {

// The line has to be created between beginLayout and endLayout, as glyph runs come from laid-out
// lines.
QList<QGlyphRun> Runs(const QFont& font, const QString& text) {
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    return layout.glyphRuns();
}

// Strict about structure too: the same glyphs split into a different number of runs count as
// different.
bool SameGlyphs(const QList<QGlyphRun>& a, const QList<QGlyphRun>& b) {
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i].glyphIndexes() != b[i].glyphIndexes() || a[i].positions() != b[i].positions()) return false;
    return true;
}

// The font the GDI layer draws a face with.
QFont GdiFont(const char* face, LONG weight, bool italic) {
    // Zeroing the struct also terminates the face name, since strncpy below copies at most
    // LF_FACESIZE - 1 bytes.
    LOGFONTA lf{};
    lf.lfHeight = -13;
    lf.lfWeight = weight;
    lf.lfItalic = italic;
    std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    HFONT h = CreateFontIndirectA(&lf);
    QFont f = orvo::FontFromHandle(h);
    DeleteObject(h);
    return f;
}

}  // namespace

TEST(GdiTextShaping, OnlyTextShapingWouldNotChangeGoesUnshaped) {
    // The accepted texts stay within Latin-1. A lower-case f before f, i or l is refused, while
    // the capital in "Flip" is not, and so are a soft hyphen, a tab, a combining mark and
    // characters beyond that range.
    struct Case {
        const char16_t* text;
        bool unshaped;
    } cases[] = {
        {u"Im: 45/300  W 400 L 40  Zoom 1.25", true},
        {u"M\u00fcller, Jos\u00e9 \u00d1 \u00df \u00b5 \u00b0 \u00bd", true},
        {u"Flip Fl FI", true},
        {u"", true},
        {u"office", false},  // the f-ligatures fonts form by default
        {u"Magnifier", false},
        {u"waffle", false},
        {u"soft\u00adhyphen", false},
        {u"tab\there", false},
        {u"Jose\u0301", false},  // a combining mark
        {u"\u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac", false},
        {u"\u05e9\u05dc\u05d5\u05dd", false},
        {u"\u0645\u0631\u062d\u0628\u0627", false},
        {u"\u20ac 5", false},
        {u"\U0001F600", false},
    };
    for (const Case& c : cases) EXPECT_EQ(orvo::DrawsWithoutShaping(QString::fromUtf16(c.text)), c.unshaped);

    // Kerning is switched on by hand because fonts from the GDI layer come without it, as the next
    // test asserts.
    QFont kerning = GdiFont("Segoe UI", FW_NORMAL, false);
    kerning.setKerning(true);
    EXPECT_FALSE(orvo::WithoutShaping(kerning).styleStrategy() & QFont::PreferNoShaping)
        << "a kerning font's pairs come from another table without shaping";
}

TEST(GdiTextShaping, UnshapedTextHasTheShapedGlyphsInEveryFaceGdiGives) {
    QString alphabet;
    for (char16_t c = 0x20; c <= 0xFF; ++c)
        if (orvo::DrawsWithoutShaping(QString(QChar(c)))) alphabet += QChar(c);
    // 95 printable ASCII characters, plus the 96 from 0xA0 to 0xFF less the soft hyphen. A
    // different count means the filter has changed and the pairs below no longer cover the same
    // text.
    ASSERT_EQ(alphabet.size(), 95 + 95);
    // Faces as programs name them: every family the substitution gives.
    const char* faces[] = {"Segoe UI", "DejaVu Serif", "Courier New", "Arial", "Times New Roman", "DejaVu Sans Mono"};
    for (const char* face : faces) {
        for (const auto& [weight, italic] : {std::pair{FW_NORMAL, false}, std::pair{FW_BOLD, true}}) {
            const QFont shaped = GdiFont(face, weight, italic);
            ASSERT_FALSE(shaped.kerning()) << face;
            const QFont plain = orvo::WithoutShaping(shaped);
            int checked = 0, differ = 0;
            // Skips text that would be shaped anyway. All differences are counted, but only the
            // first five are printed, so a bad face does not flood the log.
            const auto check = [&](const QString& s) {
                if (!orvo::DrawsWithoutShaping(s)) return;
                ++checked;
                if (!SameGlyphs(Runs(shaped, s), Runs(plain, s)) && ++differ <= 5)
                    ADD_FAILURE() << face << " " << weight << (italic ? " italic" : "") << ": '" << s.toStdString()
                                  << "'";
            };
            // Every ordered pair shows whether neighbours affect each other. The strings with f
            // add three-character contexts around the letter that forms ligatures.
            for (const QChar a : alphabet) {
                for (const QChar b : alphabet) check(QString(a) + b);
                check(QString(a) + QChar(u'f') + a);
                check(QChar(u'f') + QString(a) + QChar(u'f'));
            }
            // At most 190 × 190 pairs and 2 × 190 longer strings are tried, 36480 in all. The
            // floor keeps the test from passing because the filter skipped nearly everything.
            EXPECT_GT(checked, 35000) << face;
            EXPECT_EQ(differ, 0) << face;
        }
    }
}
