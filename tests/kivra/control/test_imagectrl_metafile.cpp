// LoadMetafile: polylines and polygons of a Windows metafile become one
// poly-polygon object whose physical size comes from the placeable header.
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <fstream>

#include "kivra/overlay/CDrawPPoly.h"
#include "imagectrl_support.h"

using namespace imagectrl_test;

namespace {

// Builds small Windows metafiles byte by byte, saves them in a temporary directory, loads them
// through the control's automation method and then inspects layer 0. Every Wmf call appends to one
// buffer, so the calls must run in file order: Placeable when a physical size is wanted, Header,
// the records, End, then Save. One test checks the object made from good records, the other that a
// zero scale, an unreadable file or a metafile without lines leaves the layer empty.
struct Wmf {
    std::vector<uint8_t> bytes;
    // Low byte first, as metafiles store words. Negative coordinates come out in two's complement:
    // -40 is 0xFFD8 and is written as D8 FF.
    void U16(int v) { bytes.push_back(uint8_t(v)), bytes.push_back(uint8_t(v >> 8)); }
    void U32(uint32_t v) { U16(int(v & 0xFFFF)), U16(int(v >> 16)); }
    // The box divided by inch gives the size in inches. The closing checksum word is written as 0,
    // and the tests expect the size to be used all the same.
    void Placeable(int l, int t, int r, int b, int inch) {
        U32(0x9AC6CDD7);
        U16(0);
        U16(l), U16(t), U16(r), U16(b), U16(inch);
        U32(0);
        U16(0);
    }
    void Header() { U16(1), U16(9), U16(0x300), U32(0), U16(0), U32(0), U16(0); }
    void Poly(int function, std::vector<POINT> pts) {
        // Record sizes count 16-bit words, the size field included: two for the size, one each for
        // function and count, two per point. Three points give 10.
        U32(uint32_t(4 + 2 * pts.size()));
        U16(function);
        U16(int(pts.size()));
        for (POINT p : pts) U16(p.x), U16(p.y);
    }
    void Record(int function, std::vector<int> params) {
        U32(uint32_t(3 + params.size()));
        U16(function);
        for (int p : params) U16(p);
    }
    void End() { Record(0, {}); }
    std::string Save(const std::filesystem::path& p) {
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before a caller can load the file.
        std::ofstream(p, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return p.string();
    }
};

// The caller owns the string and must release it with VariantClear after the call.
VARIANT Text(const std::string& s) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(orvo::ToUtf16(s).c_str());
    return v;
}

}  // namespace

TEST(ImageCtrlMetafile, PolylinesAndPolygonsBecomeOneObject) {
    TempDir dir;
    Wmf w;
    w.Placeable(0, 0, 1440, 720, 1440);
    w.Header();
    w.Record(0x0418, {0, 0, 10, 10});  // an ellipse: skipped
    w.Poly(0x0325, {{10, 10}, {20, 10}, {20, 30}});
    w.Poly(0x0324, {{0, 0}, {-40, 5}, {7, -9}});
    w.End();
    const std::string file = w.Save(dir.path / "shape.wmf");

    Control c;
    VARIANT name = Text(file);
    EXPECT_EQ(c.Method(u"LoadMetafile", {name, VarF(2.0f), VarF(3.0f)}), S_OK) << c.lastError;
    const auto& layer = c.Object()->GetLayer(0);
    ASSERT_EQ(layer.size(), 1u);
    auto* poly = dynamic_cast<CDrawPPoly*>(layer.front());
    ASSERT_NE(poly, nullptr);
    ASSERT_EQ(poly->GetPolygons().size(), 2u);
    EXPECT_EQ(poly->GetPolygons()[0].size(), 3u);
    EXPECT_EQ(poly->GetPolygons()[1].size(), 4u);  // closed with its first point again
    // 1440 units at 1440 per inch are 1 inch, or 25.4 mm; the 720 units of height are half that.
    EXPECT_FLOAT_EQ(poly->GetPhysicalWidth(), 25.4f);
    EXPECT_FLOAT_EQ(poly->GetPhysicalHeight(), 12.7f);
    EXPECT_FLOAT_EQ(poly->GetUserScaleX(), 2.0f);
    EXPECT_FLOAT_EQ(poly->GetUserScaleY(), 3.0f);
    RECT r;
    poly->GetRect(r);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    // The drawn shape moved with the rectangle: its box is the rectangle.
    RECT drawn{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    for (const auto& polygon : poly->GetDrawnPolygons())
        for (POINT p : polygon) {
            drawn.left = std::min(drawn.left, p.x), drawn.top = std::min(drawn.top, p.y);
            drawn.right = std::max(drawn.right, p.x), drawn.bottom = std::max(drawn.bottom, p.y);
        }
    // One unit of slack on each side leaves room for rounding when the points are scaled into the
    // rectangle.
    EXPECT_LE(std::abs(drawn.left - r.left), 1);
    EXPECT_LE(std::abs(drawn.top - r.top), 1);
    EXPECT_LE(std::abs(drawn.right - r.right), 1);
    EXPECT_LE(std::abs(drawn.bottom - r.bottom), 1);
    EXPECT_FALSE(poly->IsBeingCreated());
    EXPECT_EQ(c.Get(u"Dirty"), 1);
    EXPECT_TRUE(c.sink.Of(16).empty());  // added without NewObject
    VariantClear(&name);
}

TEST(ImageCtrlMetafile, FailuresAndMetafilesWithoutLines) {
    TempDir dir;
    Wmf only;
    only.Header();
    only.Record(0x0418, {0, 0, 10, 10});
    only.Poly(0x0325, {});  // no points: nothing to add
    only.End();
    const std::string ellipses = only.Save(dir.path / "ellipse.wmf");
    Wmf broken;
    broken.Header();
    // Counted in words, this is 0xFFFFFFFE bytes, which also overflows a signed 32-bit byte count.
    broken.U32(0x7FFFFFFF);  // a record size past the end of the file
    broken.U16(0x0325);
    const std::string cut = broken.Save(dir.path / "cut.wmf");
    std::ofstream(dir.path / "text.wmf") << "not a metafile at all";

    struct Case {
        std::string file;
        float sx;
        HRESULT hr;
        const char* error;
    } cases[] = {
        {ellipses, 1.0f, S_OK, ""},
        {cut, 1.0f, S_OK, ""},
        {ellipses, 0.0f, DISP_E_EXCEPTION, "Invalid scale"},
        {(dir.path / "text.wmf").string(), 1.0f, DISP_E_EXCEPTION, "Invalid metafile"},
        {(dir.path / "missing.wmf").string(), 1.0f, DISP_E_EXCEPTION, "Invalid metafile"},
    };
    for (Case& k : cases) {
        Control c;
        VARIANT name = Text(k.file);
        EXPECT_EQ(c.Method(u"LoadMetafile", {name, VarF(k.sx), VarF(1.0f)}), k.hr) << k.file;
        EXPECT_EQ(c.lastError, k.error) << k.file;
        EXPECT_TRUE(c.Object()->GetLayer(0).empty()) << k.file;
        VariantClear(&name);
    }
}
