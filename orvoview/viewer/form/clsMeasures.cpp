/*
 * Loads and stores the user's measurement settings and turns them into the measurements and label
 * a drawing object gets. For a new object, the kind selects the types through MeasuresFor and the
 * label through LabelTypeFor; AddMeasures then gives the control its calibration, creates the
 * label and passes each measured value to a virtual record hook. Scaling and moving ask the
 * control for the kind again and refresh what the change affects. The settings are read at each
 * call, so a changed flag applies from the next object event on.
 */
#include "orvoview/viewer/form/clsMeasures.h"

#include <algorithm>
#include <memory>

#include "orvoview/core/mdlSettings.h"
#include "orvoview/viewer/form/Calibration.h"
#include "orvoview/core/DicomTags.h"

namespace orvoview::viewer {

namespace {

const String kSelect = u"Forms\\SelectForMeasure";
const String kTables = u"TablesDefault";
const String kProbe = u"Forms\\Probe";
const String kMeasure = u"Forms\\Measure";
const String kRoi = u"Forms\\Roi";

bool GetB(const String& section, const String& key, bool def) { return SettingsGetBool(kStoreUser, section, key, def); }
int32_t GetL(const String& section, const String& key, int32_t def) {
    return SettingsGetLong(kStoreUser, section, key, def);
}
// Clamps before narrowing: a stored 65538 becomes 32767, which the range checks in Load reject,
// where a plain cast would wrap it to 2 and pass as a valid label kind.
int16_t GetI(const String& section, const String& key, int16_t def) {
    return int16_t(std::clamp<int32_t>(GetL(section, key, def), INT16_MIN, INT16_MAX));
}
void SetB(const String& section, const String& key, bool v) { SettingsSet(kStoreUser, section, key, v); }
// The integer fields pass through double, which holds every int32_t exactly.
void SetN(const String& section, const String& key, double v) { SettingsSet(kStoreUser, section, key, v); }

// A probe is not listed: Kind() reports it as plkToolProbe whatever its outline, which keeps it on
// its own set of flags.
bool ClosedShape(int32_t kind) {
    return kind == plkToolWand || kind == plkToolRect || kind == plkToolEllipse || kind == plkToolPolygon ||
           kind == plkToolRoundRect;
}
bool LineKind(int32_t kind) { return kind == plkToolLine || kind == plkToolPolyline; }
bool AngleKind(int32_t kind) { return kind == plkToolAngle3pt || kind == plkToolAngle; }

// A stored label kind (0 none, 1 area, 2 perimeter, 3 density, 4 deviation) as the control's label type.
int32_t LabelOfKind(int16_t kind) {
    switch (kind) {
    case 1: return plkLabelMeasureArea;
    case 2: return plkLabelMeasurePerimeter;
    case 3: return plkLabelMeasureDensity;
    case 4: return plkLabelMeasureStdDev;
    // Kind 0 ends here, and so does a value outside 1 to 4 assigned after Load made its checks.
    default: return plkLabelNone;
    }
}

}  // namespace

clsMeasures::clsMeasures() { Load(); }

// Calling it again overwrites unsaved changes in the stored fields; bStore and Calibration are
// left as they are.
void clsMeasures::Load() {
    MeasLength = GetB(kSelect, u"MeasureLength", true);
    MeasAngle = GetB(kSelect, u"MeasureAngle", true);
    MeasPerimeter = GetB(kSelect, u"MeasurePerimeter", false);
    MeasArea = GetB(kSelect, u"MeasureArea", true);
    MeasSDeviation = GetB(kSelect, u"MeasureSDeviation", false);
    MeasDensity = GetB(kSelect, u"MeasureDensity", false);
    MeasProbePerimeter = GetB(kSelect, u"MeasureProbePerimeter", false);
    MeasProbeArea = GetB(kSelect, u"MeasureProbeArea", false);
    MeasProbeSDeviation = GetB(kSelect, u"MeasureProbeSDeviation", false);
    MeasProbeDensity = GetB(kSelect, u"MeasureProbeDensity", true);
    MeasPolylineLabel = GetI(kSelect, u"MeasurePolylineLabel", 1);
    MeasAngleLabel = GetI(kSelect, u"MeasureAngleLabel", 1);
    MeasPolygonLabel = GetI(kSelect, u"MeasurePolygonLabel", 1);
    MeasProbeLabel = GetI(kSelect, u"MeasureProbeLabel", 3);
    TableDefUnit = GetI(kTables, u"TableDefUnit", kDefaultUnitIndex);
    ProbeTool = GetL(kProbe, u"Tool", plkToolRect);
    ProbeWidth = GetL(kProbe, u"Width", kDefaultProbeSide);
    ProbeHeight = GetL(kProbe, u"Height", kDefaultProbeSide);
    DefaultCalibrationID = GetL(kMeasure, u"CalibrationID", 1);
    WandPrecision = GetL(kMeasure, u"WandPrecision", kDefaultWandPrecision);
    UnsharpMask = GetL(kMeasure, u"UnsharpMask", 0);
    Roi.Left = GetL(kRoi, u"Left", 0);
    Roi.Top = GetL(kRoi, u"Top", 0);
    Roi.Right = GetL(kRoi, u"Right", kDefaultRoiSide);
    Roi.Bottom = GetL(kRoi, u"Bottom", kDefaultRoiSide);
    Roi.Width = GetL(kRoi, u"Width", kDefaultRoiSide);
    Roi.Height = GetL(kRoi, u"Height", kDefaultRoiSide);
    Roi.KeepAspect = GetB(kRoi, u"KeepAspect", true);

    // A value the registry was edited to (or an older program wrote) must not
    // break the unit list of every later calibration, nor the dialogs' ranges.
    if (MeasPolygonLabel < 0 || MeasPolygonLabel > 4) MeasPolygonLabel = 1;
    // Label kinds and unit indices are choices, not amounts, so a bad one goes back to its
    // default: clamping a stored 9 to 4 would pick the deviation label instead of density.
    if (MeasProbeLabel < 0 || MeasProbeLabel > 4) MeasProbeLabel = 3;
    if (TableDefUnit < 0 || TableDefUnit > 7) TableDefUnit = kDefaultUnitIndex;
    if (ProbeTool != plkToolRect && ProbeTool != plkToolEllipse) ProbeTool = plkToolRect;
    // Sizes are pulled to the nearest bound instead of the default: a stored 200 gives 80 and a 0
    // gives 1, not 15.
    ProbeWidth = std::clamp(ProbeWidth, 1, 80);
    ProbeHeight = std::clamp(ProbeHeight, 1, 80);
    WandPrecision = std::clamp(WandPrecision, 1, 30000);

    // Fixed texts for UnitText, not settings: Store does not write them.
    UnitAngle = u"\u00b0";
    UnitStD = u"Std";
    UnitHU = u"HU";
    UnitGL = u"GL";
    Unit2 = u"^2";
}

// Section, key and field must pair up exactly as in Load; a key renamed on one side alone makes
// the next start fall back to the default.
void clsMeasures::Store() {
    if (!bStore) return;
    SetB(kSelect, u"MeasureLength", MeasLength);
    SetB(kSelect, u"MeasureAngle", MeasAngle);
    SetB(kSelect, u"MeasurePerimeter", MeasPerimeter);
    SetB(kSelect, u"MeasureArea", MeasArea);
    SetB(kSelect, u"MeasureSDeviation", MeasSDeviation);
    SetB(kSelect, u"MeasureDensity", MeasDensity);
    SetB(kSelect, u"MeasureProbePerimeter", MeasProbePerimeter);
    SetB(kSelect, u"MeasureProbeArea", MeasProbeArea);
    SetB(kSelect, u"MeasureProbeSDeviation", MeasProbeSDeviation);
    SetB(kSelect, u"MeasureProbeDensity", MeasProbeDensity);
    SetN(kTables, u"TableDefUnit", TableDefUnit);
    SetN(kSelect, u"MeasurePolylineLabel", MeasPolylineLabel);
    SetN(kSelect, u"MeasureAngleLabel", MeasAngleLabel);
    SetN(kSelect, u"MeasurePolygonLabel", MeasPolygonLabel);
    SetN(kSelect, u"MeasureProbeLabel", MeasProbeLabel);
    SetN(kRoi, u"Left", Roi.Left);
    SetN(kRoi, u"Top", Roi.Top);
    SetN(kRoi, u"Right", Roi.Right);
    SetN(kRoi, u"Bottom", Roi.Bottom);
    SetN(kRoi, u"Width", Roi.Width);
    SetN(kRoi, u"Height", Roi.Height);
    SetB(kRoi, u"KeepAspect", Roi.KeepAspect);
    SetN(kProbe, u"Tool", ProbeTool);
    SetN(kProbe, u"Width", ProbeWidth);
    SetN(kProbe, u"Height", ProbeHeight);
    SetN(kMeasure, u"CalibrationID", DefaultCalibrationID);
    SetN(kMeasure, u"WandPrecision", WandPrecision);
    SetN(kMeasure, u"UnsharpMask", UnsharpMask);
}

int32_t clsMeasures::Kind(IToolCell& View, int32_t MeasureID) {
    int32_t kind = 0;
    View.DrawShapeFromId(MeasureID, kind);
    // An id the control does not know gets nothing (and is not asked about again).
    if (kind != 0 && View.IsProbe(MeasureID)) kind = plkToolProbe;
    return kind;
}

// The order of the pushes is the order in which AddMeasures records. With the default flags a
// rectangle gets area alone, a probe density and a polyline length; a kind in none of the groups
// gets an empty list.
std::vector<int32_t> clsMeasures::MeasuresFor(int32_t kind) const {
    std::vector<int32_t> m;
    if (ClosedShape(kind)) {
        if (MeasPerimeter) m.push_back(plkMeasurePerimeter);
        if (MeasArea) m.push_back(plkMeasureArea);
        if (MeasSDeviation) m.push_back(plkMeasureStdDev);
        if (MeasDensity) m.push_back(plkMeasureDensity);
    } else if (kind == plkToolProbe) {
        if (MeasProbePerimeter) m.push_back(plkMeasurePerimeter);
        if (MeasProbeArea) m.push_back(plkMeasureArea);
        if (MeasProbeSDeviation) m.push_back(plkMeasureStdDev);
        if (MeasProbeDensity) m.push_back(plkMeasureDensity);
    } else if (LineKind(kind)) {
        if (MeasLength) m.push_back(plkMeasureLength);
    } else if (AngleKind(kind)) {
        if (MeasAngle) m.push_back(plkMeasureAngle);
    }
    return m;
}

// The label is chosen independently of the measurement flags: with MeasArea off, MeasPerimeter on
// and MeasPolygonLabel 1, a rectangle records its perimeter but is labelled with its area.
int32_t clsMeasures::LabelTypeFor(int32_t kind) const {
    if (kind == plkToolProbe) return LabelOfKind(MeasProbeLabel);
    // For lines and angles the stored number is only an on/off switch, as each has a single
    // measurement; any value but 0 shows it, so Load does not check its range.
    if (LineKind(kind)) return MeasPolylineLabel == 0 ? plkLabelNone : plkLabelMeasureLength;
    if (AngleKind(kind)) return MeasAngleLabel == 0 ? plkLabelNone : plkLabelMeasureAngle;
    // Kinds outside every group also arrive here, but MeasuresFor gives them no types, so
    // NewObject makes no label for them.
    return LabelOfKind(MeasPolygonLabel);
}

// The parameter hides the member function Kind(), so the caller's value is used as it stands and
// the control is not asked whether the object is a probe.
void clsMeasures::NewObject(IToolCell& View, clsImage& cImage, int32_t MeasureID, int32_t Kind, const String&,
                            const String&) {
    AddMeasures(View, cImage, MeasureID, MeasuresFor(Kind), LabelTypeFor(Kind));
}

// A new size can change any of the values, so all types are refreshed. They come from the current
// flags, not from those in force when the object was made.
void clsMeasures::ScaleObject(IToolCell& View, clsImage& cImage, int32_t MeasureID) {
    const int32_t kind = Kind(View, MeasureID);
    for (int32_t type : MeasuresFor(kind)) RefreshOneMeasure(View, cImage, MeasureID, type);
}

// Lines and angles match neither branch, since shifting them alters no length or angle. With the
// default flags a moved rectangle refreshes nothing and a moved probe its density.
bool clsMeasures::MoveObject(IToolCell& View, clsImage& cImage, int32_t MeasureID) {
    const int32_t kind = Kind(View, MeasureID);
    // A move changes only what depends on the pixels under the shape.
    if (ClosedShape(kind)) {
        if (MeasSDeviation) RefreshOneMeasure(View, cImage, MeasureID, plkMeasureStdDev);
        if (MeasDensity) RefreshOneMeasure(View, cImage, MeasureID, plkMeasureDensity);
    } else if (kind == plkToolProbe) {
        if (MeasProbeSDeviation) RefreshOneMeasure(View, cImage, MeasureID, plkMeasureStdDev);
        if (MeasProbeDensity) RefreshOneMeasure(View, cImage, MeasureID, plkMeasureDensity);
    }
    return false;
}

// The given type is recorded even when its flag is off, because MeasuresFor is not consulted.
void clsMeasures::AddMeasure(IToolCell& View, clsImage& cImage, int32_t MeasureID, int32_t MeasureType,
                             int32_t LabelType) {
    AddMeasures(View, cImage, MeasureID, {MeasureType}, LabelType);
}

void clsMeasures::AddMeasures(IToolCell& View, clsImage& cImage, int32_t MeasureID,
                              const std::vector<int32_t>& MeasureTypes, int32_t LabelType) {
    if (MeasureTypes.empty()) return;
    // The object's measurements share one calibration, one label and one unit.
    SetMetricCalibration(View, cImage);
    if (LabelType != plkLabelNone) View.CreateLabel(MeasureID, LabelType);
    // Areas and angles are recorded with this same plain unit; the form that suits a type comes
    // from UnitText.
    const String unit = RecordUnit(View, cImage);
    for (int32_t type : MeasureTypes) AddMeasureToRS(cImage, MeasureID, type, View.GetMeasure(type, MeasureID), unit);
}

void clsMeasures::EditMeasure(IToolCell& View, clsImage& cImage, int32_t MeasureID, int32_t MeasureType) {
    // Must come before GetMeasure, so that the value is read under the calibration the image has
    // now.
    SetMetricCalibration(View, cImage);
    const float value = View.GetMeasure(MeasureType, MeasureID);
    EditMeasureToRS(cImage, MeasureID, MeasureType, value, RecordUnit(View, cImage));
}

String clsMeasures::RecordUnit(IToolCell& View, clsImage& cImage) {
    if (cImage.Calibration().ID != 1 || cImage.LargeFT() != kFtDicom) return {};
    // The monostate alternative means the attribute has no value. DICOM gives Pixel Spacing in
    // millimetres, hence "mm"; only its presence is tested here.
    return std::holds_alternative<std::monostate>(View.GetAttributeValue(dicomtag::PixelSpacing, 0)) ? u"pixel" : u"mm";
}

void clsMeasures::SetMetricCalibration(IToolCell& View, clsImage& cImage) {
    const ControlScale s = ControlCalibration(cImage.Calibration());
    View.SetMetricCalibration(s.x, s.y, s.unit);
}

// "mm" becomes "mm^2" for an area and stays "mm" for a length or perimeter. Angle, deviation and
// density ignore Unit, and an unknown type gives an empty text.
String clsMeasures::UnitText(const String& Unit, int32_t MeasureType) const {
    switch (MeasureType) {
    case plkMeasureArea: return Unit + Unit2;
    case plkMeasurePerimeter:
    case plkMeasureLength: return Unit;
    case plkMeasureAngle: return UnitAngle;
    case plkMeasureStdDev: return UnitStD;
    case plkMeasureDensity: return UnitGL;
    default: return {};
    }
}

namespace {
// Holds a pointer so that there can be no instance: Measures() fills it, ResetMeasures() empties
// it and StoreMeasures() can tell the two states apart.
std::unique_ptr<clsMeasures>& Shared() {
    static std::unique_ptr<clsMeasures> instance;
    return instance;
}
}  // namespace

// The reference is good until ResetMeasures() destroys the object, so ask again after a reset
// instead of keeping it.
clsMeasures& Measures() {
    if (!Shared()) Shared() = std::make_unique<clsMeasures>();
    return *Shared();
}

// Nothing is stored on the way out; changes that should last need StoreMeasures() first, with
// bStore set.
void ResetMeasures() { Shared().reset(); }

// Looks at Shared() directly, as Measures() would make and load an instance merely to store it.
void StoreMeasures() {
    if (Shared()) Shared()->Store();
}

}  // namespace orvoview::viewer
