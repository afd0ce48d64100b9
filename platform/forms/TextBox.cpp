/*
 * Presents one text box over two Qt widgets, a line edit or, for several lines, a plain text edit.
 * While a widget exists it holds the current text; text_ is then the last text reported, and the
 * textChanged handlers compare against it so that Change is raised only for a real difference.
 * Setters store their field and apply it to the widget if there is one, and CreateWidget starts a
 * new widget from the stored text, lock and limits. Line breaks are LF inside Qt and CR LF
 * outside, converted in the two Text overloads.
 */
#include "platform/forms/TextBox.h"

#include <QEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTimer>

#include "platform/forms/FormsInternal.h"
#include "platform/forms/core/Strings.h"

namespace orvo::forms {

namespace {

// Validate before the focus moves on; a Cancel takes it back.
class ValidateFilter : public QObject {
public:
    ValidateFilter(TextBox* box, QObject* parent) : QObject(parent), box_(box) {}
    bool eventFilter(QObject* watched, QEvent* e) override {
        // Not as the box goes (its form unloading): a hidden box loses the focus.
        if (e->type() == QEvent::FocusOut && ControlOfWidget(static_cast<QWidget*>(watched)) == box_) {
            bool cancel = false;
            box_->Validate(cancel);
            if (cancel) {
                QWidget* w = box_->Widget();
                // Put off until control is back in the event loop, because the focus is still on
                // its way to the next widget here. With w as the context, Qt drops the call if the
                // widget is destroyed first.
                QTimer::singleShot(0, w, [w] { w->setFocus(); });
            }
        }
        // The widget must still handle its own focus loss, even after a Cancel.
        return false;
    }

private:
    TextBox* box_;
};

}  // namespace

QWidget* TextBox::CreateWidget(QWidget* parent) {
    QWidget* w;
    if (multiLine_) {
        auto* e = new QPlainTextEdit(parent);
        // Wrapped lines never need sideways scrolling, so a horizontal bar goes with no wrapping.
        e->setLineWrapMode(scrollBars_ & vbHorizontal ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
        e->setVerticalScrollBarPolicy(scrollBars_ & vbVertical ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
        e->setHorizontalScrollBarPolicy(scrollBars_ & vbHorizontal ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
        // Filled before the signal is connected, so creating the widget raises no Change.
        e->setPlainText(QString::fromStdU16String(text_));
        e->setReadOnly(locked_);
        QObject::connect(e, &QPlainTextEdit::textChanged, e, [this] {
            String now = Text();
            // Text gives CR LF line ends, so a line break counts as two characters towards the
            // limit.
            if (maxLength_ > 0 && Len(now) > maxLength_) {
                // Setting the cut text enters this handler again, and that inner call does the
                // comparison, hence the return. With a limit of 5 and "abcde" already stored,
                // typing an "f" is undone and raises no Change.
                Text(forms::Left(now, maxLength_));
                return;
            }
            if (now != text_) {
                text_ = now;
                Change();
            }
        });
        w = e;
    } else {
        auto* e = new QLineEdit(parent);
        e->setText(QString::fromStdU16String(text_));
        e->setReadOnly(locked_);
        e->setFrame(true);
        if (maxLength_ > 0) e->setMaxLength(maxLength_);
        QObject::connect(e, &QLineEdit::textChanged, e, [this] {
            String now = Text();
            if (now != text_) {
                // Stored before Change is raised, so a handler that sets the text again is
                // compared with the current text and not the previous one.
                text_ = now;
                Change();
            }
        });
        w = e;
    }
    // The filter is a child of the widget and goes with it, so each widget made here gets its own.
    w->installEventFilter(new ValidateFilter(this, w));
    return w;
}

// MultiLine decides the widget: a change rebuilds it in place.
void TextBox::Rebuild() {
    QWidget* old = Widget();
    // Nothing to do without a widget, or when the present one is already of the wanted kind.
    if (!old || multiLine_ == (dynamic_cast<QPlainTextEdit*>(old) != nullptr)) return;
    // Keep this simple and explicit: design tables set MultiLine before Text.
    text_ = Text();
    QWidget* parent = old->parentWidget();
    QWidget* made = CreateWidget(parent);
    // Qt gives a new child no place in its parent and keeps it hidden if the parent is already
    // showing, so both are copied from the old widget.
    made->setGeometry(old->geometry());
    // Its own shown state: a box on a form not yet shown is not "visible" yet.
    made->setVisible(!old->isHidden());
    TagWidget(made, this);
    WatchControlWidget(made, this);
    ReplaceWidget(made);
    ApplyLook();
}

String TextBox::Text() const {
    QWidget* w = Widget();
    if (auto* e = dynamic_cast<QLineEdit*>(w)) return e->text().toStdU16String();
    if (auto* e = dynamic_cast<QPlainTextEdit*>(w)) {
        // The runtime's line ends are CR LF.
        return Replace(e->toPlainText().toStdU16String(), u"\n", u"\r\n");
    }
    return text_;
}

// With a widget, Change comes from the textChanged handler; without one there is no signal, so the
// last branch compares and raises it itself.
void TextBox::Text(const String& text) {
    const String& t = text;
    QWidget* w = Widget();
    if (auto* e = dynamic_cast<QLineEdit*>(w)) {
        // Programmatic text is not cut by MaxLength in the runtime; QLineEdit would cut it.
        e->setMaxLength(32767);
        // A line edit has a single line, so "one", CR LF, "two" becomes "one two".
        e->setText(QString::fromStdU16String(Replace(t, u"\r\n", u" ")));
        if (maxLength_ > 0) {
            const QSignalBlocker block(e);
            // The limit returns no lower than the text just set: with a MaxLength of 5, an
            // eight-character text gets a limit of 8, so it stays whole but typing cannot lengthen
            // it.
            e->setMaxLength(std::max(maxLength_, int(e->text().size())));
        }
    } else if (auto* e = dynamic_cast<QPlainTextEdit*>(w)) {
        e->setPlainText(QString::fromStdU16String(Replace(t, u"\r\n", u"\n")));
    } else if (t != text_) {
        text_ = t;
        Change();
    }
}

void TextBox::MultiLine(bool multiLine) {
    // Stored first, because Rebuild compares it with the kind of widget in place.
    multiLine_ = multiLine;
    Rebuild();
}

// The bars are separate bits, so both can be on. A single-line box only keeps the value, for
// CreateWidget to use if it becomes multi-line.
void TextBox::ScrollBars(int bars) {
    scrollBars_ = bars;
    if (auto* e = dynamic_cast<QPlainTextEdit*>(Widget())) {
        e->setLineWrapMode(bars & vbHorizontal ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
        e->setVerticalScrollBarPolicy(bars & vbVertical ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
        e->setHorizontalScrollBarPolicy(bars & vbHorizontal ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    }
}

void TextBox::Locked(bool locked) {
    locked_ = locked;
    if (auto* e = dynamic_cast<QLineEdit*>(Widget())) e->setReadOnly(locked);
    if (auto* e = dynamic_cast<QPlainTextEdit*>(Widget())) e->setReadOnly(locked);
}

// 0 means no limit, which for a line edit is Qt's own default of 32767. A limit below the present
// length does not cut: 3 on "hello" sets 5. A multi-line box needs no call here, as its handler
// reads maxLength_ at each change.
void TextBox::MaxLength(int length) {
    if (length < 0) Raise(errInvalidPropertyValue, Name());
    maxLength_ = length;
    if (auto* e = dynamic_cast<QLineEdit*>(Widget()))
        e->setMaxLength(length > 0 ? std::max(length, int(e->text().size())) : 32767);
}

void TextBox::PasswordChar(const String& c) {
    // Only the first character is kept, and the line edit is told only whether there is one.
    passwordChar_ = forms::Left(c, 1);
    if (auto* e = dynamic_cast<QLineEdit*>(Widget()))
        e->setEchoMode(passwordChar_.empty() ? QLineEdit::Normal : QLineEdit::Password);
}

void TextBox::Alignment(int alignment) {
    alignment_ = alignment;
    // Any value other than 1 and 2 aligns left.
    if (auto* e = dynamic_cast<QLineEdit*>(Widget()))
        e->setAlignment(alignment == 1 ? Qt::AlignRight : alignment == 2 ? Qt::AlignHCenter : Qt::AlignLeft);
}

int TextBox::SelStart() const {
    // Qt gives -1 as the selection start when nothing is selected, so the caret position stands in
    // for it.
    if (auto* e = dynamic_cast<QLineEdit*>(Widget()))
        return e->hasSelectedText() ? e->selectionStart() : e->cursorPosition();
    if (auto* e = dynamic_cast<QPlainTextEdit*>(Widget())) return e->textCursor().selectionStart();
    return 0;
}

// A start past the end is brought back to it: 10 in "abc" gives 3. Moving the caret drops the
// selection, so set SelStart before SelLength.
void TextBox::SelStart(int start) {
    if (start < 0) Raise(errInvalidPropertyValue, Name());
    if (auto* e = dynamic_cast<QLineEdit*>(Widget())) e->setCursorPosition(std::min(start, int(e->text().size())));
    if (auto* e = dynamic_cast<QPlainTextEdit*>(Widget())) {
        QTextCursor c = e->textCursor();
        c.setPosition(std::min(start, int(e->toPlainText().size())));
        e->setTextCursor(c);
    }
}

int TextBox::SelLength() const {
    if (auto* e = dynamic_cast<QLineEdit*>(Widget())) return int(e->selectedText().size());
    if (auto* e = dynamic_cast<QPlainTextEdit*>(Widget())) return int(e->textCursor().selectedText().size());
    return 0;
}

void TextBox::SelLength(int length) {
    if (length < 0) Raise(errInvalidPropertyValue, Name());
    int start = SelStart();
    // Cut to what is left of the text: in "hello" with start 3, a length of 10 selects min(10, 5 -
    // 3) = 2 characters.
    if (auto* e = dynamic_cast<QLineEdit*>(Widget()))
        e->setSelection(start, std::min(length, int(e->text().size()) - start));
    if (auto* e = dynamic_cast<QPlainTextEdit*>(Widget())) {
        QTextCursor c = e->textCursor();
        // The first call puts both anchor and caret at the start; the second moves the caret
        // alone, and the span between them is the selection.
        c.setPosition(start);
        c.setPosition(std::min(start + length, int(e->toPlainText().size())), QTextCursor::KeepAnchor);
        e->setTextCursor(c);
    }
}

String TextBox::SelText() const {
    if (auto* e = dynamic_cast<QLineEdit*>(Widget())) return e->selectedText().toStdU16String();
    if (auto* e = dynamic_cast<QPlainTextEdit*>(Widget())) return e->textCursor().selectedText().toStdU16String();
    return {};
}

// Replaces the selection, or inserts at the caret when there is none. The edit passes through
// textChanged, so Change is raised as it is for typing.
void TextBox::SelText(const String& text) {
    if (auto* e = dynamic_cast<QLineEdit*>(Widget())) e->insert(QString::fromStdU16String(text));
    if (auto* e = dynamic_cast<QPlainTextEdit*>(Widget())) e->insertPlainText(QString::fromStdU16String(text));
}

void TextBox::SetProperty(const String& name, const forms::Value& v) {
    // Upper-cased so that the case of the name does not matter. Values go through the setters, so
    // their checks and widget updates apply here too; other names fall to Control.
    String n = UCase(name);
    if (n == u"TEXT") Text(v.AsString());
    else if (n == u"MULTILINE") MultiLine(v.AsBool());
    else if (n == u"SCROLLBARS") ScrollBars(int(v.AsLong()));
    else if (n == u"LOCKED") Locked(v.AsBool());
    else if (n == u"MAXLENGTH") MaxLength(int(v.AsLong()));
    else if (n == u"PASSWORDCHAR") PasswordChar(v.AsString());
    else if (n == u"ALIGNMENT") Alignment(int(v.AsLong()));
    else if (n == u"SELSTART") SelStart(int(v.AsLong()));
    else if (n == u"SELLENGTH") SelLength(int(v.AsLong()));
    else Control::SetProperty(name, v);
}

forms::Value TextBox::GetProperty(const String& name) const {
    String n = UCase(name);
    // Text and the selection are asked of the widget through their getters, so they include what
    // the user has just typed.
    if (n == u"TEXT") return Text();
    if (n == u"MULTILINE") return multiLine_;
    if (n == u"LOCKED") return locked_;
    if (n == u"MAXLENGTH") return maxLength_;
    if (n == u"SELSTART") return SelStart();
    if (n == u"SELLENGTH") return SelLength();
    return Control::GetProperty(name);
}

}  // namespace orvo::forms
