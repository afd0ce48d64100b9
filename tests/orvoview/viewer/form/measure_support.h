// Fakes for the measurement, cell-mouse and object-event tests: a cell that
// keeps drawing objects and what it was asked, a viewer window that records
// the operations of its other parts, an in-memory settings store, and the
// text table and application every form needs.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include <functional>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

#include "support/KivraScope.h"
#include "orvoview/core/clsUser.h"
#include "orvoview/core/mdlDatabaseClassInterface.h"
#include "orvoview/core/mdlSettings.h"
#include "orvoview/core/mdlStrings.h"
#include "orvoview/records/clsImages.h"
#include "orvoview/viewer/form/CellMouse.h"
#include "orvoview/viewer/form/ObjectEvents.h"
#include "orvoview/viewer/form/OverlayShare.h"
#include "orvoview/viewer/form/clsMeasures.h"
#include "platform/forms/core/Conversion.h"
#include "platform/com/objbase.h"
#include "platform/win32/qtapp.h"
#include "platform/win32/winreg.h"

namespace measure_test {

using orvoview::ByteVariant;
using orvoview::SettingValue;
using orvoview::String;
using namespace orvoview::viewer;

// The constructor registers this object as the settings store and the destructor registers
// nullptr, not whatever store was there before. Lifetimes of two such stores should therefore not
// overlap, and code that reads settings has to run while the object lives.
class MemorySettings : public orvoview::SettingsStore {
public:
    MemorySettings() { orvoview::SetSettingsStore(this); }
    ~MemorySettings() override { orvoview::SetSettingsStore(nullptr); }
    std::optional<SettingValue> Get(int store, const String& section, const String& key) override {
        // The store number is no part of the key: a value written to store 0 is also found when
        // store 1 is asked.
        auto it = values.find({section, key});
        (void)store;
        // An absent key gives nullopt, which a caller can tell from a stored empty value.
        if (it == values.end()) return std::nullopt;
        return it->second;
    }
    void Set(int, const String& section, const String& key, const SettingValue& value) override {
        values[{section, key}] = value;
        // The map keeps the last value only, while this list keeps a key once per write, in order,
        // repeats included and without its section.
        writes.push_back(key);
    }
    std::map<std::tuple<String, String>, SettingValue> values;
    std::vector<String> writes;
};

// The forms need the application and the text table; once per program.
inline void EnsureFormsReady() {
    // The flag is per program and is set before the work below, so later calls return at once.
    // Nothing here takes the resolver out again; it stays installed after the calling test ends.
    static bool done = false;
    if (done) return;
    done = true;
    orvo::EnsureGuiApplication();
    orvoview::LoadTexts(orvoview::kLanguageEnglish);
    orvoview::SetTextResolver(&orvoview::ResolveText);
}

// A registry of the test's own in dir, with the built Kivra registered in it;
// false when this build folder has no Kivra.
inline bool RegisterKivraIn(const std::filesystem::path& dir) {
    std::filesystem::create_directories(dir / "registry");
    ::setenv("ORVO_REGISTRY_DIR", (dir / "registry").c_str(), 1);
    // The reload has to follow the change of the environment variable, or the registry already in
    // use would go on serving the old folder. The variable stays set after the return.
    orvo::ReloadRegistry();
    CoInitialize(nullptr);
#ifdef KIVRA_LIBRARY
    return orvo_test::RegisterComServer(KIVRA_LIBRARY);
#else
    // The folder, the variable and COM are already set up at this point; false says only that
    // there is no library to register.
    return false;
#endif
}

// The kind is the type number passed to CreateObject, or 1000 plus a byte for an object that came
// through LoadObjects. The data are the points as given, and probe is what IsProbe answers.
struct FakeObject {
    int32_t kind = 0;
    bool probe = false;
    std::vector<int32_t> data;
};

// A test sets the public fields and the overrides answer from them; what the code under test does
// shows up in the counters, lists and maps. No drawing takes place, so sizes, zoom and offsets are
// just the numbers a test put there.
class FakeToolCell : public IToolCell {
public:
    String tag;
    // A pointer of -1 means that SetMousePointer has not been called yet.
    int32_t top = 0, width = 200, height = 200, pointer = -1, focusCount = 0;
    bool image = true;
    int32_t imageW = 512, imageH = 512, tool = 0, dibLeft = 0, dibTop = 0, sharpness = 0;
    int32_t labelerIndex = 0, labelerStep = 1;
    bool stretch = true, selectionVisible = false;
    float zoom = 1, zoomEffective = 1;
    int32_t refreshes = 0;
    RoiRect roi;
    std::map<int32_t, FakeObject> objects;
    // Ids start at 1 and only go up, so an id freed by DeleteObject or DeleteAll is not handed out
    // again by Add.
    int32_t nextId = 1;
    std::vector<int32_t> affected;
    std::map<int32_t, int32_t> labels;                  // id -> label type
    std::vector<std::pair<int32_t, int32_t>> measured;  // (type, id)
    float measureValue = 7.5f;
    struct Scale {
        float x, y;
        int32_t unit;
    };
    // One entry per SetMetricCalibration call, so a test sees repeated calibrations and their
    // order, not just the last.
    std::vector<Scale> scales;
    std::map<int32_t, AttrValue> attributes;      // tag -> value (index 0)
    int32_t shapeQueries = 0, labelRequests = 0;  // calls back into the control
    int32_t loads = 0;
    bool failLoad = false;

    // In a new cell the first call returns 1 and the second 2. CreateObject comes through here
    // with probe left false; a test that needs a probe calls Add itself.
    int32_t Add(int32_t kind, std::vector<int32_t> data = {}, bool probe = false) {
        const int32_t id = nextId++;
        objects[id] = {kind, probe, std::move(data)};
        return id;
    }

    String Tag() override { return tag; }
    int32_t Top() override { return top; }
    int32_t Width() override { return width; }
    int32_t Height() override { return height; }
    void SetFocus() override { ++focusCount; }
    void SetMousePointer(int32_t p) override { pointer = p; }
    bool IsImage() override { return image; }
    // Without an image both sizes read 0, whatever imageW and imageH hold.
    int32_t ImageWidth() override { return image ? imageW : 0; }
    int32_t ImageHeight() override { return image ? imageH : 0; }
    AttrValue GetAttributeValue(int32_t tag, int32_t) override {
        // The index is ignored, and a tag that was not set answers with a default AttrValue rather
        // than an error.
        auto it = attributes.find(tag);
        return it == attributes.end() ? AttrValue{} : it->second;
    }
    int32_t ActiveTool() override { return tool; }
    bool Stretch() override { return stretch; }
    float Zoom() override { return zoom; }
    float ZoomEffective() override { return zoomEffective; }
    int32_t DibLeft() override { return dibLeft; }
    int32_t DibTop() override { return dibTop; }
    int32_t Sharpness() override { return sharpness; }
    int32_t LabelerIndex() override { return labelerIndex; }
    int32_t LabelerStep() override { return labelerStep; }
    void SetSelectionVisible(bool v) override { selectionVisible = v; }
    void Refresh() override { ++refreshes; }
    RoiRect GetRoi() override { return roi; }
    void SetRoi(const RoiRect& r) override { roi = r; }
    void DrawShapeFromId(int32_t id, int32_t& kind) override {
        // The query is counted even for an unknown id. In that case kind keeps the value the
        // caller passed in, so a caller must set it beforehand to notice the miss.
        ++shapeQueries;
        auto it = objects.find(id);
        if (it != objects.end()) kind = it->second.kind;
    }
    bool IsProbe(int32_t id) override {
        auto it = objects.find(id);
        // This is the one query by id that raises for an unknown object; the shape, measure and
        // data queries answer quietly.
        if (it == objects.end()) orvo::forms::Raise(380, u"VImage", u"Invalid object id.");
        return it->second.probe;
    }
    float GetMeasure(int32_t type, int32_t id) override {
        // Recorded before the id is looked up, so requests for deleted objects appear in the list
        // too; they are answered with 0.
        measured.push_back({type, id});
        return objects.count(id) ? measureValue : 0;
    }
    void CreateLabel(int32_t id, int32_t type) override {
        ++labelRequests;
        // The request is counted above in either case, but only an existing object gets a label. A
        // second label for the same id replaces the first type.
        if (objects.count(id)) labels[id] = type;
    }
    std::vector<int32_t> ObjectData(int32_t id) override {
        // The count comes first because indexing the map with an unknown id would create an empty
        // object and change ObjectCount.
        return objects.count(id) ? objects[id].data : std::vector<int32_t>{};
    }
    void DeleteObject(int32_t id) override { objects.erase(id); }
    void DeleteAll() override { objects.clear(); }
    int32_t CreateObject(int32_t type, const std::vector<int32_t>& points) override { return Add(type, points); }
    std::vector<int32_t> AffectedObjects() override { return affected; }
    int32_t ObjectCount() override { return int32_t(objects.size()); }
    std::vector<int32_t> Objects() override {
        // The ids come out in ascending order, because the map is sorted by id.
        std::vector<int32_t> ids;
        for (auto& [id, o] : objects) ids.push_back(id);
        return ids;
    }
    // Exchange bytes of our own: per object its id and kind.
    ByteVariant SaveObjects() override {
        // A cell without objects saves nullopt, not an empty array. LoadObjects clears the cell on
        // nullopt, so the empty state survives the round trip.
        if (objects.empty()) return std::nullopt;
        std::vector<uint8_t> bytes;
        for (auto& [id, o] : objects) {
            // Two bytes per object: id 2 of kind 1003 becomes 2, 3. An id up to 255 and a kind
            // from 1000 to 1255 fit; points and the probe mark are not saved.
            bytes.push_back(uint8_t(id));
            bytes.push_back(uint8_t(o.kind - 1000));
        }
        return bytes;
    }
    void LoadObjects(const ByteVariant& v) override {
        // Raised before anything changes, so a refused load leaves the objects in place and is not
        // counted in loads.
        if (failLoad) orvo::forms::Raise(13, u"VImage", u"Type Mismatch in Parameter. Pass a byte array");
        ++loads;
        // Loading replaces the drawing and does not add to it; with nullopt the cell ends up
        // empty, and the load still counts.
        objects.clear();
        if (!v) return;
        // Reads the pairs that SaveObjects wrote: bytes 2, 3 give object 2 of kind 1003, with no
        // points and no probe mark. The test on i + 1 skips an odd last byte and also holds for an
        // empty array.
        for (size_t i = 0; i + 1 < v->size(); i += 2) objects[(*v)[i]] = {1000 + (*v)[i + 1], false, {}};
    }
    void SetMetricCalibration(float x, float y, int32_t unit) override { scales.push_back({x, y, unit}); }
};

// A viewer window of n cells over its own image list.
class FakeWindow : public CellMouseWindow, public ObjectEventsWindow {
public:
    explicit FakeWindow(int cellCount, clsMeasures* measures = nullptr) : measures_(measures), share(*this) {
        for (int i = 0; i < cellCount; ++i) cells.push_back(std::make_unique<FakeToolCell>());
    }
    // Shows the record at position pos (1-based) in cell i.
    void Show(int32_t i, int32_t pos) { cells[size_t(i - 1)]->tag = orvo::forms::CStr(long(pos)); }
    // Cells are numbered from 1, and this shortcut does not check the range. ToolCell is the
    // checked way and returns null for 0 or for a number above the cell count.
    FakeToolCell& C(int32_t i) { return *cells[size_t(i - 1)]; }

    // Null makes MeasureSettings fall back on the shared Measures() object, so a test that changes
    // settings can pass its own.
    clsMeasures* measures_;
    std::vector<std::unique_ptr<FakeToolCell>> cells;
    orvoview::clsImages images;
    bool video = false, nm = false, loading = false, reattaching = false, localizer = false, deactivated = false;
    bool stackAll = false, cine = false;
    int32_t active = 1;
    // Buttons not listed read as up, since indexing the map adds them as false. PressButton sets
    // its own button and releases no other.
    std::map<int32_t, bool> buttons;
    std::map<int32_t, int32_t> neighbours, zones;
    // One list for many operations of the window, so a test can check their order against each
    // other as well as their arguments.
    std::vector<String> log;
    std::vector<int32_t> labelerItems;
    std::map<int32_t, bool> labelerChecked;
    // Move buttons 0 and 1 start enabled; another index reads false until a test sets it.
    std::map<int32_t, bool> moveEnabled{{0, true}, {1, true}};
    NoCellMagnifier noGlass;
    // Points at the do-nothing magnifier until a test puts its own here; Magnifier dereferences
    // it, so it must not be null.
    ICellMagnifier* glass = &noGlass;
    std::function<bool(float, float, float, orvoview::clsImage&)> calibrationDialog;
    int16_t selectResult = 0;
    // Built from *this in the constructor, so it stands after the cells and images: members are
    // built in the order of declaration and destroyed in reverse.
    OverlayShare share;

    void Note(const String& s) { log.push_back(s); }
    static String N(double v) { return orvo::forms::CStr(v); }

    // Both interfaces.
    IToolCell* ToolCell(int32_t i) override {
        return i >= 1 && i <= int32_t(cells.size()) ? cells[size_t(i - 1)].get() : nullptr;
    }
    bool VideoMode() override { return video; }
    int32_t ActiveCell() override { return active; }
    bool ButtonDown(int32_t b) override { return buttons[b]; }

    // CellMouseWindow.
    orvoview::clsImage* Record(int32_t cell) override {
        IToolCell* c = ToolCell(cell);
        // A cell number out of range gives a null record; otherwise CellRecord finds it from the
        // window and the cell.
        return c ? CellRecord(*this, *c) : nullptr;
    }
    bool HasLocalizer() override { return localizer; }
    void SetActiveCell(int32_t c) override { active = c; }
    bool Deactivated() override { return deactivated; }
    void SetDeactivated(bool d) override { deactivated = d; }
    bool StackToolAll() override { return stackAll; }
    void SetStackToolAll(bool a) override { stackAll = a; }
    int32_t NeighbourBits(int32_t c) override { return neighbours[c]; }
    void SetEdgeZone(int32_t c, int32_t z) override { zones[c] = z; }
    ICellMagnifier& Magnifier() override { return *glass; }
    bool CineRunning() override { return cine; }
    void PressButton(int32_t b) override {
        buttons[b] = true;
        Note(u"press " + N(b));
    }
    void ShowSeriesCaption(int32_t c) override { Note(u"caption " + N(c)); }
    void AlbumSelectOneImage(int32_t p) override { Note(u"album " + N(p)); }
    void AlbumShowFocus() override { Note(u"showfocus"); }
    void SetFocusFrame() override { Note(u"frame"); }
    void ShowLevelWidth() override { Note(u"levelwidth"); }
    void ShowZoom(double v) override { Note(u"zoom " + N(v)); }
    void SetSliderQuietly(int32_t v) override { Note(u"slider " + N(v)); }
    void ScoutClear() override { Note(u"scoutclear"); }
    std::vector<int32_t> LabelerMenuItems() override { return labelerItems; }
    void SetLabelerChecked(int32_t item, bool on) override { labelerChecked[item] = on; }
    void PopupLabelerMenu() override { Note(u"popup labeler"); }
    void PopupSeriesMenu() override { Note(u"popup series"); }
    void AutoHideToolbar(int32_t y) override { Note(u"autohide " + N(y)); }
    void UpdateSubPanelTimer() override {}
    // Keeps the latest text only and leaves the log alone, so status changes do not disturb checks
    // on the order of operations.
    void SetStatusText(const String& t) override { status = t; }
    void WheelStep(int32_t c, int32_t s) override { Note(u"wheelstep " + N(c) + u" " + N(s)); }
    void StepAllStacks(int32_t d) override { Note(u"stepall " + N(d)); }
    bool MoveButtonEnabled(int32_t i) override { return moveEnabled[i]; }
    void ClickMoveButton(int32_t i) override { Note(u"move " + N(i)); }
    void SetGrayLevel(float w, float c) override { Note(u"graylevel " + N(w) + u" " + N(c)); }
    void BroadcastPan(int32_t c, int32_t x, int32_t y) override { Note(u"pan " + N(c) + u" " + N(x) + u" " + N(y)); }
    String status;

    // ObjectEventsWindow.
    int32_t CellCount() override { return int32_t(cells.size()); }
    orvoview::clsImages& Images() override { return images; }
    bool NMView() override { return nm; }
    bool Loading() override { return loading; }
    bool Reattaching() override { return reattaching; }
    void RestorePreviousTool() override { Note(u"previous tool"); }
    clsMeasures& MeasureSettings() override { return measures_ ? *measures_ : Measures(); }
    bool ShowCalibration(float p, float dx, float dy, orvoview::clsImage& r) override {
        // The request is logged before it is answered. Without a calibrationDialog function the
        // answer is false, as if the dialog were cancelled; with one, the function gets the record
        // by reference and may change it.
        Note(u"calibration dialog " + N(p) + u" " + N(dx) + u" " + N(dy));
        return calibrationDialog ? calibrationDialog(p, dx, dy, r) : false;
    }
    int16_t ShowSelectCalibration(orvoview::clsImage&) override { return selectResult; }
};

// Image records with ids; DICOM unless told.
inline void AddImages(orvoview::clsImages& list, std::initializer_list<int32_t> ids, int32_t ft = orvoview::kFtDicom) {
    // The position in the list, not the id, is what FakeWindow::Show takes: ids 10 and 20 in an
    // empty list are positions 1 and 2. The records all share series 1 and have one frame each.
    for (int32_t id : ids) {
        orvoview::clsImage img;
        img.SetID(id);
        img.SetLargeFT(ft);
        img.NOF = 1;
        img.SeriesNumber = 1;
        list.Add(img);
    }
}

}  // namespace measure_test
