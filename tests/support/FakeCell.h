// A fake imaging control for the cell engine: behaves as the VImage control
// does with its image (AttachImage deletes the previous one, DetachImage
// hands the handles back, Clear deletes them) and keeps the display state
// the engine sets, over a shared FakeHandles registry.
#pragma once

#include <array>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "orvoview/viewer/engine/ICell.h"
#include "orvoview/viewer/engine/IImageDecoder.h"
#include "platform/win32/winbase.h"
#include "support/FakeHandles.h"

namespace orvo_test {

using orvoview::String;
using orvoview::viewer::BitInfo;
using orvoview::viewer::Handle;

// The cell owns the bitmap and attribute list it holds, with 0 meaning none, and deletes them
// through the registry. The public fields are for tests: they preset what a getter answers or show
// what the engine sent. Several getters hide their field while no bitmap or list is held, so a
// preset value may need TakeNewImage first.
class FakeCell : public orvoview::viewer::ICell {
public:
    explicit FakeCell(FakeHandles& handles) : h_(handles) {}
    // Inside a destructor the virtual call reaches this class's own Clear. The registry is held by
    // reference and must outlive the cell.
    ~FakeCell() override { Clear(); }

    // The control's own image, as a file load makes it.
    void TakeNewImage(int32_t width, int32_t height, int32_t bits, bool withAttributes = true) {
        // The old handles go before new ones are made. This also raises clears, so a test that
        // counts clears must allow for one per load.
        Clear();
        bitmap_ = h_.Create(FakeHandles::kBitmap, width, height, bits);
        attributes_ = withAttributes ? h_.Create(FakeHandles::kAttributes) : 0;
    }
    Handle BitmapHandle() const { return bitmap_; }
    Handle AttributesHandle() const { return attributes_; }

    // The cell takes over the bitmap handle it is given. A zero bitmap raises error 380 before
    // anything changes, so the previous image is still held after the error.
    void AttachImage(Handle hBitmap, const BitInfo&, bool, Handle hAttributes) override {
        if (!hBitmap) orvo::forms::Raise(380, u"VImage", u"Invalid image data");
        h_.Use(hBitmap);
        h_.Use(hAttributes);
        // Attaching the bitmap already held must not delete it, or the cell would keep a dead
        // handle.
        if (bitmap_ && bitmap_ != hBitmap) h_.Delete(bitmap_);
        bitmap_ = hBitmap;
        // A zero list handle does not remove the present list; only a different, nonzero one
        // replaces it.
        if (hAttributes && hAttributes != attributes_) {
            if (attributes_) h_.Delete(attributes_);
            attributes_ = h_.Reissue(hAttributes);  // the control owns the list under its own token
        }
        ++attaches;
    }
    // Hands the bitmap to the caller, who must then attach or delete it. With leave set, the list
    // stays in the cell and the caller gets 0 for it; otherwise the list goes too. With no image,
    // the arguments keep the values they came in with. The BitInfo is not filled in either case.
    void DetachImage(Handle& hBitmap, BitInfo&, Handle& hAttributes, bool leave) override {
        if (!bitmap_) return;
        hBitmap = bitmap_;
        bitmap_ = 0;
        hAttributes = leave || !attributes_ ? 0 : h_.Reissue(attributes_);
        if (!leave) attributes_ = 0;
    }
    // Zeroing both handles makes a second call delete nothing, though it is still counted.
    void Clear() override {
        if (bitmap_) h_.Delete(bitmap_);
        if (attributes_) h_.Delete(attributes_);
        bitmap_ = attributes_ = 0;
        ++clears;
    }
    bool IsImage() override { return bitmap_ != 0; }
    // Swaps in a fresh list and leaves the bitmap alone. What the list answers comes from the
    // test's attribute tables, not from the file named.
    void LoadAttributes(const String&) override {
        if (attributes_) h_.Delete(attributes_);
        attributes_ = h_.Create(FakeHandles::kAttributes);
    }
    void LoadFrame(int32_t) override {
        // The size must be read first, since TakeNewImage deletes the bitmap it is read from. The
        // new frame has the same size and depth but no attribute list.
        const Info i = Dim();
        TakeNewImage(i.w, i.h, i.b, false);
    }
    // Takes ownership of the global memory and frees it, so the caller must not use hDib again.
    // The bitmap made is 1 by 1 at 24 bits whatever the DIB held, and no attribute list remains.
    void LoadDib(uint32_t hDib) override {
        GlobalFree(hDib);
        Clear();
        bitmap_ = h_.Create(FakeHandles::kBitmap, 1, 1, 24);
    }
    int32_t ImageWidth() override { return Dim().w; }
    int32_t ImageHeight() override { return Dim().h; }
    int32_t ImageBitCount() override { return Dim().b; }
    // Answers only while a list is held, even when the test has filled attributeValues. An absent
    // tag and index pair gives a default AttrValue.
    orvoview::viewer::AttrValue GetAttributeValue(int32_t tag, int32_t index) override {
        auto it = attributeValues.find({tag, index});
        if (!attributes_ || it == attributeValues.end()) return {};
        return it->second;
    }

    float Zoom() override { return zoom; }
    void SetZoom(float z) override {
        // Only a real change of zoom turns stretch off. From the starting state, SetZoom(1) leaves
        // stretch on, while SetZoom(2) ends it; zero and negative values are ignored. A test that
        // writes the zoom field directly skips this rule.
        if (z > 0 && z != zoom) {
            zoom = z;
            stretch = false;
        }
    }
    bool Stretch() override { return stretch; }
    void SetStretch(bool s) override { stretch = s; }
    void Pan(int32_t x, int32_t y) override { panX = x, panY = y; }
    // The left and top edges follow the last Pan, while the right and bottom ones stay as the test
    // set them.
    int32_t DibLeft() override { return panX; }
    int32_t DibTop() override { return panY; }
    int32_t DibRight() override { return dibRight; }
    int32_t DibBottom() override { return dibBottom; }
    float WindowWidth() override { return bitmap_ ? ww : 0; }
    float WindowCenter() override { return bitmap_ ? wc : 0; }
    // 1e30f means "leave this one": (400, 1e30f) sets the width to 400 and keeps the center.
    // Without a bitmap the call is ignored.
    void SetWindowWidthCenter(float w, float c) override {
        if (!bitmap_) return;
        if (w != 1e30f) ww = w;
        if (c != 1e30f) wc = c;
    }
    int32_t LutType() override { return lutType; }
    void SetLutType(int32_t t) override { lutType = t; }
    float LutParameter() override { return lutParameter; }
    void SetLutParameter(float v) override { lutParameter = v; }
    void SetSharpness(int32_t s) override { sharpness = s; }
    int32_t ActiveTool() override { return tool; }
    void SetActiveTool(int32_t t) override { tool = t; }
    void SetForceOffscreenBitmap(bool) override {}
    orvoview::viewer::RoiRect GetRoi() override { return bitmap_ ? roi : orvoview::viewer::RoiRect{}; }
    void LoadObjects(const orvoview::ByteVariant& o) override { objects = o; }
    void SetMetricCalibration(double x, double y, int32_t unit) override { calibration = {x, y, unit}; }
    void SetFontSize(double pt) override { fontSize = pt; }
    void RemoveTopTextAll() override {}
    void Refresh() override { ++refreshes; }
    String Tag() override { return tag; }
    void SetTag(const String& t) override { tag = t; }
    bool Visible() override { return visible; }
    void SetVisible(bool v) override { visible = v; }
    void Move(int32_t, int32_t, int32_t, int32_t) override {}
    void SetFocus() override {}
    void SetMousePointer(int32_t p) override { mousePointer = p; }

    // Clear does not reset these. A window width set for one image is hidden while the cell is
    // empty and shows again with the next bitmap.
    float zoom = 1, ww = 0, wc = 0, lutParameter = 0;
    bool stretch = true, visible = true;
    int32_t panX = 0, panY = 0, dibRight = 0, dibBottom = 0, lutType = 0, sharpness = 0, tool = 0;
    int32_t attaches = 0, clears = 0, refreshes = 0;
    double fontSize = 0;
    orvoview::ByteVariant objects;
    String tag;
    std::map<std::pair<int32_t, int32_t>, orvoview::viewer::AttrValue> attributeValues;

    // Grid: relayout and view actions.
    void SetRoi(const orvoview::viewer::RoiRect& r) override {
        // Ignored without a bitmap, just as GetRoi then gives an empty rectangle; an earlier roi
        // stays stored.
        if (bitmap_) roi = r;
    }
    void SetSelectionVisible(bool v) override { selectionVisible = v; }
    int32_t WandPrecision() override { return wand; }
    void SetWandPrecision(int32_t v) override { wand = v; }
    String LabelerText() override { return labeler; }
    void SetLabelerText(const String& t) override { labeler = t; }
    double FontSize() override { return fontSize; }
    int32_t TopTextForeColor() override { return topFore; }
    void SetTopTextForeColor(int32_t c) override { topFore = c; }
    int32_t TopTextBackColor() override { return topBack; }
    void SetTopTextBackColor(int32_t c) override { topBack = c; }
    void SetPanOutside(bool on) override { panOutside = on; }
    void SetForeColor(int32_t c) override { foreColor = c; }
    void SetLineWidth(int32_t w) override { lineWidth = w; }
    void SetProbe(int32_t t, int32_t w, int32_t h) override { probe = {t, w, h}; }
    void SetShowTopText(bool on) override { showTopText = on; }
    void SetCaliperVisible(bool on) override { caliper = on; }
    void Filter(int32_t f) override {
        // The error comes before the record, so filters lists only the calls that went through.
        if (failFilter) orvo::forms::Raise(380, u"VImage", u"Unable to apply filter on image");
        filters.push_back(f);
    }
    void FilterSharpen(int32_t f, double lambda, int32_t) override {
        // Shares the list with Filter, so the order across both kinds can be checked;
        // sharpenAmount keeps only the latest lambda.
        filters.push_back(f);
        sharpenAmount = lambda;
    }
    orvoview::viewer::RoiRect roi;
    bool selectionVisible = false, panOutside = false, showTopText = false, caliper = false, failFilter = false;
    int32_t wand = 0, topFore = 0, topBack = 0, foreColor = 0, lineWidth = 0;
    std::array<int32_t, 3> probe{};
    String labeler;
    std::vector<int32_t> filters;
    double sharpenAmount = 0;

    // Cine, stack stepping and nuclear-medicine frames: counts and densities as tests set them.
    int32_t AttributeCount(int32_t tag) override {
        auto it = attributeCounts.find(tag);
        // A count needs both a held list and an entry in attributeCounts; otherwise it is 0.
        return attributes_ && it != attributeCounts.end() ? it->second : 0;
    }
    float DensityMin() override { return bitmap_ ? densityMin : 0; }
    float DensityMax() override { return bitmap_ ? densityMax : 0; }
    // Each call allocates a new zeroed block of 44 bytes and keeps no record of it, so the caller
    // must free it or pass it to something that does, such as LoadDib. Set noPreviewDib to test
    // the path where none is available.
    uint32_t GetPreviewDib() override {
        if (noPreviewDib) return 0;
        HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 40 + 4);
        return uint32_t(mem);
    }
    void Resample(int32_t, int32_t, bool, int32_t) override {}
    int32_t MousePointer() override { return mousePointer; }
    std::map<int32_t, int32_t> attributeCounts;
    float densityMin = 0, densityMax = 0;
    int32_t mousePointer = 0;

    // Localizer lines: each added line with the colour in force.
    struct ScoutLine {
        int32_t x1, y1, x2, y2;
        String label;
        int32_t color;
    };
    void SetScoutLineForeColor(int32_t c) override { scoutColor = c; }
    void AddScoutLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const String& label) override {
        // The colour is copied into the line, so a later SetScoutLineForeColor affects only the
        // lines added after it.
        scoutLines.push_back({x1, y1, x2, y2, label, scoutColor});
    }
    int32_t scoutColor = 0;
    std::vector<ScoutLine> scoutLines;

    // Overlay text and attribute paths: items (handle, tag) as tests set them;
    // item 0 is the top level, where attributeValues also answer.
    orvoview::viewer::AttrValue GetAttributeSeqValue(Handle item, int32_t t, int32_t index) override {
        // Item 0 goes through GetAttributeValue and so needs a held list. Other items are looked
        // up in seqValues alone, by item, tag and index.
        if (!item) return GetAttributeValue(t, index);
        auto it = seqValues.find({item, t, index});
        return it == seqValues.end() ? orvoview::viewer::AttrValue{} : it->second;
    }
    String GetAttributeSeqText(Handle item, int32_t t) override {
        // Unlike the value and count lookups, item 0 is not redirected here: top-level texts must
        // be put in seqTexts under {0, tag}.
        auto it = seqTexts.find({item, t});
        return attributes_ && it != seqTexts.end() ? it->second : String();
    }
    int32_t GetAttributeSeqCount(Handle item, int32_t t) override {
        if (!item) return AttributeCount(t);
        auto it = seqCounts.find({item, t});
        return it == seqCounts.end() ? 0 : it->second;
    }
    String GetAttributeSeqType(Handle item, int32_t t) override {
        auto it = seqTypes.find({item, t});
        return attributes_ && it != seqTypes.end() ? it->second : String();
    }
    void AddTopText(int32_t q, int32_t line, const String& text) override {
        // A later text for the same q and line replaces the earlier one, but every call is
        // counted: sending one line twice leaves one entry and two sends. RemoveTopTextAll does
        // nothing here, so entries stay until the test clears them.
        topTexts[{q, line}] = text, ++topTextSends;
    }
    void SetTopTextFont(const String& name, float size, bool, bool, int16_t) override {
        topFontName = name, topFontSize = size, ++topFontSets;
    }
    void SetTopTextBackMode(int32_t mode) override { topBackMode = mode; }
    int32_t CaliperPosition() override { return caliperPosition; }
    int32_t ActiveVoiLut() override { return activeVoiLut; }
    void RemoveAllScoutLine() override { scoutLines.clear(), ++scoutRemovals; }
    void SetScoutLinesVisible(bool v) override { scoutLinesVisible = v; }
    void SetScoutLineFontToCellFont() override {}
    std::map<std::tuple<Handle, int32_t, int32_t>, orvoview::viewer::AttrValue> seqValues;
    std::map<std::pair<Handle, int32_t>, String> seqTexts, seqTypes;
    std::map<std::pair<Handle, int32_t>, int32_t> seqCounts;
    std::map<std::pair<int32_t, int32_t>, String> topTexts;
    String topFontName;
    float topFontSize = 0;
    int32_t topTextSends = 0, topFontSets = 0, topBackMode = 0, caliperPosition = 0, activeVoiLut = 0;
    int32_t scoutRemovals = 0;
    bool scoutLinesVisible = false;

    // Display: drawing objects per image, and an image operation as the
    // control does one: it deletes the bitmap it held (borrowed or not) and
    // takes a new one of the given size; the attribute list stays.
    bool Dirty() override { return dirty; }
    void SetDirty(bool d) override { dirty = d; }
    orvoview::ByteVariant SaveObjects() override { return objects; }
    void ReplaceBitmap(int32_t width, int32_t height) {
        // The depth is read before the bitmap is deleted and carried over to the new one; with no
        // known depth it becomes 8. Code that still holds the old bitmap handle is left with a
        // deleted one.
        const Info i = Dim();
        if (bitmap_) h_.Delete(bitmap_);
        bitmap_ = h_.Create(FakeHandles::kBitmap, width, height, i.b ? i.b : 8);
    }
    bool dirty = false;

    // Calibration: the last scale and MetricUnitConstants unit the cell was handed.
    struct Calibration {
        double x = 0, y = 0;
        int32_t unit = 0;
    };
    Calibration calibration;

    // Menus and image commands: each call is recorded by name; the pixel
    // operations replace the bitmap as the control does.
    bool Grayscale() override { return grayscale; }
    int32_t Sharpness() override { return sharpness; }
    void Convert(int32_t bits, bool gray) override {
        // Failing first leaves the bitmap, grayscale and calls as they were.
        if (failOperation) orvo::forms::Raise(380, u"VImage", u"Invalid image");
        // The name tells only 8 from everything else: Convert(8, true) is recorded as "Convert 8
        // gray", and any other depth as "Convert 24". The new bitmap gets the depth actually
        // passed.
        calls.push_back(String(bits == 8 ? u"Convert 8" : u"Convert 24") + (gray ? u" gray" : u""));
        const Info i = Dim();
        if (bitmap_) h_.Delete(bitmap_);
        bitmap_ = h_.Create(FakeHandles::kBitmap, i.w, i.h, bits);
        grayscale = gray;
    }
    void Crop() override { Operation(u"Crop"); }
    void Embed() override { Operation(u"Embed"); }
    void Negative() override { Operation(u"Negative"); }
    void FlipHorizontal() override { Operation(u"FlipHorizontal"); }
    void FlipVertical() override { Operation(u"FlipVertical"); }
    // Only the sign of the angle is recorded. The new bitmap keeps its width and height, as
    // Operation does not swap them for a turn.
    void Rotate(float degrees) override { Operation(degrees < 0 ? u"Rotate -90" : u"Rotate 90"); }
    void SetGridColor(int32_t c) override { gridColor = c; }
    void SetGridData(float x, float y, float w, float h, bool cal, float gw, float gh) override {
        // The flag is stored as 1 or 0 in the fifth place, so the whole call can be compared as
        // one array of floats.
        grid = {x, y, w, h, cal ? 1.0f : 0.0f, gw, gh};
    }
    void SetShowGrid(bool on) override { showGrid = on; }
    int32_t LabelerIndex() override { return labelerIndex; }
    void SetLabelerIndex(int32_t i) override { labelerIndex = i; }
    int32_t LabelerStep() override { return labelerStep; }
    void SetLabelerStep(int32_t s) override { labelerStep = s; }
    // Common path of the pixel commands: a successful call adds its name and puts a new bitmap of
    // the same size in place of the old. A test therefore sees a changed BitmapHandle but the same
    // AttributesHandle.
    void Operation(const String& name) {
        if (failOperation) orvo::forms::Raise(380, u"VImage", u"Invalid image");
        calls.push_back(name);
        const Info i = Dim();
        ReplaceBitmap(i.w, i.h);
    }
    bool grayscale = false, showGrid = false, failOperation = false, noPreviewDib = false;
    int32_t gridColor = 0, labelerIndex = 0, labelerStep = 1;
    std::array<float, 7> grid{};
    std::vector<String> calls;

    // Frame cache: the list "written" (nothing without one); LoadAttributes reads no file.
    void SaveAttributes(const String& file) override {
        // A failed save raises before the list check, so it does so even when no list is held, and
        // nothing is added to savedAttributes.
        if (failSaveAttributes) orvo::forms::Raise(380, u"VImage", u"Unable to save DICOM file");
        if (attributes_) savedAttributes.push_back(file);
    }
    std::vector<String> savedAttributes;
    bool failSaveAttributes = false;

private:
    struct Info {
        int32_t w = 0, h = 0, b = 0;
    };
    // Size and depth live in the registry, not in the cell, so they follow whichever bitmap is
    // held. No bitmap, or one the registry does not find, gives zeros.
    Info Dim() const {
        const FakeHandles::Info* i = h_.Find(bitmap_);
        return i && bitmap_ ? Info{i->width, i->height, i->bits} : Info{};
    }

    FakeHandles& h_;
    Handle bitmap_ = 0, attributes_ = 0;
};

// The decoder over a fake view: a record "decodes" when its FileName is in
// the table of known files; any other file gives the no-picture image.
class FakeDecoder : public orvoview::viewer::IImageDecoder {
public:
    // The defaults let a test register a file by name alone: files[name] is then a 512 by 512
    // image of 16 bits with no modality.
    struct File {
        int32_t width = 512, height = 512, bits = 16;
        String modality;
    };
    // The decoder's own view uses the same registry as the test's cells, so handles can pass
    // between them.
    explicit FakeDecoder(FakeHandles& handles) : h_(handles), view_(handles) {}

    orvoview::viewer::ICell& View() override { return view_; }
    bool LoadImage(orvoview::clsImage& image) override { return LoadImageTo(view_, image, false); }
    bool LoadImageTo(orvoview::viewer::ICell& cell, orvoview::clsImage& image, bool) override {
        // Counted before the lookup, so failed loads are included.
        ++decodes;
        // The cast to a reference throws std::bad_cast for any other kind of cell, so the decoder
        // works only with FakeCell targets.
        auto& fake = dynamic_cast<FakeCell&>(cell);
        auto it = files.find(image.FileName);
        if (it == files.end()) {
            // A failed load still leaves an image in the cell, 64 by 64 at 24 bits without
            // attributes. Callers must go by the return value, not IsImage().
            fake.TakeNewImage(64, 64, 24, false);  // the no-picture image
            return false;
        }
        fake.TakeNewImage(it->second.width, it->second.height, it->second.bits);
        return true;
    }
    String GetModality2(const orvoview::clsImage& image) override {
        // Reads the table only: it neither touches a cell nor counts as a decode.
        auto it = files.find(image.FileName);
        return it == files.end() ? String{} : it->second.modality;
    }
    // Records the request and loads nothing, so decodes stays the same. Each call keeps its own
    // list, which lets a test check both the grouping and the order.
    void ReadAhead(const std::vector<String>& fileNames) override { readAhead.push_back(fileNames); }

    std::map<String, File> files;
    int32_t decodes = 0;
    std::vector<std::vector<String>> readAhead;  // each call's files

private:
    FakeHandles& h_;
    FakeCell view_;
};

}  // namespace orvo_test
