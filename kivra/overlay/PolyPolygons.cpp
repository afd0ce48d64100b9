/*
 * Works on a list of vertex lists, addressed either by one running index or by a polygon and
 * vertex pair. Out-of-range indices are absorbed here, so lookups give null or (0, 0) and changes
 * do nothing. The bounds, drawing and writing functions walk the polygons in list order.
 */
#include "kivra/overlay/PolyPolygons.h"

#include <algorithm>

#include "platform/win32/wingdi.h"

namespace polypoly {

int PointCount(const Polygons& polygons) {
    size_t n = 0;
    for (const auto& p : polygons) n += p.size();
    return int(n);
}

POINT* FlatVertex(Polygons& polygons, int k) {
    if (k < 0) return nullptr;
    for (auto& poly : polygons) {
        if (size_t(k) < poly.size()) return &poly[size_t(k)];
        // Takes off the vertices passed so far. With polygons of 3 and 4 vertices, k = 5 becomes
        // 2, the third vertex of the second polygon; empty polygons take nothing off.
        k -= int(poly.size());
    }
    return nullptr;
}

// Dropping const is harmless because the other overload only reads, and the result is const again.
const POINT* FlatVertex(const Polygons& polygons, int k) { return FlatVertex(const_cast<Polygons&>(polygons), k); }

POINT GetVertex(const Polygons& polygons, int32_t vertex, int32_t polygon) {
    if (polygon < 0 || size_t(polygon) >= polygons.size()) return POINT{0, 0};
    const auto& poly = polygons[size_t(polygon)];
    return vertex >= 0 && size_t(vertex) < poly.size() ? poly[size_t(vertex)] : POINT{0, 0};
}

void SetVertex(Polygons& polygons, int32_t vertex, POINT p, int32_t polygon) {
    if (polygon < 0 || size_t(polygon) >= polygons.size()) return;
    auto& poly = polygons[size_t(polygon)];
    if (vertex >= 0 && size_t(vertex) < poly.size()) poly[size_t(vertex)] = p;
}

void RemoveLastVertex(Polygons& polygons, int32_t polygon) {
    if (polygon >= 0 && size_t(polygon) < polygons.size() && !polygons[size_t(polygon)].empty())
        polygons[size_t(polygon)].pop_back();
}

void Grow(RECT& r, POINT p) {
    r.left = std::min(r.left, p.x);
    r.top = std::min(r.top, p.y);
    r.right = std::max(r.right, p.x);
    r.bottom = std::max(r.bottom, p.y);
}

bool VertexBounds(const Polygons& polygons, POINT offset, RECT* r) {
    bool any = false;
    for (const auto& poly : polygons)
        for (const POINT& v : poly) {
            POINT a{v.x + offset.x, v.y + offset.y};
            // The first vertex seeds the box, so whatever *r held before cannot widen it.
            if (!any) *r = RECT{a.x, a.y, a.x, a.y};
            else Grow(*r, a);
            any = true;
        }
    return any;
}

void DrawPolylines(HDC dc, const Polygons& drawn) {
    for (const auto& poly : drawn)
        if (!poly.empty()) Polyline(dc, poly.data(), int(poly.size()));
}

void WriteVertices(PHOutStream& out, const Polygons& polygons) {
    out.WriteI32(int32_t(polygons.size()));
    for (const auto& poly : polygons) {
        // An empty polygon still writes its count of 0, which keeps the polygon count and later
        // indices right for ReadVertices.
        out.WriteI32(int32_t(poly.size()));
        for (const POINT& v : poly) {
            out.WriteI32(v.x);
            out.WriteI32(v.y);
        }
    }
}

}  // namespace polypoly
