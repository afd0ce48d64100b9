/*
 * Checks the SAFEARRAY functions directly through their C interface: bounds and element access,
 * lock counting, ownership of strings and VARIANTs, and the memory layout of two dimensions. Each
 * test creates its own arrays and destroys them. An array can be destroyed only when its locks are
 * balanced, and elements are copied on the way in and out, so each side frees its own copy.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/com/com.h"

namespace {

TEST(SafeArray, VectorKeepsLowerBoundAndReportsBounds) {
    // Five elements starting at -2 cover the indexes -2 to 2.
    SAFEARRAY* psa = SafeArrayCreateVector(VT_I4, -2, 5);
    ASSERT_NE(psa, nullptr);
    EXPECT_EQ(SafeArrayGetDim(psa), 1u);
    EXPECT_EQ(SafeArrayGetElemsize(psa), 4u);
    LONG lb = 0, ub = 0;
    EXPECT_EQ(SafeArrayGetLBound(psa, 1, &lb), S_OK);
    EXPECT_EQ(SafeArrayGetUBound(psa, 1, &ub), S_OK);
    EXPECT_EQ(lb, -2);
    EXPECT_EQ(ub, 2);
    // Dimensions are numbered from 1, so 0 and 2 are both outside a vector.
    EXPECT_EQ(SafeArrayGetLBound(psa, 0, &lb), DISP_E_BADINDEX);
    EXPECT_EQ(SafeArrayGetUBound(psa, 2, &ub), DISP_E_BADINDEX);
    EXPECT_EQ(SafeArrayGetLBound(psa, 1, nullptr), E_INVALIDARG);
    VARTYPE vt = 0;
    EXPECT_EQ(SafeArrayGetVartype(psa, &vt), S_OK);
    EXPECT_EQ(vt, VT_I4);

    LONG* data = nullptr;
    ASSERT_EQ(SafeArrayAccessData(psa, reinterpret_cast<void**>(&data)), S_OK);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(data[i], 0);  // created zero-filled
    // Raw data counts from 0 whatever the lower bound: offset 4 is index -2 + 4 = 2, which is read
    // back below.
    data[4] = 77;
    EXPECT_EQ(SafeArrayUnaccessData(psa), S_OK);

    LONG index = 2, value = 0;
    EXPECT_EQ(SafeArrayGetElement(psa, &index, &value), S_OK);
    EXPECT_EQ(value, 77);
    // The nearest indexes outside the range on either side.
    for (LONG outside : {-3, 3}) EXPECT_EQ(SafeArrayGetElement(psa, &outside, &value), DISP_E_BADINDEX);
    EXPECT_EQ(SafeArrayDestroy(psa), S_OK);

    SAFEARRAY* none = SafeArrayCreateVector(VT_I4, 0, 0);  // an empty array has upper bound -1
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(SafeArrayGetUBound(none, 1, &ub), S_OK);
    EXPECT_EQ(ub, -1);
    SafeArrayDestroy(none);
}

TEST(SafeArray, LocksBlockDestructionUntilBalanced) {
    SAFEARRAY* psa = SafeArrayCreateVector(VT_UI1, 0, 4);
    void* data = nullptr;
    ASSERT_EQ(SafeArrayAccessData(psa, &data), S_OK);
    ASSERT_EQ(SafeArrayLock(psa), S_OK);
    // Accessing the data takes a lock too, so it adds up with the explicit SafeArrayLock.
    EXPECT_EQ(psa->cLocks, 2u);
    // A refused destroy leaves the array intact, and the test goes on using it.
    EXPECT_EQ(SafeArrayDestroy(psa), DISP_E_ARRAYISLOCKED);
    SAFEARRAYBOUND bigger{8, 0};
    EXPECT_EQ(SafeArrayRedim(psa, &bigger), DISP_E_ARRAYISLOCKED);
    EXPECT_EQ(SafeArrayUnlock(psa), S_OK);
    EXPECT_EQ(SafeArrayUnaccessData(psa), S_OK);
    // The failed unlock must not push the count below zero, or the destroy that follows would be
    // refused.
    EXPECT_EQ(SafeArrayUnaccessData(psa), E_UNEXPECTED);  // more unlocks than locks
    EXPECT_EQ(SafeArrayDestroy(psa), S_OK);
    EXPECT_EQ(SafeArrayDestroy(nullptr), S_OK);
    EXPECT_EQ(SafeArrayAccessData(nullptr, &data), E_INVALIDARG);
    EXPECT_EQ(SafeArrayGetDim(nullptr), 0u);
}

TEST(SafeArray, StringElementsAreCopiedInAndOut) {
    SAFEARRAY* psa = SafeArrayCreateVector(VT_BSTR, 1, 2);
    ASSERT_NE(psa, nullptr);
    BSTR text = SysAllocString(u"name");
    LONG i = 1;
    // For strings the BSTR itself is passed, not a pointer to it; other element types are passed
    // by address.
    ASSERT_EQ(SafeArrayPutElement(psa, &i, text), S_OK);
    SysFreeString(text);  // the array holds its own copy
    BSTR got = nullptr;
    ASSERT_EQ(SafeArrayGetElement(psa, &i, &got), S_OK);
    EXPECT_EQ(std::u16string(got), u"name");
    SysFreeString(got);

    SAFEARRAY* copy = nullptr;
    ASSERT_EQ(SafeArrayCopy(psa, &copy), S_OK);
    // The source goes first, so the reads below succeed only if the copy has strings of its own.
    ASSERT_EQ(SafeArrayDestroy(psa), S_OK);
    ASSERT_EQ(SafeArrayGetElement(copy, &i, &got), S_OK);
    EXPECT_EQ(std::u16string(got), u"name");
    SysFreeString(got);
    i = 2;
    ASSERT_EQ(SafeArrayGetElement(copy, &i, &got), S_OK);
    EXPECT_EQ(got, nullptr);  // untouched elements are null strings
    SafeArrayDestroy(copy);

    // Copying a null array succeeds and sets the output to null; copy still held the destroyed
    // array's address before this.
    EXPECT_EQ(SafeArrayCopy(nullptr, &copy), S_OK);
    EXPECT_EQ(copy, nullptr);
}

TEST(SafeArray, VariantElementsAndTwoDimensionsInStorageOrder) {
    SAFEARRAYBOUND bounds[2] = {{2, 1}, {3, 10}};  // first index 1..2, second 10..12
    SAFEARRAY* psa = SafeArrayCreate(VT_VARIANT, 2, bounds);
    ASSERT_NE(psa, nullptr);
    LONG lb = 0;
    // Dimension 2 is the second entry of bounds, whose lower bound is 10.
    SafeArrayGetLBound(psa, 2, &lb);
    EXPECT_EQ(lb, 10);
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(u"cell");
    LONG at[2] = {2, 10};
    ASSERT_EQ(SafeArrayPutElement(psa, at, &v), S_OK);
    // The array has its own copy of the string, so the original is cleared here.
    VariantClear(&v);
    // The leftmost index varies fastest: (2, 10) is the second cell.
    auto* cells = static_cast<VARIANT*>(psa->pvData);
    // The offset is (2 - 1) + (10 - 10) * 2 = 1, as the first dimension has two elements.
    EXPECT_EQ(cells[1].vt, VT_BSTR);
    EXPECT_EQ(std::u16string(cells[1].bstrVal), u"cell");
    // The second index ends at 12, so 13 is one too far while the first index is valid.
    LONG bad[2] = {1, 13};
    EXPECT_EQ(SafeArrayPutElement(psa, bad, &v), DISP_E_BADINDEX);
    EXPECT_EQ(SafeArrayDestroy(psa), S_OK);  // frees the element's string too

    EXPECT_EQ(SafeArrayCreate(VT_EMPTY, 1, bounds), nullptr);
    EXPECT_EQ(SafeArrayCreate(VT_I4, 0, bounds), nullptr);
    // 0x10000 times 0x10000 is 2 to the power of 32, which wraps to 0 in 32 bits; an unchecked
    // product would allocate far too little.
    SAFEARRAYBOUND huge[2] = {{0x10000, 0}, {0x10000, 0}};
    EXPECT_EQ(SafeArrayCreate(VT_VARIANT, 2, huge), nullptr);  // refused, not attempted
}

}  // namespace
