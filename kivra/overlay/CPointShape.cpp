/*
 * Reads and writes fixed-size point records in two forms and lets each point be dragged by its
 * handle. The point_record functions do the work on the records, while the code here keeps count
 * of the bytes left and reports changes.
 */
#include "kivra/overlay/CPointShape.h"

#include "kivra/overlay/CToolOwner.h"
#include "kivra/overlay/PointRecords.h"

template <int N, int32_t Size, int32_t Size16>
PHInStream& CPointShape<N, Size, Size16>::Read(PHInStream& in, int32_t& remaining) {
    // The byte count drops only after a successful read, so a failed record leaves remaining as it
    // was.
    if (point_record::Read(*this, in, N)) remaining -= Size;
    return in;
}

template <int N, int32_t Size, int32_t Size16>
PHOutStream& CPointShape<N, Size, Size16>::Write(PHOutStream& out) {
    point_record::Write(*this, out, N);
    return out;
}

template <int N, int32_t Size, int32_t Size16>
PHInStream& CPointShape<N, Size, Size16>::Read16(PHInStream& in, int32_t& remaining) {
    if (point_record::Read16(*this, in, N, true)) remaining -= Size16;
    return in;
}

template <int N, int32_t Size, int32_t Size16>
PHOutStream& CPointShape<N, Size, Size16>::Write16(PHOutStream& out) {
    point_record::Write16(*this, out, N, true);
    return out;
}

template <int N, int32_t Size, int32_t Size16>
void CPointShape<N, Size, Size16>::GetHandlePoint(POINT& out, int handle) {
    out = point_record::PointAt(*this, handle - 1);
}

template <int N, int32_t Size, int32_t Size16>
void CPointShape<N, Size, Size16>::MoveHandle(int handle, int x, int y) {
    int i = handle - 1;
    if (i < 0 || i >= GetPointCount()) return;
    POINT p = point_record::PointAt(*this, i);
    if (p.x == x && p.y == y) return;
    SetPoint(i, POINT{x, y});
    // The point and bounds are updated before the event and the label refresh, so both see the new
    // position.
    RecalcBounds();
    SetScaling(true);
    if (IsProbe() && GetOwner()) GetOwner()->FireObjectIsChanging(GetId());
    if (GetLabel()) GetLabel()->RefreshLabelText(1);
    InvalidateThroughOwner();
}

// Each extra point adds 8 bytes to the first size (34, 42, 50) and 4 to the 16-bit one (16, 20,
// 24).
template class CPointShape<2, 34, 16>;
template class CPointShape<3, 42, 20>;
template class CPointShape<4, 50, 24>;
