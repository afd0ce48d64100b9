/*
 * Works out which patient directions lie at the four edges of an image and keeps those captions
 * right as the image is flipped or turned. AddOrientationTexts reads the directions once into
 * mOrientText, and mOrientMap says which of the four texts each edge shows at present. Flips and
 * turns change only the map, through UpdateDCMOrientationPosition; UpdateDCMOrientation then
 * rewrites the captions of the existing overlay items and sends them to the cell. Edges and map
 * entries count from 1, in the order top, right, bottom, left.
 */
#include "orvoview/viewer/engine/Orientation.h"

#include <cmath>
#include <optional>

#include "orvoview/viewer/engine/ViewerTopTextColl.h"
#include "platform/forms/core/Conversion.h"
#include "orvoview/core/DicomTags.h"

namespace orvoview::viewer {

namespace {

struct Edge {
    const char16_t* key;
    int32_t quadrant;
};
// The order must match mOrientText and mOrientMap, since one edge number indexes all three.
constexpr Edge kEdges[4] = {{u"OTopCenter", qcTopCenter},
                            {u"ORightCenter", qcRightCenter},
                            {u"OBottomCenter", qcBottomCenter},
                            {u"OLeftCenter", qcLeftCenter}};

// A value of (0020,0037) as a number; text that is not one reads as 0.
float Component(const AttrValue& v) {
    if (const double* d = std::get_if<double>(&v)) return std::isfinite(*d) ? float(*d) : 0.0f;
    if (const String* s = std::get_if<String>(&v)) {
        // The limit keeps the double within a float's range, so the narrowing is defined.
        const double d = orvo::forms::Val(*s);
        return std::isfinite(d) && std::fabs(d) < 1e30 ? float(d) : 0.0f;
    }
    return 0.0f;
}

}  // namespace

String OrientationLetters(float x, float y, float z) {
    const char16_t lx = x < 0 ? u'R' : u'L', ly = y < 0 ? u'A' : u'P', lz = z < 0 ? u'F' : u'H';
    float ax = std::fabs(x), ay = std::fabs(y), az = std::fabs(z);
    const float kMin = 0.0001f;
    String out;
    // Each pass takes the largest component left and zeroes it, so the next pass finds the next
    // largest. (0.8, -0.6, 0) gives L, then A, then stops because nothing exceeds kMin: "LA".
    for (int pass = 0; pass < 3; ++pass) {
        if (ax > kMin && ax > ay && ax > az) {
            out += lx;
            ax = 0;
        } else if (ay > kMin && ay > ax && ay > az) {
            out += ly;
            ay = 0;
        } else if (az > kMin && az > ax && az > ay) {
            out += lz;
            az = 0;
        } else {
            break;
        }
    }
    return out;
}

String OppositeOrientation(const String& letters) {
    String out;
    for (char16_t c : letters) {
        switch (c) {
        case u'R': out += u'L'; break;
        case u'L': out += u'R'; break;
        case u'A': out += u'P'; break;
        case u'P': out += u'A'; break;
        case u'H': out += u'F'; break;
        case u'F': out += u'H'; break;
        default: break;
        }
    }
    return out;
}

void ReadPatientOrientation(ICell& View, String& row, String& column) {
    row = AttrText(View.GetAttributeValue(dicomtag::PatientOrientation, 0));
    column = AttrText(View.GetAttributeValue(dicomtag::PatientOrientation, 1));
}

void clsTopTextColl::ResetOrientationMap() { mOrientMap = {1, 2, 3, 4}; }

String clsTopTextColl::OrientationCaption(int32_t edge, int32_t caliper) const {
    // Two steps of lookup, both from 1: after one -90 turn of a fresh map, edge 1 holds 4, so the
    // top shows the left text.
    String text = mOrientText[size_t(mOrientMap[size_t(edge - 1)] - 1)];
    // Room for the caliper ruler on its side.
    if (edge == 2 && caliper == plkCaliperPositionRight) text += u"   ";
    if (edge == 4 && caliper == plkCaliperPositionLeft) text = u"   " + text;
    return text;
}

void clsTopTextColl::AddOrientationTexts(ICell& View) {
    mHasOrientation = true;
    String top, right, bottom, left;
    const AttrValue iop = View.GetAttributeValue(dicomtag::ImageOrientationPatient, 0);
    if (!std::holds_alternative<std::monostate>(iop)) {
        float v[6];
        v[0] = Component(iop);  // the value just read
        for (int i = 1; i < 6; ++i) v[i] = Component(View.GetAttributeValue(dicomtag::ImageOrientationPatient, i));
        // In DICOM the last three values are the direction down the columns, so they name the
        // bottom edge; the first three run along the rows and name the right edge.
        bottom = OrientationLetters(v[3], v[4], v[5]);
        top = OppositeOrientation(bottom);
        right = OrientationLetters(v[0], v[1], v[2]);
        left = OppositeOrientation(right);
    } else {
        String row, column;
        ReadPatientOrientation(View, row, column);
        bottom = column;
        top = OppositeOrientation(column);
        right = row;
        left = OppositeOrientation(row);
    }
    mOrientText = {top, right, bottom, left};
    // Entries run from 1 to 4, so a 0 marks a map not set yet; used as it is, it would index
    // before the first text. A map already turned is kept.
    if (mOrientMap[0] == 0) ResetOrientationMap();
    const int32_t caliper = View.CaliperPosition();  // the same for all four edges
    for (int32_t edge = 1; edge <= 4; ++edge) {
        const Edge& e = kEdges[edge - 1];
        const String text = OrientationCaption(edge, caliper);
        // A second orientation record would add the same keys: the first set stays.
        if (clsTopText* existing = Find(e.key)) existing->Caption = text;
        else Add(e.quadrant, 1, text, e.key);
    }
}

void clsTopTextColl::UpdateDCMOrientationPosition(int16_t Index) {
    if (mOrientMap[0] == 0) ResetOrientationMap();
    // The new map is built from a copy, because each entry comes from an old one and the turns add
    // up over successive calls.
    const std::array<int32_t, 4> m = mOrientMap;
    switch (Index) {
    case 32: mOrientMap = {m[0], m[3], m[2], m[1]}; break;   // flip left-right
    case 33: mOrientMap = {m[2], m[1], m[0], m[3]}; break;   // flip upside-down
    // Each edge takes the text of its neighbour counter-clockwise: {1, 2, 3, 4} becomes {4, 1, 2,
    // 3}, so the left text moves to the top and the top text to the right.
    case 34: mOrientMap = {m[3], m[0], m[1], m[2]}; break;   // rotate -90
    case 35: mOrientMap = {m[1], m[2], m[3], m[0]}; break;   // rotate 90
    case 235: mOrientMap = {m[2], m[3], m[0], m[1]}; break;  // half turn
    default: ResetOrientationMap(); break;
    }
}

void clsTopTextColl::UpdateDCMOrientation(ICell& View, int16_t Index, int16_t Index2) {
    // An Index of 1000 leaves the map as it is, while other unlisted values reset it. The map is
    // updated even when Full is off, so texts added later start from the current position.
    if (Index != 1000) UpdateDCMOrientationPosition(Index);
    if (Index2 > 0) UpdateDCMOrientationPosition(Index2);
    if (!Full) return;
    if (mHasOrientation) {
        std::optional<int32_t> caliper;  // asked once, when an edge has a text
        for (int32_t edge = 1; edge <= 4; ++edge) {
            clsTopText* item = Find(kEdges[edge - 1].key);
            if (!item) continue;
            if (!caliper) caliper = View.CaliperPosition();
            item->Caption = OrientationCaption(edge, *caliper);
            SendTopTextItem(View, *item);
        }
    }
    DrawMammoLabel(View);
}

}  // namespace orvoview::viewer
