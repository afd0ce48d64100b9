// A label's caption is sized (AutoSize) and drawn exactly as Qt's own QLabel
// sizes and draws the same text, in any font and alignment, fitted, in a
// wider box and clipped by a narrower one; a new caption or font is measured
// and drawn anew, never from the one before.
#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QWidget>

#include "platform/forms/ControlRef.h"
#include "platform/forms/Form.h"
#include "platform/forms/Label.h"

using namespace orvo::forms;

namespace {

class frmCaption : public Form {
public:
    frmCaption()
        : Form(FormDesign{u"frmCaption",
                          9000,
                          3000,
                          {{u"Caption", u"Caption"}},
                          {{u"lblA", &Make<Label>, -1, 100, 100, 1500, 300, {{u"AutoSize", true}}}}}) {}
    Ctl<Label> lblA{this, u"lblA"};
};

// Qt's label showing what ours shows, with the same font, colours and alignment.
QImage Reference(QWidget* ours, const QSize& size, QSize* hint) {
    auto* theirs = static_cast<QLabel*>(ours);
    QLabel ref(ours->parentWidget());
    ref.setTextFormat(Qt::PlainText);
    ref.setFont(ours->font());
    ref.setPalette(ours->palette());
    ref.setAutoFillBackground(ours->autoFillBackground());
    ref.setAlignment(theirs->alignment());
    ref.setWordWrap(theirs->wordWrap());
    ref.setFrameStyle(theirs->frameStyle());
    ref.setText(u"-"_qs);  // a text label even when the caption is empty
    ref.setText(theirs->text());
    if (hint) *hint = ref.sizeHint();
    ref.resize(size);
    return ref.grab().toImage();
}

}  // namespace

TEST(LabelCaption, SizedAndDrawnAsQtDrawsTheSameText) {
    auto f = New<frmCaption>();
    f->Show();
    Label& label = *f->lblA;
    QWidget* w = label.Widget();

    struct FontCase {
        const char16_t* name;
        float size;
        bool bold, italic, underline = false;
    };
    const FontCase fonts[] = {{u"MS Sans Serif", 8.25f, false, false},
                              {u"DejaVu Serif", 12, true, false},
                              {u"DejaVu Sans Mono", 9, false, false},
                              {u"Liberation Sans", 14, false, true},
                              {u"Liberation Serif", 10, false, false, true}};
    const int alignments[] = {vbLeftJustify, vbRightJustify, vbCenter};  // each with no border, then a border
    // Captions as set; '&' marks an access key, "&&" shows one ampersand.
    const char16_t* captions[] = {u"Image: 1",   u"Image: 128",
                                  u"Image: 129", u"R&&D 3",
                                  u"&File",      u"  spaces around  ",
                                  u"fi ffl WAV", u"\u00c4rzte \u00f1 \u00df",
                                  u"x",          u"x ",
                                  u"Wf",         u"\u00a0yf\u00a0",
                                  u"",           u"tab\there",
                                  u"two\nlines", u"\u05e9\u05dc\u05d5\u05dd 12"};
    for (const FontCase& fc : fonts) {
        StdFont font = label.Font();
        font.Name = fc.name;
        font.Size = fc.size;
        font.Bold = fc.bold;
        font.Weight = fc.bold ? 700 : 400;
        font.Italic = fc.italic;
        font.Underline = fc.underline;
        label.Font(font);
        for (int cell = 0; cell < 6; ++cell) {
            const int align = alignments[cell % 3], border = cell / 3;
            label.Alignment(align);
            label.BorderStyle(border);
            for (const char16_t* caption : captions) {
                SCOPED_TRACE(testing::Message()
                             << "font " << QString::fromUtf16(fc.name).toStdString() << " align " << align << " border "
                             << border << " caption '" << QString::fromUtf16(caption).toStdString() << "'");
                label.AutoSize(true);
                label.Caption(caption);
                QSize hint;
                const QImage fitted = Reference(w, w->size(), &hint);
                EXPECT_EQ(w->size(), hint);
                EXPECT_EQ(w->grab().toImage(), fitted);
                // Wider and taller than the text, then narrower (the text clipped).
                label.AutoSize(false);
                for (QSize box : {hint + QSize(37, 5), QSize(std::max(1, hint.width() / 2), hint.height())}) {
                    w->resize(box);
                    EXPECT_EQ(w->grab().toImage(), Reference(w, box, nullptr)) << box.width() << "x" << box.height();
                }
            }
        }
    }
    f->Unload();
}
