/*
 * Exercises table-driven IDispatch calls against a small probe object. A table row gives a
 * member's id, name, kind, binding and parameters; Invoke picks the row, converts the arguments
 * and calls the bound method, and the probe records what arrived so the tests can compare it.
 * Arguments travel last-first in DISPPARAMS, and the free Invoke helper does that reversal and
 * frees the arguments afterwards. The tests cover table validation, name lookup, defaults,
 * by-reference results, properties and error codes, and the last one checks lookup in a bigger
 * table that is never called through.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/com/com.h"

using namespace orvo::com;

namespace {

// Passes through automation as VT_I4: the Tool rows declare VT_I4 while the C++ methods take this
// enum, so the tests also cover the conversion between the two.
enum ShapeKind { kShapeLine = 1003, kShapeText = 1008 };

const IID IID_IProbe = {0x2F6B71A0, 0x1C0D, 0x4E4B, {0x8A, 0x41, 0x5D, 0x93, 0x0B, 0x6E, 0x71, 0x01}};

// The signatures here and the rows in kProbeMembers describe the same calls twice. A change to a
// parameter's number or type must be made in both, or ValidateTable reports the row and the first
// test fails.
struct IProbe : IDispatch {
    virtual HRESULT Save(BSTR file, VARIANT_BOOL lossless, VARIANT_BOOL convert, float scale, BSTR note) = 0;
    virtual HRESULT Label(LONG id, VARIANT data) = 0;
    virtual HRESULT Scale(LONG value, LONG* result) = 0;
    virtual HRESULT Twice(LONG* value) = 0;
    // The handle is unsigned here but its row says VT_I4, so a value with the top bit set reaches
    // the caller as a negative number.
    virtual HRESULT Detach(ULONG* handle, VARIANT* info) = 0;
    // The array pointer goes both ways: the member may find an array from an earlier call in it
    // and then has to dispose of that array before storing a new one.
    virtual HRESULT Points(LONG count, SAFEARRAY** points) = 0;
    virtual HRESULT get_Text(LONG tag, BSTR* value) = 0;
    virtual HRESULT put_Text(LONG tag, BSTR value) = 0;
    virtual HRESULT get_Tool(ShapeKind* value) = 0;
    virtual HRESULT put_Tool(ShapeKind value) = 0;
    virtual HRESULT Fail() = 0;
    virtual HRESULT Throw() = 0;
};

// Parameters are listed in declaration order, and a parameter's position is also its id for named
// arguments: in Save, filename is 0 and Note is 4. RetVal parameters are filled from the result
// slot and are not counted among the caller's arguments. Text and Tool each take two rows with one
// id and name, told apart by the kind alone.
const DispMember kProbeMembers[] = {
    {10,
     "Save",
     DISPATCH_METHOD,
     Bind<&IProbe::Save>,
     {In("filename", VT_BSTR), In("Lossless", VT_BOOL).Default(false), In("ConvertBitCount", VT_BOOL).Default(true),
      In("Scale", VT_R4).Default(1.5), In("Note", VT_BSTR).DefaultText(nullptr)}},
    {11, "Label", DISPATCH_METHOD, Bind<&IProbe::Label>, {In("id", VT_I4), In("data", VT_VARIANT).Optional()}},
    {12, "Scale", DISPATCH_METHOD, Bind<&IProbe::Scale>, {In("value", VT_I4), RetVal("result", VT_I4)}},
    {13, "Twice", DISPATCH_METHOD, Bind<&IProbe::Twice>, {InOut("value", VT_I4)}},
    {14,
     "Detach",
     DISPATCH_METHOD,
     Bind<&IProbe::Detach>,
     {Out("hBitmap", VT_I4), Out("pBitmapInfo", VT_VARIANT).Default(0)}},
    {15, "Points", DISPATCH_METHOD, Bind<&IProbe::Points>, {In("count", VT_I4), Out("points", VT_ARRAY | VT_I4)}},
    {16, "Text", DISPATCH_PROPERTYGET, Bind<&IProbe::get_Text>, {In("Tag", VT_I4), RetVal("value", VT_BSTR)}},
    {16, "Text", DISPATCH_PROPERTYPUT, Bind<&IProbe::put_Text>, {In("Tag", VT_I4), In("value", VT_BSTR)}},
    {-550, "Tool", DISPATCH_PROPERTYGET, Bind<&IProbe::get_Tool>, {RetVal("value", VT_I4)}},
    {-550, "Tool", DISPATCH_PROPERTYPUT, Bind<&IProbe::put_Tool>, {In("value", VT_I4)}},
    {17, "Fail", DISPATCH_METHOD, Bind<&IProbe::Fail>, {}},
    {18, "Throw", DISPATCH_METHOD, Bind<&IProbe::Throw>, {}},
};
const DispTable kProbeTable{"IProbe", &IID_IProbe, kProbeMembers, "IProbe Interface"};

// Lives on the stack of each test and records the last call in plain fields. Its lifetime does not
// depend on reference counts, so AddRef and Release return a constant.
class Probe final : public DispatchImpl<IProbe, kProbeTable> {
public:
    // Hands out the pointer without counting a reference, which fits the constant AddRef and
    // Release. An unsupported id sets the output to null before failing.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        if (riid == IID_IUnknown || riid == IID_IDispatch || riid == IID_IProbe) {
            *object = static_cast<IProbe*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }

    // Turns all five converted arguments into one string, so a single comparison checks them
    // together. For the scale only the first decimal digit is kept: 1.5 gives 15 % 10 = 5, and 2
    // gives 20 % 10 = 0. A null note and a present one are logged differently, but the note's text
    // is not.
    HRESULT Save(BSTR file, VARIANT_BOOL lossless, VARIANT_BOOL convert, float scale, BSTR note) override {
        log = std::u16string(file ? file : u"(null)") + u"," + (lossless ? u"T" : u"F") + u"," +
              (convert ? u"T" : u"F") + u"," + char16_t(u'0' + int(scale * 10) % 10) + u"," +
              (note ? u"note" : u"null");
        return S_OK;
    }
    HRESULT Label(LONG id, VARIANT data) override {
        lastId = id;
        lastVt = data.vt;
        // Read whatever the type is; the number is a status code only when lastVt is VT_ERROR.
        lastScode = data.scode;
        return S_OK;
    }
    HRESULT Scale(LONG value, LONG* result) override {
        *result = value * 3;
        return S_OK;
    }
    HRESULT Twice(LONG* value) override {
        *value *= 2;
        return S_OK;
    }
    HRESULT Detach(ULONG* handle, VARIANT* info) override {
        *handle = 0xFFFFFFFEu;
        // Must be taken before the clear below, since the test wants the type the argument had on
        // arrival.
        lastVt = info->vt;
        // Releases whatever the caller's VARIANT held; writing the new type and value straight
        // over a string would leak it.
        VariantClear(info);
        info->vt = VT_I4;
        info->lVal = 123;
        return S_OK;
    }
    HRESULT Points(LONG count, SAFEARRAY** points) override {
        // On a first call the pointer is null and nothing is destroyed. On a repeated call with
        // the same variable the earlier array has to go before its pointer is overwritten.
        if (*points) SafeArrayDestroy(*points);
        *points = SafeArrayCreateVector(VT_I4, 0, ULONG(count));
        return S_OK;
    }
    // Only tag 7 has a text. Any other tag succeeds with a null BSTR, which lets the test tell "no
    // string" from an error. The caller owns the returned string.
    HRESULT get_Text(LONG tag, BSTR* value) override {
        *value = tag == 7 ? SysAllocString(text.c_str()) : nullptr;
        return S_OK;
    }
    // A null string is stored as empty text, and a put to any tag other than 7 succeeds without
    // storing anything.
    HRESULT put_Text(LONG tag, BSTR value) override {
        if (tag == 7) text = value ? value : u"";
        return S_OK;
    }
    HRESULT get_Tool(ShapeKind* value) override {
        *value = tool;
        return S_OK;
    }
    HRESULT put_Tool(ShapeKind value) override {
        tool = value;
        return S_OK;
    }
    // Returns a failure code and also leaves a source and description as error information, which
    // the dispatch layer can move into EXCEPINFO.
    HRESULT Fail() override { return ReportError(E_INVALIDARG, u"Probe.1", u"Invalid forslice index"); }
    // Throws an int, which no handler for std::exception would catch, so the boundary must handle
    // arbitrary types.
    HRESULT Throw() override { throw 1; }

    std::u16string log, text;
    LONG lastId = 0;
    VARTYPE lastVt = 0;
    SCODE lastScode = 0;
    ShapeKind tool = kShapeLine;
};

// Arguments are given in declaration order here and reversed for DISPPARAMS.
struct Call {
    std::vector<VARIANT> args;
    std::vector<DISPID> names;
    DISPPARAMS params{};
    DISPPARAMS* Build() {
        std::vector<VARIANT> reversed(args.rbegin(), args.rend());
        args = reversed;
        params = {args.empty() ? nullptr : args.data(), names.empty() ? nullptr : names.data(), UINT(args.size()),
                  UINT(names.size())};
        return &params;
    }
};

// The builders below return VARIANTs by value with no owner attached. Whoever receives one must
// clear it, which the Invoke helper does for its arguments.
VARIANT I4(LONG v) {
    VARIANT x;
    VariantInit(&x);
    x.vt = VT_I4;
    x.lVal = v;
    return x;
}
VARIANT Str(const char16_t* s) {
    VARIANT x;
    VariantInit(&x);
    x.vt = VT_BSTR;
    x.bstrVal = SysAllocString(s);
    return x;
}
// Builds the automation marker for an argument left out by position: VT_ERROR carrying
// DISP_E_PARAMNOTFOUND.
VARIANT Missing() {
    VARIANT x;
    VariantInit(&x);
    x.vt = VT_ERROR;
    x.scode = DISP_E_PARAMNOTFOUND;
    return x;
}
// Points at the caller's variable and owns nothing; clearing such a VARIANT leaves the variable as
// it is. The variable must outlive the call, and its real type must match vt.
VARIANT Ref(VARTYPE vt, void* p) {
    VARIANT x;
    VariantInit(&x);
    x.vt = VARTYPE(VT_BYREF | vt);
    x.byref = p;
    return x;
}

// Takes arguments in declaration order and calls with no named arguments. It owns the VARIANTs
// passed in: their strings are freed after the call, so a test must not use them again.
HRESULT Invoke(IDispatch* d, DISPID id, WORD flags, std::vector<VARIANT> args, VARIANT* result = nullptr,
               UINT* argErr = nullptr, EXCEPINFO* info = nullptr) {
    // Copies the VARIANT structs bit by bit, so both vectors refer to the same strings. Only the
    // reversed one is cleared; clearing both would free each string twice.
    std::vector<VARIANT> reversed(args.rbegin(), args.rend());
    // An argument error index counts in this reversed order: with two arguments, index 0 is the
    // second one.
    DISPPARAMS p{reversed.empty() ? nullptr : reversed.data(), nullptr, UINT(reversed.size()), 0};
    HRESULT hr = d->Invoke(id, IID_NULL, 0, flags, &p, result, info, argErr);
    for (VARIANT& v : reversed) VariantClear(&v);
    return hr;
}

TEST(DispatchTable, ValidatesAgainstItsBindings) {
    EXPECT_EQ(ValidateTable(kProbeTable), "");
    // Scale has two C++ parameters but this row describes one.
    const DispMember wrongCount[] = {{1, "Scale", DISPATCH_METHOD, Bind<&IProbe::Scale>, {In("value", VT_I4)}}};
    // The number of parameters fits, but the first is declared as a string where the method takes
    // a LONG.
    const DispMember wrongType[] = {
        {1, "Scale", DISPATCH_METHOD, Bind<&IProbe::Scale>, {In("value", VT_BSTR), RetVal("r", VT_I4)}}};
    // Two rows agree in id, name and kind, so a lookup could never reach the second.
    const DispMember twice[] = {{1, "A", DISPATCH_METHOD, {}, {}}, {1, "A", DISPATCH_METHOD, {}, {}}};
    // A property put needs at least one parameter, the new value.
    const DispMember putWithoutValue[] = {{1, "A", DISPATCH_PROPERTYPUT, {}, {}}};
    for (auto members : {std::span<const DispMember>(wrongCount), std::span<const DispMember>(wrongType),
                         std::span<const DispMember>(twice), std::span<const DispMember>(putWithoutValue)}) {
        // Only the presence of a message is checked, so its wording may change freely.
        EXPECT_NE(ValidateTable(DispTable{"Bad", &IID_IProbe, members}), "");
    }
}

TEST(DispatchTable, NamesResolveCaseInsensitivelyWithParameterIds) {
    // The first name is the member and the following ones are its parameters, in whatever order
    // the caller likes. The ids come back in the order of the names: 10 for Save, then positions 2
    // and 0.
    Probe probe;
    LPOLESTR names[] = {const_cast<LPOLESTR>(u"sAVE"), const_cast<LPOLESTR>(u"convertbitcount"),
                        const_cast<LPOLESTR>(u"FILENAME")};
    DISPID ids[3];
    ASSERT_EQ(probe.GetIDsOfNames(IID_NULL, names, 3, 0x409, ids), S_OK);
    EXPECT_EQ(ids[0], 10);
    EXPECT_EQ(ids[1], 2);
    EXPECT_EQ(ids[2], 0);
    LPOLESTR tool[] = {const_cast<LPOLESTR>(u"tool")};
    ASSERT_EQ(probe.GetIDsOfNames(IID_NULL, tool, 1, 0, ids), S_OK);
    EXPECT_EQ(ids[0], -550);

    // One bad parameter name fails the whole call, yet the member's id is still filled in and only
    // the unknown entry becomes DISPID_UNKNOWN.
    LPOLESTR unknownParam[] = {const_cast<LPOLESTR>(u"Save"), const_cast<LPOLESTR>(u"Nope")};
    EXPECT_EQ(probe.GetIDsOfNames(IID_NULL, unknownParam, 2, 0, ids), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(ids[0], 10);
    EXPECT_EQ(ids[1], DISPID_UNKNOWN);
    LPOLESTR unknown[] = {const_cast<LPOLESTR>(u"Zoom")};
    EXPECT_EQ(probe.GetIDsOfNames(IID_NULL, unknown, 1, 0, ids), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(ids[0], DISPID_UNKNOWN);
    // The interface id argument is reserved and must be IID_NULL; this is reported ahead of the
    // unknown name.
    EXPECT_EQ(probe.GetIDsOfNames(IID_IProbe, unknown, 1, 0, ids), DISP_E_UNKNOWNINTERFACE);
    EXPECT_EQ(probe.GetIDsOfNames(IID_NULL, nullptr, 1, 0, ids), E_INVALIDARG);

    // The type information comes with a reference that the test releases below, and the
    // documentation string belongs to the caller as well.
    ITypeInfo* info = nullptr;
    ASSERT_EQ(probe.GetTypeInfo(0, 0, &info), S_OK);
    BSTR doc = nullptr;
    ASSERT_EQ(info->GetDocumentation(MEMBERID_NIL, nullptr, &doc, nullptr, nullptr), S_OK);
    EXPECT_EQ(std::u16string(doc), u"IProbe Interface");
    SysFreeString(doc);
    EXPECT_EQ(info->DispatchTable(), &kProbeTable);
    info->Release();
    // An object offers one type description, at index 0.
    EXPECT_EQ(probe.GetTypeInfo(1, 0, &info), DISP_E_BADINDEX);
}

TEST(DispatchTable, MissingOptionalsTakeDeclaredDefaults) {
    Probe probe;
    ASSERT_EQ(Invoke(&probe, 10, DISPATCH_METHOD, {Str(u"a.dcm")}), S_OK);
    // Lossless, ConvertBitCount, Scale and Note were all left out: false, true, 1.5 (logged as 5)
    // and a null string.
    EXPECT_EQ(probe.log, u"a.dcm,F,T,5,null");
    // A positional "missing" marker counts as left out.
    ASSERT_EQ(Invoke(&probe, 10, DISPATCH_METHOD, {Str(u"b"), I4(1), Missing(), I4(2)}), S_OK);
    EXPECT_EQ(probe.log, u"b,T,T,0,null");

    // Named arguments: ConvertBitCount:=0, Note:="x"; the rest positional or default.
    std::vector<VARIANT> args = {Str(u"x"), I4(0), Str(u"c")};  // reverse order: named first
    // Ids pair with the leading entries of the argument array: 4 (Note) takes "x" and 2
    // (ConvertBitCount) takes 0. The remaining "c" is positional and fills parameter 0.
    DISPID named[] = {4, 2};
    DISPPARAMS p{args.data(), named, 3, 2};
    ASSERT_EQ(probe.Invoke(10, IID_NULL, 0, DISPATCH_METHOD, &p, nullptr, nullptr, nullptr), S_OK);
    EXPECT_EQ(probe.log, u"c,F,F,5,note");
    // This call bypasses the helper, so the test still owns the argument strings.
    for (VARIANT& v : args) VariantClear(&v);

    ASSERT_EQ(Invoke(&probe, 11, DISPATCH_METHOD, {I4(4)}), S_OK);
    EXPECT_EQ(probe.lastVt, VT_ERROR);  // an optional VARIANT without default arrives missing
    EXPECT_EQ(probe.lastScode, DISP_E_PARAMNOTFOUND);
    LONG shared = 5;
    ASSERT_EQ(Invoke(&probe, 11, DISPATCH_METHOD, {I4(4), Ref(VT_I4, &shared)}), S_OK);
    EXPECT_EQ(probe.lastVt, VT_I4);  // a by-value VARIANT argument is dereferenced
}

TEST(DispatchTable, RetvalAndByReferenceArguments) {
    Probe probe;
    VARIANT result;
    VariantInit(&result);
    // The string "14" is converted to 14 and tripled to 42. Both flags are set, as clients do when
    // a call is used as an expression; the row matches although it is only a method.
    ASSERT_EQ(Invoke(&probe, 12, DISPATCH_METHOD | DISPATCH_PROPERTYGET, {Str(u"14")}, &result), S_OK);
    EXPECT_EQ(result.vt, VT_I4);
    EXPECT_EQ(result.lVal, 42);
    EXPECT_EQ(Invoke(&probe, 12, DISPATCH_METHOD, {I4(1)}), S_OK);  // no result wanted

    LONG value = 21;  // exact type: the member writes the caller's variable
    ASSERT_EQ(Invoke(&probe, 13, DISPATCH_METHOD, {Ref(VT_I4, &value)}), S_OK);
    EXPECT_EQ(value, 42);
    VARIANT holder;  // VARIANT by reference: converted in, written back with the declared type
    VariantInit(&holder);
    holder.vt = VT_BSTR;
    holder.bstrVal = SysAllocString(u"8");
    ASSERT_EQ(Invoke(&probe, 13, DISPATCH_METHOD, {Ref(VT_VARIANT, &holder)}), S_OK);
    EXPECT_EQ(holder.vt, VT_I4);
    EXPECT_EQ(holder.lVal, 16);
    // A pointer to a SHORT cannot stand in for a LONG*, because the member would write four bytes
    // into two. The call must fail rather than convert.
    SHORT narrow = 1;
    // Starts at a value no argument can have, so the 0 checked below proves that the index was
    // written.
    UINT argErr = 99;
    EXPECT_EQ(Invoke(&probe, 13, DISPATCH_METHOD, {Ref(VT_I2, &narrow)}, nullptr, &argErr), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(argErr, 0u);
    EXPECT_EQ(Invoke(&probe, 13, DISPATCH_METHOD, {Ref(VT_I4, nullptr)}), E_POINTER);  // never dereferenced

    VARIANT handle, info;
    VariantInit(&handle);
    VariantInit(&info);
    ASSERT_EQ(Invoke(&probe, 14, DISPATCH_METHOD, {Ref(VT_VARIANT, &handle)}), S_OK);
    EXPECT_EQ(handle.vt, VT_I4);
    EXPECT_EQ(handle.lVal, -2);      // 32-bit handles travel as I4
    EXPECT_EQ(probe.lastVt, VT_I4);  // the left-out [out, optional] VARIANT held its default 0
    ASSERT_EQ(Invoke(&probe, 14, DISPATCH_METHOD, {Ref(VT_VARIANT, &handle), Ref(VT_VARIANT, &info)}), S_OK);
    EXPECT_EQ(info.vt, VT_I4);
    EXPECT_EQ(info.lVal, 123);

    VARIANT points;
    VariantInit(&points);
    for (int round = 0; round < 2; ++round) {  // the second call replaces the first array
        // Lengths 3 and then 4 give upper bounds 2 and 3, so the second check would fail if the
        // first array were still there.
        ASSERT_EQ(Invoke(&probe, 15, DISPATCH_METHOD, {I4(3 + round), Ref(VT_VARIANT, &points)}), S_OK);
        ASSERT_EQ(points.vt, VT_ARRAY | VT_I4);
        LONG ub = 0;
        SafeArrayGetUBound(points.parray, 1, &ub);
        EXPECT_EQ(ub, 2 + round);
    }
    VariantClear(&points);
}

TEST(DispatchTable, PropertiesWithIndexAndPutById) {
    Probe probe;
    std::vector<VARIANT> args = {Str(u"hello"), I4(7)};  // value (named DISPID_PROPERTYPUT), then Tag
    // A property put marks its new value with this reserved id as a named argument. The value sits
    // first in the array, with the index arguments behind it.
    DISPID put = DISPID_PROPERTYPUT;
    DISPPARAMS p{args.data(), &put, 2, 1};
    ASSERT_EQ(probe.Invoke(16, IID_NULL, 0, DISPATCH_PROPERTYPUT, &p, nullptr, nullptr, nullptr), S_OK);
    for (VARIANT& v : args) VariantClear(&v);
    EXPECT_EQ(probe.text, u"hello");
    VARIANT result;
    VariantInit(&result);
    ASSERT_EQ(Invoke(&probe, 16, DISPATCH_PROPERTYGET, {I4(7)}, &result), S_OK);
    EXPECT_EQ(std::u16string(result.bstrVal), u"hello");
    VariantClear(&result);
    ASSERT_EQ(Invoke(&probe, 16, DISPATCH_PROPERTYGET, {I4(8)}, &result), S_OK);
    EXPECT_EQ(result.vt, VT_BSTR);
    EXPECT_EQ(result.bstrVal, nullptr);  // "no string" stays a null BSTR

    // The helper names no argument, so this also shows that a put is accepted with its value given
    // by position.
    ASSERT_EQ(Invoke(&probe, -550, DISPATCH_PROPERTYPUT, {I4(kShapeText)}), S_OK);
    EXPECT_EQ(probe.tool, kShapeText);
    ASSERT_EQ(Invoke(&probe, -550, DISPATCH_PROPERTYGET, {}, &result), S_OK);
    EXPECT_EQ(result.lVal, kShapeText);
    // Tool has rows for get and put only. A request for another kind finds no row, even though the
    // id exists.
    EXPECT_EQ(Invoke(&probe, -550, DISPATCH_PROPERTYPUTREF, {I4(1)}), DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(Invoke(&probe, -550, DISPATCH_METHOD, {}), DISP_E_MEMBERNOTFOUND);
}

TEST(DispatchTable, BadCallsGiveAutomationErrors) {
    Probe probe;
    UINT argErr = 99;
    EXPECT_EQ(Invoke(&probe, 12, DISPATCH_METHOD, {}), DISP_E_BADPARAMCOUNT);
    // Scale's second parameter is the return value, so a second argument is one too many.
    EXPECT_EQ(Invoke(&probe, 12, DISPATCH_METHOD, {I4(1), I4(2)}), DISP_E_BADPARAMCOUNT);
    EXPECT_EQ(Invoke(&probe, 10, DISPATCH_METHOD, {Str(u"f"), Str(u"maybe")}, nullptr, &argErr), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(argErr, 0u);  // rgvarg index: the second of two arguments
    // The text is a valid number but lies above 2147483647, the largest LONG, which is an overflow
    // and not a type mismatch.
    EXPECT_EQ(Invoke(&probe, 12, DISPATCH_METHOD, {Str(u"9999999999")}, nullptr, &argErr), DISP_E_OVERFLOW);
    // The marker counts as left out, and a parameter without a default that is not optional cannot
    // be left out.
    EXPECT_EQ(Invoke(&probe, 12, DISPATCH_METHOD, {Missing()}, nullptr, &argErr), DISP_E_PARAMNOTOPTIONAL);
    EXPECT_EQ(Invoke(&probe, 99, DISPATCH_METHOD, {}), DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(probe.Invoke(12, IID_NULL, 0, DISPATCH_METHOD, nullptr, nullptr, nullptr, nullptr), E_INVALIDARG);
    // Both the interface id and the parameter pointer are wrong here; the result shows that the
    // interface id is checked first.
    EXPECT_EQ(probe.Invoke(12, IID_IProbe, 0, DISPATCH_METHOD, nullptr, nullptr, nullptr, nullptr),
              DISP_E_UNKNOWNINTERFACE);
    std::vector<VARIANT> one = {I4(1)};
    // Scale has no parameter at position 5, so the named argument has nowhere to go.
    DISPID bogus = 5;
    DISPPARAMS p{one.data(), &bogus, 1, 1};
    EXPECT_EQ(probe.Invoke(12, IID_NULL, 0, DISPATCH_METHOD, &p, nullptr, nullptr, &argErr), DISP_E_PARAMNOTFOUND);

    EXCEPINFO info{};
    // With an EXCEPINFO supplied, the member's own code moves into scode and the call returns the
    // general DISP_E_EXCEPTION.
    EXPECT_EQ(Invoke(&probe, 17, DISPATCH_METHOD, {}, nullptr, nullptr, &info), DISP_E_EXCEPTION);
    EXPECT_EQ(info.scode, E_INVALIDARG);
    ASSERT_NE(info.bstrDescription, nullptr);
    EXPECT_EQ(std::u16string(info.bstrDescription), u"Invalid forslice index");
    EXPECT_EQ(std::u16string(info.bstrSource), u"Probe.1");
    // The strings in EXCEPINFO belong to the caller.
    SysFreeString(info.bstrDescription);
    SysFreeString(info.bstrSource);
    IErrorInfo* left = nullptr;
    EXPECT_EQ(GetErrorInfo(0, &left), S_FALSE);                        // handed over through EXCEPINFO
    EXPECT_EQ(Invoke(&probe, 17, DISPATCH_METHOD, {}), E_INVALIDARG);  // no EXCEPINFO: the member's result
    // Without an EXCEPINFO the error information stays on the thread for the caller to fetch.
    // Fetching hands over a reference, which is released next.
    ASSERT_EQ(GetErrorInfo(0, &left), S_OK);
    left->Release();
    EXPECT_EQ(Invoke(&probe, 18, DISPATCH_METHOD, {}), E_UNEXPECTED);  // an exception stops at the boundary
}

}  // namespace

// A table large enough to be looked up through its index answers as a scan
// would: the first row in table order, names without case, the kind asked for.
TEST(DispatchTable, LargeTablesAnswerAsAScanWould) {
    // The table below only refers to these rows, and the rows only point at name text, so both
    // vectors are static.
    static std::vector<DispMember> rows = [] {
        static std::vector<std::string> names;
        // All names are added before any c_str() is taken in the next loop. Growing the vector
        // moves its strings, and a short string's text moves with it, so pointers taken earlier
        // would dangle.
        for (int i = 0; i < 40; ++i) names.push_back("Member" + std::to_string(i));
        std::vector<DispMember> r;
        for (int i = 0; i < 40; ++i) r.push_back({100 + i, names[size_t(i)].c_str(), DISPATCH_METHOD});
        // A property whose get and put share a name and an id, put first.
        r.push_back({7, "Width", DISPATCH_PROPERTYPUT});
        r.push_back({7, "Width", DISPATCH_PROPERTYGET});
        r.push_back({8, "width", DISPATCH_METHOD});  // same name, other case: found after the first
        return r;
    }();
    const DispTable table{"ILarge", nullptr, rows};
    // A kind of 0 accepts any row. WIDTH with kind 0 therefore gives 7 from the put row, while
    // asking for a method skips both property rows and gives 8.
    const struct {
        const char16_t* name;
        WORD kind;
        DISPID id;  // DISPID_UNKNOWN: none
    } byName[] = {
        {u"member0", 0, 100},
        {u"MEMBER39", DISPATCH_METHOD, 139},
        {u"member39", DISPATCH_PROPERTYGET, DISPID_UNKNOWN},
        {u"WIDTH", 0, 7},
        {u"width", DISPATCH_PROPERTYGET, 7},
        {u"Width", DISPATCH_METHOD, 8},
        {u"Height", 0, DISPID_UNKNOWN},
    };
    for (const auto& c : byName) {
        const DispMember* m = FindMember(table, c.name, c.kind);
        EXPECT_EQ(m ? m->dispid : DISPID_UNKNOWN, c.id)
            << std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name));
    }
    // The casts select the lookup by id instead of the one by name.
    const DispMember* put = FindMember(table, DISPID(7), WORD(0));
    ASSERT_NE(put, nullptr);
    EXPECT_EQ(put->kind, DISPATCH_PROPERTYPUT) << "the first row of the id";
    const DispMember* get = FindMember(table, DISPID(7), WORD(DISPATCH_PROPERTYGET));
    ASSERT_NE(get, nullptr);
    EXPECT_EQ(get->kind, DISPATCH_PROPERTYGET);
    // Id 7 exists, but the method called width has id 8, so the id and the kind must match in the
    // same row.
    EXPECT_EQ(FindMember(table, DISPID(7), WORD(DISPATCH_METHOD)), nullptr);
    EXPECT_EQ(FindMember(table, DISPID(999), WORD(0)), nullptr);
}
