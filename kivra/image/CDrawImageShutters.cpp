// Display shutter and collimator (read, painted, written back), the mask
// polygon and band, and keeping all image-bound geometry in step with
// crops, flips and rotations.
#include <istream>
#include <cmath>
#include <cstdio>
#include <string>

#include "kivra/dicom/DC3AttributeFactory.h"
#include "kivra/dicom/DC3ListofAttributes.h"
#include "kivra/image/CDrawImage.h"
#include "kivra/image/DrawImageAttributes.h"
#include "kivra/pixels/GeometryHelpers.h"
#include "platform/win32/gdi_owner.h"
#include "platform/win32/wingdi.h"

using namespace drawimage;

// Keeps the shapes tied to the image consistent: shutter and collimator, mask polygon and band,
// and overlay origins. One tag table per kind lets ReadShapes and WriteShapes serve shutter and
// collimator alike, and the two must stay exact inverses because ApplyTransform writes moved
// shapes back to the data set. In memory, shapes use 0-based x, y points and rectangles with
// exclusive right and bottom edges, where an all-zero rectangle means no shape. Mask setters
// rebuild or replace the polygon and then invalidate the display.
struct CDrawImage::ShapeTags {
    uint16_t group;
    uint16_t shape, left, right, upper, lower, centre, radius, vertices;
};

namespace {

const CDrawImage::ShapeTags kShutter = {0x0018, 0x1600, 0x1602, 0x1604, 0x1606, 0x1608, 0x1610, 0x1612, 0x1620};
const CDrawImage::ShapeTags kCollimator = {0x0018, 0x1700, 0x1702, 0x1704, 0x1706, 0x1708, 0x1710, 0x1712, 0x1720};
const CDrawImage::ShapeTags* ShutterTags() { return &kShutter; }
const CDrawImage::ShapeTags* CollimatorTags() { return &kCollimator; }

// Only four zeros count as absent; an empty rectangle elsewhere, such as 5, 5, 5, 5, is still
// treated as a shape.
bool IsZero(const RECT& r) { return r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0; }

// Leaves out untouched when the attribute has no number, so callers must check the result before
// using it.
bool Integer(DC3ListofAttributes* ds, uint16_t g, uint16_t e, int* out) {
    const std::vector<double> v = Numbers(ds, g, e);
    if (v.empty()) return false;
    *out = int(v[0]);
    return true;
}

}  // namespace

// Clears all outputs first. A shape named in the data set counts as present only if its values
// could be read, so a rectangle lacking one edge is ignored as a whole.
void CDrawImage::ReadShapes(const ShapeTags& t, bool* present, RECT* rect, RECT* circle, std::vector<POINT>* polygon) {
    *present = false;
    *rect = *circle = RECT{};
    polygon->clear();
    for (const std::string& shape : Texts(attributes_, t.group, t.shape)) {
        if (shape == "RECTANGULAR") {
            int l, r, u, b;
            // DICOM edges count from 1 and include the last pixel. Left 11 and right 20 become 10
            // and 20, because subtracting 1 and making the right edge exclusive cancel out.
            if (Integer(attributes_, t.group, t.left, &l) && Integer(attributes_, t.group, t.right, &r) &&
                Integer(attributes_, t.group, t.upper, &u) && Integer(attributes_, t.group, t.lower, &b)) {
                *rect = RECT{l - 1, u - 1, r, b};
                *present = true;
            }
        } else if (shape == "CIRCULAR") {
            int radius;
            const std::vector<double> c = Numbers(attributes_, t.group, t.centre);
            if (Integer(attributes_, t.group, t.radius, &radius) && c.size() >= 2) {
                // The centre is given as row\column: 100\200 with radius 50 becomes the box 150,
                // 50, 250, 150. WriteShapes takes the centre back from the middle of this box,
                // equally without a shift of 1.
                const int row = int(c[0]), column = int(c[1]);
                *circle = RECT{column - radius, row - radius, column + radius, row + radius};
                *present = true;
            }
        } else if (shape == "POLYGONAL") {
            const std::vector<double> v = Numbers(attributes_, t.group, t.vertices);
            if (!v.empty()) {
                // Vertices are row\column pairs, swapped here into x, y. An odd number left over
                // at the end is ignored.
                for (size_t i = 0; i + 1 < v.size(); i += 2)
                    polygon->push_back(POINT{LONG(v[i + 1]) - 1, LONG(v[i]) - 1});
                *present = true;
            }
        }
    }
}

void CDrawImage::ReadShutters() {
    ReadShapes(*ShutterTags(), &shutterPresent_, &shutterRect_, &shutterCircle_, &shutterPolygon_);
    shutterColor_ = 0;
    const std::vector<double> p = Numbers(attributes_, 0x0018, 0x1622);
    if (!p.empty()) {
        // The presentation value has 16 bits, and its high byte becomes the gray level: 0x8000
        // gives 0x80. Without the attribute the shutter is black.
        const BYTE v = BYTE((int(p[0]) >> 8) & 0xFF);
        shutterColor_ = RGB(v, v, v);
    }
}

void CDrawImage::ReadCollimator() {
    ReadShapes(*CollimatorTags(), &collimatorPresent_, &collimatorRect_, &collimatorCircle_, &collimatorPolygon_);
}

// Paints straight into the display bitmap; hdc only serves to create a compatible DC. The stored
// pixels are not touched.
void CDrawImage::ApplyShutters(HDC hdc) {
    if (!showDicomShutter_ || !shutterPresent_ || !displayDib_ || !displayDib_->GetHandle()) return;
    OwnedDC mem(CreateCompatibleDC(hdc));
    if (!mem) return;
    SelectedObject display(mem.Get(), displayDib_->GetHandle());
    // Starts as the whole image and shrinks with each shape, so with several shapes only their
    // common area stays visible.
    GdiObject visible(CreateRectRgn(0, 0, width_, height_));
    auto intersect = [&](HRGN made) {
        GdiObject shape(made);
        if (shape) CombineRgn(visible.Get(), visible.Get(), shape.Get(), RGN_AND);
    };
    if (!IsZero(shutterRect_)) intersect(CreateRectRgnIndirect(&shutterRect_));
    if (!IsZero(shutterCircle_)) intersect(CreateEllipticRgnIndirect(&shutterCircle_));
    if (shutterPolygon_.size() >= 3)
        intersect(CreatePolygonRgn(shutterPolygon_.data(), int(shutterPolygon_.size()), WINDING));
    else if (!shutterPolygon_.empty())
        std::fprintf(stderr, "kivra: shutter polygon of %zu point(s) ignored\n", shutterPolygon_.size());
    GdiObject covered(CreateRectRgn(0, 0, width_, height_));
    // Both an empty difference and an error (0) compare as not greater than NULLREGION, so nothing
    // is filled in either case.
    if (CombineRgn(covered.Get(), covered.Get(), visible.Get(), RGN_DIFF) > NULLREGION) {
        GdiObject brush(CreateSolidBrush(shutterColor_));
        FillRgn(mem.Get(), covered.Get(), brush.Get());
    }
}

// ---- mask polygon and band ---------------------------------------------------------

void CDrawImage::SetMaskPolygon(const POINT* points, int count) {
    maskPolygon_.clear();
    // A null pointer or a count of 0 or less removes the polygon.
    if (points && count > 0) maskPolygon_.assign(points, points + count);
    maskPolygonPresent_ = !maskPolygon_.empty();
    InvalidateDisplay();
}

void CDrawImage::SetMaskType(int type) {
    if (type == maskType_) return;
    maskType_ = type;
    // Type 2 builds its polygon from the stored point and line; switching to another type keeps
    // the polygon that is there.
    if (maskType_ == 2) UpdateMaskBand();
    InvalidateDisplay();
}

// The band setters rebuild the polygon whatever the mask type, which replaces one given to
// SetMaskPolygon.
void CDrawImage::SetMaskBandPoint(POINT p) {
    bandPoint_ = p;
    UpdateMaskBand();
    InvalidateDisplay();
}

void CDrawImage::SetMaskBandLine(POINT a, POINT b) {
    bandLine_[0] = a;
    bandLine_[1] = b;
    UpdateMaskBand();
    InvalidateDisplay();
}

void CDrawImage::SetMaskBandActiveArea(float start, float end) {
    bandStart_ = start;
    bandEnd_ = end;
    UpdateMaskBand();
    InvalidateDisplay();
}

// The band lies between two lines parallel to bandLine_, placed at the fractions bandStart_ and
// bandEnd_ of the way from bandPoint_ to the line. Both edges are cut to the image, so width_ and
// height_ must be current.
void CDrawImage::UpdateMaskBand() {
    const double px = bandPoint_.x, py = bandPoint_.y;
    const double l1x = bandLine_[0].x, l1y = bandLine_[0].y;
    const double dx = bandLine_[1].x - l1x, dy = bandLine_[1].y - l1y;
    double qx, qy, ddx, ddy;
    if (dx != 0 || dy != 0) {
        const double f = (dy * (px - l1x) - dx * (py - l1y)) / (dx * dx + dy * dy);
        qx = px - dy * f;
        qy = py + dx * f;
        ddx = dx;
        ddy = dy;
    } else if (px == l1x && py == l1y) {
        maskPolygon_.clear();
        maskPolygonPresent_ = false;
        return;
    } else {
        // When both line ends coincide, that point serves as q, and the edges run at right angles
        // to the connection from bandPoint_. If all three points are equal there is no direction,
        // and the branch above removes the polygon.
        qx = l1x;
        qy = l1y;
        ddx = py - l1y;
        ddy = l1x - px;
    }
    const double ax = px + bandEnd_ * (qx - px), ay = py + bandEnd_ * (qy - py);
    const double bx = px + bandStart_ * (qx - px), by = py + bandStart_ * (qy - py);
    CFloatPoint a0, a1, b0, b1;
    const CFloatPoint dir{float(ddx), float(ddy)};
    BandLineEndPoints(CFloatPoint(float(ax), float(ay)), dir, 0, 0, float(width_), float(height_), &a0, &a1);
    BandLineEndPoints(CFloatPoint(float(bx), float(by)), dir, 0, 0, float(width_), float(height_), &b0, &b1);
    auto pt = [](CFloatPoint p) { return POINT{ToLong(p.x), ToLong(p.y)}; };
    // The corners go round the outline: along one edge from b0 to b1, then back along the other
    // from a1 to a0.
    maskPolygon_ = {pt(a0), pt(b0), pt(b1), pt(a1)};
    maskPolygonPresent_ = true;
}

// ---- geometry transforms -------------------------------------------------------------

namespace {

// m holds the 2 x 2 matrix row by row, followed by the x and y shift.
POINT Map(const float m[6], LONG x, LONG y) {
    return POINT{ToLong(double(m[0]) * x + double(m[1]) * y + m[4]),
                 ToLong(double(m[2]) * x + double(m[3]) * y + m[5])};
}

void MapRect(const float m[6], RECT* r) {
    // An absent shape must stay all zero; a shift would otherwise turn it into a real one.
    if (IsZero(*r)) return;
    // Two opposite corners suffice for scaling, flips and quarter turns, but their order may
    // change. Mirrored in a width of 100, edges 10 and 30 become 90 and 70 and are sorted to 70
    // and 90.
    const POINT a = Map(m, r->left, r->top), b = Map(m, r->right, r->bottom);
    *r = RECT{a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y, a.x < b.x ? b.x : a.x, a.y < b.y ? b.y : a.y};
}

void MapPoints(const float m[6], std::vector<POINT>* points) {
    for (POINT& p : *points) p = Map(m, p.x, p.y);
}

}  // namespace

// Moves only the position of each overlay; its bits are not changed here. Origins count from 1, so
// they are converted to a 0-based box and back.
void CDrawImage::ApplyTransform(const float m[6]) {
    for (size_t i = 0; i < overlayPlanes_.size(); ++i) {
        const CDibSectionLite& plane = *overlayPlanes_[i];
        POINT& o = overlayOrigins_[i];
        RECT box{o.x - 1, o.y - 1, o.x - 1 + plane.GetWidth(), o.y - 1 + plane.GetHeight()};
        MapRect(m, &box);
        o = POINT{box.left + 1, box.top + 1};
    }
    MapRect(m, &shutterCircle_);
    MapRect(m, &shutterRect_);
    MapPoints(m, &shutterPolygon_);
    // Written back only when present, so an image without a shutter does not gain or lose shutter
    // attributes here.
    if (shutterPresent_) WriteShapes(*ShutterTags(), shutterRect_, shutterCircle_, shutterPolygon_);
    MapRect(m, &collimatorCircle_);
    MapRect(m, &collimatorRect_);
    MapPoints(m, &collimatorPolygon_);
    if (collimatorPresent_) WriteShapes(*CollimatorTags(), collimatorRect_, collimatorCircle_, collimatorPolygon_);
    bandPoint_ = Map(m, bandPoint_.x, bandPoint_.y);
    bandLine_[0] = Map(m, bandLine_[0].x, bandLine_[0].y);
    bandLine_[1] = Map(m, bandLine_[1].x, bandLine_[1].y);
    // The finished mask polygon is mapped directly, not rebuilt from the band, so a polygon set by
    // hand moves along too.
    MapPoints(m, &maskPolygon_);
    InvalidateDisplay();
}

// Scales first, then shifts: a horizontal flip is sx = -1 with dx equal to the width.
void CDrawImage::TransformGeometry(float sx, float sy, float dx, float dy) {
    const float m[6] = {sx, 0, 0, sy, dx, dy};
    ApplyTransform(m);
}

// Attributes of a missing shape are removed, so that no old values remain beside the new shape
// list. Without a data set nothing happens.
void CDrawImage::WriteShapes(const ShapeTags& t, const RECT& rect, const RECT& circle,
                             const std::vector<POINT>& polygon) {
    if (!attributes_) return;
    auto put = [this, &t](uint16_t element, const std::string& text) {
        DC3Attribute* a = nullptr;
        int error = 0;
        CreateAttributeFromText(DC3Tag(t.group, element), text.c_str(), &a, &error);
        // After ReplaceAttribute the attribute is no longer deleted here; one that failed to parse
        // is freed and the old element stays.
        if (a && !error) attributes_->ReplaceAttribute(a);
        else delete a;
    };
    auto remove = [this, &t](uint16_t element) { attributes_->RemoveAttribute(DC3Tag(t.group, element)); };
    std::string shapes;
    auto addShape = [&shapes](const char* s) {
        if (!shapes.empty()) shapes += '\\';
        shapes += s;
    };
    if (!IsZero(rect)) {
        addShape("RECTANGULAR");
        put(t.left, std::to_string(rect.left + 1));
        put(t.right, std::to_string(rect.right));
        put(t.upper, std::to_string(rect.top + 1));
        put(t.lower, std::to_string(rect.bottom));
    } else {
        for (uint16_t e : {t.left, t.right, t.upper, t.lower}) remove(e);
    }
    if (!IsZero(circle)) {
        addShape("CIRCULAR");
        // The radius comes from the width alone, rounded down to whole pixels.
        put(t.radius, std::to_string((circle.right - circle.left) / 2));
        put(t.centre,
            std::to_string((circle.top + circle.bottom) / 2) + "\\" + std::to_string((circle.left + circle.right) / 2));
    } else {
        remove(t.radius);
        remove(t.centre);
    }
    if (!polygon.empty()) {
        addShape("POLYGONAL");
        std::string v;
        for (const POINT& p : polygon) {
            if (!v.empty()) v += '\\';
            v += std::to_string(p.y + 1) + "\\" + std::to_string(p.x + 1);
        }
        put(t.vertices, v);
    } else {
        remove(t.vertices);
    }
    // Shape names are joined by backslashes into one multi-valued element, which is removed when
    // no shape is left.
    if (!shapes.empty()) put(t.shape, shapes);
    else remove(t.shape);
}
