/*
 * Turns the spans an object covers into a flat list of runs and hands it, with the owner's image
 * pixels, to the DIB routines that sum or measure deviation. Both public functions start with
 * Gather, whose result decides whether the pointers in Pixels may be used at all.
 */
#include "kivra/overlay/ScanlineStatistics.h"

#include <vector>

#include "kivra/pixels/DibHistogram.h"
#include "kivra/overlay/CDrawObj.h"
#include "kivra/overlay/CToolOwner.h"

namespace {

// Working set of one call. The header and bits pointers come from the owner and are not freed
// here.
struct Pixels {
    CToolOwner* owner = nullptr;
    BITMAPINFOHEADER* header = nullptr;
    void* bits = nullptr;
    bool isSigned = false;
    std::vector<LONG> runs;  // x, y, length triples
};

bool Gather(CDrawObj& object, Pixels& px) {
    px.owner = object.GetToolOwner();
    if (!px.owner) return false;
    bool isGray = false;
    if (!px.owner->GetImagePixels(&px.header, &px.bits, &px.isSigned, &isGray) || !px.header || !px.bits) return false;
    std::vector<CScanline> lines;
    object.GetScanlines(lines);
    // Three entries a run, which is why the run count passed on is the size divided by 3.
    px.runs.reserve(lines.size() * 3);
    for (const CScanline& s : lines) {
        // Runs of negative length (an inverted rectangle) cover nothing.
        if (s.length <= 0) continue;
        px.runs.push_back(s.x);
        px.runs.push_back(s.y);
        px.runs.push_back(s.length);
    }
    return !px.runs.empty();
}

}  // namespace

float InteriorDensity(CDrawObj& object) {
    Pixels px;
    if (!Gather(object, px)) return 0.0f;
    double sum = 0.0;
    int n = DibScanlinesSum(reinterpret_cast<const BITMAPINFO*>(px.header), px.bits, px.isSigned, px.runs.data(),
                            int(px.runs.size() / 3), 0, 0, &sum);
    if (n == 0) return 0.0f;
    // The division is done in double and then cut toward zero: a sum of 1001 over 2 pixels gives
    // 500.5, and 500 is rescaled.
    return px.owner->StoredToModality(int32_t(sum / double(n)));
}

float InteriorStdDev(CDrawObj& object) {
    Pixels px;
    if (!Gather(object, px)) return 0.0f;
    double sum = 0.0, deviation = 0.0;
    int n = DibScanlinesStdDev(reinterpret_cast<const BITMAPINFO*>(px.header), px.bits, px.isSigned, px.runs.data(),
                               int(px.runs.size() / 3), 0, 0, &sum, &deviation);
    // Without counted pixels the deviation has no meaning, so the count decides and not the value.
    return n != 0 ? float(deviation) : 0.0f;
}
