// The EDIT class on Qt text widgets (QLineEdit single-line, QPlainTextEdit
// multi-line). Qt's input is turned into WM_KEYDOWN/WM_CHAR/mouse messages
// first, so a program that subclasses the control (GWLP_WNDPROC +
// CallWindowProc) sees and may swallow them; the class procedure below does
// the editing. Text crosses the Win32 side with CR LF line breaks.
#include <QFocusEvent>
#include <QFont>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>

#include <algorithm>
#include <cstring>
#include <optional>
#include <type_traits>

#include "platform/win32/gdi_internal.h"
#include "platform/win32/window_internal.h"

namespace orvo {
namespace {

constexpr int kDefaultLimit = 32767;
// Still fits an int, so the length sums in typeText stay in int. EM_LIMITTEXT with 0 selects this
// value.
constexpr int kMaxLimit = 0x7FFFFFFE;

// What the class procedure needs from the widget, whichever kind it is.
struct EditHost {
    virtual ~EditHost() = default;
    virtual void baseMouse(MouseAction a, QMouseEvent* e) = 0;
    virtual void baseKey(QKeyEvent* e, bool down) = 0;
    virtual void setMargins(int left, int right) = 0;
    QEvent* stash = nullptr;  // the Qt event behind the message being handled
};

// MakeEditClient sets exactly one of multi and single, and it, host and widget all refer to the
// same object. Only widget is a QPointer that turns null when Qt deletes the object, so the raw
// pointers may be used only after stateOf() has tested it.
struct EditState {
    QPointer<QWidget> widget;
    QPlainTextEdit* multi = nullptr;
    QLineEdit* single = nullptr;
    EditHost* host = nullptr;
    int limit = kDefaultLimit;
    // A counter and not a flag, so silent sections can nest. notify() sends nothing while it is
    // above zero.
    int quiet = 0;  // notifications held back
    bool fmtLines = false;
    int leftMargin = 1;
    int rightMargin = 1;
    HFONT font = 0;
    // The colours last put into the palette. They are invalid until the parent has been asked
    // once, so the first answer is applied.
    QColor text, base;
};

// Finds the control's state, or null if the window, its state or its widget is gone. Call it again
// after anything that can run the program's code, such as a notification, since the program may
// destroy the box there.
EditState* stateOf(HWND h) {
    Window* w = FindWindowObject(h);
    // The class procedure is compared before the cast because control is untyped and other classes
    // keep other things in it.
    if (!w || !w->control || w->cls->proc != EditWindowProc) return nullptr;
    auto* s = static_cast<EditState*>(w->control.get());
    return s->widget ? s : nullptr;
}

void askColours(HWND hwnd);

// An input event goes from the override through DeliverMouse or DeliverKey to the window
// procedure. If the message gets as far as EditWindowProc, that calls baseMouse or baseKey to let
// Qt do the editing. A procedure that swallows the message therefore stops the edit as well.
template <class Base>
class EditWidget : public TabKeysToWindow<Base>, public EditHost {
public:
    EditWidget(HWND hwnd, QWidget* parent) : TabKeysToWindow<Base>(parent), hwnd_(hwnd) {
        // Qt's own menu would cut and paste directly, without the WM_CUT and WM_PASTE messages a
        // subclass expects.
        this->setContextMenuPolicy(Qt::NoContextMenu);
    }
    // The calls name Base explicitly. A plain virtual call would land in the overrides below and
    // send the message again without end.
    void baseMouse(MouseAction a, QMouseEvent* e) override {
        switch (a) {
        case MouseAction::Press: Base::mousePressEvent(e); break;
        case MouseAction::Release: Base::mouseReleaseEvent(e); break;
        case MouseAction::DoubleClick: Base::mouseDoubleClickEvent(e); break;
        case MouseAction::Move: Base::mouseMoveEvent(e); break;
        }
    }
    void baseKey(QKeyEvent* e, bool down) override { down ? Base::keyPressEvent(e) : Base::keyReleaseEvent(e); }
    void setMargins(int left, int right) override {
        // The two widgets have different calls for this, and setViewportMargins is protected, so
        // it can only be reached from a derived class.
        if constexpr (std::is_same_v<Base, QPlainTextEdit>) this->setViewportMargins(left, 0, right, 0);
        else this->setTextMargins(left, 0, right, 0);
    }

protected:
    void mousePressEvent(QMouseEvent* e) override { route(e, MouseAction::Press); }
    void mouseReleaseEvent(QMouseEvent* e) override { route(e, MouseAction::Release); }
    void mouseDoubleClickEvent(QMouseEvent* e) override { route(e, MouseAction::DoubleClick); }
    void mouseMoveEvent(QMouseEvent* e) override { route(e, MouseAction::Move); }
    void keyPressEvent(QKeyEvent* e) override {
        // Set only for the time of the delivery. A null stash tells the handlers that a program
        // sent the message with no Qt event behind it.
        stash = e;
        DeliverKey(hwnd_, e, true);
        stash = nullptr;
    }
    void keyReleaseEvent(QKeyEvent* e) override {
        stash = e;
        DeliverKey(hwnd_, e, false);
        stash = nullptr;
    }
    void focusInEvent(QFocusEvent* e) override {
        // Qt's side of the focus change is finished before the program hears of it.
        Base::focusInEvent(e);
        DeliverFocus(hwnd_, true);
    }
    void focusOutEvent(QFocusEvent* e) override {
        Base::focusOutEvent(e);
        DeliverFocus(hwnd_, false);
    }
    void paintEvent(QPaintEvent* e) override {
        // The parent may change its answer at any time, so it is asked before each paint. The
        // palette is touched only when the answer differs, otherwise painting would trigger
        // itself.
        askColours(hwnd_);
        Base::paintEvent(e);
    }

private:
    void route(QMouseEvent* e, MouseAction a) {
        stash = e;
        DeliverMouse(hwnd_, e, a);
        stash = nullptr;
    }
    HWND hwnd_;
};

// ---- Text in Win32 form ------------------------------------------------------

QString qtText(const EditState* s) { return s->multi ? s->multi->toPlainText() : s->single->text(); }

// Qt keeps one character per line break and Win32 text has two, so "a\nb" grows from 3 to 4
// characters.
QString toWin(const QString& t) {
    QString r = t;
    r.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return r;
}

QString fromWin(QString t, bool multi) {
    // The pairs must go first. If single CRs were replaced first, each CR LF would turn into two
    // line breaks.
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // A single-line box keeps only the first line: "ab\r\ncd" becomes "ab".
    if (!multi) t = t.section(QLatin1Char('\n'), 0, 0);
    return t;
}

// Qt position to Win32 position: each line break before it counts once more. In "a\nb" the
// position before b is 2 in Qt and 3 in Win32.
int winFromQt(const QString& t, int pos) {
    pos = std::clamp(pos, 0, int(t.size()));
    return pos + int(t.left(pos).count(QLatin1Char('\n')));
}

// The reverse of winFromQt. A position between CR and LF goes back to before the break: in "a\nb"
// both 1 and 2 give 1, and 3 gives 2. Positions past the end give the end.
int qtFromWin(const QString& t, int pos) {
    int w = 0;
    for (int i = 0; i < t.size(); ++i) {
        int step = t[i] == QLatin1Char('\n') ? 2 : 1;
        if (w + step > pos) return i;
        w += step;
    }
    return int(t.size());
}

// Returns start and end in text order, so the side the caret is on is lost; caret() tells that.
// With no selection both are the caret position.
std::pair<int, int> selection(const EditState* s) {
    if (s->multi) {
        QTextCursor c = s->multi->textCursor();
        return {c.selectionStart(), c.selectionEnd()};
    }
    if (s->single->hasSelectedText()) {
        int a = s->single->selectionStart();
        return {a, a + int(s->single->selectedText().size())};
    }
    int p = s->single->cursorPosition();
    return {p, p};
}

int caret(const EditState* s) { return s->multi ? s->multi->textCursor().position() : s->single->cursorPosition(); }

// The caret ends at pos, which may lie before the anchor. For the single-line box that gives a
// negative length, which QLineEdit takes as a selection running to the left.
void select(EditState* s, int anchor, int pos) {
    if (s->multi) {
        QTextCursor c = s->multi->textCursor();
        c.setPosition(anchor);
        c.setPosition(pos, QTextCursor::KeepAnchor);
        s->multi->setTextCursor(c);
    } else {
        s->single->setSelection(anchor, pos - anchor);
    }
}

// Replaces the selection if there is one, so an empty string just deletes it. WM_CLEAR depends on
// that.
void insertText(EditState* s, const QString& t) {
    if (s->multi) s->multi->textCursor().insertText(t);
    else s->single->insert(t);
}

// Lines as Windows counts them: soft line breaks of a word-wrapped box count too.
struct Line {
    int start;  // Qt positions
    int length;
    bool soft;  // ends in a soft break
};

// Works the lines out afresh from the text on each call. The result has at least one line, even
// for empty text, and callers index into it on that basis.
std::vector<Line> lines(const EditState* s, HWND hwnd) {
    std::vector<Line> out;
    QString text = qtText(s);
    if (!s->multi) {
        out.push_back({0, int(text.size()), false});
        return out;
    }
    bool wrap = s->multi->lineWrapMode() != QPlainTextEdit::NoWrap;
    RECT rc{};
    GetClientRect(hwnd, &rc);
    int scroll = s->multi->verticalScrollBar()->isVisible() ? s->multi->verticalScrollBar()->width() : 0;
    // The width left for text, at least 1: a client width of 200 with margins of 1 and 1 and a
    // 17-pixel scroll bar leaves 181.
    qreal width = std::max(1, int(rc.right) - s->leftMargin - s->rightMargin - scroll);
    int start = 0;
    for (const QString& para : text.split(QLatin1Char('\n'))) {
        if (!wrap || para.isEmpty()) {
            out.push_back({start, int(para.size()), false});
        } else {
            QTextLayout layout(para, s->multi->font());
            QTextOption opt;
            // The same font and wrap mode as the widget, so that the breaks fall where the box
            // shows them. Change the mode here and in MakeEditClient together.
            opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            layout.setTextOption(opt);
            layout.beginLayout();
            std::vector<Line> parts;
            for (QTextLine l = layout.createLine(); l.isValid(); l = layout.createLine()) {
                l.setLineWidth(width);
                // Each piece is first marked as ending in a soft break. The mark is taken off the
                // paragraph's last piece below, since that one ends in a real break or at the end
                // of the text.
                parts.push_back({start + l.textStart(), l.textLength(), true});
            }
            layout.endLayout();
            if (parts.empty()) parts.push_back({start, 0, true});
            parts.back().soft = false;
            out.insert(out.end(), parts.begin(), parts.end());
        }
        // The extra 1 steps over the line break: in "ab\ncd" the second paragraph starts at 3.
        start += int(para.size()) + 1;
    }
    return out;
}

int lineOf(const std::vector<Line>& ls, int qtPos) {
    for (size_t i = 0; i < ls.size(); ++i)
        if (qtPos < ls[i].start + ls[i].length + (i + 1 < ls.size() && !ls[i].soft ? 1 : 0) || i + 1 == ls.size())
            return int(i);
    return 0;
}

// WM_GETTEXT's text; with EM_FMTLINES on, soft breaks show as CR CR LF.
QString winText(const EditState* s, HWND hwnd) {
    QString text = qtText(s);
    if (!s->multi || !s->fmtLines) return toWin(text);
    QString out;
    // A real break is written only if text is left after the line, namely the break itself, so the
    // last line gets none.
    for (const Line& l : lines(s, hwnd)) {
        out += text.mid(l.start, l.length);
        if (l.soft) out += QLatin1String("\r\r\n");
        else if (l.start + l.length < text.size()) out += QLatin1String("\r\n");
    }
    return out;
}

// The length with two characters per real break and no soft breaks, whatever EM_FMTLINES says.
// Limits are measured in this unit.
int winLength(const EditState* s) {
    QString t = qtText(s);
    return int(t.size() + t.count(QLatin1Char('\n')));
}

// Looks the state up by handle, because Qt's textChanged signal can arrive when there is no state
// for the window yet.
void notify(HWND hwnd, WORD code) {
    EditState* s = stateOf(hwnd);
    if (s && s->quiet) return;
    NotifyParent(hwnd, code);
}

// Inserts typed or pasted text within the limit; EN_MAXTEXT when it does not fit.
void typeText(HWND hwnd, EditState* s, QString t) {
    if (s->multi ? s->multi->isReadOnly() : s->single->isReadOnly()) return;
    auto [a, b] = selection(s);
    QString all = qtText(s);
    // Selected text is about to be replaced, so it does not count against the limit: limit 10,
    // length 9 and 3 selected leave room for 4.
    int selected = winFromQt(all, b) - winFromQt(all, a);
    int room = s->limit - (winLength(s) - selected);
    int need = int(t.size() + t.count(QLatin1Char('\n')));
    if (need > room) {
        // Keep what fits (never half a line break).
        int keep = 0, used = 0;
        // keep counts Qt characters and used counts Win32 ones. With room for 2, "a\nb" keeps only
        // "a", because the break would bring the total to 3.
        while (keep < t.size() && used + (t[keep] == QLatin1Char('\n') ? 2 : 1) <= std::max(room, 0))
            used += t[keep] == QLatin1Char('\n') ? 2 : 1, ++keep;
        t.truncate(keep);
        notify(hwnd, EN_MAXTEXT);
        // The parent may have destroyed the box while handling EN_MAXTEXT.
        if (!(s = stateOf(hwnd))) return;
        MessageBeep(0);
    }
    if (!t.isEmpty()) insertText(s, t);
}

// Covers only the keys that move the caret or edit without producing a character. For the rest
// keyMessage does nothing and waits for WM_CHAR.
Qt::Key qtKeyFromVk(WPARAM vk) {
    switch (vk) {
    case VK_LEFT: return Qt::Key_Left;
    case VK_RIGHT: return Qt::Key_Right;
    case VK_UP: return Qt::Key_Up;
    case VK_DOWN: return Qt::Key_Down;
    case VK_HOME: return Qt::Key_Home;
    case VK_END: return Qt::Key_End;
    case VK_PRIOR: return Qt::Key_PageUp;
    case VK_NEXT: return Qt::Key_PageDown;
    case VK_DELETE: return Qt::Key_Delete;
    case VK_INSERT: return Qt::Key_Insert;
    }
    return Qt::Key_unknown;
}

Qt::KeyboardModifiers currentModifiers() {
    Qt::KeyboardModifiers m;
    // A negative result means the key's high bit is set, so it is down.
    if (GetKeyState(VK_SHIFT) < 0) m |= Qt::ShiftModifier;
    if (GetKeyState(VK_CONTROL) < 0) m |= Qt::ControlModifier;
    return m;
}

// Sends the WM_CTLCOLOR message with a device context on a 1x1 scratch image. The parent sets the
// text colour on it and returns a brush; both are read back and put into the widget's palette.
void askColours(HWND hwnd) {
    EditState* s = stateOf(hwnd);
    Window* w = FindWindowObject(hwnd);
    if (!s || !w || !w->parent) return;
    static QImage scratch(1, 1, QImage::Format_RGB32);
    static HDC dc = CreateDCOnImage(&scratch);
    if (!dc) return;
    // All boxes share this one context. Without the reset, colours set for one box would show up
    // in the next.
    ResetDCState(dc);
    // A read-only or disabled box asks with the static control's message, as Windows does.
    bool staticLook = (s->multi ? s->multi->isReadOnly() : s->single->isReadOnly()) || !IsWindowEnabled(hwnd);
    UINT msg = staticLook ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT;
    HBRUSH brush = HBRUSH(SendMessageInternal(w->parent, msg, WPARAM(dc), LPARAM(hwnd), true));
    // The parent's handler can destroy the box, so the state is fetched again before use.
    if (!(s = stateOf(hwnd))) return;
    COLORREF t = GetTextColor(dc);
    QColor text(GetRValue(t), GetGValue(t), GetBValue(t));
    // Without a solid brush in the answer the earlier background stays, or white if there was
    // none.
    QColor base = s->base.isValid() ? s->base : QColor(Qt::white);
    LOGBRUSH lb{};
    if (brush && GetObjectW(brush, sizeof lb, &lb) == int(sizeof lb) && lb.lbStyle == BS_SOLID)
        base = QColor(GetRValue(lb.lbColor), GetGValue(lb.lbColor), GetBValue(lb.lbColor));
    if (text == s->text && base == s->base) return;  // a palette change repaints: only on change
    s->text = text;
    s->base = base;
    QPalette pal = s->widget->palette();
    pal.setColor(QPalette::Text, text);
    pal.setColor(QPalette::Base, base);
    // The area around the text is filled by the widget itself, so it needs the same colour as the
    // text area.
    pal.setColor(QPalette::Window, base);
    s->widget->setPalette(pal);
}

void applyMargins(EditState* s) { s->host->setMargins(s->leftMargin, s->rightMargin); }

// size counts the terminating null and the result does not: "hello" with size 4 writes "hel" plus
// a null and returns 3. With size 0 or no buffer nothing is written.
LRESULT copyOut(const QString& text, WPARAM size, LPARAM buffer) {
    auto* out = reinterpret_cast<char16_t*>(buffer);
    if (!out || size == 0) return 0;
    size_t n = std::min(size_t(text.size()), size_t(size) - 1);
    std::memcpy(out, text.utf16(), n * 2);
    out[n] = 0;
    return LRESULT(n);
}

void setWholeText(HWND hwnd, EditState* s, const QString& t) {
    // A multi-line box is silent about WM_SETTEXT, a single-line one notifies.
    if (s->multi) ++s->quiet;
    if (s->multi) s->multi->setPlainText(t);
    else s->single->setText(t);
    // The state is fetched again because changing the text can run the program's code. If the box
    // is gone, there is no counter left to lower.
    if ((s = stateOf(hwnd)) && s->multi) --s->quiet;
}

}  // namespace

QWidget* MakeEditClient(Window* w, QWidget* parent) {
    auto s = std::make_shared<EditState>();
    HWND h = w->hwnd;
    if (w->style & ES_MULTILINE) {
        auto* e = new EditWidget<QPlainTextEdit>(h, parent);
        e->setFrameStyle(QFrame::NoFrame);
        // lines() subtracts only the margins and the scroll bar from the width, so a document
        // margin would make its line breaks differ from those on screen.
        e->document()->setDocumentMargin(0);
        // A box that can scroll sideways does not wrap.
        e->setLineWrapMode((w->style & (ES_AUTOHSCROLL | WS_HSCROLL)) ? QPlainTextEdit::NoWrap
                                                                      : QPlainTextEdit::WidgetWidth);
        e->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        // The box's own scroll bars stand for the window's.
        e->setVerticalScrollBarPolicy((w->style & WS_VSCROLL) ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
        e->setHorizontalScrollBarPolicy((w->style & WS_HSCROLL) ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
        w->vscroll.shown = w->hscroll.shown = false;
        e->setReadOnly(w->style & ES_READONLY);
        e->setTabChangesFocus(false);
        Qt::Alignment align = (w->style & ES_CENTER)  ? Qt::AlignHCenter
                              : (w->style & ES_RIGHT) ? Qt::AlignRight
                                                      : Qt::AlignLeft;
        // QPlainTextEdit has no alignment call of its own, so it is set through the document's
        // text option. The present option is changed rather than replaced, to keep its other
        // settings.
        QTextOption opt = e->document()->defaultTextOption();
        opt.setAlignment(align);
        e->document()->setDefaultTextOption(opt);
        s->multi = e;
        s->host = e;
        s->widget = e;
        s->limit = kDefaultLimit;
        // Captures the handle and not the state, so notify() can find out whether the state still
        // exists. EN_UPDATE goes out before EN_CHANGE.
        QObject::connect(e, &QPlainTextEdit::textChanged, e, [h] {
            notify(h, EN_UPDATE);
            notify(h, EN_CHANGE);
        });
    } else {
        auto* e = new EditWidget<QLineEdit>(h, parent);
        e->setFrame(false);
        e->setAlignment((w->style & ES_CENTER)  ? Qt::AlignHCenter
                        : (w->style & ES_RIGHT) ? Qt::AlignRight
                                                : Qt::AlignLeft);
        if (w->style & ES_PASSWORD) e->setEchoMode(QLineEdit::Password);
        e->setReadOnly(w->style & ES_READONLY);
        s->single = e;
        s->host = e;
        s->widget = e;
        QObject::connect(e, &QLineEdit::textChanged, e, [h] {
            notify(h, EN_UPDATE);
            notify(h, EN_CHANGE);
        });
    }
    // Takes focus by click but stays out of Qt's own Tab order.
    s->widget->setFocusPolicy(Qt::ClickFocus);
    s->widget->setAutoFillBackground(true);
    // The window owns the state from here on, and stateOf() begins to find it. The widget belongs
    // to its Qt parent.
    w->control = s;
    applyMargins(s.get());
    return s->widget;
}

namespace {

// Creation, the text and the font.
std::optional<LRESULT> textMessage(HWND hwnd, EditState* s, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_NCCREATE: {
        auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lp);
        // The name may be a resource number instead of a pointer, and reading that as text would
        // crash. The first text is set silently, so the parent gets no EN_CHANGE during creation.
        if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) {
            ++s->quiet;
            QString t = fromWin(QString::fromUtf16(cs->lpszName), s->multi);
            if (s->multi) s->multi->setPlainText(t);
            else s->single->setText(t);
            --s->quiet;
        }
        return DefWindowProcW(hwnd, msg, wp, lp);
    }
    case WM_CREATE: return 0;
    case WM_SETTEXT:
        // A null pointer clears the box.
        setWholeText(hwnd, s, lp ? fromWin(QString::fromUtf16(reinterpret_cast<LPCWSTR>(lp)), s->multi) : QString());
        // Read back from the widget, so the window's copy holds what the box really accepted, such
        // as the first line only.
        if (Window* w = FindWindowObject(hwnd)) w->text = qtText(s).toStdU16String();
        return TRUE;
    case WM_GETTEXT: return copyOut(winText(s, hwnd), wp, lp);
    // Measured on the same text that WM_GETTEXT copies, soft breaks included, so a buffer sized
    // from it fits.
    case WM_GETTEXTLENGTH: return winText(s, hwnd).size();
    case WM_SETFONT:
        // The handle is kept only to answer WM_GETFONT. The widget gets a QFont, or Qt's default
        // font for a null handle.
        s->font = HFONT(wp);
        s->widget->setFont(wp ? FontFromHandle(HFONT(wp)) : QFont());
        if (LOWORD(lp)) s->widget->update();
        return 0;
    case WM_GETFONT: return LRESULT(s->font);
    }
    return std::nullopt;
}

// A typed character: control keys, then the style's filters.
LRESULT typedChar(HWND hwnd, EditState* s, WPARAM wp) {
    bool readOnly = s->multi ? s->multi->isReadOnly() : s->single->isReadOnly();
    char16_t ch = char16_t(wp);
    switch (ch) {
    case 1:  // Ctrl+A
        if (s->multi) s->multi->selectAll();
        else s->single->selectAll();
        return 0;
    // Sent as messages and not done directly, so a subclass procedure can see or stop them.
    case 3: SendMessageInternal(hwnd, WM_COPY, 0, 0, true); return 0;
    case 22: SendMessageInternal(hwnd, WM_PASTE, 0, 0, true); return 0;
    case 24: SendMessageInternal(hwnd, WM_CUT, 0, 0, true); return 0;
    case 26: SendMessageInternal(hwnd, WM_UNDO, 0, 0, true); return 0;
    case 8:
        // The cursor below edits the document directly, and the widget's read-only setting does
        // not stop that.
        if (readOnly) return 0;
        if (s->multi) {
            QTextCursor c = s->multi->textCursor();
            // Ctrl+Backspace first selects back to the previous word, then deletes that like any
            // other selection.
            if (!c.hasSelection() && GetKeyState(VK_CONTROL) < 0)
                c.movePosition(QTextCursor::PreviousWord, QTextCursor::KeepAnchor);
            if (c.hasSelection()) c.removeSelectedText();
            else c.deletePreviousChar();
            // textCursor() returns a copy, so the moved cursor has to be put back.
            s->multi->setTextCursor(c);
        } else {
            s->single->backspace();
        }
        return 0;
    case 13:
        if (s->multi) typeText(hwnd, s, QStringLiteral("\n"));
        else MessageBeep(0);
        return 0;
    case 9:
        if (s->multi) typeText(hwnd, s, QStringLiteral("\t"));
        return 0;
    }
    // Other control characters, such as Escape, insert nothing.
    if (ch < 0x20 || ch == 0x7F) return 0;
    QString t = QString(QChar(ch));
    Window* w = FindWindowObject(hwnd);
    DWORD style = w ? w->style : 0;
    // This filter and the case changes apply to typed characters only. Pasted text goes straight
    // to typeText.
    if ((style & ES_NUMBER) && !t[0].isDigit()) {
        MessageBeep(0);
        return 0;
    }
    // The result can be longer than what was typed: "ß" becomes "SS". typeText measures it after
    // the change.
    if (style & ES_UPPERCASE) t = t.toUpper();
    if (style & ES_LOWERCASE) t = t.toLower();
    typeText(hwnd, s, t);
    return 0;
}

// Keys: Qt's own key event does the editing when one is behind the message.
std::optional<LRESULT> keyMessage(HWND hwnd, EditState* s, UINT msg, WPARAM wp, LPARAM) {
    switch (msg) {
    // A multi-line box asks for all keys, so a dialog leaves Enter and Tab to it.
    case WM_GETDLGCODE: return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS | (s->multi ? DLGC_WANTALLKEYS : 0);
    case WM_KEYDOWN: {
        Qt::Key k = qtKeyFromVk(wp);
        // Ordinary keys do their work in WM_CHAR. Giving them to Qt here too would insert them
        // twice.
        if (k == Qt::Key_unknown) return 0;
        auto* stashed = dynamic_cast<QKeyEvent*>(s->host->stash);
        // Qt's event is used when there is one, as it carries the real modifiers. Otherwise a
        // program sent the message, and an event is made from the key code and the present Shift
        // and Ctrl state.
        if (stashed && stashed->type() == QEvent::KeyPress) {
            s->host->baseKey(stashed, true);
        } else {
            QKeyEvent e(QEvent::KeyPress, k, currentModifiers());
            s->host->baseKey(&e, true);
        }
        return 0;
    }
    case WM_KEYUP: return 0;
    case WM_CHAR: return typedChar(hwnd, s, wp);
    }
    return std::nullopt;
}

// Mouse buttons and moves: Qt's event when one is behind the message, else a program's click.
std::optional<LRESULT> mouseMessage(HWND hwnd, EditState* s, UINT msg, WPARAM, LPARAM lp) {
    switch (msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_MOUSEMOVE:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP: {
        auto* stashed = dynamic_cast<QMouseEvent*>(s->host->stash);
        if (stashed) {
            MouseAction a = msg == WM_MOUSEMOVE                            ? MouseAction::Move
                            : (msg == WM_LBUTTONUP || msg == WM_RBUTTONUP) ? MouseAction::Release
                            : msg == WM_LBUTTONDBLCLK                      ? MouseAction::DoubleClick
                                                                           : MouseAction::Press;
            s->host->baseMouse(a, stashed);
            return 0;
        }
        // Of the messages a program sends by itself, only the left press has an effect.
        if (msg != WM_LBUTTONDOWN) return 0;
        // Sent by a program: put the caret at the point.
        QPoint p(GET_X_LPARAM(lp), GET_Y_LPARAM(lp));
        SetFocus(hwnd);
        // SetFocus runs focus handlers, which may destroy the box.
        if (!(s = stateOf(hwnd))) return 0;
        if (s->multi) {
            // cursorForPosition counts from the viewport, which starts after the margins: with a
            // left margin of 5, x = 20 becomes 15.
            QPoint vp = s->multi->viewport()->mapFrom(s->multi, p);
            s->multi->setTextCursor(s->multi->cursorForPosition(vp));
        } else {
            s->single->setCursorPosition(s->single->cursorPositionAt(p));
        }
        return 0;
    }
    }
    return std::nullopt;
}

// Focus and background.
std::optional<LRESULT> focusMessage(HWND hwnd, EditState* s, UINT msg, WPARAM, LPARAM) {
    switch (msg) {
    case WM_SETFOCUS:
        // When Qt moved the focus the widget already has it. Only a message from elsewhere needs
        // the call.
        if (!s->widget->hasFocus()) s->widget->setFocus(Qt::OtherFocusReason);
        notify(hwnd, EN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS: notify(hwnd, EN_KILLFOCUS); return 0;
    case WM_ERASEBKGND: return 1;  // Qt paints the box
    }
    return std::nullopt;
}

// The selection and the caret.
std::optional<LRESULT> selectionMessage(HWND hwnd, EditState* s, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case EM_GETSEL: {
        QString t = qtText(s);
        auto [a, b] = selection(s);
        // The pointers receive full 32-bit positions. The return value has 16 bits for each and is
        // capped: position 70000 is returned as 65535.
        DWORD wa = DWORD(winFromQt(t, a)), wb = DWORD(winFromQt(t, b));
        if (wp) *reinterpret_cast<DWORD*>(wp) = wa;
        if (lp) *reinterpret_cast<DWORD*>(lp) = wb;
        return LRESULT(DWORD(MAKELONG(WORD(std::min<DWORD>(wa, 0xFFFF)), WORD(std::min<DWORD>(wb, 0xFFFF)))));
    }
    case EM_SETSEL: {
        QString t = qtText(s);
        int start = int(INT(wp)), end = int(INT(lp));
        // A start of -1 drops the selection and leaves the caret in place.
        if (start == -1) {
            int c = caret(s);
            select(s, c, c);
            return 0;
        }
        // A negative end means the end of the text, so 0 and -1 select everything.
        if (end < 0) end = winLength(s);
        // The caret goes to the second value, whichever is larger (as Windows).
        select(s, qtFromWin(t, std::max(start, 0)), qtFromWin(t, std::max(end, 0)));
        return 0;
    }
    case EM_REPLACESEL:
        if (lp) typeText(hwnd, s, fromWin(QString::fromUtf16(reinterpret_cast<LPCWSTR>(lp)), s->multi));
        return 0;
    }
    return std::nullopt;
}

// Lines, character positions and scrolling.
std::optional<LRESULT> lineMessage(HWND hwnd, EditState* s, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case EM_GETLINECOUNT: return LRESULT(lines(s, hwnd).size());
    case EM_LINEINDEX: {
        auto ls = lines(s, hwnd);
        QString t = qtText(s);
        int line = int(INT(wp));
        if (line < 0) line = lineOf(ls, caret(s));
        if (line >= int(ls.size())) return -1;
        return winFromQt(t, ls[size_t(line)].start);
    }
    case EM_LINEFROMCHAR: {
        auto ls = lines(s, hwnd);
        QString t = qtText(s);
        int pos = int(INT(wp)) < 0 ? caret(s) : qtFromWin(t, int(wp));
        return lineOf(ls, pos);
    }
    case EM_LINELENGTH: {
        auto ls = lines(s, hwnd);
        QString t = qtText(s);
        int pos = int(INT(wp)) < 0 ? caret(s) : qtFromWin(t, int(wp));
        // The index is valid because lines() returns at least one line and lineOf() stays within
        // the list. The length leaves out the line break.
        return ls[size_t(lineOf(ls, pos))].length;
    }
    case EM_GETLINE: {
        if (!lp) return 0;
        auto ls = lines(s, hwnd);
        size_t line = s->multi ? size_t(wp) : 0;
        if (line >= ls.size()) return 0;
        WORD room;
        // The caller puts the buffer's size into its first word, so it must be read before the
        // text overwrites it. memcpy is used because the buffer need not be aligned.
        std::memcpy(&room, reinterpret_cast<void*>(lp), sizeof room);
        QString part = qtText(s).mid(ls[line].start, ls[line].length);
        size_t n = std::min(size_t(part.size()), size_t(room));
        std::memcpy(reinterpret_cast<void*>(lp), part.utf16(), n * 2);  // no terminating null, as Windows
        return LRESULT(n);
    }
    case EM_SCROLLCARET:
        if (s->multi) s->multi->ensureCursorVisible();
        return TRUE;
    // QPlainTextEdit scrolls by lines and not pixels, so the scroll bar's value is a line number.
    case EM_GETFIRSTVISIBLELINE: return s->multi ? s->multi->verticalScrollBar()->value() : 0;
    case EM_POSFROMCHAR: {
        QString t = qtText(s);
        int pos = qtFromWin(t, int(wp));
        QPoint p;
        if (s->multi) {
            // A separate cursor on the same document, so that measuring does not move the user's
            // caret.
            QTextCursor c(s->multi->document());
            c.setPosition(pos);
            p = s->multi->viewport()->mapTo(s->multi, s->multi->cursorRect(c).topLeft());
        } else {
            p = QPoint(s->leftMargin + s->single->fontMetrics().horizontalAdvance(t.left(pos)), 0);
        }
        return MAKELONG(WORD(p.x()), WORD(p.y()));
    }
    case EM_CHARFROMPOS: {
        QPoint p(GET_X_LPARAM(lp), GET_Y_LPARAM(lp));
        QString t = qtText(s);
        int pos = s->multi ? s->multi->cursorForPosition(s->multi->viewport()->mapFrom(s->multi, p)).position()
                           : s->single->cursorPositionAt(p);
        auto ls = lines(s, hwnd);
        // Character position in the low word, line number in the high word.
        return MAKELONG(WORD(winFromQt(t, pos)), WORD(lineOf(ls, pos)));
    }
    }
    return std::nullopt;
}

// Limit, margins, line-break format, read-only and modified flags.
std::optional<LRESULT> optionMessage(HWND hwnd, EditState* s, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case EM_LIMITTEXT:
        // 0 asks for the largest limit. Larger values are capped so they fit an int.
        s->limit = wp ? int(std::min<WPARAM>(wp, kMaxLimit)) : kMaxLimit;
        // QLineEdit enforces a maximum length of its own, which has to move with the limit or a
        // larger one would have no effect.
        if (s->single) s->single->setMaxLength(std::min(s->limit, 32767 * 1024));
        return 0;
    case EM_GETLIMITTEXT: return s->limit;
    case EM_SETMARGINS:
        // EC_USEFONTINFO has both margin bits set, so it passes both tests and gives each side 2
        // pixels.
        if (wp & EC_LEFTMARGIN) s->leftMargin = wp == EC_USEFONTINFO ? 2 : LOWORD(lp);
        if (wp & EC_RIGHTMARGIN) s->rightMargin = wp == EC_USEFONTINFO ? 2 : HIWORD(lp);
        applyMargins(s);
        return 0;
    case EM_GETMARGINS: return MAKELONG(WORD(s->leftMargin), WORD(s->rightMargin));
    case EM_FMTLINES:
        if (s->multi) s->fmtLines = wp != FALSE;
        return s->multi ? wp : FALSE;
    case EM_SETREADONLY:
        if (s->multi) s->multi->setReadOnly(wp);
        else s->single->setReadOnly(wp);
        // Keeps the style bits the program reads in step with the widget.
        if (Window* w = FindWindowObject(hwnd)) w->style = wp ? (w->style | ES_READONLY) : (w->style & ~ES_READONLY);
        return TRUE;
    case EM_GETMODIFY: return s->multi ? s->multi->document()->isModified() : s->single->isModified();
    case EM_SETMODIFY:
        if (s->multi) s->multi->document()->setModified(wp);
        else s->single->setModified(wp);
        return 0;
    }
    return std::nullopt;
}

// Undo and the clipboard.
std::optional<LRESULT> undoClipboardMessage(HWND hwnd, EditState* s, UINT msg, WPARAM, LPARAM) {
    switch (msg) {
    case EM_CANUNDO: return s->multi ? s->multi->document()->isUndoAvailable() : s->single->isUndoAvailable();
    case EM_UNDO:
    case WM_UNDO:
        if (s->multi) s->multi->undo();
        else s->single->undo();
        return TRUE;
    case EM_EMPTYUNDOBUFFER:
        if (s->multi) s->multi->document()->clearUndoRedoStacks();
        return 0;
    case WM_CUT:
        if (s->multi) s->multi->cut();
        else s->single->cut();
        return 0;
    case WM_COPY:
        if (s->multi) s->multi->copy();
        else s->single->copy();
        return 0;
    // Does not use Qt's paste, so the text goes through the same limit and line-break rules as
    // typing. The text is copied out and the clipboard closed before the edit, because the edit
    // notifies the parent, which may want the clipboard itself.
    case WM_PASTE: {
        QString t;
        if (OpenClipboard(hwnd)) {
            if (HANDLE h = GetClipboardData(CF_UNICODETEXT)) {
                if (auto* p = static_cast<const char16_t*>(GlobalLock(h))) {
                    t = QString::fromUtf16(p);
                    GlobalUnlock(h);
                }
            }
            CloseClipboard();
        }
        if ((s = stateOf(hwnd))) typeText(hwnd, s, fromWin(t, s->multi));
        return 0;
    }
    case WM_CLEAR: insertText(s, QString()); return 0;
    }
    return std::nullopt;
}

}  // namespace

// Tries the groups in turn and returns the first answer. A result of 0 counts as an answer; only
// nullopt passes the message on. Stopping there also matters because a handler may have destroyed
// the box, after which s must not be used.
LRESULT EditWindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    EditState* s = stateOf(hwnd);
    if (!s) return DefWindowProcW(hwnd, msg, wp, lp);
    // Each group answers its own messages and passes on the rest.
    for (auto handler : {textMessage, keyMessage, mouseMessage, focusMessage, selectionMessage, lineMessage,
                         optionMessage, undoClipboardMessage})
        if (std::optional<LRESULT> r = handler(hwnd, s, msg, wp, lp)) return *r;
    return DefWindowProcW(hwnd, msg, wp, lp);
}

}  // namespace orvo
