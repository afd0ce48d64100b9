// The pen objects made of a fixed number of points (the line, the angle and the
// three-point angle) share one body: their records (N points, Size bytes, Size16
// in the 16-bit form, which carries the point count) and their point handles.
#pragma once

#include "kivra/overlay/CDrawObj.h"
#include "kivra/overlay/CMeasureHolder.h"
#include "kivra/overlay/CPolyHanHolder.h"
#include "kivra/overlay/ObjectOf.h"

template <int N, int32_t Size, int32_t Size16>
class CPointShape : public CDrawObj, public ObjectOf, public virtual CPolyHanHolder, public virtual CMeasureHolder {
public:
    int32_t GetStreamSize() override { return Size; }
    int32_t GetStreamSize16() override { return Size16; }
    PHInStream& Read(PHInStream& in, int32_t& remaining) override;
    PHOutStream& Write(PHOutStream& out) override;
    PHInStream& Read16(PHInStream& in, int32_t& remaining) override;
    PHOutStream& Write16(PHOutStream& out) override;

    // Handle h is point h - 1; moving one re-measures and tells the owner.
    void GetHandlePoint(POINT& out, int handle) override;
    void MoveHandle(int handle, int x, int y) override;
    int GetHandleCount() override { return GetPointCount(); }
};

// The three shapes; their members are instantiated once, in CPointShape.cpp.
using CLineShape = CPointShape<2, 34, 16>;
using CAng3Shape = CPointShape<3, 42, 20>;
using CAngleShape = CPointShape<4, 50, 24>;
extern template class CPointShape<2, 34, 16>;
extern template class CPointShape<3, 42, 20>;
extern template class CPointShape<4, 50, 24>;
