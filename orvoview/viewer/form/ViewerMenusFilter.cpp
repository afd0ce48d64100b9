// The filter menu: the filters on the active cell and on the cells the
// sharing option reaches (each image once), the unsharp mask with its
// preview, the enabled state by bit depth and the replay entry.
#include "orvoview/core/mdlDatabaseClassInterface.h"
#include "orvoview/viewer/engine/ViewerGrid.h"
#include "orvoview/viewer/engine/frmView.h"
#include "orvoview/viewer/form/ViewerMenus.h"
#include "orvoview/viewer/form/clsMeasures.h"
#include "platform/forms/core/Conversion.h"

namespace orvoview::viewer {

using orvo::forms::CStr;
using orvo::forms::Trap;

namespace {

constexpr int32_t kUnsharpItem = 65;
constexpr int32_t kTraceFilter = 10;

// Separates the values with character 22, so {2, 65, 40} becomes "2", "65" and "40" with two
// separators and none at either end.
String Fields(std::initializer_list<long> values) {
    String text;
    for (long v : values) {
        if (!text.empty()) text += char16_t(22);
        text += CStr(v);
    }
    return text;
}

}  // namespace

// Gives 0 for separators, for the unsharp item 65 and for unknown items; mnuFilter_Click takes 0
// as nothing to run.
int32_t ViewerMenus::FilterNumber(int32_t item) {
    switch (item) {
    case 10: return plkAverage;
    case 20: return plkBlur;
    case 30: return plkBlurMore;
    case 45: return plkSharpenLess;
    case 50: return plkSharpen;
    case 60: return plkSharpenMore;
    case 80: return plkMedian;
    case 90: return plkMinimum;
    case 100: return plkMaximum;
    case 120: return plkLp1;
    default: return 0;
    }
}

bool ViewerMenus::FilterItemEnabled(int32_t item, int32_t bitCount, bool grayscale, bool designState) {
    // An 8-bit image must be grayscale, while a deeper one passes whatever its colour. Items not
    // divisible by ten, such as 65, keep the state of the design.
    if (item >= 10 && item <= 120 && item % 10 == 0) return (bitCount == 8 && grayscale) || bitCount > 8;
    return designState;
}

bool ViewerMenus::FunctionItemEnabled(int32_t item, int32_t bitCount, bool grayscale, bool designState) {
    if (item == 30) return !grayscale;
    // True for 8-bit images of either kind and for colour below 24 bits; a 16-bit grayscale or a
    // 24-bit colour image gives false.
    if (item == 40) return (!grayscale && bitCount < 24) || bitCount == 8;
    return designState;
}

void ViewerMenus::Filter(int32_t cell, int32_t filter, int32_t amount) {
    // A control that fails on one image must not leave the broadcast half told.
    if (!Trap([&] { view_.Grid().ActionToAll(vaFilter, cell, filter, amount, 0, 0, 0); })) ShowError(u"Filter");
}

void ViewerMenus::mnuFilter_Click(int16_t Index) {
    const int32_t cell = view_.ActiveCell();
    // The unsharp item is left out here because its amount is known only after the dialog; it is
    // traced further down.
    if (Index < 130 && Index != kUnsharpItem) Trace(kTraceFilter, Fields({cell, Index, 0}));
    if (Index == kUnsharpItem) {
        ICell* c = view_.Cell(cell);
        if (!c) return;
        // Read before the dialog opens, because the preview changes the sharpness; on Cancel this
        // value is put back.
        const int32_t s = c->Sharpness();
        const int32_t amount = p_.dialogs ? p_.dialogs->UnsharpMask(s) : -1;
        if (amount < 0) {
            c->SetSharpness(s);
            return;
        }
        Trace(kTraceFilter, Fields({cell, kUnsharpItem, amount}));
        // Amount 0 only clears the sharpness of this cell; a larger amount goes through Filter and
        // so reaches the cells of the sharing option.
        if (amount == 0) {
            c->SetSharpness(0);
            return;
        }
        Filter(cell, plkUnsharpMask, amount);
        return;
    }
    if (Index >= 130) return;
    if (const int32_t filter = FilterNumber(Index)) Filter(cell, filter, 0);
}

// Only the unsharp item uses ImgIndex and a; the others run through mnuFilter_Click on the active
// cell. For the unsharp item no dialog opens and nothing is traced here, and an amount of 0 clears
// the sharpness.
void ViewerMenus::MenuFilter(int16_t ImgIndex, int16_t MnuIndex, int32_t a) {
    if (MnuIndex != kUnsharpItem) {
        mnuFilter_Click(MnuIndex);
    } else if (a != 0) {
        Filter(ImgIndex, plkUnsharpMask, a);
    } else if (ICell* c = view_.Cell(ImgIndex)) {
        c->SetSharpness(0);
    }
}

}  // namespace orvoview::viewer
