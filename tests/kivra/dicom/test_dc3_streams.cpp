/*
 * Checks the transfer syntax table and byte-order helpers first, then the input and output streams
 * that depend on them. Input is built in memory with Bytes, written to a temporary file and
 * opened, so each encoding is known byte for byte. The output test works the other way: it writes
 * through the stream and compares the raw file. Byte order is a number throughout: 0 little
 * endian, 1 big endian, 2 the mixed order with swapped halves.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <fstream>
#include "tests/kivra/support/dicom_test_util.h"
#include "kivra/dicom/DC3istream.h"
#include "kivra/dicom/DC3ostream.h"
#include "kivra/dicom/DC3TransferSyntax.h"

using dicomtest::Bytes;

TEST(DC3TransferSyntax, TableAndLookup) {
    unsigned n = 0;
    // The table has no stored length: an entry with a null uid ends it, and that entry is not
    // counted.
    for (const DC3TransferSyntax* t = g_dc3TransferSyntaxes; t->uid; ++t) ++n;
    EXPECT_EQ(n, 45u);
    // FindTransferSyntax hands back an object that the caller deletes, even for an unknown UID,
    // where its uid is null. The pointer from LookupTransferSyntax below is const and is not
    // deleted.
    DC3TransferSyntax* big = FindTransferSyntax("1.2.840.10008.1.2.2");
    EXPECT_STREQ(big->name, "Explicit VR Big Endian");
    EXPECT_EQ(big->byteOrder, 1);
    EXPECT_EQ(big->explicitVR, 1);
    delete big;
    DC3TransferSyntax* unknown = FindTransferSyntax("1.2.3");
    EXPECT_EQ(unknown->uid, nullptr);
    EXPECT_EQ(unknown->explicitVR, 0);  // Implicit VR Little Endian properties
    delete unknown;
    const DC3TransferSyntax* rle = LookupTransferSyntax("1.2.840.10008.1.2.5");
    ASSERT_NE(rle, nullptr);
    EXPECT_EQ(rle->codec, DC3CodecRle);
    EXPECT_EQ(rle->native, 0);
}

TEST(DC3TransferSyntax, ByteOrders) {
    const uint8_t b[8] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
    EXPECT_EQ(dc3::Load32(b, 0), 0x44332211u);
    EXPECT_EQ(dc3::Load32(b, 1), 0x11223344u);
    // Order 2 keeps each 16-bit half big endian but puts the low half first: 11 22 is the low
    // half, 33 44 the high one. The byte lists on these two lines run from the least significant
    // byte up. In the 64-bit case the four words are little endian, with the most significant word
    // first.
    EXPECT_EQ(dc3::Load32(b, 2), 0x33441122u);            // B1 B0 B3 B2
    EXPECT_EQ(dc3::Load64(b, 2), 0x2211443366558877ull);  // V6 V7 V4 V5 V2 V3 V0 V1
    // Storing and loading must undo each other in all three orders. The fixed values above are
    // still needed, since a mistake made alike in both directions would pass here.
    for (int order = 0; order < 3; ++order) {
        uint8_t o[8];
        dc3::Store32(o, 0xA1B2C3D4u, order);
        EXPECT_EQ(dc3::Load32(o, order), 0xA1B2C3D4u);
        dc3::Store64(o, 0x0102030405060708ull, order);
        EXPECT_EQ(dc3::Load64(o, order), 0x0102030405060708ull);
        dc3::Store16(o, 0xBEEF, order);
        EXPECT_EQ(dc3::Load16(o, order), 0xBEEF);
    }
}

TEST(DC3ifstream, DetectsTheEncoding) {
    struct Case {
        const char* name;
        Bytes bytes;
        int valid;
        const char* uid;  // expected descriptor UID
        int explicitVR, byteOrder;
        int64_t position;  // where reading resumes
    };
    Bytes cs;
    cs.expl(0x0008, 0x0005, "CS", "ISO_IR 100").expl(0x0008, 0x0060, "CS", "CT");
    Bytes implicitLE;
    implicitLE.impl(0x0008, 0x0005, "ISO_IR 100").impl(0x0008, 0x0060, "CT");
    Bytes explicitBE;
    explicitBE.big = true;
    explicitBE.expl(0x0008, 0x0005, "CS", "ISO_IR 100");
    Bytes implicitBE;
    implicitBE.big = true;
    implicitBE.impl(0x0008, 0x0060, "CT").impl(0x0008, 0x0070, "ACME");
    Bytes implicitBE2;  // 32-bit lengths as two big-endian halves, low half first
    implicitBE2.big = true;
    // The length 2 is stored as 00 02 00 00. Read as plain big endian that would be 131072, far
    // beyond this 10-byte file; only with the low half first does it fit.
    implicitBE2.tag(0x0008, 0x0060).u16(2).u16(0).raw("CT");
    Bytes part10;
    part10.preambleMeta("1.2.840.10008.1.2.1").expl(0x0008, 0x0060, "CS", "CT");
    Bytes implicitMeta;
    // The explicit count of 18 keeps the trailing NUL, which pads the 17-character UID to the even
    // length DICOM asks for.
    implicitMeta.zeros(128).raw("DICM").impl(0x0002, 0x0010, std::string("1.2.840.10008.1.2\0", 18));
    Bytes noPreamble;
    noPreamble.raw("DICM").expl(0x0002, 0x0010, "UI", "1.2.840.10008.1.2.1").expl(0x0008, 0x0060, "CS", "CT");
    Bytes garbage;
    // With the zeros this is 231 bytes, long enough for a preamble and mark, so it is turned down
    // for its content and not for its size.
    garbage.raw("this is not a dicom file at all").zeros(200);
    Bytes tiny;
    tiny.raw("DI");
    Bytes metaFirst;
    metaFirst.expl(0x0002, 0x0010, "UI", "1.2.840.10008.1.2.1").expl(0x0008, 0x0060, "CS", "CT");
    const Case cases[] = {
        {"bare explicit LE", cs, 1, DC3_AUTO_SYNTAX_UID, 1, 0, 0},
        {"bare implicit LE", implicitLE, 1, DC3_AUTO_SYNTAX_UID, 0, 0, 0},
        {"bare explicit BE", explicitBE, 1, DC3_AUTO_SYNTAX_UID, 1, 1, 0},
        {"bare implicit BE", implicitBE, 1, DC3_AUTO_SYNTAX_UID, 0, 1, 0},
        {"bare implicit BE halves", implicitBE2, 1, DC3_AUTO_SYNTAX_UID, 0, 2, 0},
        {"preamble and explicit meta", part10, 1, "1.2.840.10008.1.2.1", 1, 0, 132},
        {"preamble and implicit meta", implicitMeta, 1, "1.2.840.10008.1.2", 0, 0, 132},
        {"DICM without preamble", noPreamble, 1, "1.2.840.10008.1.2.1", 1, 0, 4},
        {"meta group without preamble", metaFirst, 1, "1.2.840.10008.1.2.1", 1, 0, 0},
        {"not DICOM", garbage, 0, nullptr, 0, 0, 0},
        {"too short", tiny, 0, nullptr, 0, 0, 0},
    };
    // Reading resumes at the first element, behind any preamble and mark: 128 + 4 = 132, or 4 for
    // the mark alone. The meta group is still ahead even though its UID has already set the
    // descriptor.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dicomtest::WriteTempFile("detect.dcm", c.bytes.b);
        DC3ifstream in;
        EXPECT_EQ(in.Open(path.c_str()), c.valid);
        EXPECT_EQ(DC3ifstream::IsValid(&in), c.valid);
        EXPECT_EQ(IsDicomFile(path.c_str()), c.valid);
        // Rejected rows carry a null uid, so the descriptor is not looked at for them.
        if (!c.valid) continue;
        EXPECT_STREQ(in.Syntax()->uid, c.uid);
        EXPECT_EQ(in.Syntax()->explicitVR, c.explicitVR);
        EXPECT_EQ(in.Syntax()->byteOrder, c.byteOrder);
        EXPECT_EQ(in.Tell(), c.position);
    }
    DC3ifstream missing;
    // A failed open must not create the file as a side effect.
    EXPECT_EQ(missing.Open((dicomtest::TempDir() / "no-such-file.dcm").c_str()), 0);
    EXPECT_FALSE(std::filesystem::exists(dicomtest::TempDir() / "no-such-file.dcm"));
}

TEST(DC3ifstream, PendingSyntaxSwitch) {
    Bytes b;
    b.expl(0x0008, 0x0060, "CS", "CT");
    const std::string path = dicomtest::WriteTempFile("pending.dcm", b.b);
    DC3ifstream in;
    ASSERT_EQ(in.Open(path.c_str(), "1.2.840.10008.1.2.1"), 1);
    EXPECT_EQ(in.HasPendingSyntax(), 0);
    in.SwitchToPendingSyntax();  // nothing pending: no change
    EXPECT_EQ(in.IsSwitched(), 0);
    // A pending syntax has no effect until SwitchToPendingSyntax is called. Once switched, setting
    // another one takes effect at once, with no second switch.
    in.SetPendingSyntax(FindTransferSyntax("1.2.840.10008.1.2.2"));
    in.SwitchToPendingSyntax();
    EXPECT_EQ(in.IsSwitched(), 1);
    EXPECT_EQ(in.ByteOrder(), 1);
    in.SetPendingSyntax(FindTransferSyntax("1.2.840.10008.1.2"));  // current follows the replacement
    EXPECT_EQ(in.IsExplicit(), 0);
}

TEST(DC3ofstream, PreambleOnlyBeforeTheMetaGroup) {
    const std::string path = (dicomtest::TempDir() / "out.dcm").string();
    {
        DC3ofstream out;
        ASSERT_EQ(out.Open(path.c_str(), "1.2.840.10008.1.2.2"), 1);
        // The first call writes 128 zeros and the mark, and selects little endian for the meta
        // group. UseDataSetSyntax then goes back to the syntax given to Open, here big endian.
        out.UseMetaSyntax();
        out.WriteU16(0x0002);
        out.UseMetaSyntax();  // once only
        out.UseDataSetSyntax();
        out.WriteU16(0x0008);
        out.WriteU32(0x01020304);
        EXPECT_EQ(out.Good(), 1);
        out.Close();
    }
    std::ifstream f(path, std::ios::binary);
    std::vector<uint8_t> got((std::istreambuf_iterator<char>(f)), {});
    ASSERT_EQ(got.size(), 128u + 4 + 2 + 2 + 4);
    EXPECT_EQ(std::memcmp(got.data() + 128, "DICM", 4), 0);
    // The same kind of 16-bit write gives 02 00 under the meta syntax and 00 08 under the data set
    // syntax, which shows where the order changed.
    const uint8_t tail[] = {0x02, 0x00, 0x00, 0x08, 0x01, 0x02, 0x03, 0x04};
    EXPECT_EQ(std::memcmp(got.data() + 132, tail, 8), 0);

    DC3ofstream bad;
    EXPECT_EQ(bad.Open("/nonexistent-dir/x.dcm", "1.2.840.10008.1.2"), 0);
    EXPECT_EQ(bad.Good(), 0);
}
