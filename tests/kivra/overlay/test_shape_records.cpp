// Record bodies of the shapes: byte-exact round trips through the registry
// and the 16-bit form, the fixed layouts, and refused input.
#include <cmath>

#include "kivra/overlay/CDrawAng3.h"
#include "kivra/overlay/CDrawAngle.h"
#include "kivra/overlay/CDrawArrow.h"
#include "kivra/overlay/CDrawCalibLine.h"
#include "kivra/overlay/CDrawCounter.h"
#include "kivra/overlay/CDrawEllipse.h"
#include "kivra/overlay/CDrawEnhMetafile.h"
#include "kivra/overlay/CDrawLine.h"
#include "kivra/overlay/CDrawMarker.h"
#include "kivra/overlay/CDrawPPoly.h"
#include "kivra/overlay/CDrawPPolyScaled.h"
#include "kivra/overlay/CDrawPlyg.h"
#include "kivra/overlay/CDrawPlygBrush.h"
#include "kivra/overlay/CDrawPlygFilled.h"
#include "kivra/overlay/CDrawPoly.h"
#include "kivra/overlay/CDrawPosition.h"
#include "kivra/overlay/CDrawRRect.h"
#include "kivra/overlay/CDrawRect.h"
#include "kivra/overlay/CDrawRoi.h"
#include "kivra/overlay/CDrawText.h"
#include "kivra/overlay/ShapeRecordTypes.h"
#include "shape_support.h"

using shape_test::Body16Of;
using shape_test::ReadRecord;
using shape_test::RecordOf;

namespace {

// Returns the pointer it was given, still typed as T, so a case can wrap construction, styling and
// points in one expression. Points are added in list order, and that is the order they take in the
// record.
template <class T>
T* WithPoints(T* o, std::initializer_list<POINT> pts) {
    for (POINT p : pts) o->AddPoint(p, true);
    return o;
}

// The qualified call picks the pen's SetColor. Shapes such as the rectangle also have a brush with
// a SetColor of its own, which the cases set separately. Ids differ between cases so that one read
// from the wrong place shows up.
template <class T>
T* Styled(T* o, int32_t id, COLORREF pen, int width) {
    o->SetId(id);
    o->CPenHolder::SetColor(pen);
    o->SetWidth(width);
    return o;
}

// Sets the background, label type and prefix to values other than those a compact read leaves
// behind, so the compact test can tell a dropped field from a kept one. The text is 13 characters
// long, and the expected compact size of 64 + 13 depends on that.
CDrawText* MakeText() {
    auto* t = new CDrawText(RECT{5, 6, 70, 30});
    LOGFONTA lf = overlay_test::TestLogFont();
    lf.lfWeight = 700;
    t->SetFontHolder(new CFontHolder(lf));
    t->SetId(0x20000004);
    t->SetTextColor(0x00112233);
    t->SetTransparent(false);
    t->SetText("Length: 12.50");
    t->SetPrefix("Len:");
    t->SetLabelType(plkLabelMeasureLength);
    return t;
}

// The name is also a lookup key: later tests find a shape by its exact string, so renaming a case
// means changing those tables too. Each call of make builds a new object that the caller must
// delete, which lets a test alter its copy freely.
struct Case {
    const char* name;
    std::function<CDrawObj*()> make;
};

std::vector<Case> AllRecordCases() {
    return {
        {"line",
         [] {
             return WithPoints(Styled(new CDrawLine(), 11, 0x0000FF, 3), {{-5, 10}, {300, 40}});
         }},
        {"arrow",
         [] {
             return WithPoints(Styled(new CDrawArrow(), 12, 0x00FF00, 2), {{0, 0}, {100, 0}});
         }},
        {"ang3",
         [] {
             return WithPoints(Styled(new CDrawAng3(), 13, 1, 1), {{10, 10}, {20, 10}, {10, 0}});
         }},
        {"angle",
         [] {
             return WithPoints(Styled(new CDrawAngle(), 14, 2, 4), {{0, 0}, {10, 0}, {5, 5}, {5, 20}});
         }},
        {"text", [] { return MakeText(); }},
        {"counter",
         [] {
             // Counters take their points only from records: build one through a record.
             PHOutStream out;
             // The body is a 2-byte version, id, style, colour, width, point count, the points and
             // a link word. Without the points that is 2 + 6 * 4 = 26 bytes, and two points of 8
             // bytes add the 16.
             out.WriteI16(plkToolCounter);
             out.WriteI32(26 + 16);
             out.WriteU16(2);
             out.WriteI32(15);
             out.WriteI32(plkCounterDiagonalCross);
             out.WriteU32(0x00ABCDEF);
             out.WriteI32(2);
             out.WriteI32(2);
             for (int v : {10, 10, 30, 40}) out.WriteI32(v);
             // The top bit is the one a line's link word carries for a probe, and the remaining
             // bits name no label. The round trip has to bring it back even without a linked
             // label.
             out.WriteU32(0x80000000u);
             // release hands the object to the caller as the other factories do. A refused record
             // gives null here, which is why the tests assert the pointer before using it.
             return ReadRecord(out.Data()).release();
         }},
        {"position",
         [] {
             // The 7 x 7 rectangle and the number 4 differ from the 5 x 5 size and number 0 that a
             // version-2 body yields, so losing either field changes the rewritten record.
             auto* p = Styled(new CDrawPosition(RECT{10, 20, 17, 27}), 16, 0x0000FFFF, 2);
             p->SetStyle(plkPositionTriangle);
             p->SetNumber(4);
             return p;
         }},
        {"rect",
         [] {
             auto* r = Styled(new CDrawRect(RECT{100, 100, 200, 160}), 17, 0x123456, 2);
             r->CBrushHolder::SetFilled(true);
             r->CBrushHolder::SetColor(0x654321);
             r->SetProbe(true);
             return r;
         }},
        {"ellipse",
         [] {
             return Styled(new CDrawEllipse(RECT{-20, 5, 40, 45}), 18, 7, 1);
         }},
        {"rrect",
         [] {
             auto* r = Styled(new CDrawRRect(RECT{0, 0, 100, 60}), 19, 8, 1);
             r->SetCornerSize(30, 12);
             return r;
         }},
        {"polyline",
         [] {
             return WithPoints(Styled(new CDrawPoly(), 20, 9, 2), {{1, 2}, {30, 4}, {7, 50}});
         }},
        {"polygon",
         [] {
             auto* p = WithPoints(Styled(new CDrawPlyg(), 21, 10, 1), {{0, 0}, {10, 0}, {10, 10}, {0, 10}});
             // Unequal factors on the two axes, neither of them 1, so a swapped or defaulted scale
             // changes the bytes.
             p->SetScale(2.0f, 0.5f);
             return p;
         }},
        {"marker",
         [] {
             return WithPoints(Styled(new CDrawMarker(), 22, 0xFFFF00, 5), {{3, 3}, {40, 9}});
         }},
        {"filled polygon",
         [] {
             auto* p = WithPoints(Styled(new CDrawPlygFilled(), 23, 11, 1), {{0, 0}, {20, 0}, {10, 15}});
             p->CBrushHolder::SetFilled(true);
             p->CBrushHolder::SetColor(0x00FF8800);
             return p;
         }},
        {"poly-polygon",
         [] {
             auto* p = Styled(new CDrawPPoly(), 24, 12, 2);
             // The third argument selects the outline: three vertices go to outline 0 and two to
             // outline 1. The expected body size counts 40 bytes of points, which is exactly these
             // five, so the later call with -1 must not store a sixth.
             for (POINT v : {POINT{0, 0}, POINT{40, 0}, POINT{40, 20}}) p->AddVertex(v, false, 0);
             for (POINT v : {POINT{10, 30}, POINT{30, 30}}) p->AddVertex(v, false, 1);
             p->AddVertex(POINT{30, 30}, true, -1);
             p->SetRotation(30.0f);
             p->SetPhysicalSize(50.8f, 25.4f);
             return p;
         }},
        {"scaled poly-polygon",
         [] {
             auto* p = Styled(new CDrawPPolyScaled(), 25, 13, 3);
             p->AddVertex({5, 5}, true, 0);
             p->AddVertex({105, 5}, true, 0);
             p->AddVertex({105, 55}, true, 1);
             p->SetUserScale(1.5f, 2.0f);
             return p;
         }},
        {"metafile by name",
         [] {
             // The rectangle has no width or height, so this case also covers a picture whose box
             // is empty when it is written.
             auto* m = new CDrawEnhMetafile(u"circle_cross", RECT{10, 20, 10, 20});
             m->SetId(26);
             return m;
         }},
        {"metafile bits",
         [] {
             // Closing the recording context gives a handle that this code must delete. It does so
             // before the object is ever written, so the record has to come from what the object
             // holds itself and not from this handle.
             HDC rec = CreateEnhMetaFileW(0, nullptr, nullptr, nullptr);
             Ellipse(rec, 0, 0, 40, 20);
             HENHMETAFILE emf = CloseEnhMetaFile(rec);
             auto* m = new CDrawEnhMetafile(emf, RECT{0, 0, 80, 40});
             DeleteEnhMetaFile(emf);
             m->SetId(27);
             m->CBrushHolder::SetFilled(true);
             return m;
         }},
    };
}

}  // namespace

// Every class: the record's size field is its body, and a read-back object
// writes the very same bytes.
TEST(ShapeRecords, EveryClassReadsBackToTheSameBytes) {
    // Comparing the second record with the first catches a field that the reader skips, defaults
    // or takes from the wrong offset, without needing a getter for every field. The type is
    // checked separately because the object is rebuilt from the number in the header.
    for (const Case& c : AllRecordCases()) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<CDrawObj> o(c.make());
        ASSERT_NE(o, nullptr);
        std::vector<uint8_t> bytes = RecordOf(o.get());
        // The header is a 2-byte type and a 4-byte size. Fewer than six bytes would make the
        // indexing below run past the vector.
        ASSERT_GE(bytes.size(), 6u);
        // The size is little-endian and excludes the header: a line stores 34 and its whole record
        // is 40 bytes.
        int32_t size = int32_t(bytes[2] | bytes[3] << 8 | bytes[4] << 16 | bytes[5] << 24);
        EXPECT_EQ(size, o->GetStreamSize());
        EXPECT_EQ(size_t(size) + 6, bytes.size());
        bool good = false;
        std::unique_ptr<CDrawObj> back = ReadRecord(bytes, &good);
        ASSERT_NE(back, nullptr);
        EXPECT_TRUE(good);
        EXPECT_EQ(back->GetType(), o->GetType());
        EXPECT_EQ(RecordOf(back.get()), bytes);
    }
}

// Pins the numbers that a round trip cannot, since a writer and reader changed together would
// still agree with each other. A failure here means that records already stored no longer match
// the layout.
TEST(ShapeRecords, FixedBodySizesAndVersions) {
    // Every shape's record type is linked in and registered, as in the control.
    EXPECT_EQ(LinkShapeRecordTypes(), 18u);
    struct Expect {
        const char* name;
        int32_t size;
        uint16_t version;
    };
    // Sums are written as the fixed part plus the variable part. A polyline has 30 fixed bytes and
    // three points of 8. The poly-polygon has 58 fixed bytes, a 4-byte count for each of two
    // outlines, and five points.
    const Expect want[] = {{"line", 34, 2},
                           {"arrow", 34, 2},
                           {"ang3", 42, 2},
                           {"angle", 50, 2},
                           {"rect", 42, 2},
                           {"ellipse", 42, 2},
                           {"rrect", 50, 2},
                           {"position", 42, 3},
                           {"polyline", 30 + 24, 2},
                           {"counter", 26 + 16, 2},
                           {"filled polygon", 40 + 24, 1},
                           {"poly-polygon", 58 + 8 + 40, 3},
                           {"scaled poly-polygon", 38 + 8 + 24, 1}};
    // Kept in a variable because the iterators found below point into it.
    auto cases = AllRecordCases();
    for (const Expect& e : want) {
        SCOPED_TRACE(e.name);
        auto it =
            std::find_if(cases.begin(), cases.end(), [&](const Case& c) { return std::string(c.name) == e.name; });
        ASSERT_NE(it, cases.end());
        std::unique_ptr<CDrawObj> o(it->make());
        ASSERT_NE(o, nullptr);
        std::vector<uint8_t> b = RecordOf(o.get());
        EXPECT_EQ(o->GetStreamSize(), e.size);
        // The version is the first field of the body, so it sits right after the six header bytes,
        // low byte first.
        EXPECT_EQ(uint16_t(b[6] | b[7] << 8), e.version);
    }
}

TEST(ShapeRecords, LineBodyLayoutAndLinkWord) {
    // The values are chosen to expose byte order and sign: id 0x0102 becomes 02 01, -5 becomes FB
    // FF FF FF and 300 becomes 2C 01. Symmetric or small positive numbers would hide a mistake.
    std::unique_ptr<CDrawLine> line(WithPoints(Styled(new CDrawLine(), 0x0102, 0x00ABCDEF, 3), {{-5, 10}, {300, 40}}));
    line->SetProbe(true);
    CDrawText label;
    label.SetId(0x20000003);
    // The label's id and the probe flag share the last word: 0x20000003 with the top bit added is
    // 0xA0000003, stored as 03 00 00 A0.
    line->SetLabel(&label);
    std::vector<uint8_t> b = RecordOf(line.get());
    const uint8_t want[] = {0xEB, 0x03, 34,   0,    0, 0,  // type 1003, size 34
                            2,    0,    0x02, 0x01, 0, 0,  // version, id
                            0xEF, 0xCD, 0xAB, 0,    3, 0, 0,  0, 0xFB, 0xFF, 0xFF, 0xFF, 10, 0,
                            0,    0,    0x2C, 0x01, 0, 0, 40, 0, 0,    0,    0x03, 0,    0,  0xA0};
    ASSERT_EQ(b.size(), sizeof want);
    EXPECT_EQ(std::memcmp(b.data(), want, sizeof want), 0);

    std::unique_ptr<CDrawObj> back = ReadRecord(b);
    ASSERT_NE(back, nullptr);
    // Only the id of the label travels in the record. It must come back without the probe bit, or
    // a search for the label by id would fail.
    EXPECT_EQ(back->GetLinkedLabelId(), 0x20000003);
    EXPECT_TRUE(dynamic_cast<CObjStatusHolder*>(back.get())->IsProbe());
}

TEST(ShapeRecords, CalibrationLineIsWrittenAndReadAsALine) {
    CDrawCalibLine calib(RECT{0, 0, 0, 0});
    calib.SetId(9);
    calib.AddPoint({1, 2}, true);
    calib.AddPoint({31, 42}, true);
    // The 40 bytes are the six of the header and the 34 of an ordinary line, so nothing specific
    // to calibration is stored. Reading therefore gives a plain line with the same id.
    std::vector<uint8_t> b = RecordOf(&calib);
    ASSERT_EQ(b.size(), 40u);
    EXPECT_EQ(int16_t(b[0] | b[1] << 8), plkToolLine);
    std::unique_ptr<CDrawObj> back = ReadRecord(b);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetType(), plkToolLine);
    EXPECT_EQ(dynamic_cast<CDrawCalibLine*>(back.get()), nullptr);
    EXPECT_EQ(back->GetId(), 9);
}

TEST(ShapeRecords, FilledPolygonIsFollowedByItsFillRecord) {
    auto cases = AllRecordCases();
    for (const char* name : {"polygon", "filled polygon"}) {
        SCOPED_TRACE(name);
        auto it = std::find_if(cases.begin(), cases.end(), [&](const Case& c) { return std::string(c.name) == name; });
        std::unique_ptr<CDrawObj> o(it->make());
        // Sets the fill on both cases, since the plain polygon starts hollow and a hollow polygon
        // has no companion record.
        o->CBrushHolder::SetFilled(true);
        o->CBrushHolder::SetColor(0x00FF8800);
        ASSERT_TRUE(o->HasCompanionRecord());
        EXPECT_EQ(o->GetCompanionRecordSize(), 20);
        PHOutStream out;
        o->WriteCompanionRecord(out);
        const auto& d = out.Data();
        ASSERT_EQ(d.size(), 20u);
        EXPECT_EQ(int16_t(d[0] | d[1] << 8), plkToolPolygonBrush);
        // This is the low byte of the size field. The 14 bytes of body and the 6 of the header
        // make the 20 that GetCompanionRecordSize reports.
        EXPECT_EQ(d[2], 14);

        // The reader applies the fill record to the object with the same id.
        std::unique_ptr<CDrawObj> fill = ReadRecord(d);
        auto* brush = dynamic_cast<CDrawPlygBrush*>(fill.get());
        ASSERT_NE(brush, nullptr);
        EXPECT_EQ(brush->GetId(), o->GetId());
        // This polygon is never given the id stored in the fill record, yet the fill must still be
        // applied. Matching ids is therefore the work of whoever calls ApplyTo, not of ApplyTo
        // itself.
        CDrawPlyg hollow;
        brush->ApplyTo(hollow);
        EXPECT_TRUE(hollow.CBrushHolder::IsFilled());
        EXPECT_EQ(hollow.CBrushHolder::GetColor(), 0x00FF8800u);

        // A hollow polygon must write nothing at all, not even a header. A caller can then invoke
        // WriteCompanionRecord without asking first and the stream stays in step.
        o->CBrushHolder::SetFilled(false);
        EXPECT_FALSE(o->HasCompanionRecord());
        PHOutStream none;
        o->WriteCompanionRecord(none);
        EXPECT_EQ(none.Size(), 0u);
    }
}

TEST(ShapeRecords, CompactBodiesReadBackToTheSameBytes) {
    // A compact body carries no type or size in front, so the test has to supply an empty object
    // of the right class for Read16 to fill.
    struct Case16 {
        const char* name;
        int32_t size;
        std::function<CDrawObj*()> fresh;
    };
    // Points take 4 bytes here instead of 8: three polyline points add 12 to the fixed 8. The text
    // adds only its 13 characters, with nothing for the prefix.
    const Case16 cases16[] = {
        {"line", 16, [] { return new CDrawLine(); }},        {"arrow", 14, [] { return new CDrawArrow(); }},
        {"ang3", 20, [] { return new CDrawAng3(); }},        {"angle", 24, [] { return new CDrawAngle(); }},
        {"text", 64 + 13, [] { return new CDrawText(); }},   {"rect", 20, [] { return new CDrawRect(); }},
        {"ellipse", 20, [] { return new CDrawEllipse(); }},  {"polyline", 8 + 12, [] { return new CDrawPoly(); }},
        {"polygon", 8 + 16, [] { return new CDrawPlyg(); }}, {"marker", 8 + 8, [] { return new CDrawMarker(); }},
    };
    auto cases = AllRecordCases();
    for (const Case16& c : cases16) {
        SCOPED_TRACE(c.name);
        auto it =
            std::find_if(cases.begin(), cases.end(), [&](const Case& k) { return std::string(k.name) == c.name; });
        std::unique_ptr<CDrawObj> o(it->make());
        std::vector<uint8_t> body = Body16Of(o.get());
        EXPECT_EQ(o->GetStreamSize16(), c.size);
        ASSERT_EQ(body.size(), size_t(c.size));
        std::unique_ptr<CDrawObj> back(c.fresh());
        PHInStream in(body.data(), body.size());
        int32_t remaining = int32_t(body.size());
        // Read16 lowers remaining by what it consumes. Zero at the end, together with a stream
        // that has not failed, shows that it took the whole body and no more.
        back->Read16(in, remaining);
        EXPECT_FALSE(in.Fail());
        EXPECT_EQ(remaining, 0);
        // Compared in compact form, because the full record of the copy may differ in the fields
        // that the compact form leaves out.
        EXPECT_EQ(Body16Of(back.get()), body);
    }
    // Counters, position marks, poly-polygons and pictures have no compact form.
    for (const char* name : {"counter", "position", "poly-polygon", "scaled poly-polygon", "metafile by name"}) {
        auto it = std::find_if(cases.begin(), cases.end(), [&](const Case& k) { return std::string(k.name) == name; });
        std::unique_ptr<CDrawObj> o(it->make());
        EXPECT_EQ(o->GetStreamSize16(), 0) << name;
    }
}

TEST(ShapeRecords, CompactFormKeepsLow16BitsAndDropsWhatItCannotCarry) {
    CDrawLine line;
    // 70000 does not fit in 16 bits and wraps to 70000 - 65536 = 4464. The -5 fits, and must be
    // sign-extended on reading rather than come back as 65531.
    line.AddPoint({-5, 70000}, true);
    line.AddPoint({1, 2}, true);
    std::vector<uint8_t> body = Body16Of(&line);
    CDrawLine back;
    PHInStream in(body.data(), body.size());
    int32_t remaining = 16;
    back.Read16(in, remaining);
    ASSERT_EQ(back.GetPointCount(), 2);
    EXPECT_EQ(back.Points()[0].x, -5);
    EXPECT_EQ(back.Points()[0].y, 4464);

    CDrawRRect rr(RECT{0, 0, 100, 60});
    rr.SetCornerSize(30, 12);
    std::vector<uint8_t> rb = Body16Of(&rr);
    CDrawRRect rrBack;
    PHInStream rin(rb.data(), rb.size());
    // The rounded rectangle uses the same 20 bytes as a plain one, which leaves no room for its
    // corner size, so the copy reads back with corners of 0 x 0.
    remaining = 20;
    rrBack.Read16(rin, remaining);
    EXPECT_EQ(rrBack.GetCornerSize().cx, 0);
    EXPECT_EQ(rrBack.GetCornerSize().cy, 0);

    std::unique_ptr<CDrawText> text(MakeText());
    std::vector<uint8_t> tb = Body16Of(text.get());
    CDrawText textBack;
    PHInStream tin(tb.data(), tb.size());
    remaining = int32_t(tb.size());
    textBack.Read16(tin, remaining);
    EXPECT_STREQ(textBack.GetText(), "Length: 12.50");
    // The source text was opaque with a label type and a prefix. The copy comes back transparent
    // on white with neither, so these are the values that a compact read settles on.
    EXPECT_TRUE(textBack.IsTransparent());
    EXPECT_EQ(textBack.GetBackColor(), 0x00FFFFFFu);
    EXPECT_EQ(textBack.GetLabelType(), 0);
    EXPECT_STREQ(textBack.GetPrefix(), "");
}

TEST(ShapeRecords, TextWritesPrefixAfterAZeroByteAndRefusesOverlongLengths) {
    std::unique_ptr<CDrawText> t(MakeText());
    t->SetText("abcde");
    t->SetPrefix("wxyz");
    std::vector<uint8_t> b = RecordOf(t.get());
    // After the header come 102 fixed bytes and a string of 10: five characters of text, the zero
    // byte and four of prefix.
    ASSERT_EQ(b.size(), 6u + 102 + 10);
    // Header, version, two 4-byte fields, the 60-byte LOGFONTA and one more 4-byte field put the
    // length at offset 80, and the string starts at 84.
    size_t lenAt = 6 + 2 + 4 + 4 + 60 + 4;
    EXPECT_EQ(b[lenAt], 10);
    // The explicit length of 10 is needed on the expected side, since a string built from the
    // literal alone would stop at the embedded zero.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[lenAt + 4]), 10), std::string("abcde\0wxyz", 10));
    std::unique_ptr<CDrawObj> back = ReadRecord(b);
    ASSERT_NE(back, nullptr);
    EXPECT_STREQ(static_cast<CDrawText*>(back.get())->GetPrefix(), "wxyz");

    // A length one byte beyond the record fails the stream and gives no object.
    std::vector<uint8_t> bad = b;
    // The fixed fields that follow the string would each start one byte later, so the last of them
    // would end outside the record.
    bad[lenAt] = 11;
    bool good = true;
    EXPECT_EQ(ReadRecord(bad, &good), nullptr);
    EXPECT_FALSE(good);
}

TEST(ShapeRecords, CountsFromTheFileMustFitTheRecord) {
    // A counter, a polyline and a poly-polygon claiming 100 million points in a short record.
    auto header = [](int16_t type, int32_t size) {
        PHOutStream o;
        o.WriteI16(type);
        o.WriteI32(size);
        return o;
    };
    PHOutStream counter = header(plkToolCounter, 30);
    counter.WriteU16(2);
    // The fifth value is the point count. At 8 bytes a point it asks for 800 million bytes from a
    // record that declares 30.
    for (int32_t v : {1, 0, 0, 1, 100000000, 0}) counter.WriteI32(v);
    PHOutStream poly = header(plkToolPolyline, 34);
    poly.WriteU16(2);
    for (int32_t v : {1, 0, 1}) poly.WriteI32(v);
    poly.WriteF32(1.0f);
    poly.WriteF32(1.0f);
    for (int32_t v : {100000000, 0}) poly.WriteI32(v);
    PHOutStream ppoly = header(plkToolPolyPolygon, 62);
    ppoly.WriteU16(3);
    for (int32_t v : {1, 0, 1}) ppoly.WriteI32(v);
    for (int i = 0; i < 2; ++i) ppoly.WriteF32(1.0f);
    for (int32_t v : {0, 0}) ppoly.WriteI32(v);
    for (int i = 0; i < 5; ++i) ppoly.WriteF32(1.0f);
    // One outline is a believable count and passes on its own. The excess is in that outline's
    // vertex count, so this reaches the inner check rather than the outer one.
    for (int32_t v : {1, 100000000, 0}) ppoly.WriteI32(v);
    for (const PHOutStream* s : {&counter, &poly, &ppoly}) {
        // Starts as true so that the false expected below can only have come from ReadRecord.
        bool good = true;
        EXPECT_EQ(ReadRecord(s->Data(), &good), nullptr);
        EXPECT_FALSE(good);
    }
    // The compact polyline body likewise.
    PHOutStream c16;
    c16.WriteU16(1);
    c16.WriteU32(0);
    // 60000 points of 4 bytes would need 240000 bytes, and the body ends right here after 8. The
    // polyline must also stay empty instead of keeping a partly read list.
    c16.WriteU16(60000);
    CDrawPoly p;
    PHInStream in(c16.Data().data(), c16.Size());
    int32_t remaining = int32_t(c16.Size());
    p.Read16(in, remaining);
    EXPECT_TRUE(in.Fail());
    EXPECT_EQ(p.GetPointCount(), 0);
}

TEST(ShapeRecords, OlderAndUnknownVersions) {
    // A version-2 position body ends after the link word: a 5 x 5 mark numbered 0.
    PHOutStream v2;
    v2.WriteI16(plkToolPosition);
    v2.WriteI32(30);
    v2.WriteU16(2);
    // In order these are id, style, colour, width, the mark's x and y, and the link word: 2 + 7 *
    // 4 = 30 bytes. A version-3 body is 12 bytes longer, so reading those extra fields here would
    // overrun the record.
    for (int32_t v : {5, int(plkPositionCross), 0xFF, 1, 40, 50, 0}) v2.WriteI32(v);
    bool good = false;
    std::unique_ptr<CDrawObj> pos = ReadRecord(v2.Data(), &good);
    ASSERT_NE(pos, nullptr);
    EXPECT_TRUE(good);
    auto* mark = static_cast<CDrawPosition*>(pos.get());
    EXPECT_EQ(mark->GetNumber(), 0);
    RECT r;
    mark->GetRect(r);
    EXPECT_EQ(r.right - r.left, 5);
    EXPECT_EQ(r.bottom - r.top, 5);

    // Other versions leave the object at its defaults and read nothing more.
    for (int16_t type : {plkToolLine, plkToolRect, plkToolPolyline, plkToolText, plkToolEnhMetafile}) {
        PHOutStream o;
        o.WriteI16(type);
        // The body holds the version and nothing else, so reading any further field would leave
        // the record. Unlike an impossible count, an unknown version still yields an object, with
        // id 0.
        o.WriteI32(2);
        o.WriteU16(type == plkToolEnhMetafile ? 2 : 7);
        std::unique_ptr<CDrawObj> obj = ReadRecord(o.Data());
        ASSERT_NE(obj, nullptr) << type;
        EXPECT_EQ(obj->GetId(), 0) << type;
    }
}

TEST(ShapeRecords, RegionOfInterestIsNeverWritten) {
    CDrawRoi roi(RECT{1, 2, 30, 40});
    EXPECT_TRUE(RecordOf(&roi).empty());
}

// Damaged records of every type: each is read within its record or refused,
// and what was read writes a consistent record again.
TEST(ShapeRecords, DamagedBodiesAreReadOrRefusedWithinTheirRecord) {
    // The draw below uses a literal 18, so a type added here needs that number changed as well, or
    // it is never picked.
    const int16_t types[] = {6,    1001, 1002, 1003, 1004, 1005, 1006, 1007, 1008,
                             1009, 1011, 1012, 1021, 1026, 1027, 1028, 1029, 1030};
    // The fixed seed makes every run produce the same 3000 records, so a failure can be repeated.
    uint32_t seed = 12345;
    // A linear congruential generator whose multiplication wraps at 32 bits. The low bits of such
    // a sequence repeat quickly, so they are shifted out before the remainders are taken. The
    // first call gives 13884438, and its remainder by 18 is 12, which selects type 1021.
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, seed >> 8; };
    for (int i = 0; i < 3000; ++i) {
        int16_t type = types[next() % 18];
        std::vector<uint8_t> body(next() % 120);
        // About three bytes in four are 0, 1 or 2, so counts and lengths are often small enough to
        // be accepted and the reader gets deep into the body. Fully random bytes would mostly be
        // refused at the first count.
        for (auto& b : body) b = uint8_t(next() % 4 == 0 ? next() : next() % 3);
        if (body.size() >= 2) body[0] = uint8_t(1 + next() % 3), body[1] = 0;  // plausible versions
        PHOutStream rec;
        rec.WriteI16(type);
        rec.WriteI32(int32_t(body.size()));
        rec.WriteBytes(body.data(), body.size());
        // With more data behind the record, an overrun does not simply hit the end of the stream.
        // It shows as a read position beyond the record, which the check below looks for.
        rec.WriteBytes("NEXT", 4);
        PHInStream in(rec.Data().data(), rec.Size());
        CDrawObj* o = nullptr;
        PHStreamRegistry::ReadObject(in, o);
        // Takes ownership at once, so the object is freed whichever of the checks below apply. A
        // refused record leaves it null.
        std::unique_ptr<CDrawObj> owned(o);
        // A body that reached into the next record is refused as a whole.
        if (in.Tell() > 6 + body.size()) {
            EXPECT_EQ(o, nullptr) << type;
            EXPECT_TRUE(in.Fail()) << type;
        }
        if (o) {
            std::vector<uint8_t> again = RecordOf(o);
            // An object may write no record at all, as the region of interest does, so only actual
            // output is held to the size rule.
            if (!again.empty()) {
                EXPECT_EQ(again.size(), size_t(o->GetStreamSize()) + 6) << type;
            }
        }
    }
}
