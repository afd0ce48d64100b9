/*
 * The tests fix the rules for converting, copying and clearing VARIANTs. Small builders make a
 * source value of one type, and a table sends each through VariantChangeType with the expected
 * HRESULT and result. Numeric results are compared through Num, text by its BSTR length. Further
 * tests cover conversion onto the source itself, by-reference values and deep copies. VARIANTs
 * that own a string or array are released with VariantClear, whereas memory behind a reference
 * stays with its owner.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/com/com.h"

namespace {

VARIANT I4(LONG v) {
    VARIANT x;
    VariantInit(&x);
    x.vt = VT_I4;
    x.lVal = v;
    return x;
}
VARIANT R8(double v) {
    VARIANT x;
    VariantInit(&x);
    x.vt = VT_R8;
    x.dblVal = v;
    return x;
}
VARIANT R4(float v) {
    VARIANT x;
    VariantInit(&x);
    x.vt = VT_R4;
    x.fltVal = v;
    return x;
}
// VARIANT_TRUE is -1, not 1, which is why the table expects -1 when true becomes a number.
VARIANT Bool(bool v) {
    VARIANT x;
    VariantInit(&x);
    x.vt = VT_BOOL;
    x.boolVal = v ? VARIANT_TRUE : VARIANT_FALSE;
    return x;
}
// Allocates a new BSTR that the returned VARIANT owns, so whoever receives it must call
// VariantClear or convert it in place.
VARIANT Str(const char16_t* s) {
    VARIANT x;
    VariantInit(&x);
    x.vt = VT_BSTR;
    x.bstrVal = SysAllocString(s);
    return x;
}
// Takes the raw scaled integer, so 82500 stands for 8.25 and exact ties can be written without
// floating-point error.
VARIANT Cy(LONGLONG tenThousandths) {
    VARIANT x;
    VariantInit(&x);
    x.vt = VT_CY;
    x.cyVal.int64 = tenThousandths;
    return x;
}
// Sets only the type tag, which is enough for VT_EMPTY and VT_NULL and for rows that fail on the
// type alone.
VARIANT Of(VARTYPE vt) {
    VARIANT x;
    VariantInit(&x);
    x.vt = vt;
    return x;
}

// The value of a scalar VARIANT as a double, or its text for BSTR.
double Num(const VARIANT& v) {
    // An unlisted type gives NaN, which equals nothing, so the comparison in the table test fails
    // rather than passing by accident. True comes back as -1.
    switch (v.vt) {
    case VT_UI1: return v.bVal;
    case VT_I2: return v.iVal;
    case VT_BOOL: return v.boolVal;
    case VT_I4: return v.lVal;
    case VT_R4: return v.fltVal;
    case VT_R8: return v.dblVal;
    case VT_CY: return double(v.cyVal.int64) / 10000.0;
    default: return NAN;
    }
}

// One conversion and its expected outcome. Failure rows stop at hr, since number and text are read
// only after success.
struct Case {
    const char* what;
    VARIANT src;
    VARTYPE to;
    HRESULT hr;
    double number = 0;               // expected for numeric results
    const char16_t* text = nullptr;  // expected for BSTR results
    USHORT flags = 0;
};

TEST(VariantChangeType, FollowsAutomationRules) {
    // Ties go to the even neighbour at the target's last place: 2.5 becomes 2 and 3.5 becomes 4 as
    // I4. For currency, 0.00125 is 12.5 ten-thousandths, which becomes 12, or 0.0012. Range is
    // judged on the target type, so 70000 overflows I2 and -1 overflows UI1.
    std::vector<Case> cases = {
        {"I4 to text", I4(-42), VT_BSTR, S_OK, 0, u"-42"},
        {"half to even down", R8(2.5), VT_I4, S_OK, 2},
        {"half to even up", R8(3.5), VT_I4, S_OK, 4},
        {"negative half", R8(-2.5), VT_I4, S_OK, -2},
        {"plain rounding", R8(2.6), VT_I4, S_OK, 3},
        {"R8 beyond I4", R8(3e9), VT_I4, DISP_E_OVERFLOW},
        {"NaN to integer", R8(NAN), VT_I4, DISP_E_OVERFLOW},
        {"I4 beyond I2", I4(70000), VT_I2, DISP_E_OVERFLOW},
        {"negative to UI1", I4(-1), VT_UI1, DISP_E_OVERFLOW},
        {"UI1 top", I4(255), VT_UI1, S_OK, 255},
        {"I4 to R8", I4(5), VT_R8, S_OK, 5},
        {"R8 beyond R4", R8(1e300), VT_R4, DISP_E_OVERFLOW},
        {"text with separators", Str(u" 1,234 "), VT_I4, S_OK, 1234},
        {"text half to even", Str(u"2.5"), VT_I4, S_OK, 2},
        {"text exponent", Str(u"1e3"), VT_I4, S_OK, 1000},
        {"text hex", Str(u"&HFF"), VT_I4, S_OK, 255},
        {"text negative real", Str(u"-0.125"), VT_R8, S_OK, -0.125},
        {"text beyond I4", Str(u"3000000000"), VT_I4, DISP_E_OVERFLOW},
        {"text with junk", Str(u"12abc"), VT_I4, DISP_E_TYPEMISMATCH},
        {"empty text", Str(u""), VT_I4, DISP_E_TYPEMISMATCH},
        {"true to I4", Bool(true), VT_I4, S_OK, -1},
        {"true to text", Bool(true), VT_BSTR, S_OK, 0, u"-1"},
        {"true to alpha text", Bool(true), VT_BSTR, S_OK, 0, u"True", VARIANT_ALPHABOOL},
        {"false to alpha text", Bool(false), VT_BSTR, S_OK, 0, u"False", VARIANT_ALPHABOOL},
        {"True text", Str(u"True"), VT_BOOL, S_OK, -1},
        {"false text", Str(u"false"), VT_BOOL, S_OK, 0},
        {"number text to bool", Str(u"7"), VT_BOOL, S_OK, -1},
        {"word to bool", Str(u"yes"), VT_BOOL, DISP_E_TYPEMISMATCH},
        {"nonzero to bool", R8(0.5), VT_BOOL, S_OK, -1},
        {"empty to I4", Of(VT_EMPTY), VT_I4, S_OK, 0},
        {"empty to text", Of(VT_EMPTY), VT_BSTR, S_OK, 0, u""},
        {"null to I4", Of(VT_NULL), VT_I4, DISP_E_TYPEMISMATCH},
        {"null to text", Of(VT_NULL), VT_BSTR, DISP_E_TYPEMISMATCH},
        {"error to I4", Of(VT_ERROR), VT_I4, DISP_E_TYPEMISMATCH},
        {"R8 decimal", R8(0.1), VT_BSTR, S_OK, 0, u"0.1"},
        {"R8 fifteen digits", R8(1.0 / 3), VT_BSTR, S_OK, 0, u"0.333333333333333"},
        {"R8 large integer", R8(123456789012345.0), VT_BSTR, S_OK, 0, u"123456789012345"},
        {"R8 exponent", R8(1e15), VT_BSTR, S_OK, 0, u"1E+15"},
        {"R8 small exponent", R8(1e-5), VT_BSTR, S_OK, 0, u"1E-05"},
        {"R8 whole", R8(100), VT_BSTR, S_OK, 0, u"100"},
        {"R8 negative zero", R8(-0.0), VT_BSTR, S_OK, 0, u"0"},
        {"R4 seven digits", R4(0.1f), VT_BSTR, S_OK, 0, u"0.1"},
        {"R4 third", R4(1.0f / 3), VT_BSTR, S_OK, 0, u"0.3333333"},
        {"by-reference target", I4(1), VT_I4 | VT_BYREF, DISP_E_BADVARTYPE},
        // Currency (a font's Size): ten-thousandths, to even at the fifth decimal.
        {"currency to itself", Cy(82500), VT_CY, S_OK, 8.25},
        {"R8 to currency", R8(10.24), VT_CY, S_OK, 10.24},
        {"R8 to currency, tie to even", R8(0.00125), VT_CY, S_OK, 0.0012},
        {"I4 to currency", I4(-7), VT_CY, S_OK, -7},
        {"text to currency", Str(u"8.25"), VT_CY, S_OK, 8.25},
        {"currency to I4, tie to even", Cy(25000), VT_I4, S_OK, 2},
        {"currency to I4", Cy(-26000), VT_I4, S_OK, -3},
        {"currency to R8", Cy(12345), VT_R8, S_OK, 1.2345},
        {"currency to text", Cy(82500), VT_BSTR, S_OK, 0, u"8.25"},
        {"negative currency to text", Cy(-5), VT_BSTR, S_OK, 0, u"-0.0005"},
        {"whole currency to text", Cy(120000), VT_BSTR, S_OK, 0, u"12"},
        {"currency to bool", Cy(1), VT_BOOL, S_OK, -1},
        {"R8 beyond currency", R8(1e16), VT_CY, DISP_E_OVERFLOW},
        {"empty to currency", Of(VT_EMPTY), VT_CY, S_OK, 0},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        VARIANT out;
        // Starting from VT_EMPTY lets the failure branch see whether the destination was written.
        VariantInit(&out);
        HRESULT hr = VariantChangeType(&out, &c.src, c.flags, c.to);
        EXPECT_EQ(hr, c.hr);
        if (SUCCEEDED(hr)) {
            EXPECT_EQ(out.vt, c.to);
            if (c.to == VT_BSTR) {
                ASSERT_NE(out.bstrVal, nullptr);
                // The stored length is used instead of the terminator, so extra characters after a
                // null would also show up as a difference.
                EXPECT_EQ(std::u16string(out.bstrVal, SysStringLen(out.bstrVal)), c.text);
            } else {
                EXPECT_DOUBLE_EQ(Num(out), c.number);
            }
        } else {
            EXPECT_EQ(out.vt, VT_EMPTY);  // untouched on failure
        }
        VariantClear(&out);
        // The source still owns its string after a conversion into another VARIANT, so both are
        // cleared.
        VariantClear(&c.src);
    }
}

TEST(VariantChangeType, ConvertsInPlaceAndThroughReferences) {
    VARIANT v = Str(u"17");
    // Source and destination are the same VARIANT, so the number must be worked out before the
    // string is released.
    ASSERT_EQ(VariantChangeType(&v, &v, 0, VT_I2), S_OK);  // the string is freed, not leaked
    EXPECT_EQ(v.vt, VT_I2);
    EXPECT_EQ(v.iVal, 17);

    VARIANT bad = Str(u"x");
    EXPECT_EQ(VariantChangeType(&bad, &bad, 0, VT_I4), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(bad.vt, VT_BSTR);  // unchanged on failure
    VariantClear(&bad);

    LONG target = 9;
    VARIANT ref;
    VariantInit(&ref);
    ref.vt = VT_BYREF | VT_I4;
    // The VARIANT only points at target and does not own it. The conversion reads the LONG through
    // the pointer and yields an ordinary, owned BSTR.
    ref.plVal = &target;
    VARIANT out;
    VariantInit(&out);
    ASSERT_EQ(VariantChangeType(&out, &ref, 0, VT_BSTR), S_OK);
    EXPECT_EQ(std::u16string(out.bstrVal), u"9");
    VariantClear(&out);
}

TEST(VariantCopy, CopiesDeeplyAndDereferences) {
    VARIANT a = Str(u"text");
    VARIANT b;
    VariantInit(&b);
    ASSERT_EQ(VariantCopy(&b, &a), S_OK);
    // Different pointers show that the string was duplicated. Clearing the source first then
    // proves that the copy does not depend on it.
    EXPECT_NE(b.bstrVal, a.bstrVal);
    EXPECT_EQ(std::u16string(b.bstrVal), u"text");
    VariantClear(&a);
    EXPECT_EQ(std::u16string(b.bstrVal), u"text");
    VariantClear(&b);

    VARIANT arr;
    VariantInit(&arr);
    arr.vt = VT_ARRAY | VT_I4;
    // A lower bound of 1 instead of the usual 0 shows that the copy keeps the array's bounds and
    // not just its elements.
    arr.parray = SafeArrayCreateVector(VT_I4, 1, 3);
    VARIANT arrCopy;
    VariantInit(&arrCopy);
    ASSERT_EQ(VariantCopy(&arrCopy, &arr), S_OK);
    EXPECT_NE(arrCopy.parray, arr.parray);
    LONG lb = 0;
    SafeArrayGetLBound(arrCopy.parray, 1, &lb);
    EXPECT_EQ(lb, 1);
    VariantClear(&arr);
    VariantClear(&arrCopy);

    BSTR held = SysAllocString(u"ref");
    VARIANT ref;
    VariantInit(&ref);
    ref.vt = VT_BYREF | VT_BSTR;
    ref.pbstrVal = &held;
    VARIANT copy;
    VariantInit(&copy);
    // VariantCopyInd follows the reference, so the copy is a plain VT_BSTR with its own string.
    ASSERT_EQ(VariantCopyInd(&copy, &ref), S_OK);
    EXPECT_EQ(copy.vt, VT_BSTR);
    EXPECT_NE(copy.bstrVal, held);
    VariantClear(&copy);
    ASSERT_EQ(VariantCopy(&copy, &ref), S_OK);  // a plain copy keeps the reference
    EXPECT_EQ(copy.pbstrVal, &held);
    // The copy now refers to held without owning it. Clearing it must leave the string alone,
    // because SysFreeString releases it on the next line.
    VariantClear(&copy);
    SysFreeString(held);

    VARIANT junk;
    VariantInit(&junk);
    junk.vt = 0x7F;
    // An invalid type tag is reported by both clear and copy instead of being treated as a value
    // with nothing to free.
    EXPECT_EQ(VariantClear(&junk), DISP_E_BADVARTYPE);
    EXPECT_EQ(VariantCopy(&copy, &junk), DISP_E_BADVARTYPE);
}

}  // namespace
