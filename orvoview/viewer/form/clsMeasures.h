// The viewer's measurement settings and the link between a drawing object
// and the measurements and label its cell's control shows for it. One shared
// instance serves the program (Measures()); a full-screen window keeps its own.
#pragma once

#include <cstdint>

#include "orvoview/records/clsCalibration.h"
#include "orvoview/records/clsImage.h"
#include "orvoview/viewer/form/ObjectEventsCell.h"

namespace orvoview::viewer {

// What the settings hold until the user changes them: sides in image pixels.
inline constexpr int32_t kDefaultProbeSide = 15, kDefaultRoiSide = 512, kDefaultWandPrecision = 60;

struct clsRect {
    int32_t Left = 0, Top = 0, Right = kDefaultRoiSide, Bottom = kDefaultRoiSide;
    int32_t Width = kDefaultRoiSide, Height = kDefaultRoiSide;
    bool KeepAspect = true;
};

class clsMeasures {
public:
    clsMeasures();  // reads the settings
    virtual ~clsMeasures() = default;

    bool MeasLength = true, MeasAngle = true, MeasPerimeter = false, MeasArea = true;
    bool MeasSDeviation = false, MeasDensity = false;
    bool MeasProbePerimeter = false, MeasProbeArea = false, MeasProbeSDeviation = false, MeasProbeDensity = true;
    int16_t MeasPolylineLabel = 1, MeasAngleLabel = 1, MeasPolygonLabel = 1, MeasProbeLabel = 3;
    int16_t TableDefUnit = 3;
    int32_t ProbeTool = plkToolRect, ProbeWidth = kDefaultProbeSide, ProbeHeight = kDefaultProbeSide;
    int32_t DefaultCalibrationID = 1, WandPrecision = kDefaultWandPrecision, UnsharpMask = 0;
    clsRect Roi;
    clsCalibration Calibration;  // made from the last calibration line; never stored
    String UnitAngle, UnitStD, UnitHU, UnitGL, Unit2;
    bool bStore = false;

    // Stored values outside what the dialogs and the control accept are put
    // back to their defaults (kinds, unit index) or into range (sizes).
    void Load();
    // Writes every setting when bStore is set; nothing otherwise.
    void Store();

    // The measurement link. View is the cell's control, cImage its record.
    // Kind: the object's shape as its event handler asked it, plkToolProbe for a probe.
    void NewObject(IToolCell& View, clsImage& cImage, int32_t MeasureID, int32_t Kind, const String& sCaption,
                   const String& sTag);
    void ScaleObject(IToolCell& View, clsImage& cImage, int32_t MeasureID);
    bool MoveObject(IToolCell& View, clsImage& cImage, int32_t MeasureID);  // always False
    void AddMeasure(IToolCell& View, clsImage& cImage, int32_t MeasureID, int32_t MeasureType, int32_t LabelType);
    void EditMeasure(IToolCell& View, clsImage& cImage, int32_t MeasureID, int32_t MeasureType);
    void SetMetricCalibration(IToolCell& View, clsImage& cImage);
    String UnitText(const String& Unit, int32_t MeasureType) const;
    int32_t LabelTypeFor(int32_t kind) const;
    // The measurement types an object kind gets, in order, by the current flags.
    std::vector<int32_t> MeasuresFor(int32_t kind) const;

    // The measurement record store: keeps nothing in this system (virtual so
    // that a test can watch what would be recorded).
    virtual void AddMeasureToRS(clsImage&, int32_t, int32_t, float, const String&) {}
    virtual void EditMeasureToRS(clsImage&, int32_t, int32_t, float, const String&) {}
    virtual float RefreshOneMeasure(IToolCell&, clsImage&, int32_t, int32_t) { return 0; }
    virtual void DeleteMeasure(int32_t, const String&, bool) {}
    void SelectMeasure(int32_t, int32_t) {}
    virtual void RSRequery() {}
    void LoadMeasure(int32_t) {}
    void AddMeasuresFromTemp(int32_t) {}
    void RemoveMeasures(int32_t) {}
    void FilterMeasure(const String&) {}
    int32_t SetCalibration(clsImage&, bool) { return 0; }

private:
    int32_t Kind(IToolCell& View, int32_t MeasureID);  // probes as plkToolProbe
    // Calibration handed over, label made, then each measurement recorded (nothing without measurements).
    void AddMeasures(IToolCell& View, clsImage& cImage, int32_t MeasureID, const std::vector<int32_t>& MeasureTypes,
                     int32_t LabelType);
    // The unit a measurement is recorded with: for a DICOM image on its file's own
    // calibration "mm" when the file has a pixel spacing, else "pixel"; otherwise none.
    String RecordUnit(IToolCell& View, clsImage& cImage);
};

// The shared instance, made (and loaded) on first use.
clsMeasures& Measures();
// Drops the shared instance: the next Measures() reads the settings again.
void ResetMeasures();
// At program end, once the main window has closed: the shared instance's Store
// (nothing when the program never made it).
void StoreMeasures();

}  // namespace orvoview::viewer
