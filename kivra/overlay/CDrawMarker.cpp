/*
 * Strokes the vertex list as one polyline that mixes with the image beneath it.
 */
#include "kivra/overlay/CDrawMarker.h"

#include "kivra/overlay/CVecPoints.h"
#include "kivra/overlay/PHStreamRegistry.h"

namespace {
const PHStreamRegistration kMarkerRecord(plkToolMarker, &CDrawMarker::Create);
}

CDrawObj* CDrawMarker::Create() { return new CDrawMarker(); }

CDrawMarker::CDrawMarker() {
    CPenHolder::SetStyle(PS_INSIDEFRAME);
    // This stores a pen width of 9, and GetWidth gives back 3; code that asks CPenHolder directly
    // sees the 9.
    SetWidth(3);
}

CDrawMarker::CDrawMarker(const RECT& r) : CPositionHolder(r), CDrawPoly(r) {
    CPenHolder::SetStyle(PS_INSIDEFRAME);
    SetWidth(3);
}

void CDrawMarker::SetWidth(int width) { CPenHolder::SetWidth(int(TruncToLong(3.0 * width))); }
int CDrawMarker::GetWidth() const { return CPenHolder::GetWidth() / 3; }

void CDrawMarker::Draw(HDC dc) {
    PrepareDC(dc);
    std::vector<POINT> v = GetScaledVertices();
    // The pen and the image are combined with a bitwise AND: white takes the pen's colour and
    // black stays black.
    int oldRop = SetROP2(dc, R2_MASKPEN);
    if (!v.empty()) Polyline(dc, v.data(), int(v.size()));
    SetROP2(dc, oldRop);
    RestoreDC(dc);
}
