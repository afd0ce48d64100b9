// DICOM attribute members through IDispatch: values by tag against dcmdump,
// sequence items as tokens (and what happens to a stale one), puts with their
// errors, code pages from Specific Character Set, the cursor walk and the dump.
#include <sstream>

#include "imagectrl_exchange_support.h"

using namespace exchange_test;

namespace {

const std::string kCharsets = "/usr/lib/python3/dist-packages/pydicom/data/charset_files/";

VARIANT Value(Control& c, LONG tag, LONG index = 0) {
    return Result(c, u"GetAttributeValue", DISPATCH_METHOD, {Var(tag), Var(index)});
}

bool Fixture(const std::string& file) { return std::filesystem::exists(file) && Have("dcmdump"); }

}  // namespace

TEST(ImageCtrlAttributes, ValuesByTagMatchDcmdump) {
    const std::string file = kPydicom + "CT_small.dcm";
    if (!Fixture(file)) GTEST_SKIP() << "pydicom files or dcmdump missing";
    Control c;
    ASSERT_EQ(c.Load(file), S_OK) << c.lastError;

    VARIANT v = Value(c, 0x00080060);  // CS
    EXPECT_EQ(Text(v), DumpString(file, "0008,0060"));
    VariantClear(&v);
    v = Value(c, 0x00280010);  // US
    ASSERT_EQ(v.vt, VT_I4);
    EXPECT_EQ(v.lVal, std::stol(Shell("dcmdump +P 0028,0010 '" + file + "' | awk '{print $3}'")));
    v = Value(c, 0x00280030, 1);  // DS, second value
    ASSERT_EQ(v.vt, VT_R8);
    const std::string spacing = DumpString(file, "0028,0030");
    EXPECT_DOUBLE_EQ(v.dblVal, std::stod(spacing.substr(spacing.find('\\') + 1)));
    v = Value(c, 0x00280030, 2);  // past the last value
    EXPECT_EQ(v.vt, VT_EMPTY);
    v = Value(c, 0x00200013);  // IS stays text
    EXPECT_EQ(Text(v), DumpString(file, "0020,0013"));
    VariantClear(&v);
    v = Value(c, 0x60000800);  // the library's own tag order finds nothing
    EXPECT_EQ(v.vt, VT_EMPTY);

    EXPECT_EQ(GetText(c, u"AttributeText", {Var(0x00100010)}), DumpString(file, "0010,0010"));
    EXPECT_EQ(GetText(c, u"AttributeType", {Var(0x00280010)}), "US");
    EXPECT_EQ(GetText(c, u"AttributeText", {Var(0x00091099)}), "<null>");  // absent: no string
    EXPECT_EQ(c.Get(u"AttributeCount", {Var(0x00280030)}), 2);
    EXPECT_EQ(c.Get(u"AttributeCount", {Var(0x00091099)}), 0);

    // All values at once; pixel data is read from the file for the call.
    VARIANT all = Result(c, u"GetAttributeValuesArray", DISPATCH_METHOD, {Var(0x7FE00010)});
    ASSERT_TRUE(all.vt & VT_ARRAY) << all.vt;
    LONG lo = 0, hi = -1;
    SafeArrayGetLBound(all.parray, 1, &lo);
    SafeArrayGetUBound(all.parray, 1, &hi);
    EXPECT_EQ(hi - lo + 1, LONG(PixelBytes(file).size() / 2));
    VariantClear(&all);
}

TEST(ImageCtrlAttributes, SequenceItemsAreTokensIntoTheLiveDataSet) {
    const std::string file = kPydicom + "rtplan.dcm";
    if (!Fixture(file)) GTEST_SKIP() << "pydicom files or dcmdump missing";
    Control c;
    ASSERT_EQ(c.Method(u"LoadAttributes", {VarS(file)}), S_OK) << c.lastError;
    EXPECT_EQ(c.Get(u"AttributeCount", {Var(0x300A0010)}), 2);  // DoseReferenceSequence, #=2
    VARIANT second = Value(c, 0x300A0010, 1);
    ASSERT_EQ(second.vt, VT_I4);
    const LONG item = second.lVal;
    VARIANT past = Value(c, 0x300A0010, 2);
    EXPECT_EQ(past.vt, VT_EMPTY);

    // The second item's Dose Reference Number, as dcmdump shows it.
    const std::string dump = Shell("dcmdump +P 300a,0012 '" + file + "'");
    ASSERT_NE(dump.find('['), std::string::npos);
    std::istringstream lines(dump);
    std::string first, second2;
    std::getline(lines, first);
    std::getline(lines, second2);
    const std::string expected = second2.substr(second2.find('[') + 1, second2.find(']') - second2.find('[') - 1);
    EXPECT_EQ(GetText(c, u"GetAttributeSeqText", {Var(item), Var(0x300A0012)}), expected);
    EXPECT_EQ(Num(c, u"GetAttributeSeqCount", {Var(item), Var(0x300A0012)}), 1);
    // SequencePtr 0 reads the top-level data set.
    VARIANT modality = Result(c, u"GetAttributeSeqValue", DISPATCH_METHOD, {Var(0), Var(0x00080060), Var(0)});
    EXPECT_EQ(Text(modality), DumpString(file, "0008,0060"));
    VariantClear(&modality);

    // Nested: FractionGroupSequence > ReferencedBeamSequence > its first item.
    VARIANT fg = Value(c, 0x300A0070, 0);
    ASSERT_EQ(fg.vt, VT_I4);
    VARIANT beam = Result(c, u"GetAttributeSeqValue", DISPATCH_METHOD, {Var(fg.lVal), Var(0x300C0004), Var(0)});
    ASSERT_EQ(beam.vt, VT_I4);
    EXPECT_EQ(GetText(c, u"GetAttributeSeqText", {Var(beam.lVal), Var(0x300C0006)}), DumpString(file, "300c,0006"));

    // Writing into an item, then reading it back through the same token.
    EXPECT_EQ(c.Method(u"SetAttributeSeqValue", {Var(item), Var(0x300A0016), Var(0), VarS("CHANGED")}), S_OK);
    EXPECT_EQ(GetText(c, u"GetAttributeSeqText", {Var(item), Var(0x300A0016)}), "CHANGED");
    EXPECT_EQ(c.Method(u"SetAttributeSeqValue", {Var(item), Var(0x300A0016), Var(0), Var(5)}), DISP_E_EXCEPTION);
    EXPECT_EQ(c.lastError, "Type Mismatch in parameter. Pass a string");

    // A sequence removed takes its items' tokens with it: no read through them.
    VARIANT empty;
    VariantInit(&empty);
    VARIANT args[2] = {Var(0x300A0010), empty};
    EXPECT_EQ(c.Call(u"Attribute", DISPATCH_PROPERTYPUT, {args[0], args[1]}), S_OK);
    c.Call(u"GetAttributeSeqText", DISPATCH_METHOD, {Var(item), Var(0x300A0012)});
    EXPECT_EQ(c.lastScode, E_INVALIDARG);

    // A new image: every token of the old one is stale.
    ASSERT_EQ(c.Load(kPydicom + "CT_small.dcm"), S_OK);
    c.Call(u"GetAttributeSeqText", DISPATCH_METHOD, {Var(beam.lVal), Var(0x300C0006)});
    EXPECT_EQ(c.lastScode, E_INVALIDARG);
    c.Call(u"GetAttributeSeqValue", DISPATCH_METHOD, {Var(fg.lVal), Var(0x300C0004), Var(0)});
    EXPECT_EQ(c.lastScode, E_INVALIDARG);
    // A token of another kind (a bitmap's bits) is no sequence item.
    const LONG bits = LONG(c.Get(u"ImageBits"));
    ASSERT_NE(bits, 0);
    c.Call(u"GetAttributeSeqCount", DISPATCH_METHOD, {Var(bits), Var(0x00080060)});
    EXPECT_EQ(c.lastScode, E_INVALIDARG);
}

TEST(ImageCtrlAttributes, NestedUnknownSequencesOfGroupOne) {
    const std::string file = kPydicom + "nested_priv_SQ.dcm";
    if (!Fixture(file)) GTEST_SKIP() << "pydicom files or dcmdump missing";
    Control c;
    HRESULT hr = c.Method(u"LoadAttributes", {VarS(file)});
    ASSERT_EQ(hr, S_OK) << c.lastError;
    // dcmdump: one item holding a sequence of one item, and (0001,0002).
    EXPECT_EQ(c.Get(u"AttributeCount", {Var(0x00010001)}), 1);
    VARIANT outer = Value(c, 0x00010001, 0);
    ASSERT_EQ(outer.vt, VT_I4);
    EXPECT_EQ(Num(c, u"GetAttributeSeqCount", {Var(outer.lVal), Var(0x00010001)}), 1);
    EXPECT_EQ(Num(c, u"GetAttributeSeqCount", {Var(outer.lVal), Var(0x00010002)}), 1);
    VARIANT inner = Result(c, u"GetAttributeSeqValue", DISPATCH_METHOD, {Var(outer.lVal), Var(0x00010001), Var(0)});
    ASSERT_EQ(inner.vt, VT_I4);
    EXPECT_EQ(Num(c, u"GetAttributeSeqCount", {Var(inner.lVal), Var(0x00010001)}), 1);
    VARIANT none = Result(c, u"GetAttributeSeqValue", DISPATCH_METHOD, {Var(inner.lVal), Var(0x00010001), Var(1)});
    EXPECT_EQ(none.vt, VT_EMPTY);
}

// Specific Character Set to the code page of text VRs: Latin-1 names read as
// dcmdump converts them to UTF-8.
TEST(ImageCtrlAttributes, CharacterSetsOfLatinFiles) {
    if (!Have("dcmdump")) GTEST_SKIP() << "dcmdump missing";
    for (const char* name : {"chrFren.dcm", "chrFrenMulti.dcm", "chrGerm.dcm"}) {
        const std::string file = kCharsets + name;
        if (!std::filesystem::exists(file)) GTEST_SKIP() << "pydicom charset files missing";
        Control c;
        ASSERT_EQ(c.Method(u"LoadAttributes", {VarS(file)}), S_OK) << name << c.lastError;
        EXPECT_EQ(GetText(c, u"AttributeText", {Var(0x00100010)}), DumpString(file, "0010,0010", "+U8")) << name;
        VARIANT v = Value(c, 0x00100010);
        EXPECT_EQ(Text(v), DumpString(file, "0010,0010", "+U8").substr(0, Text(v).size())) << name;
        VariantClear(&v);
    }
    // Setting Specific Character Set changes how later text is read back.
    Control c;
    VARIANT tagCs = Var(0x00080005), tagName = Var(0x00100010);
    ASSERT_EQ(c.Call(u"AttributeText", DISPATCH_PROPERTYPUT, {tagCs, VarS("ISO_IR 100")}), S_OK);
    ASSERT_EQ(c.Call(u"AttributeText", DISPATCH_PROPERTYPUT, {tagName, VarS("Jérôme")}), S_OK);
    EXPECT_EQ(GetText(c, u"AttributeText", {Var(0x00100010)}), "Jérôme");
    // Without it the same bytes are US-ASCII: the accent cannot be stored as such.
    Control d;
    ASSERT_EQ(d.Call(u"AttributeText", DISPATCH_PROPERTYPUT, {tagName, VarS("Jérôme")}), S_OK);
    EXPECT_NE(GetText(d, u"AttributeText", {Var(0x00100010)}), "<null>");
}

TEST(ImageCtrlAttributes, PutsCreateRemoveAndRefuse) {
    Control c;
    // A control without an image gets an image object and a data set of one attribute.
    ASSERT_EQ(c.Call(u"AttributeText", DISPATCH_PROPERTYPUT, {Var(0x00100020), VarS("ID-7")}), S_OK);
    EXPECT_EQ(GetText(c, u"AttributeText", {Var(0x00100020)}), "ID-7");
    EXPECT_EQ(GetText(c, u"DumpAttributes", {VarS(""), VarS("")}), "(0010,0020) \tLO\tPatientID\tID-7\n");
    EXPECT_EQ(c.Get(u"IsImage"), 0);

    // A null string removes; an empty one stores an empty value.
    ASSERT_EQ(c.Call(u"AttributeText", DISPATCH_PROPERTYPUT, {Var(0x00100020), VarNullString()}), S_OK);
    EXPECT_EQ(GetText(c, u"AttributeText", {Var(0x00100020)}), "<null>");

    struct Case {
        LONG tag;
        VARIANT value;
        HRESULT hr;
        const char* text;
    };
    SAFEARRAY* bytes = SafeArrayCreateVector(VT_UI1, 0, 4);
    VARIANT array;
    VariantInit(&array);
    array.vt = VT_ARRAY | VT_UI1;
    array.parray = bytes;
    const Case cases[] = {
        {0x00100010, VarS("Doe^John"), S_OK, ""},
        {0x00100010, Var(5), DISP_E_EXCEPTION, "Type Mismatch in Parameter. Pass a string or byte array"},
        {0x7FE00010, array, DISP_E_EXCEPTION, "Unable to add attribute"},      // OW in the dictionary
        {0x00091099, VarS("x"), DISP_E_EXCEPTION, "Unable to add attribute"},  // unknown to the dictionary
    };
    for (const Case& k : cases) {
        EXPECT_EQ(c.Call(u"Attribute", DISPATCH_PROPERTYPUT, {Var(k.tag), k.value}), k.hr) << std::hex << k.tag;
        if (k.hr != S_OK) {
            EXPECT_EQ(c.lastError, k.text) << std::hex << k.tag;
        }
    }
    // A byte array for an OB tag.
    ASSERT_EQ(c.Call(u"Attribute", DISPATCH_PROPERTYPUT, {Var(0x00420011), array}), S_OK) << c.lastError;
    VARIANT back = Result(c, u"GetAttributeValuesArray", DISPATCH_METHOD, {Var(0x00420011)});
    EXPECT_EQ(back.vt, VT_ARRAY | VT_UI1);
    VariantClear(&back);
    VariantClear(&array);
    EXPECT_EQ(GetText(c, u"Attribute", {Var(0x00100010)}), "Doe^John");
}

TEST(ImageCtrlAttributes, CursorWalkAndDump) {
    const std::string file = kPydicom + "rtplan.dcm";
    if (!Fixture(file)) GTEST_SKIP() << "pydicom files or dcmdump missing";
    Control c;
    VARIANT_BOOL more = 0;
    // Nothing loaded: the walk ends at once.
    VARIANT r = Result(c, u"AttributeIndexNext", DISPATCH_METHOD, {});
    EXPECT_EQ(r.boolVal, 0);
    ASSERT_EQ(c.Method(u"LoadAttributes", {VarS(file)}), S_OK);

    // The walk visits the top-level rows of the dump, in order.
    VARIANT dump = Result(c, u"DumpAttributes", DISPATCH_METHOD, {VarS(""), VarS("")});
    std::istringstream rows(Text(dump));
    VariantClear(&dump);
    std::vector<std::string> topLevel;
    for (std::string row; std::getline(rows, row);)
        if (row.rfind("(FFFE", 0) != 0 && row.find("\t>") == std::string::npos) topLevel.push_back(row);
    ASSERT_GT(topLevel.size(), 10u);
    ASSERT_EQ(c.Method(u"AttributeIndexFirst", {}), S_OK);
    size_t n = 0;
    do {
        const std::string tag = GetText(c, u"AttributeIndexTag", {});
        ASSERT_LT(n, topLevel.size());
        EXPECT_EQ(topLevel[n].substr(0, 12), tag);
        EXPECT_EQ(topLevel[n].substr(13, 2), GetText(c, u"AttributeIndexType", {}));
        const std::string keyword = GetText(c, u"AttributeIndexDescription", {});
        EXPECT_EQ(topLevel[n].substr(16, keyword.size()), keyword);
        ++n;
        r = Result(c, u"AttributeIndexNext", DISPATCH_METHOD, {});
        more = r.boolVal;
    } while (more);
    EXPECT_EQ(n, topLevel.size());
    EXPECT_EQ(GetText(c, u"AttributeIndexTag", {}), "<null>");  // past the end
    EXPECT_EQ(GetText(c, u"AttributeIndexTag", {}), "<null>");

    // Sequences show their items one level deeper.
    dump = Result(c, u"DumpAttributes", DISPATCH_METHOD, {VarS("|"), VarS("~")});
    const std::string text = Text(dump);
    VariantClear(&dump);
    EXPECT_NE(text.find("(300a,0010) |SQ|DoseReferenceSequence|~(FFFE,E000)||>Item #1|~(300a,0012) |IS|>"
                        "DoseReferenceNumber|1~"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("(300c,0004) |SQ|>ReferencedBeamSequence|~(FFFE,E000)||>>Item #1|~(300a,0082) |DS|>>"),
              std::string::npos)
        << text;  // the nested ReferencedBeamSequence
}

TEST(ImageCtrlAttributes, DumpCutsLongValuesAndBlanksSeparators) {
    Control c;
    const std::string longText(150, 'a');
    ASSERT_EQ(c.Call(u"AttributeText", DISPATCH_PROPERTYPUT, {Var(0x00081030), VarS(longText)}), S_OK);
    ASSERT_EQ(c.Call(u"AttributeText", DISPATCH_PROPERTYPUT, {Var(0x00100010), VarS("A;B^C")}), S_OK);
    VARIANT dump = Result(c, u"DumpAttributes", DISPATCH_METHOD, {VarS(";"), VarS("^")});
    const std::string text = Text(dump);
    VariantClear(&dump);
    EXPECT_NE(text.find("(0008,1030) ;LO;StudyDescription;" + std::string(99, 'a') + "...^"), std::string::npos)
        << text;
    EXPECT_NE(text.find("(0010,0010) ;PN;PatientName;A B C^"), std::string::npos) << text;
    // The cursor walk cuts at 254 characters.
    ASSERT_EQ(c.Call(u"AttributeText", DISPATCH_PROPERTYPUT, {Var(0x00081030), VarS(std::string(300, 'b'))}), S_OK);
    ASSERT_EQ(c.Method(u"AttributeIndexFirst", {}), S_OK);
    EXPECT_EQ(GetText(c, u"AttributeIndexText", {}), std::string(254, 'b'));
    EXPECT_EQ(GetText(c, u"AttributeText", {Var(0x00081030)}), std::string(300, 'b'));  // no limit here
}
