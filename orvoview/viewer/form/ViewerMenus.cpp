// The menus' common steps, and the transforms, display sharpness and grid
// of one cell.
#include "orvoview/viewer/form/ViewerMenus.h"

#include <algorithm>
#include <cmath>

#include "orvoview/core/mdlConversions.h"
#include "orvoview/core/mdlDatabaseClassInterface.h"
#include "orvoview/viewer/engine/ViewerDisplay.h"
#include "orvoview/viewer/engine/ViewerTopText.h"
#include "orvoview/viewer/engine/frmView.h"
#include "orvoview/viewer/form/clsMeasures.h"
#include "platform/forms/core/Conversion.h"
#include "platform/forms/core/Strings.h"

namespace orvoview::viewer {

using orvo::forms::CStr;
using orvo::forms::RoundHalfEven;
using orvo::forms::Trap;

namespace {

constexpr int32_t kTraceSharpness = 15;

// Reads a 1-based position from a cell's tag: "3" gives 3 and "2.9" gives 2. Anything below 1, not
// finite or from 2e9 up gives 0, which callers treat as no record; the upper bound keeps the cast
// within int32_t.
int32_t TagNumber(const String& tag) {
    const double v = orvo::forms::Val(tag);
    return std::isfinite(v) && v >= 1 && v < 2e9 ? int32_t(v) : 0;
}

// A grid field: digits with at most one decimal separator and a leading sign.
bool IsGridNumber(const String& field) {
    // "-0,5" and "+12" pass; "1.2.3", "1e3" and a lone "-" do not. The check covers the whole
    // field, so trailing text is refused.
    String t = orvo::forms::Trim(field);
    if (!t.empty() && (t[0] == u'-' || t[0] == u'+')) t.erase(0, 1);
    int digits = 0, separators = 0;
    for (char16_t ch : t) {
        if (ch >= u'0' && ch <= u'9') ++digits;
        else if (ch == u'.' || ch == u',') ++separators;
        else return false;
    }
    return digits > 0 && separators <= 1;
}

}  // namespace

ViewerMenus::ViewerMenus(frmView& view, MenuParts parts) : view_(view), p_(std::move(parts)) {}
ViewerMenus::~ViewerMenus() = default;

// The measures given with the parts come first; otherwise the shared ones are used.
clsMeasures& ViewerMenus::Measures() { return p_.measures ? *p_.measures : viewer::Measures(); }

int32_t ViewerMenus::Option() { return p_.optAll ? p_.optAll->Selected() : 2; }

// Null when there is no active cell or it shows no image, so callers need just one test.
ICell* ViewerMenus::ActiveImageCell() {
    ICell* c = view_.Cell(view_.ActiveCell());
    return c && c->IsImage() ? c : nullptr;
}

clsImage* ViewerMenus::RecordOf(ICell& cell) {
    const int32_t n = TagNumber(cell.Tag());
    // The tag can point past the end when the list has become shorter, so it is checked against
    // the current count.
    if (n < 1 || n > view_.Images().Count()) return nullptr;
    return view_.Images().Item(n).get();
}

clsMontageAction* ViewerMenus::CacheRecipe(ICell& cell) {
    // In a multi-frame view the slider's value picks the cache entry; otherwise the cell's tag
    // does. Both count from 1, and a value outside the cache gives null.
    const int32_t n = view_.MultiFrame() && p_.slider ? p_.slider->Value() : TagNumber(cell.Tag());
    if (n < 1 || n > view_.Cache().Count()) return nullptr;
    return &view_.Cache().Item(n).Action;
}

// Runs the operation through ProcessCellImage. An error it raises is shown under the given name
// and reported as false instead of reaching the caller; the list of handled cells is dropped here.
bool ViewerMenus::Process(int32_t cell, const std::function<void(ICell&)>& op, bool forceAttributes,
                          const char16_t* where) {
    std::vector<int32_t> done;
    if (Trap([&] { view_.Display().ProcessCellImage(int16_t(cell), op, forceAttributes, done); })) return true;
    ShowError(where);
    return false;
}

// ---- Transforms ----

void ViewerMenus::TransformImage(int32_t code, int32_t cell, std::vector<int32_t>& done) {
    ICell* c = view_.Cell(cell);
    if (!c || !c->IsImage()) return;
    // Read before the transform so that it can be set again afterwards.
    const int32_t k = c->Sharpness();
    ViewerDisplay& display = view_.Display();
    auto op = [&](ICell& v) {
        switch (code) {
        case 31:
            v.Negative();
            display.RecordViewAction(int16_t(cell), u"View.Negative", true);
            break;
        case 32:
            v.FlipHorizontal();
            display.RecordViewAction(int16_t(cell), u"View.FlipHorizontal", false);
            break;
        case 33:
            v.FlipVertical();
            display.RecordViewAction(int16_t(cell), u"View.FlipVertical", false);
            break;
        case 34:
            v.Rotate(-90.0f);
            display.RecordViewAction(int16_t(cell), u"View.Rotate -90", false);
            break;
        case 35:
            v.Rotate(90.0f);
            display.RecordViewAction(int16_t(cell), u"View.Rotate 90", false);
            break;
        // An unknown code leaves here, before the orientation letters are touched.
        default: return;
        }
        // Only a transform that took place moves the letters.
        if (code != 31) view_.TopText().UpdateDCMOrientation(cell, int16_t(code));
    };
    if (!Trap([&] { display.ProcessCellImage(int16_t(cell), op, false, done); })) ShowError(u"TransformImage");
    // Runs after a failed transform as well. A sharpness of 0 or less is not written back, and an
    // error in setting it is not shown.
    if (k > 0) Trap([&] { c->SetSharpness(k); });
}

void ViewerMenus::SetSharpness(int32_t s, int16_t iIndex) {
    // An index of 0 or less means the active cell.
    const int32_t cell = iIndex > 0 ? iIndex : view_.ActiveCell();
    Trace(kTraceSharpness, CStr(long(cell)) + char16_t(22) + CStr(long(s)));
    if (ICell* c = view_.Cell(cell)) c->SetSharpness(s);
}

void ViewerMenus::ShowGrid(const String& sParam, int32_t lColor) {
    ICell* c = ActiveImageCell();
    if (!c) return;
    const std::vector<String> f = orvo::forms::Split(sParam, u":");
    // The fields are checked before anything is set, so a bad text leaves the present grid as it
    // was. Six are needed; further ones are ignored.
    if (f.size() < 6 || !std::all_of(f.begin(), f.begin() + 6, IsGridNumber)) return;
    auto number = [&](int i) { return float(ValLocale(f[size_t(i)])); };
    // Sides are whole numbers of at least 32: in "0:0:20:50.5:1:1" the third field becomes 32 and
    // the fourth 50, the half going to the even neighbour.
    auto side = [&](int i) { return float(std::max<int32_t>(32, RoundHalfEven(ValLocale(f[size_t(i)])))); };
    if (!Trap([&] {
            // A negative colour keeps the grid's present one. The grid is switched on last, after
            // its data are set, so an error before that does not show it.
            if (lColor >= 0) c->SetGridColor(lColor);
            c->SetGridData(number(0), number(1), side(2), side(3), false, number(4), number(5));
            c->SetShowGrid(true);
        }))
        ShowError(u"ShowGrid");
}

void ViewerMenus::HideGrid() {
    // Needs only a cell, not an image, so the grid can be switched off in a cell that no longer
    // shows one.
    if (ICell* c = view_.Cell(view_.ActiveCell())) c->SetShowGrid(false);
}

}  // namespace orvoview::viewer
