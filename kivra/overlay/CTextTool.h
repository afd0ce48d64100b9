// Free text: a click on empty image opens an edit box there, a click on a text
// object opens the box over it; ending the edit turns the box's content into
// the text object.
#pragma once

#include <memory>
#include <string>

#include "kivra/overlay/CDrawText.h"
#include "kivra/overlay/CToolBase.h"
#include "kivra/overlay/TTextEdit.h"
#include "kivra/overlay/ToolOf.h"

class CTextTool : public CToolBase, public ToolOf<CDrawText> {
public:
    explicit CTextTool(CToolOwner* owner);
    ~CTextTool() override;

    int32_t GetToolId() override { return plkToolText; }
    void OnLButtonDown(UINT flags, POINT point) override;
    void OnLButtonDblClk(UINT flags, POINT point) override;
    // A new text object, not yet added to the owner.
    CDrawObj* CreateObject(const RECT* logical, bool notify) override;
    // values: left, top, right, bottom, b, …; the text's bytes start
    // (b + 3) / 4 + 6 values in and end at a zero byte or the array's end.
    CDrawObj* CreateObjectFromPoints(const int32_t* values, int32_t count, bool notify) override;
    void RemoveObject(CDrawObj* object, bool notify) override;
    void EndEdit(bool cancel) override;
    void OnEditMaxText() override {}
    void OnEditKillFocus() override { EndEdit(false); }
    void OnEditUpdate() override;
    void Cancel() override;

    TTextEdit* GetEditor() const { return editor_.get(); }
    bool IsEditingExisting() const { return existing_; }

private:
    void NewText(POINT point);
    void EditExisting(CDrawText* object, POINT point);

    std::unique_ptr<TTextEdit> editor_;
    bool existing_ = false;
    // An existing text as it was when its edit began (a cancel puts it back).
    std::string savedText_;
    RECT savedRect_{0, 0, 0, 0};
};
