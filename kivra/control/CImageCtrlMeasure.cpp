// Measurement, calibration and the region of interest: reading an object's
// measurement, the calibration record every measuring object shares, the
// host's label prefixes and the ROI object with the image's own ROI.
#include <string>

#include "kivra/KIVRALibEvents.h"
#include "kivra/control/CImageCtrl.h"
#include "kivra/image/CDrawImage.h"
#include "kivra/overlay/CDrawObj.h"
#include "kivra/overlay/CDrawText.h"
#include "kivra/overlay/CMeasureHolder.h"
#include "kivra/overlay/CPositionHolder.h"
#include "kivra/overlay/CRoiTool.h"
#include "kivra/overlay/PositionMarkInfo.h"
#include "platform/com/bstr.h"
#include "platform/win32/windows.h"
#include "platform/win32/winnls.h"

namespace kivra {

namespace {

// Measurements are looked up by object id, and an unknown id gives zero with S_OK. Calibration
// values go into the record GetCalibration returns, and layer 0 labels are refreshed only after a
// real change. The host's prefixes arrive as one backslash-separated string, live as a list and
// are joined again on reading. A region comes in as coordinates, a rectangle or an object; the
// first two can make an object with the ROI tool, and the image's own region is written through
// SetImageRoi.
constexpr const char* kDefaultPrefix = "{default}";

// Parts between backslashes; a trailing backslash adds no empty part.
std::vector<std::string> SplitAtBackslash(const std::string& text) {
    std::vector<std::string> parts;
    size_t from = 0;
    while (from < text.size()) {
        const size_t at = text.find('\\', from);
        if (at == std::string::npos) {
            parts.push_back(text.substr(from));
            break;
        }
        parts.push_back(text.substr(from, at - from));
        from = at + 1;
    }
    return parts;
}

}  // namespace

HRESULT CImageCtrl::GetMeasure(MeasureTypeConstants what, LONG id, FLOAT* result) {
    if (!result) return E_POINTER;
    *result = 0.0f;
    CDrawObj* o = FindObject(int32_t(id), nullptr);
    if (!o) return S_OK;
    // A position mark answers the count query with its own mark number. The same query on another
    // kind of object reaches the default case below and stays 0.
    if (o->GetType() == plkToolPosition && what == plkMeasurePositionCount) {
        if (auto* mark = dynamic_cast<PositionMarkInfo*>(o)) *result = float(mark->GetMarkNumber());
        return S_OK;
    }
    // HasMeasure is asked before the cast, so an object of a measuring class that reports no
    // measure also leaves 0.
    auto* m = o->HasMeasure() ? dynamic_cast<CMeasureHolder*>(o) : nullptr;
    if (!m) return S_OK;
    switch (what) {
    case plkMeasureArea: *result = m->GetArea(); break;
    case plkMeasurePerimeter:
    case plkMeasureLength: *result = m->GetLength(); break;
    case plkMeasureAngle: *result = m->GetAngle(); break;
    case plkMeasureStdDev: *result = m->GetStdDev(); break;
    case plkMeasureDensity: *result = m->GetDensity(); break;
    default: break;
    }
    return S_OK;
}

HRESULT CImageCtrl::SetMetricCalibration(FLOAT fScaleX, FLOAT fScaleY, MetricUnitConstants metricUnit) {
    // Zero stands for "take it from the image", separately for each argument, with 1.0 and pixels
    // when no image is loaded. With an image spacing of 0.2, the call (0, 0.5, 0) gives scales 0.2
    // and 0.5 and the image's unit.
    const float sx = fScaleX != 0.0f ? fScaleX : image ? image->PixelSpacingX() : 1.0f;
    const float sy = fScaleY != 0.0f ? fScaleY : image ? image->PixelSpacingY() : 1.0f;
    const int32_t unit = metricUnit != 0 ? int32_t(metricUnit) : image ? image->SpacingUnit() : plkUnitPixel;
    CalibrationRecord& cal = GetCalibration();
    bool changed = false;
    if (sx != cal.scaleX) cal.scaleX = sx, changed = true;
    if (sy != cal.scaleY) cal.scaleY = sy, changed = true;
    if (unit != cal.unit) cal.unit = unit, changed = true;
    if (!changed) return S_OK;
    // The record is complete before the first label is refreshed, so no label can mix old and new
    // values.
    for (CDrawObj* o : GetLayer(0)) o->UpdateLabel();
    Invalidate(false);
    return S_OK;
}

void CImageCtrl::ApplyImageCalibration() {
    if (!image) return;
    SetMetricCalibration(image->PixelSpacingX(), image->PixelSpacingY(), MetricUnitConstants(image->SpacingUnit()));
}

HRESULT CImageCtrl::get_CalibrationUnit(MetricUnitConstants* value) {
    if (!value) return E_POINTER;
    *value = MetricUnitConstants(image ? image->SpacingUnit() : 0);
    return S_OK;
}

// The unit follows the image; the host sets a unit through SetMetricCalibration.
HRESULT CImageCtrl::put_CalibrationUnit(MetricUnitConstants) { return S_OK; }

const char* CImageCtrl::GetMeasureLabel(int32_t labelType) {
    size_t entry;
    // Measure types are mapped to the list by subtracting 1, so type 1 reads entry 0; the id label
    // has the fixed entry 6.
    if (labelType >= plkLabelMeasureArea && labelType <= plkLabelMeasureLength) entry = size_t(labelType - 1);
    else if (labelType == plkLabelId) entry = 6;
    else return nullptr;
    // Null means the host gave no prefix of its own: the list is too short or the entry is the
    // default marker. An empty entry is still returned, as an empty string. The pointer lives only
    // until put_MeasureLabels replaces the list.
    if (entry >= measureLabels.size() || measureLabels[entry] == kDefaultPrefix) return nullptr;
    return measureLabels[entry].c_str();
}

HRESULT CImageCtrl::get_MeasureLabels(BSTR* value) {
    if (!value) return E_POINTER;
    std::string joined;
    for (size_t i = 0; i < measureLabels.size(); ++i) joined += (i ? "\\" : "") + measureLabels[i];
    *value = SysAllocString(orvo::ToUtf16(joined).c_str());
    return S_OK;
}

HRESULT CImageCtrl::put_MeasureLabels(BSTR value) {
    const std::string text = orvo::com::Ansi(value);
    measureLabels = SplitAtBackslash(text);
    for (int layer = 0; layer < 2; ++layer)
        for (CDrawObj* o : GetLayer(layer))
            if (o->GetType() == plkToolText && o->IsLabel())
                if (auto* t = dynamic_cast<CDrawText*>(o)) t->BuildLabelText();
    Invalidate(false);
    return S_OK;
}

// ---- Region of interest ----

HRESULT CImageCtrl::SetRoi(LONG left, LONG top, LONG right, LONG bottom) {
    if (!image) return S_OK;
    // IntersectRect treats a rectangle with swapped edges as empty, so the corners are put in
    // order first.
    RECT r = NormalizedRect(RECT{left, top, right, bottom});
    const SIZE size = GetImageSize();
    const RECT layout{0, 0, size.cx, size.cy};
    RECT in{0, 0, 0, 0};
    const bool empty = !IntersectRect(&in, &r, &layout);
    // Stays set while the ROI object is made or removed, so a return added before the reset would
    // leave it on.
    roiQuiet_ = true;
    // A region that misses the image or covers all of it means the full image, and no ROI object
    // remains. In a 512 by 512 image, (400, 400, 600, 600) is instead cut to (400, 400, 512, 512)
    // and gets an object.
    if (empty || RectsEqual(in, layout)) {
        in = layout;
        // The image's region first, so that dropping the object changes nothing more.
        SetImageRoi(in, false);
        if (auto* tool = dynamic_cast<CRoiTool*>(FindTool(plkToolRoi))) tool->RemoveCurrent();
    } else {
        CreateObjectWithTool(plkToolRoi, in);
    }
    // Written last so that the image ends with exactly this rectangle, whatever the object's
    // creation or removal did to it.
    SetImageRoi(in, false);
    roiQuiet_ = false;
    Invalidate(false);
    return S_OK;
}

HRESULT CImageCtrl::GetRoi(LONG* left, LONG* top, LONG* right, LONG* bottom) {
    if (!left || !top || !right || !bottom) return E_POINTER;
    RECT r{0, 0, 0, 0};
    auto* tool = dynamic_cast<CRoiTool*>(FindTool(plkToolRoi));
    // The ROI object takes precedence over the image's region; with neither, four zeros are
    // returned.
    if (CDrawRoi* roi = tool ? tool->GetFirst() : nullptr) roi->GetRect(r);
    else if (image) r = image->GetRoi();
    *left = r.left, *top = r.top, *right = r.right, *bottom = r.bottom;
    return S_OK;
}

void CImageCtrl::SetRoiRect(const RECT& logical) {
    if (!CreateObjectWithTool(plkToolRoi, logical)) return;
    // The event carries a width and a height, unlike SetRoi and GetRoi: the rectangle (10, 20,
    // 110, 70) is reported as 10, 20, 100, 50.
    Fire(IImageCtrlEventsId::RoiChanged, LONG(logical.left), LONG(logical.top), LONG(logical.right - logical.left),
         LONG(logical.bottom - logical.top));
}

void CImageCtrl::SetRoiFromObject(CDrawObj* object, bool notify) {
    CPositionHolder* pos = object ? object->GetPosition() : nullptr;
    if (!image || !pos) return;
    RECT r;
    pos->GetRect(r);
    SetImageRoi(r, notify);
}

}  // namespace kivra
