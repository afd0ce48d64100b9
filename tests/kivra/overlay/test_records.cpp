// Object records through the type registry: round trips and refused input.
#include "overlay_support.h"

using overlay_test::TestLabel;
using overlay_test::TestSegment;

namespace {

const PHStreamRegistration kSegmentRecord(TestSegment::kType, &TestSegment::Create);

std::vector<uint8_t> Record(int16_t type, int32_t size, const std::vector<uint8_t>& body) {
    PHOutStream out;
    out.WriteI16(type);
    out.WriteI32(size);
    out.WriteBytes(body.data(), body.size());
    return out.Data();
}

TestSegment* MakeSegment() {
    auto* s = new TestSegment();
    s->SetId(7);
    s->CPenHolder::SetColor(0x123456);
    s->CPenHolder::SetWidth(3);
    s->AddPoint({-5, 10}, true);
    s->AddPoint({300, 40}, true);
    s->SetProbe(true);
    return s;
}

}  // namespace

TEST(Records, WrittenRecordIsLittleEndianAndReadsBackEqual) {
    std::unique_ptr<TestSegment> s(MakeSegment());
    TestLabel label(plkLabelMeasureLength);
    label.SetId(0x20000003);
    s->SetLabel(&label);
    PHOutStream out;
    PHStreamRegistry::WriteObject(out, s.get());
    const std::vector<uint8_t>& d = out.Data();
    ASSERT_EQ(d.size(), 6u + size_t(s->GetStreamSize()));
    EXPECT_EQ(d[0], 0x31);  // 30001 = 0x7531, low byte first
    EXPECT_EQ(d[1], 0x75);
    EXPECT_EQ(d[2], uint8_t(s->GetStreamSize()));
    EXPECT_EQ(d[6], 2);                                // version
    EXPECT_EQ(d[8], 7);                                // id
    const uint8_t link[4] = {0x03, 0x00, 0x00, 0xA0};  // label id with bit 31 for the probe
    EXPECT_EQ(std::memcmp(d.data() + d.size() - 4, link, 4), 0);

    PHInStream in(d.data(), d.size());
    CDrawObj* obj = nullptr;
    PHStreamRegistry::ReadObject(in, obj);
    ASSERT_NE(obj, nullptr);
    std::unique_ptr<CDrawObj> owned(obj);
    auto* back = dynamic_cast<TestSegment*>(obj);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetId(), 7);
    EXPECT_EQ(back->CPenHolder::GetColor(), 0x123456u);
    EXPECT_EQ(back->CPenHolder::GetWidth(), 3);
    ASSERT_EQ(back->GetPointCount(), 2);
    EXPECT_EQ(back->Points()[1].x, 300);
    EXPECT_EQ(back->Points()[0].x, -5);
    EXPECT_TRUE(back->IsProbe());
    EXPECT_EQ(back->GetLinkedLabelId(), 0x20000003);
    EXPECT_TRUE(in.Good() || in.Eof());
    EXPECT_EQ(in.Remaining(), 0u);
    s->RemoveLabel();
}

TEST(Records, UnknownTypesAreSkippedByTheirSize) {
    std::unique_ptr<TestSegment> s(MakeSegment());
    PHOutStream out;
    std::vector<uint8_t> unknown = Record(1010, 12, std::vector<uint8_t>(12, 0xEE));
    out.WriteBytes(unknown.data(), unknown.size());
    PHStreamRegistry::WriteObject(out, s.get());
    PHInStream in(out.Data().data(), out.Size());
    CDrawObj* obj = reinterpret_cast<CDrawObj*>(&in);  // must be overwritten with null
    PHStreamRegistry::ReadObject(in, obj);
    EXPECT_EQ(obj, nullptr);
    PHStreamRegistry::ReadObject(in, obj);
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(obj->GetId(), 7);
    delete obj;

    std::vector<uint8_t> toEnd = Record(1010, -1, std::vector<uint8_t>(30, 1));
    PHInStream in2(toEnd.data(), toEnd.size());
    PHStreamRegistry::ReadObject(in2, obj);
    EXPECT_EQ(obj, nullptr);
    EXPECT_EQ(in2.Remaining(), 0u);
}

TEST(Records, BrokenRecordsAreRefusedWithoutACrash) {
    std::unique_ptr<TestSegment> s(MakeSegment());
    PHOutStream good;
    PHStreamRegistry::WriteObject(good, s.get());
    const std::vector<uint8_t>& g = good.Data();

    // A header cut short leaves out untouched.
    CDrawObj* sentinel = reinterpret_cast<CDrawObj*>(&good);
    CDrawObj* obj = sentinel;
    PHInStream shortHeader(g.data(), 4);
    PHStreamRegistry::ReadObject(shortHeader, obj);
    EXPECT_EQ(obj, sentinel);

    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<uint8_t> cut(g.begin(), g.end() - 7);
    std::vector<uint8_t> hugeCount = g;
    hugeCount[6 + 2 + 4 + 4 + 4] = 0xFF;  // n = 0x7FFFFF.. points in a 38-byte body
    hugeCount[6 + 2 + 4 + 4 + 4 + 3] = 0x7F;
    std::vector<uint8_t> negative = g;
    negative[6 + 2 + 4 + 4 + 4 + 3] = 0x80;
    std::vector<uint8_t> sizeTooSmall = g;
    sizeTooSmall[2] = 20;  // body claims 20 bytes, the class part needs more
    std::vector<uint8_t> sizeBeyondStream = g;
    sizeBeyondStream[4] = 0x10;  // a megabyte more than the stream holds
    const Case cases[] = {{"body cut short", cut},
                          {"count larger than the record", hugeCount},
                          {"negative count", negative},
                          {"size smaller than the body", sizeTooSmall},
                          {"size beyond the stream", sizeBeyondStream}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        PHInStream in(k.bytes.data(), k.bytes.size());
        obj = sentinel;
        PHStreamRegistry::ReadObject(in, obj);
        EXPECT_EQ(obj, nullptr);
        EXPECT_TRUE(in.Fail());
    }
}

TEST(Records, WrongVersionGivesDefaultsAndObjectsWithoutCreatorWriteNothing) {
    std::vector<uint8_t> body = {9, 0, 1, 2, 3, 4};
    std::vector<uint8_t> rec = Record(TestSegment::kType, 6, body);
    PHInStream in(rec.data(), rec.size());
    CDrawObj* obj = nullptr;
    PHStreamRegistry::ReadObject(in, obj);
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(obj->GetId(), 0);
    EXPECT_EQ(in.Tell(), 8u);  // left inside the record after the version
    delete obj;

    TestLabel noCreator(plkLabelText);
    PHOutStream out;
    PHStreamRegistry::WriteObject(out, &noCreator);
    EXPECT_EQ(out.Size(), 0u);
    EXPECT_EQ(PHStreamRegistry::TypeOf(&TestSegment::Create), TestSegment::kType);
}

TEST(Records, CountFitsRule) {
    EXPECT_TRUE(RecordCountFits(2, 8, 20, 4));
    EXPECT_FALSE(RecordCountFits(3, 8, 20, 4));
    EXPECT_FALSE(RecordCountFits(-1, 8, 100, 0));
    EXPECT_FALSE(RecordCountFits(1, 8, 3, 4));
    EXPECT_FALSE(RecordCountFits(0x7FFFFFFF, 8, 0x7FFFFFFF, 0));
}
