// Drops a sequence of prepared text labels, one per click.
#pragma once

#include <string>
#include <vector>

#include "kivra/overlay/CToolBase.h"

class CLabelerTool : public CToolBase {
public:
    explicit CLabelerTool(CToolOwner* owner) : CToolBase(owner) {}

    int32_t GetToolId() override { return plkToolLabeler; }
    void OnLButtonDown(UINT flags, POINT point) override;

    // Texts separated by backslashes; resets the index.
    void SetText(const std::string& text);
    std::string GetText() const;
    void SetIndex(int32_t index);
    int32_t GetIndex() const { return index_; }
    void SetStep(int32_t step) { step_ = step == 0 ? 1 : step; }
    int32_t GetStep() const { return step_; }
    const std::vector<std::string>& GetTexts() const { return texts_; }

private:
    std::vector<std::string> texts_;
    int32_t index_ = 0;
    int32_t step_ = 1;
};
