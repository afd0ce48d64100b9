// The open polyline; base of the polygons and the marker. Vertices are kept
// unscaled; drawing and measuring use them under the list's scale factors.
#pragma once

#include "kivra/KIVRALibConstants.h"
#include "kivra/overlay/CDrawObj.h"
#include "kivra/overlay/CMeasureHolder.h"
#include "kivra/overlay/CPolyHanHolder.h"
#include "kivra/overlay/ObjectOf.h"

class CDrawPoly : public CDrawObj, public ObjectOf, public virtual CPolyHanHolder, public virtual CMeasureHolder {
public:
    static CDrawObj* Create();

    CDrawPoly();
    explicit CDrawPoly(const RECT& r);

    int32_t GetType() override { return plkToolPolyline; }
    PHCreator GetCreator() override { return &Create; }
    // 30 + 8 per vertex.
    int32_t GetStreamSize() override { return 30 + 8 * GetPointCount(); }
    // 8 + 4 per vertex (at most 65535 vertices travel).
    int32_t GetStreamSize16() override;
    PHInStream& Read(PHInStream& in, int32_t& remaining) override;
    PHOutStream& Write(PHOutStream& out) override;
    PHInStream& Read16(PHInStream& in, int32_t& remaining) override;
    PHOutStream& Write16(PHOutStream& out) override;
    void Draw(HDC dc) override;
    bool HasMeasure() override { return true; }
    // Sum of the calibrated edge lengths (closed shapes add the closing edge).
    float GetLength() override;

    // The vertices under the list's scale factors.
    std::vector<POINT> GetScaledVertices() const;

protected:
    // The polyline body without its own size bookkeeping; extra is the number
    // of body bytes that follow the link word (the filled polygon's fields).
    bool ReadPolyBody(PHInStream& in, int32_t remaining, int32_t extra);
    void WritePolyBody(PHOutStream& out);
};
