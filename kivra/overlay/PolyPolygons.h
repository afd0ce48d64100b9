// The vertex lists both poly-polygon objects keep: flat indexing for the
// handles, per-polygon indexing for hosts, bounds, drawing and the vertex block
// of their records.
#pragma once

#include <cstdint>
#include <vector>

#include "kivra/overlay/CVecPoints.h"
#include "kivra/overlay/PHByteStream.h"
#include "kivra/overlay/PHStreamRegistry.h"
#include "platform/win32/wintypes.h"

namespace polypoly {

using Polygons = std::vector<std::vector<POINT>>;

int PointCount(const Polygons& polygons);
// The flat vertex k (0-based, through the polygons in order), or null.
POINT* FlatVertex(Polygons& polygons, int k);
const POINT* FlatVertex(const Polygons& polygons, int k);
// Indices may come from a host: outside the lists they address nothing ((0, 0)).
POINT GetVertex(const Polygons& polygons, int32_t vertex, int32_t polygon);
void SetVertex(Polygons& polygons, int32_t vertex, POINT p, int32_t polygon);
// Drops the last vertex of that polygon, if it has one.
void RemoveLastVertex(Polygons& polygons, int32_t polygon);

void Grow(RECT& r, POINT p);
// The bounds of every vertex moved by offset; r is left alone (false) when there is none.
bool VertexBounds(const Polygons& polygons, POINT offset, RECT* r);

// Each non-empty polygon as an open polyline.
void DrawPolylines(HDC dc, const Polygons& drawn);

// Polygon count, then per polygon its vertex count and vertices.
void WriteVertices(PHOutStream& out, const Polygons& polygons);
// The vertex blocks of count polygons; left is what the record has after the
// counts. Every vertex count must fit the record. Calls startPolygon(i) before
// polygon i's vertices and vertex(v, i, last) for each, last for the record's
// final one. False (stream failed) on a short or oversized block.
template <class Start, class Vertex>
bool ReadVertices(PHInStream& in, int32_t count, int64_t left, Start&& startPolygon, Vertex&& vertex) {
    for (int32_t i = 0; i < count; ++i) {
        int32_t n = 0;
        if (!in.ReadI32(n)) return false;
        if (!RecordCountFits(n, 8, left, 4)) {
            in.SetFailBad();
            return false;
        }
        left -= 8 * int64_t(n);
        startPolygon(i);
        for (int32_t k = 0; k < n; ++k) {
            POINT v{};
            in.ReadI32(v.x);
            if (!in.ReadI32(v.y)) return false;
            vertex(ClampPoint(v), i, i == count - 1 && k == n - 1);
        }
    }
    return true;
}

}  // namespace polypoly
