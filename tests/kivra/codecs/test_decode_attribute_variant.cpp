// Attribute values across COM: code-page switching, values to VARIANTs and
// SAFEARRAYs (a real file's OW value against dcmdump), text to attributes, and
// the SAFEARRAY view and holder.
#include <gtest/gtest.h>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include "kivra/dicom/DC3Attribute.h"
#include "kivra/dicom/DC3AttributeFactory.h"
#include "kivra/dicom/DC3AttributeVariant.h"
#include "kivra/dicom/DC3ListofAttributes.h"
#include "kivra/dicom/DC3Reader.h"
#include "kivra/dicom/DC3SequenceOfItems.h"
#include "kivra/dicom/DC3istream.h"
#include "kivra/dicom/SafeArrayView.h"
#include "platform/win32/handles.h"
#include "tests/kivra/support/decode_support.h"

using namespace decodetest;

namespace {

// The caller owns the attribute through the returned pointer. It starts as null, so a creation
// that stores nothing yields an empty pointer, and the error code is not passed on. A backslash in
// the text separates values, so "0.5\\0.25" makes two.
std::unique_ptr<DC3Attribute> FromText(uint16_t g, uint16_t e, const char* text) {
    DC3Attribute* a = nullptr;
    int error = 0;
    CreateAttributeFromText(DC3Tag(g, e), text, &a, &error);
    return std::unique_ptr<DC3Attribute>(a);
}

// The length comes from the BSTR prefix, so embedded nulls survive. A null BSTR and an empty one
// both become an empty string, so tests that must tell them apart compare the pointer itself.
std::u16string Wide(BSTR b) { return b ? std::u16string(b, SysStringLen(b)) : std::u16string(); }

TEST(AttributeVariant, TextCodePagesSwitchAsWritten) {
    struct Case {
        const char* bytes;
        UINT page;
        std::u16string expected;
    } cases[] = {
        {"\xC8\x9A", 28592, u"\u010C\u0161"},  // a C1 byte: the text is Windows-1250
        {"\xC8\xB9", 28592, u"\u010C\u0161"},  // plain ISO 8859-2
        {"Caf\xE9", 20127, u"Caf\u00E9"},      // above 0x9F with ASCII: the ANSI page
        {"abc", 20127, u"abc"},
    };
    // In the first two rows 0x9A and 0xB9 both stand for U+0161, the first in Windows-1250 and the
    // second in ISO 8859-2. The same expected text therefore shows that the page switched for one
    // and stayed for the other.
    for (const Case& c : cases) {
        BSTR b = AnsiToBstr(c.bytes, -1, c.page);
        EXPECT_EQ(Wide(b), c.expected) << c.bytes;
        SysFreeString(b);
    }
    // A count of zero gives a null pointer, not an empty BSTR, whereas -1 means read up to the
    // terminator.
    EXPECT_EQ(AnsiToBstr("abc", 0, 20127), nullptr);
    EXPECT_EQ(AnsiToBstr(nullptr, -1, 20127), nullptr);
    BSTR counted = AnsiToBstr("abcdef", 3, 28591);
    EXPECT_EQ(Wide(counted), u"abc");
    SysFreeString(counted);
}

// One VARIANT serves every call here, so each call also has to replace whatever the previous one
// left in it.
TEST(AttributeVariant, OneValueToVariant) {
    VARIANT v;
    VariantInit(&v);
    auto rows = FromText(0x0028, 0x0010, "512");
    AttributeToVariant(rows.get(), 0, 0, &v);
    EXPECT_EQ(v.vt, VT_I4);
    EXPECT_EQ(v.lVal, 512);
    // The value index counts from zero. Index 1 is past the end of a single value, and the result
    // must be VT_EMPTY instead of the 512 still held from the call before.
    AttributeToVariant(rows.get(), 1, 0, &v);  // one value only
    EXPECT_EQ(v.vt, VT_EMPTY);
    auto spacing = FromText(0x0028, 0x0030, "0.5\\0.25");
    AttributeToVariant(spacing.get(), 1, 0, &v);
    EXPECT_EQ(v.vt, VT_R8);
    EXPECT_DOUBLE_EQ(v.dblVal, 0.25);
    auto name = FromText(0x0010, 0x0010, "\xC8\x9A");
    AttributeToVariant(name.get(), 0, 28592, &v);
    // This stops the test before bstrVal is read, because the union member would not be a string
    // pointer under another type.
    ASSERT_EQ(v.vt, VT_BSTR);
    EXPECT_EQ(Wide(v.bstrVal), u"\u010C\u0161");
    AttributeToVariant(nullptr, 0, 0, &v);  // clears the previous BSTR
    EXPECT_EQ(v.vt, VT_EMPTY);
}

// A VARIANT of type VT_I4 has only 32 bits, too few for a 64-bit pointer. The item's data set
// therefore leaves as a token that ResolvePointer maps back to the address.
TEST(AttributeVariant, SequenceItemTravelsAsToken) {
    DC3SequenceOfItems sq(DC3Tag(0x0008, 0x1140));
    auto* item = new DC3Item;
    item->dataSet = new DC3ListofAttributes;
    sq.AppendItem(item);
    VARIANT v;
    VariantInit(&v);
    AttributeToVariant(&sq, 0, 0, &v);
    ASSERT_EQ(v.vt, VT_I4);
    // The cast passes the token's bits as unsigned, so a set top bit cannot be sign-extended by a
    // widening conversion.
    EXPECT_EQ(orvo::ResolvePointer(uint32_t(v.lVal)), item->dataSet);
    // S_FALSE counts as success under SUCCEEDED, so a caller has to compare with S_OK to learn
    // that a sequence gave no array.
    EXPECT_EQ(AttributeToSafeArray(nullptr, &sq, 0, &v), S_FALSE);
}

TEST(AttributeVariant, AllValuesToSafeArray) {
    VARIANT v;
    VariantInit(&v);
    auto spacing = FromText(0x0028, 0x0030, "0.5\\0.25");
    ASSERT_EQ(AttributeToSafeArray(nullptr, spacing.get(), 0, &v), S_OK);
    ASSERT_EQ(v.vt, VT_ARRAY | VT_R8);
    {
        // The scope ends the view before the next call replaces the array in v, since COM refuses
        // to destroy an array while its data is being accessed.
        kivra::SafeArrayView view(v.parray);
        ASSERT_EQ(view.count(), 2u);
        EXPECT_DOUBLE_EQ(static_cast<double*>(view.data())[1], 0.25);
    }
    auto type = FromText(0x0008, 0x0008, "ORIGINAL\\PRIMARY\\AXIAL");
    ASSERT_EQ(AttributeToSafeArray(nullptr, type.get(), 0, &v), S_OK);
    ASSERT_EQ(v.vt, VT_ARRAY | VT_BSTR);
    {
        kivra::SafeArrayView view(v.parray);
        ASSERT_EQ(view.count(), 3u);
        EXPECT_EQ(Wide(static_cast<BSTR*>(view.data())[2]), u"AXIAL");
    }
    // Clearing the VARIANT destroys the array and frees the three strings in it, so none is freed
    // on its own.
    VariantClear(&v);
}

TEST(AttributeVariant, OtherWordValueFromTheFileMatchesDcmdump) {
    std::string missing;
    if (!HaveTools({"dcmdump"}, &missing)) GTEST_SKIP() << missing;
    const std::string file = Pydicom("MR_small.dcm");  // OW pixel data of 8192 bytes
    if (file.empty()) GTEST_SKIP() << "MR_small.dcm is not installed";
    const std::string dir = Temp("ow_raw");
    std::filesystem::create_directories(dir);
    ASSERT_TRUE(Shell("dcmdump -q +W " + dir + " '" + file + "'"));
    std::ifstream f(dir + "/MR_small.dcm.0.raw", std::ios::binary);
    std::vector<uint8_t> raw((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    ASSERT_EQ(raw.size(), 8192u);

    DC3ifstream in;
    DC3ListofAttributes ds;
    ASSERT_EQ(in.Open(file.c_str(), nullptr), 1);
    ASSERT_EQ(ReadDataSet(&in, &ds), 1);
    VARIANT v;
    VariantInit(&v);
    // The open stream goes in with the attribute here, while the tests on values made in memory
    // pass null.
    ASSERT_EQ(AttributeToSafeArray(&in, ds.FindAttribute(DC3Tag(0x7FE0, 0x0010)), 0, &v), S_OK);
    // 0x2002 is VT_ARRAY with VT_I2, one element per 16-bit word, so 8192 bytes give 4096
    // elements.
    ASSERT_EQ(v.vt, 0x2002);
    kivra::SafeArrayView view(v.parray);
    ASSERT_EQ(view.count(), 4096u);
    EXPECT_EQ(std::memcmp(view.data(), raw.data(), raw.size()), 0);
    // The view must let go before VariantClear, which cannot destroy an array that is still
    // locked.
    view.Detach();
    VariantClear(&v);
}

TEST(AttributeVariant, TextToAttributeUsesTheVrsCodePage) {
    DC3ListofAttributes ds;
    BSTR b = SysAllocString(u"Dvo\u0159\u00E1k");                // ř is 0xF8 in ISO 8859-2
    // The client form packs the group into the high half and the element into the low half, so
    // 0x00080060 is (0008,0060).
    EXPECT_EQ(SetAttributeText(&ds, 0x00100010u, b, 28592), 0);  // Patient's Name, client form
    const char* stored = ds.GetText(DC3Tag(0x0010, 0x0010), "");
    EXPECT_STREQ(stored, "Dvo\xF8\xE1k");
    EXPECT_EQ(SetAttributeText(&ds, 0x00080060u, b, 28592), 0);  // Modality (CS): US-ASCII
    // The letters outside ASCII have no exact form here, so the check covers the byte range and
    // leaves the substitutes open.
    for (const char* p = ds.GetText(DC3Tag(0x0008, 0x0060), ""); *p; ++p) EXPECT_LT(uint8_t(*p), 0x80);
    EXPECT_EQ(SetAttributeText(&ds, 0x00110010u, b, 28592), 1);  // a private tag: nothing set
    SysFreeString(b);
}

TEST(SafeArrayHelpers, ViewAndHolder) {
    kivra::SafeArrayHolder holder;
    // Five LONGs from lower bound 3 have COM indices 3 to 7, while view.data() is a plain pointer
    // counted from 0. Its element 4 is COM index 7.
    ASSERT_EQ(holder.Create(5, 3, true), S_OK);
    {
        kivra::SafeArrayView view(holder.get());
        ASSERT_EQ(view.count(), 5u);
        for (ULONG i = 0; i < 5; ++i) EXPECT_EQ(static_cast<LONG*>(view.data())[i], 0);
        static_cast<LONG*>(view.data())[4] = 42;
        EXPECT_EQ(view.Unaccess(), S_OK);
        EXPECT_EQ(view.data(), nullptr);
    }
    kivra::SafeArrayHolder copy;
    copy.CopyFrom(holder.get());
    SAFEARRAY* out = nullptr;
    // A refused Detach must leave the holder owning its array, because the next call still expects
    // to get it.
    EXPECT_EQ(copy.Detach(static_cast<SAFEARRAY**>(nullptr)), E_POINTER);
    ASSERT_EQ(copy.Detach(&out), S_OK);
    EXPECT_EQ(copy.get(), nullptr);
    LONG lower = 0;
    SafeArrayGetLBound(out, 1, &lower);
    EXPECT_EQ(lower, 3);
    {
        kivra::SafeArrayView view(out);
        EXPECT_EQ(static_cast<LONG*>(view.data())[4], 42);
    }
    // The detached copy belongs to the test. Destroying it while the first holder still has its
    // own array requires that CopyFrom made separate storage.
    SafeArrayDestroy(out);
    VARIANT v;
    VariantInit(&v);
    ASSERT_EQ(holder.Detach(&v), S_OK);
    // 0x2003 is VT_ARRAY with VT_I4. The VARIANT owns the array from here, and VariantClear
    // destroys it.
    EXPECT_EQ(v.vt, 0x2003);
    VariantClear(&v);
    kivra::SafeArrayView empty(nullptr);
    EXPECT_EQ(empty.count(), 0u);
    EXPECT_EQ(empty.Attach(nullptr), E_INVALIDARG);
}

}  // namespace
