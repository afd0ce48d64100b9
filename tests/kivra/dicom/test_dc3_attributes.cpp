/*
 * Checks how DICOM attribute objects hold, convert, print and write their values. Attributes come
 * from a constructor or from the text factory, and are then compared through typed getters,
 * through the text of PrintValues and through the bytes that Write leaves in a scratch file. The
 * getters answer for the value at a cursor, which Next and Seek move, so the order of those calls
 * matters. Byte checks count from the start of the element header, which takes 8 bytes for CS, UI
 * and UL and 12 for OB under the explicit syntaxes used here.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include "tests/kivra/support/dicom_test_util.h"
#include "kivra/dicom/DC3AttributeFactory.h"
#include "kivra/dicom/DC3AttributeTag.h"
#include "kivra/dicom/DC3FloatingPointDouble.h"
#include "kivra/dicom/DC3FloatingPointSingle.h"
#include "kivra/dicom/DC3OtherByteString.h"
#include "kivra/dicom/DC3OtherWordString.h"
#include "kivra/dicom/DC3SignedShort.h"
#include "kivra/dicom/DC3StringAttribute.h"
#include "kivra/dicom/DC3UnsignedLong.h"
#include "kivra/dicom/DC3UnsignedShort.h"
#include "kivra/dicom/DC3ostream.h"

namespace {
// Bytes an attribute writes under a syntax (after the 132-byte-free data set start).
std::vector<uint8_t> Written(DC3Attribute& a, const char* uid = "1.2.840.10008.1.2.1") {
    const std::string path = (dicomtest::TempDir() / "attr.bin").string();
    {
        DC3ofstream out;
        out.Open(path.c_str(), uid);
        a.Write(out);
        out.Close();
    }
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), {});
}

std::string Values(DC3Attribute& a) {
    std::ostringstream s;
    a.PrintValues(s);
    return s.str();
}

std::unique_ptr<DC3Attribute> FromText(uint16_t g, uint16_t e, const char* text, int expectError = 0) {
    DC3Attribute* a = nullptr;
    // Starts at -1 so that a factory that never sets the error fails the check for 0 as well as
    // the one for 1.
    int error = -1;
    CreateAttributeFromText(DC3Tag(g, e), text, &a, &error);
    EXPECT_EQ(error, expectError) << text;
    // The caller owns the result, which can be null; an error does not imply null, as the OB case
    // below shows.
    return std::unique_ptr<DC3Attribute>(a);
}
}  // namespace

TEST(DC3StringAttribute, SplittingLengthAndPadding) {
    // Two words of 8 and 7 letters, a backslash and a blank: three values, the last empty.
    auto cs = FromText(0x0008, 0x0008, "ORIGINAL\\PRIMARY\\ ");
    ASSERT_TRUE(cs);
    EXPECT_STREQ(cs->GetVR(), "CS");
    EXPECT_EQ(cs->GetValueCount(), 3);
    // 8 + 7 + 0 letters and two backslashes make 17, and one pad blank makes the length even.
    EXPECT_EQ(cs->GetLength(), 18u);
    std::vector<uint8_t> w = Written(*cs);
    ASSERT_EQ(w.size(), 8u + 18);
    EXPECT_EQ(std::string(w.begin() + 8, w.end()), "ORIGINAL\\PRIMARY\\ ");
    cs->Seek(2);
    ASSERT_TRUE(cs->GetText());
    EXPECT_STREQ(cs->GetText(), "");

    DC3UniqueIdentifier ui(DC3Tag(0x0008, 0x0016), "1.2.3");
    w = Written(ui);
    // Five characters and one pad byte give 6, which stands at offset 6 as the low byte of the
    // 16-bit length, after the tag (4 bytes) and the VR (2).
    ASSERT_EQ(w.size(), 8u + 6);
    EXPECT_EQ(w[6], 6);
    EXPECT_EQ(w.back(), 0);  // UI pads with NUL

    // LT keeps leading blanks and drops trailing ones. Appended text joins the already trimmed
    // value, and the result is trimmed again.
    DC3LongText lt(DC3Tag(0x0020, 0x4000), "  two blanks  ");
    EXPECT_STREQ(lt.GetText(), "  two blanks");
    lt.AppendText(" more  ");
    EXPECT_STREQ(lt.GetText(), "  two blanks more");

    DC3IntegerString is(DC3Tag(0x0020, 0x0013), " 512 ");
    EXPECT_STREQ(is.GetText(), "512");
    EXPECT_EQ(is.GetInt(), 512);
    EXPECT_EQ(is.IsNumericText(), 1);
    DC3DecimalString ds(DC3Tag(0x0028, 0x0030), "0.5");
    EXPECT_FLOAT_EQ(ds.GetFloat(), 0.5f);
    EXPECT_EQ(ds.IsReal(), 1);
    DC3CodeString bad(DC3Tag(0x0008, 0x0060), "CT");
    EXPECT_EQ(bad.GetInt(), 0);  // does not parse
    bad.ReplaceCurrent(" MR ");
    EXPECT_STREQ(bad.GetText(), "MR");
    EXPECT_EQ(bad.UsesCodePage(), 0);
    EXPECT_EQ(DC3PersonName(DC3Tag(0x0010, 0x0010), "A^B").UsesCodePage(), 1);
}

TEST(DC3NumberAttribute, ValuesAndForms) {
    const uint16_t us[] = {512, 65535};
    // After the tag come the length in bytes and the value count: two 16-bit values take 4 bytes.
    DC3UnsignedShort rows(DC3Tag(0x0028, 0x0010), 4, 2, us);
    EXPECT_EQ(rows.GetUShort(), 512);
    rows.Next();
    EXPECT_EQ(rows.GetInt(), 65535);
    // Next can step off the end and leave no current value, whereas Seek(9) on two values lands on
    // the second.
    rows.Next();
    EXPECT_EQ(rows.HasCurrent(), 0);
    rows.Seek(9);
    EXPECT_EQ(rows.GetUShort(), 65535);  // clamped to the last value
    EXPECT_EQ(Values(rows), "512,65535");

    const int16_t ss[] = {-5};
    DC3SignedShort s(DC3Tag(0x0028, 0x0106), 2, 1, ss);
    EXPECT_EQ(s.GetInt(), -5);
    EXPECT_EQ(s.GetUShort(), 0);  // only US and the OW list answer
    EXPECT_EQ(s.GetFloat(), 0.0f);

    const float third = 1.0f / 3.0f;
    DC3FloatingPointSingle fl(DC3Tag(0x0018, 0x9087), 4, 1, &third);
    EXPECT_EQ(Values(fl), "0.3333333");
    // An FL answers neither GetDouble nor GetInt: 0 here means that the type lacks that form, not
    // that the value is zero.
    EXPECT_EQ(fl.GetDouble(), 0.0);
    EXPECT_EQ(fl.GetInt(), 0);

    const double tenth = 0.1;
    DC3FloatingPointDouble fd(DC3Tag(0x0018, 0x9089), 8, 1, &tenth);
    // The text is a new array that the caller must free with delete[].
    std::unique_ptr<char[]> text(fd.GetFormattedText());
    EXPECT_STREQ(text.get(), "0.1");
    EXPECT_EQ(Values(fd), "0.1");
    EXPECT_DOUBLE_EQ(fd.GetDouble(), 0.1);

    DC3AttributeTag at(DC3Tag(0x0028, 0x0009), DC3Tag(0x0028, 0x0010));
    EXPECT_EQ(uint32_t(at.GetInt()), 0x00280010u);  // group in the high half
    DC3AttributeTag frames(DC3Tag(0x0028, 0x0009), DC3Tag(0x0028, 0x0009));
    EXPECT_EQ(Values(frames), "(28,9)");

    // Written in the output's byte order.
    const uint32_t ul = 0x01020304;
    DC3UnsignedLong l(DC3Tag(0x0008, 0x9007), 4, ul);
    std::vector<uint8_t> w = Written(l, "1.2.840.10008.1.2.2");
    // The UID names Explicit VR Big Endian, so the highest byte, 0x01, comes first after the
    // 8-byte header.
    ASSERT_EQ(w.size(), 12u);
    EXPECT_EQ(w[8], 0x01);
    EXPECT_EQ(w[11], 0x04);

    // Factory: numbers separated by backslashes, stopping at the first that fails.
    auto pixelSpacing = FromText(0x0028, 0x0030, "0.5\\0.25");
    EXPECT_EQ(pixelSpacing->GetValueCount(), 2);
    // Blanks around a number are accepted; x ends the parsing, so 14 is never reached. The two
    // kept values, 12 and 13, take 4 bytes, and the error is still 0.
    auto counts = FromText(0x0028, 0x0010, " 12 \\ 13\\x\\14");
    EXPECT_EQ(counts->GetValueCount(), 2);
    EXPECT_EQ(counts->GetLength(), 4u);
    auto tags = FromText(0x0028, 0x0009, "(0008,0060)(0010,0010)");
    ASSERT_EQ(tags->GetValueCount(), 2);
    tags->Next();
    EXPECT_EQ(uint32_t(tags->GetInt()), 0x00100010u);
    auto sq = FromText(0x0008, 0x1140, "");
    EXPECT_STREQ(sq->GetVR(), "SQ");
    EXPECT_TRUE(FromText(0x7FE0, 0x0010, "1", 1) == nullptr);  // pixel data has no text form
    EXPECT_TRUE(FromText(0x0009, 0x1001, "x", 1) == nullptr);  // not in the dictionary
    // This failure still returns an attribute, though an empty one, so a caller must test the
    // error and not only the pointer.
    auto ob = FromText(0x0002, 0x0001, "01", 1);
    ASSERT_TRUE(ob);
    EXPECT_EQ(ob->GetLength(), 0u);
}

// Numbers typed as text beyond their element's range keep its nearest end;
// a type that may be read signed keeps a negative number's two's complement.
TEST(DC3NumberAttribute, TextBeyondTheRangeOfItsType) {
    struct Case {
        uint16_t group, element;
        const char* text;
        const char* values;
    };
    // In the US or SS row -8 becomes 65536 - 8 = 65528, and -40000 is held at -32768, which reads
    // as 32768 unsigned; the plain US row turns -8 into 0. Unlike a letter such as x, nan does not
    // stop the parsing but gives 0, so the 12 after it is kept.
    const Case cases[] = {
        {0x0028, 0x0010, "-8\\70000\\nan\\12", "0,65535,0,12"},                    // US
        {0x0028, 0x0106, "-8\\70000\\-40000", "65528,65535,32768"},                // US or SS
        {0x0002, 0x0000, "-1\\1e12", "0,4294967295"},                              // UL
        {0x0018, 0x6020, "-1e12\\1e12\\-7", "-2147483648,2147483647,-7"},          // SL
        {0x0008, 0x9459, "1e300\\-1e300\\2.5", "3.402823e+38,-3.402823e+38,2.5"},  // FL
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto a = FromText(c.group, c.element, c.text);
        ASSERT_TRUE(a);
        EXPECT_EQ(Values(*a), c.values);
    }
}

TEST(DC3LargeAttribute, InMemoryUpTo4096Bytes) {
    DC3OtherByteString small(DC3Tag(0x0009, 0x1010), 4096);
    DC3OtherByteString large(DC3Tag(0x0009, 0x1010), 4098);
    EXPECT_EQ(small.IsInMemory(), 1);
    EXPECT_EQ(large.IsInMemory(), 0);
    const uint8_t bytes[] = {0x00, 0x01, 0xFF};
    DC3OtherByteString three(DC3Tag(0x0009, 0x1010), 3, bytes);
    EXPECT_EQ(Values(three), "00,01,ff");
    EXPECT_EQ(three.GetPaddedLength(), 4u);
    std::vector<uint8_t> w = Written(three);
    // The 12 bytes are the tag, the VR, two reserved bytes and a 32-bit length, so offset 8 holds
    // the low byte of the length.
    ASSERT_EQ(w.size(), 12u + 4);
    EXPECT_EQ(w[8], 4);      // length written even
    EXPECT_EQ(w.back(), 0);  // pad byte
    uint8_t buf[8] = {};
    // Asking for 8 gives 3: the pad byte belongs to the written form and is not counted as value.
    EXPECT_EQ(three.ReadValueBytes(8, buf), 3u);
    EXPECT_EQ(buf[2], 0xFF);

    // A value left in a file without a source stream cannot be written.
    DC3OtherWordString ow(DC3Tag(0x7FE0, 0x0010), 1000);
    EXPECT_EQ(Values(ow), "");
    DC3ofstream out;
    out.Open((dicomtest::TempDir() / "nosource.bin").c_str(), "1.2.840.10008.1.2.1");
    EXPECT_EQ(ow.Write(out), 0);
}
