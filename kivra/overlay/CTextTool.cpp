/*
 * Runs the edit box in which free text is typed and turns its content into text objects. A press
 * edits the text object under it or, on empty image, starts a new one; while a box is open, a
 * press on empty image only closes it. Both paths set the current object and editor_, and both
 * finish in EndEdit, which decides whether the object is kept, restored or deleted. In between,
 * the object is in the tool's hands and in no layer.
 */
#include "kivra/overlay/CTextTool.h"

#include <cstring>

#include "kivra/overlay/CFontHolder.h"
#include "kivra/overlay/CToolOwner.h"
#include "platform/win32/winuser.h"

namespace {

// Closing the box takes its focus away, which ends the edit again: one guard
// for the process.
bool g_endingEdit = false;

// An object of another type at the point gives null, so the callers treat the click as one on
// empty image.
CDrawText* TextAt(CToolOwner* owner, POINT logical) {
    CDrawObj* o = owner->FindObjectAt(logical);
    return o && o->GetType() == plkToolText ? dynamic_cast<CDrawText*>(o) : nullptr;
}

}  // namespace

CTextTool::CTextTool(CToolOwner* owner) : CToolBase(owner), ToolOf<CDrawText>(owner) {}

CTextTool::~CTextTool() {
    // The owner deletes its objects first; a text still in the box is ours.
    if (editor_) editor_.reset();
    if (CDrawText* text = GetCurrent())
        if (!GetOwner()->FindObject(text->GetId(), nullptr) || text->GetId() == 0) delete text;
}

// The object is returned in no layer and still marked as being created; the caller has to add it
// to the owner or delete it.
CDrawObj* CTextTool::CreateObject(const RECT* logical, bool) {
    CToolOwner* owner = GetOwner();
    const RECT r = logical ? *logical : RECT{0, 0, 0, 0};
    auto* text = new CDrawText(r);
    text->SetTool(this);
    text->SetBeingCreated(true);
    if (CFontHolder* font = owner->GetFont()) text->SetFontHolder(new CFontHolder(*font, 1.0f));
    // A null, empty or inverted rectangle shrinks to its top left point, from which FitToText
    // sizes the text. NewText passes such a point for a click.
    if (!(r.left < r.right && r.top < r.bottom)) {
        // Sized to its text.
        text->SetRect(RECT{r.left, r.top, r.left, r.top});
        text->FitToText();
    }
    text->SetTextColor(owner->GetForeColor());
    text->SetBackColor(0x00FFFFFF);
    text->SetTransparent(owner->GetFontTransparency());
    return text;
}

CDrawObj* CTextTool::CreateObjectFromPoints(const int32_t* values, int32_t count, bool notify) {
    if (!values || count < 5 || values[4] < 0) return nullptr;
    // The caller says where the text starts; it must lie inside the array.
    const int64_t start = (int64_t(values[4]) + 3) / 4 + 6;
    // With values[4] = 10 the bytes start at (10 + 3) / 4 + 6 = 9, so count must be at least 9;
    // exactly 9 leaves no room and gives an empty text. The sum is made in 64 bits because
    // values[4] + 3 can overflow 32.
    if (start > count) return nullptr;
    const auto* bytes = reinterpret_cast<const char*>(values + start);
    const size_t room = size_t(count - start) * sizeof(int32_t);
    const size_t length = strnlen(bytes, room);
    RECT r{values[0], values[1], values[2], values[3]};
    auto* text = static_cast<CDrawText*>(CreateObject(&r, notify));
    text->SetTextString(std::string(bytes, length));
    GetOwner()->AddObject(text, notify, -1);
    text->SetBeingCreated(false);
    return text;
}

void CTextTool::RemoveObject(CDrawObj* object, bool notify) {
    // Taken off the tool's own list first, while the pointer is still valid for the cast.
    Remove(dynamic_cast<CDrawText*>(object));
    GetOwner()->DeleteObject(object, notify);
}

void CTextTool::OnLButtonDown(UINT, POINT point) {
    POINT p = ToLogical(point);
    if (CDrawText* text = TextAt(GetOwner(), p)) EditExisting(text, point);
    else NewText(point);
}

void CTextTool::OnLButtonDblClk(UINT, POINT point) {
    POINT p = ToLogical(point);
    if (CDrawText* text = TextAt(GetOwner(), p)) EditExisting(text, point);
    else if (editor_) EndEdit(false);
}

void CTextTool::NewText(POINT point) {
    CToolOwner* owner = GetOwner();
    if (editor_) {
        // A click outside the box only ends the edit.
        if (existing_ && GetCurrent()) owner->FireChangeObject(GetCurrent()->GetId());
        EndEdit(false);
        return;
    }
    owner->SelectObject(nullptr, false);
    owner->Invalidate(false);
    POINT p = ToLogical(point);
    RECT r{p.x, p.y, p.x, p.y};
    auto* text = static_cast<CDrawText*>(CreateObject(&r, false));
    SetCurrent(text);
    existing_ = false;
    editor_ = std::make_unique<TTextEdit>(text, owner);
    RECT box;
    text->GetRect(box);
    owner->LogicalToDeviceRect(box);
    if (!editor_->Create(owner->GetHwnd(), box)) {
        EndEdit(false);
        return;
    }
    owner->SetTextEditActive(true);
    SetFocus(editor_->GetHwnd());
}

void CTextTool::EditExisting(CDrawText* object, POINT point) {
    CToolOwner* owner = GetOwner();
    // An open edit has to finish first: editor_, the current object and the saved text and
    // rectangle have room for one edit at a time.
    if (editor_) EndEdit(false);
    SetCurrent(object);
    savedText_ = object->GetTextString();
    object->GetRect(savedRect_);
    object->SetBeingCreated(true);
    // Out of the layer while the box shows it, so it is not drawn beneath.
    owner->DetachObject(object);
    owner->SelectObject(nullptr, false);
    editor_ = std::make_unique<TTextEdit>(object, owner);
    RECT box = savedRect_;
    box.right += 1;
    box.bottom += 1;
    owner->LogicalToDeviceRect(box);
    owner->SetTextEditActive(true);
    if (!editor_->Create(owner->GetHwnd(), box)) {
        EndEdit(false);
        return;
    }
    HWND h = editor_->GetHwnd();
    editor_->SetText(savedText_.c_str());
    POINT at = point;
    // The click is in the owner's client coordinates and the box needs its own: (120, 80) becomes
    // (20, 10) for a box whose client area starts at (100, 70).
    MapWindowPoints(owner->GetHwnd(), h, &at, 1);
    SendMessageA(h, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, 0);
    // The caret goes where the user clicked.
    SendMessageA(h, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(WORD(SHORT(at.x)), WORD(SHORT(at.y))));
    existing_ = true;
}

// Closes the box, then settles the current object: a cancelled edit of an existing text restores
// it, a non-empty text goes into a layer unless it is already in one, and an empty text or a
// cancelled new one is deleted. With neither a box nor a current object it changes nothing, so a
// lost focus or a Cancel may call it without an edit open.
void CTextTool::EndEdit(bool cancel) {
    if (g_endingEdit) return;
    g_endingEdit = true;
    CToolOwner* owner = GetOwner();
    if (editor_) {
        editor_->Destroy();  // writes text and rectangle into the object
        owner->SetTextEditActive(false);
        editor_.reset();
    }
    if (CDrawText* text = GetCurrent()) {
        // Measured only after Destroy has stored the box's content in the object; earlier it could
        // miss what was typed.
        const bool empty = text->GetTextLength() == 0;
        const bool known = text->GetId() != 0 && owner->FindObject(text->GetId(), nullptr) != nullptr;
        if (cancel && existing_) {
            // A cancelled edit leaves the existing text as it was.
            text->SetTextString(savedText_);
            text->SetRect(savedRect_);
            text->SetBeingCreated(false);
            if (!known) owner->AddObject(text, false, -1);
        } else if (!empty && !cancel && !known) {
            if (text->GetLabelType() != plkLabelText) text->SetLabelType(plkLabelText);
            owner->AddObject(text, false, -1);
            Add(text);
            owner->SelectObject(text, false);
            text->SetBeingCreated(false);
            owner->EndNewObject(false);
            Remove(text);
        } else if (!empty && !cancel) {
            Remove(text);
        } else if (!existing_) {
            Remove(text);
            delete text;
        } else {
            // An emptied existing text goes, without an event.
            owner->AddObject(text, false, -1);
            // The edit had detached the text; back in a layer, it goes through the owner's usual
            // deletion.
            RemoveObject(text, false);
        }
        SetCurrent(nullptr);
        existing_ = false;
        owner->Invalidate(false);
    }
    g_endingEdit = false;
}

void CTextTool::OnEditUpdate() {
    if (editor_) editor_->FitToText();
}

void CTextTool::Cancel() {
    EndEdit(true);
    CToolBase::Cancel();
}
