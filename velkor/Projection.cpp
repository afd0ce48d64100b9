#include "velkor/Projection.h"

#include <cmath>
#include <limits>

namespace velkor {

namespace {

struct Vec {
    double x, y, z;
};

Vec Add(Vec a, Vec b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec Sub(Vec a, Vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec Scale(Vec a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double Dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec FromArray(const double* v) { return {v[0], v[1], v[2]}; }

// Truncation toward zero; far-off or undefined values (a zero spacing) are
// held to the 32-bit range instead of being undefined behaviour.
int32_t ToPixel(double v) {
    if (std::isnan(v)) return 0;
    if (v >= double(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    if (v <= double(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
    return int32_t(v);
}

}  // namespace

void ProjectImage(const ImageData& a, const ImageData& b, int32_t corners[8], int32_t endpoints[4]) {
    const Vec row = FromArray(&a.transmat[0]);
    const Vec column = FromArray(&a.transmat[3]);
    Vec c[4];
    c[0] = FromArray(a.position);
    c[1] = Add(c[0], Scale(row, a.size[0]));
    c[2] = Add(c[1], Scale(column, a.size[1]));
    c[3] = Add(c[0], Scale(column, a.size[1]));

    // Into b's frame: u along b's rows, v down its columns, w off its plane.
    const Vec origin = FromArray(b.position);
    const Vec bRow = FromArray(&b.transmat[0]);
    const Vec bColumn = FromArray(&b.transmat[3]);
    const Vec bNormal = FromArray(&b.transmat[6]);
    Vec local[4];
    for (int i = 0; i < 4; ++i) {
        const Vec d = Sub(c[i], origin);
        local[i] = {Dot(d, bRow), Dot(d, bColumn), Dot(d, bNormal)};
        corners[2 * i] = ToPixel(local[i].x / b.spacing[0] + 0.5);
        corners[2 * i + 1] = ToPixel(local[i].y / b.spacing[1] + 0.5);
    }

    // The start corner of an edge belongs to it and the end corner does not,
    // so a plane through a corner yields that corner once.
    int found = 0;
    for (int i = 0; i < 4 && found < 2; ++i) {
        const Vec s = local[i];
        const Vec delta = Sub(local[(i + 1) % 4], s);
        if (std::fabs(delta.z) <= 1e-6) continue;
        const double t = -s.z / delta.z;
        if (t < 0 || t >= 1) continue;
        const Vec p = Add(s, Scale(delta, t));
        endpoints[2 * found] = ToPixel(p.x / b.spacing[0] + 0.5);
        endpoints[2 * found + 1] = ToPixel(p.y / b.spacing[1] + 0.5);
        ++found;
    }
}

}  // namespace velkor
