/*
 * Turns stored settings into the fields a viewer window works with, writes them back, and picks
 * the images a view shows. Reading goes through the small helpers below, which replace missing or
 * unusable values with defaults; mModality decides which keys many of the fields use, so it has to
 * be set before Load. The current protocol is built from the loaded fields, hence LoadProtocols
 * belongs after Load or SetModality. GetImages and DuplicateImages depend on none of this state
 * and fill a list that the caller owns.
 */
#include "orvoview/viewer/engine/clsView.h"

#include <cmath>

#include "kivra/KIVRALibConstants.h"
#include "orvoview/core/mdlSettings.h"
#include "orvoview/core/mdlWinApi.h"
#include "platform/forms/core/Conversion.h"

namespace orvoview::viewer {

using orvo::forms::CStr;

namespace {

const String kDefaultLabels =
    u"c1\\c2\\c3\\c4\\c5\\c6\\c7\\t1\\t2\\t3\\t4\\t5\\t6\\t7\\t8\\t9\\t10\\t11\\t12\\l1\\l2\\l3\\l4\\l5\\s1\\s2\\s3\\s4"
    u"\\s5\\tailbone";

// A stored number, or nullopt when the value is missing or not a number.
std::optional<double> StoredNumber(const String& key) {
    const auto v = CurrentSettings().Get(kStoreUser, kViewSection, key);
    if (!v) return std::nullopt;
    if (const double* d = std::get_if<double>(&*v)) return std::isfinite(*d) ? std::optional(*d) : std::nullopt;
    // True counts as -1, so ReadLong on a stored True gives -1, while ReadBool just tests for
    // nonzero.
    if (const bool* b = std::get_if<bool>(&*v)) return *b ? -1.0 : 0.0;
    if (const String* s = std::get_if<String>(&*v)) {
        if (s->empty()) return std::nullopt;
        try {
            return orvo::forms::CDbl(*s);
        } catch (const orvo::forms::RuntimeError&) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

int32_t ReadLong(const String& key, int32_t def) {
    const auto d = StoredNumber(key);
    // The range is tested before the cast, because converting a double outside int32_t is
    // undefined. In the default rounding mode halves then go to the even neighbour: 2.5 gives 2,
    // 3.5 gives 4.
    if (!d || *d < INT32_MIN || *d > INT32_MAX) return def;
    return int32_t(std::nearbyint(*d));
}

bool ReadBool(const String& key, bool def) {
    const auto v = CurrentSettings().Get(kStoreUser, kViewSection, key);
    if (!v) return def;
    // The two words match in this exact case only. Other text has to convert to a number: "-1" is
    // true, "0" is false, and text that does not convert gives the default.
    if (const String* s = std::get_if<String>(&*v)) {
        if (*s == u"True") return true;
        if (*s == u"False") return false;
    }
    const auto d = StoredNumber(key);
    return d ? *d != 0 : def;
}

// Counts of the grid, the album and the zoom lists: a stored value below the
// least that makes sense is a bad setting and takes the default.
int16_t ReadCount(const String& key, int16_t def, int32_t least) {
    const int32_t v = ReadLong(key, def);
    // Checked while still 32 bits wide: a stored 70000 would wrap to 4464 in an int16_t and pass
    // for a real count.
    return v < least || v > INT16_MAX ? def : int16_t(v);
}

void Write(const String& key, const SettingValue& value) { SettingsSet(kStoreUser, kViewSection, key, value); }

}  // namespace

clsView::clsView() { Load(); }

// Overwrites the fields, so changes not yet written by Store or StoreColor are lost, and
// DefProtocolID returns to -1. There is no fallback from a modality's key to the bare one: if
// "CTNumViewsX" is missing, ViewNumX becomes 2 even when "NumViewsX" is stored.
void clsView::Load() {
    const auto pre = [this](const char16_t* name) { return PrefixedKey(name); };
    ShowTopText = ReadBool(pre(u"ShowTopText"), true);
    ScoutShowAllLines = ReadBool(pre(u"ScoutShowAllLines"), mModality == u"MR" || mModality == u"CT");
    ToolVisible = ReadBool(u"ToolsVisible", true);
    ViewNumX = ReadCount(pre(u"NumViewsX"), 2, 1);
    ViewNumY = ReadCount(pre(u"NumViewsY"), 2, 1);
    // A rate of 1 or more is stored as a whole number, a slower one as its text; 0 or less
    // (nothing sensible) would stop the cine clock.
    const std::optional<double> fps = StoredNumber(pre(u"FPS"));
    FPS = fps && *fps > 0 && *fps <= 1000 ? float(*fps) : 25.0f;
    ZoomIndex = ReadCount(pre(u"Zoom"), 7, 0);
    ZoomIndexAVI = ReadCount(pre(u"ZoomAVI"), 3, 0);
    Selection = int16_t(ReadCount(pre(u"Selection"), 2, INT16_MIN));
    ToolPosition = int16_t(ReadCount(u"ToolsPosition", 2, INT16_MIN));
    ToolAutoHide = ReadBool(u"ToolAutoHide", false);
    AS_ShowSeriesGroup = ReadCount(u"AS_ShowSeriesGroup", 1, INT16_MIN);
    AS_HideIfImageCount = ReadBool(u"AS_HideIfImageCount", true);
    AS_HideForModality = ReadBool(pre(u"AS_HideForModality"), false);
    AS_ImagesCountLarge = ReadCount(u"AS_ImagesCountLarge", 20, INT16_MIN);
    AS_MaxImagesHoriz = ReadCount(u"AS_MaxImagesHoriz", 3, INT16_MIN);
    if (AS_MaxImagesHoriz > 3) AS_MaxImagesHoriz = 3;
    vBackColor = ReadLong(u"vBackColor", 0x808080);
    // The two shades are derived here and not stored; after a change to vBackColor they stay as
    // they were until the next Load.
    vBackColorDown = ShadeColor(vBackColor, 30, true);
    vBorderColor = ShadeColor(vBackColor, 50, false);
    vForeColor = ReadLong(u"vForeColor", 0xE0E0E0);
    vFocusColor = ReadLong(u"vFocusColor", 0x00FF00);
    ToolColor = ReadLong(u"ToolColor", 2);
    if (ToolColor < 1 || ToolColor > 6) ToolColor = 2;
    ToolWidth = ReadLong(u"ToolWidth", 1);
    if (ToolWidth < 1 || ToolWidth > 4) ToolWidth = 1;
    if (ToolPosition != 2 && ToolPosition != 4) ToolPosition = 2;
    DefProtocolID = -1;
    // ReadCount also sets the ceiling: a stored 40000 is above 32767 and loads as 64.
    CacheLimitMB = ReadCount(u"CacheLimitMB", 64, 1);
}

// Keys without the modality prefix are shared, so the last window to store decides them for all
// modalities. The rate shows both forms: 29.97 is written as the number 30, 0.5 as text. The
// colours and the AS_ options are left to StoreColor.
void clsView::Store() {
    Write(PrefixedKey(u"ShowTopText"), ShowTopText);
    Write(PrefixedKey(u"NumViewsX"), double(ViewNumX));
    Write(PrefixedKey(u"NumViewsY"), double(ViewNumY));
    // A whole DWORD, halves to even; a rate under 1 would round to 0 (no rate), so it keeps its fraction as text.
    if (FPS > 0 && FPS < 1) Write(PrefixedKey(u"FPS"), orvo::forms::CStr(std::round(double(FPS) * 1e4) / 1e4));
    else Write(PrefixedKey(u"FPS"), std::nearbyint(double(FPS)));
    Write(PrefixedKey(u"Zoom"), double(ZoomIndex));
    Write(PrefixedKey(u"ZoomAVI"), double(ZoomIndexAVI));
    Write(u"ToolsVisible", ToolVisible);
    Write(u"ToolsPosition", double(ToolPosition));
    Write(u"ToolAutoHide", ToolAutoHide);
    Write(PrefixedKey(u"Selection"), double(Selection));
    Write(PrefixedKey(u"ScoutShowAllLines"), ScoutShowAllLines);
    Write(u"ToolColor", double(ToolColor));
    Write(u"ToolWidth", double(ToolWidth));
}

void clsView::StoreColor() {
    Write(u"AS_ShowSeriesGroup", double(AS_ShowSeriesGroup));
    Write(u"AS_HideIfImageCount", AS_HideIfImageCount);
    Write(PrefixedKey(u"AS_HideForModality"), AS_HideForModality);
    Write(u"AS_ImagesCountLarge", double(AS_ImagesCountLarge));
    Write(u"AS_MaxImagesHoriz", double(AS_MaxImagesHoriz));
    Write(u"vBackColor", double(vBackColor));
    Write(u"vForeColor", double(vForeColor));
    Write(u"vFocusColor", double(vFocusColor));
}

String clsView::SetModality(const clsImage& cImage, IImageDecoder& decoder) {
    // A modality already set is kept, so a caller that moves to another kind of image must clear
    // mModality first, as frmView::ShowSeries does. If the decoder returns an empty code, the next
    // call asks again.
    if (mModality.empty()) mModality = decoder.GetModality2(cImage);
    const String result = mModality;
    Load();
    return result;
}

String clsView::LabelerText() {
    // Empty doubles as "not read yet", so an empty text is looked up again on each call.
    if (labelerText_.empty())
        labelerText_ = SettingsGetText(kStoreMachine, kViewSection, u"LabelerText", kDefaultLabels);
    return labelerText_;
}

void clsView::SetLabelerText(const String& text) {
    labelerText_ = text;
    SettingsSet(kStoreMachine, kViewSection, u"LabelerText", text);
}

// Made on first use. LoadProtocols and the ChangeDefaultProtocol methods replace the object, which
// may destroy the old one, so don't hold the returned reference across those calls.
clsProtocol& clsView::Protocol() {
    if (!protocol_) protocol_ = std::make_shared<clsProtocol>();
    return *protocol_;
}

clsProtocols& clsView::Protocols() {
    if (!protocols_) protocols_ = std::make_unique<clsProtocols>();
    return *protocols_;
}

// Builds a fresh current protocol from the loaded fields and leaves the list in protocols_ alone;
// the third argument is ignored. Edits made through Protocol() are dropped, which is why frmView
// sets its one-cell grid after this call.
void clsView::LoadProtocols(int32_t ExamTypeID, const String& ExamType, int32_t) {
    auto p = std::make_shared<clsProtocol>();
    p->x = ViewNumX;
    p->Y = ViewNumY;
    p->TopText = ShowTopText;
    p->Selection = Selection;
    p->FPS = FPS;
    p->Toolbar = 5;
    p->DTool = ReadLong(PrefixedKey(u"DTool"), plkToolPan);
    p->ReferenceLine = ReadBool(PrefixedKey(u"ReferenceLine"), true);
    p->ExamTypeID = ExamTypeID;
    p->ExamType = ExamType;
    p->modality = mModality;
    protocol_ = p;
}

// The exam type takes precedence over the modality: etID 12 writes "ET12DPID", while etID 0 with
// modality CT writes "ETCTDPID". With neither, nothing is written.
void clsView::SaveDefaultProtocol(int32_t etID) {
    const double id = Protocol().ProtocolID;
    if (etID > 0) Write(u"ET" + CStr(long(etID)) + u"DPID", id);
    else if (!mModality.empty()) Write(u"ET" + mModality + u"DPID", id);
}

void clsView::ReadDefaultProtocolID(int32_t etID) {
    if (etID > 0) {
        DefProtocolID = ReadLong(u"ET" + CStr(long(etID)) + u"DPID", -1);
        // -1 means no default for this exam type, and the modality's default is tried next.
        if (DefProtocolID != -1) return;
    }
    if (mModality.empty()) return;
    DefProtocolID = ReadLong(u"ET" + mModality + u"DPID", -1);
}

bool clsView::ProtocolExist(int32_t id) {
    if (Protocols().Count() == 0 || id <= 0) return false;
    for (const ProtocolPtr& p : Protocols())
        if (p->ProtocolID == id) return true;
    return false;
}

bool clsView::ChangeDefaultProtocol(int32_t id) {
    if (Protocols().Count() == 0 || id <= 0) return false;
    for (const ProtocolPtr& p : Protocols())
        if (p->ProtocolID == id) {
            // Shares the list's object instead of copying it, so later edits through Protocol()
            // change the list entry too. Without a match the current protocol stays.
            protocol_ = p;
            return true;
        }
    return false;
}

bool clsView::ChangeDefaultProtocolByName(const String& sName) {
    if (Protocols().Count() == 0 || sName.empty()) return false;
    // With duplicate names the first in the list wins.
    for (const ProtocolPtr& p : Protocols())
        if (p->ProtocolName == sName) {
            protocol_ = p;
            return true;
        }
    return false;
}

// The start image settles the kind copied: single images, multi-frame DICOM, or other multi-frame
// files. Starting on a slice in a list of 40 slices and one 100-frame file copies the 40 slices.
// Any selection limits the copy to selected images, and a NewSeries of -1 or more limits it to
// that series; -2 takes every series. Copies are appended, so the caller passes an empty list.
void clsView::GetImages(clsImages& mImage, const clsImages& cImage, int32_t NewSeries, int32_t n) {
    const int32_t count = cImage.Count();
    if (count == 0) return;
    if (n < 1 || n > count) n = 1;
    const bool selection = cImage.CountSelected() > 0;
    int32_t s = n;
    if (selection && !cImage.Item(n)->Selected) {
        // Image n is not part of the selection, so the first selected image becomes the start and
        // decides the kind.
        for (s = 1; s <= count && !cImage.Item(s)->Selected; ++s) {}
    } else if (NewSeries != -2 && cImage.Item(n)->SeriesID != NewSeries) {
        s = cImage.GetIndexForSeries(NewSeries, 0);
        // mImage stays as passed in; the callers in frmView test its count afterwards.
        if (s < 1) return;  // no such series: nothing to show
    }
    const clsImage& start = *cImage.Item(s);
    const bool multi = start.NOF >= 2;
    const bool dicom = start.LargeFT() == kFtDicom;
    for (const ImagePtr& img : cImage) {
        if (selection && !img->Selected) continue;
        if (NewSeries >= -1 && img->SeriesID != NewSeries) continue;
        if (multi && dicom && !(img->LargeFT() == kFtDicom && img->NOF > 1)) continue;
        if (multi && !dicom && !(img->NOF > 1 && img->LargeFT() != kFtDicom)) continue;
        if (!multi && img->NOF >= 2) continue;
        ImagePtr copy = mImage.Add(*img);
        // RefreshImage applies TempWW and TempWC to the cell, so a single image has to start from
        // its record's own window.
        if (!multi) {
            copy->TempWW = img->WindowWidth;
            copy->TempWC = img->WindowCenter;
        }
    }
}

// Takes the list as it is, with no filter by kind, series or selection, and leaves TempWW and
// TempWC unset here, unlike GetImages.
void clsView::DuplicateImages(clsImages& mImage, const clsImages& cImage) {
    for (const ImagePtr& img : cImage) mImage.Add(*img);
}

}  // namespace orvoview::viewer
