#include "kivra/overlay/CLabelerTool.h"

#include "kivra/overlay/CDrawText.h"
#include "kivra/overlay/CToolOwner.h"
#include "platform/win32/winuser.h"

void CLabelerTool::SetText(const std::string& text) {
    texts_.clear();
    index_ = 0;
    size_t from = 0;
    for (size_t at = text.find('\\'); at != std::string::npos; at = text.find('\\', from)) {
        texts_.push_back(text.substr(from, at - from));
        from = at + 1;
    }
    if (from < text.size()) texts_.push_back(text.substr(from));
}

std::string CLabelerTool::GetText() const {
    std::string out;
    for (size_t i = 0; i < texts_.size(); ++i) out += (i ? "\\" : "") + texts_[i];
    return out;
}

void CLabelerTool::SetIndex(int32_t index) {
    const int32_t n = int32_t(texts_.size());
    index_ = index < 0 ? 0 : index >= n ? n : index;
}

void CLabelerTool::OnLButtonDown(UINT, POINT point) {
    const int32_t n = int32_t(texts_.size());
    if (index_ < 0 || index_ >= n) return;
    CToolOwner* owner = GetOwner();
    POINT p = ToLogical(point);
    auto* text = dynamic_cast<CDrawText*>(owner->CreateObjectWithTool(plkToolText, RECT{p.x, p.y, p.x, p.y}));
    if (!text) return;
    owner->AddObject(text, false, -1);
    text->SetTextColor(owner->GetForeColor());
    text->SetBackColor(0x00FFFFFF);
    text->SetTransparent(owner->GetFontTransparency());
    text->SetText(texts_[size_t(index_)].c_str());
    text->SetLabelType(plkLabelText);
    // The click point is the middle of the text as it is drawn: its measured
    // extent, every line of it (the new object's rectangle is one character).
    SIZE size{};
    int32_t ascent = 0;
    text->MeasureText(size, ascent);
    RECT r{p.x - size.cx / 2, p.y - size.cy / 2, 0, 0};
    r.right = r.left + size.cx;
    r.bottom = r.top + size.cy;
    text->ChangeRect(r);
    text->BuildLabelText();
    owner->InvalidateObject(text);
    owner->SelectObject(text, false);
    text->SetBeingCreated(false);
    owner->EndNewObject(false);
    // The last label repeats; a negative step stops at the first.
    index_ += step_;
    if (index_ >= n) index_ = n - 1;
    if (index_ < 0) index_ = 0;
}
