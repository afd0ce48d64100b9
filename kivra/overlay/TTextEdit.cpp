/*
 * Runs an EDIT child window over a text object while the user types and moves the result into the
 * object when the window goes away. Create makes the window, enters it in a map from handle to
 * editor and replaces its window procedure; SubclassProc uses that map to get back to the editor.
 * The write-back hangs on WM_DESTROY, so it happens whether Destroy or the parent closes the box.
 * The text object and the owner are used at that moment and must still be alive.
 */
#include "kivra/overlay/TTextEdit.h"

#include <map>
#include <string>

#include "kivra/overlay/CDrawText.h"
#include "kivra/overlay/CFontHolder.h"
#include "kivra/overlay/CToolOwner.h"
#include "platform/win32/winnls.h"
#include "platform/win32/winuser.h"

namespace {

// The editors by box; one GUI thread.
std::map<HWND, TTextEdit*>& Editors() {
    static std::map<HWND, TTextEdit*> editors;
    return editors;
}

}  // namespace

TTextEdit::TTextEdit(CDrawText* object, CToolOwner* owner) : object_(object), owner_(owner) {}

TTextEdit::~TTextEdit() {
    // DestroyWindow sends WM_DESTROY before it returns, so OnDestroy runs while the members are
    // still valid.
    Destroy();
    ReleaseFont();
}

bool TTextEdit::Create(HWND parent, const RECT& r) {
    // One editor holds one box at a time; a second Create while it is open gives false and leaves
    // the box alone.
    if (!parent || hwnd_) return false;
    const DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN;
    hwnd_ = CreateWindowExA(WS_EX_LEFT, "EDIT", "", style, r.left, r.top, r.right - r.left, r.bottom - r.top, parent,
                            HMENU(kControlId), 0, nullptr);
    if (!hwnd_) return false;
    // Entered before the procedure is swapped, so that SubclassProc finds the editor from its
    // first message on.
    Editors()[hwnd_] = this;
    previous_ = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&TTextEdit::SubclassProc)));
    // The box shows the text at screen size: the object's font scaled by the zoom.
    const float z = owner_->GetStretch() ? owner_->GetEffectiveZoom(0) : owner_->GetZoom();
    // At zoom 1 the object's own font holder is borrowed; at another zoom a scaled copy is made,
    // and ownsFont_ tells ReleaseFont to delete only that copy.
    font_ = object_->GetFontHolder();
    if (font_ && z != 1.0f) {
        font_ = new CFontHolder(*font_, z);
        ownsFont_ = true;
    }
    HFONT font = font_ ? font_->GetFont() : 0;
    SendMessageA(hwnd_, WM_SETFONT, WPARAM(font), TRUE);
    HDC dc = GetDC(hwnd_);
    // A fresh DC holds the system font, so the box's font has to be selected before measuring and
    // the old one put back before the DC is released.
    HGDIOBJ old = font ? SelectObject(dc, font) : 0;
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    if (old) SelectObject(dc, old);
    ReleaseDC(hwnd_, dc);
    charWidth_ = tm.tmMaxCharWidth;
    lineHeight_ = tm.tmHeight;
    return true;
}

void TTextEdit::SetText(const char* text) {
    if (hwnd_) SetWindowTextW(hwnd_, reinterpret_cast<LPCWSTR>(orvo::ToUtf16(text ? text : "").c_str()));
}

void TTextEdit::Destroy() {
    if (hwnd_) DestroyWindow(hwnd_);
}

void TTextEdit::ReleaseFont() {
    if (!font_) return;
    font_->ReleaseHandle();
    // A borrowed holder belongs to the text object and is only forgotten here. The cleared pointer
    // makes a second call, from the destructor, do nothing.
    if (ownsFont_) delete font_;
    font_ = nullptr;
    ownsFont_ = false;
}

void TTextEdit::OnDestroy() {
    const int n = GetWindowTextLengthW(hwnd_);
    // One unit more than the text, because GetWindowTextW writes a terminating null; the resize
    // below cuts it off again.
    std::u16string text(size_t(n) + 1, u'\0');
    GetWindowTextW(hwnd_, reinterpret_cast<LPWSTR>(text.data()), n + 1);
    text.resize(size_t(n));
    object_->SetText(orvo::FromUtf16(text).c_str());
    RECT r{0, 0, 0, 0};
    GetClientRect(hwnd_, &r);
    // The two corners are mapped as two points into the parent's coordinates, the same ones Create
    // took, before the owner turns them into logical ones.
    MapWindowPoints(hwnd_, GetParent(hwnd_), reinterpret_cast<POINT*>(&r), 2);
    owner_->DeviceToLogicalRect(r);
    object_->SetRect(r);
    object_->SetTextColor(owner_->GetForeColor());
    object_->SetBackColor(0x00FFFFFF);
    object_->SetTransparent(owner_->GetFontTransparency());
    object_->SetBeingCreated(false);
    ReleaseFont();
}

LRESULT TTextEdit::SubclassProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    auto it = Editors().find(hwnd);
    if (it == Editors().end()) return DefWindowProcA(hwnd, msg, wp, lp);
    TTextEdit* self = it->second;
    WNDPROC previous = self->previous_;
    self->message_ = msg;
    switch (msg) {
    // Claims Tab, Enter and the arrow keys for the box, which a dialog would otherwise use for
    // moving between controls.
    case WM_GETDLGCODE: return DLGC_WANTCHARS | DLGC_WANTALLKEYS | DLGC_WANTARROWS;
    case WM_DESTROY:
        self->OnDestroy();
        Editors().erase(it);
        self->hwnd_ = 0;
        break;
    default: break;
    }
    return CallWindowProcA(previous, hwnd, msg, wp, lp);
}

void TTextEdit::FitToText() {
    if (!hwnd_) return;
    RECT r{0, 0, 0, 0};
    GetClientRect(hwnd_, &r);
    MapWindowPoints(hwnd_, GetParent(hwnd_), reinterpret_cast<POINT*>(&r), 2);
    SendMessageA(hwnd_, EM_FMTLINES, TRUE, 0);
    const int n = int(SendMessageA(hwnd_, EM_GETLINECOUNT, 0, 0));
    // Switched off again because soft line breaks would otherwise appear in the text that
    // OnDestroy reads.
    SendMessageA(hwnd_, EM_FMTLINES, FALSE, 0);
    HDC dc = GetDC(hwnd_);
    HFONT font = HFONT(SendMessageA(hwnd_, WM_GETFONT, 0, 0));
    HGDIOBJ old = font ? SelectObject(dc, font) : 0;
    int count = n, widest = 0;
    bool emptySeen = false, lastFilled = false;
    for (int i = 0; i < n; ++i) {
        WCHAR line[50];
        // EM_GETLINE takes the buffer's capacity from its first word, so it is set again for each
        // line. The copied text has no terminating null; only the returned length bounds it.
        line[0] = WCHAR(49);
        const int len = int(SendMessageW(hwnd_, EM_GETLINE, WPARAM(i), reinterpret_cast<LPARAM>(line)));
        SIZE size{0, 0};
        if (len > 0) GetTextExtentPoint32W(dc, line, len, &size);
        if (size.cx > widest) widest = size.cx;
        // The first empty line adds one line of height, later ones add none: 3 lines with one
        // empty give a count of 4, and at a line height of 16 the box becomes 64 high.
        if (len == 0 && !emptySeen) {
            emptySeen = true;
            ++count;
        }
        lastFilled = len >= 49;
    }
    // A line longer than the buffer continues on another.
    if (lastFilled) ++count;
    if (old) SelectObject(dc, old);
    ReleaseDC(hwnd_, dc);
    RECT fit = r;
    if (count == n) {
        // With no extra line counted the box only grows; in the other branch the bottom is set
        // outright and may also move up.
        if (r.top + n * lineHeight_ > fit.bottom) fit.bottom = r.top + n * lineHeight_;
    } else {
        fit.bottom = r.top + count * lineHeight_;
    }
    // One widest character is kept free at the right. In a box 100 wide with a character width of
    // 12, a line of 95 exceeds the free 88, so the width becomes 107.
    if ((r.right - r.left) - charWidth_ < widest) fit.right = r.left + widest + charWidth_;
    if (fit.right != r.right || fit.bottom != r.bottom) {
        MoveWindow(hwnd_, fit.left, fit.top, fit.right - fit.left, fit.bottom - fit.top, TRUE);
        InvalidateRect(hwnd_, nullptr, TRUE);
    }
}
