// ViewScript recipes: a cell's display state (frame, window, stretch,
// visible part, zoom, pan) written as lines of text addressed to the
// imaging control as `View`. Text only: nothing here runs a line (Run does
// nothing; a script host would run text from outside as code).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "orvoview/records/clsMontageAction.h"
#include "orvoview/viewer/engine/ICell.h"

namespace orvoview::viewer {

// The step-list operations of clsMontageAction.
// Appends the CR LF terminated lines of text; a first line "View.LoadFrame n"
// (any letter case) sets FrameNumber. A text after the last CR LF is not taken.
void AddMemo(clsMontageAction& action, const String& text);
void ClearActions(clsMontageAction& action);             // no lines, FrameNumber 0
String ActionsOnly(const clsMontageAction& action);      // each line + CR LF
String RunOnViewScript(const clsMontageAction& action);  // "Sub RunOnView()" ... "End Sub"
inline void Run(const clsMontageAction&, ICell&) {}

class clsMontage {
public:
    int32_t MontageID = 0;
    int32_t ExamID = 0;
    int32_t ImageID = 0;
    int32_t UsersID = 0;
    String modality;
    String Caption;
    bool bGlobal = false;
    clsMontageAction Action;

    void MakeMontage(ICell& View, const clsImage& clsImg, const clsMontageAction& cAction, int32_t lFrameNumber,
                     bool bActive);
    // No record store in this system.
    void SaveMontage(bool, const String&) {}
    void ReadMontage(bool) {}
};

// Recipes keyed "k" + MontageID; nothing fills it in this system.
class clsMontageColl {
public:
    int32_t Count() const { return int32_t(items_.size()); }
    std::shared_ptr<clsMontage> Item(int32_t position) const;  // raises 9 outside 1..Count
    void Remove(int32_t position);
    void Clear() { items_.clear(); }
    void AddMontage(const String&, bool) {}

private:
    std::vector<std::shared_ptr<clsMontage>> items_;
};

}  // namespace orvoview::viewer
