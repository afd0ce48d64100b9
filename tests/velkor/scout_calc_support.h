// Small owners for BSTRs and SAFEARRAYs in the ScoutCalc tests.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/com/oleauto.h"
#include "platform/win32/winnls.h"

namespace velkor_test {

class Bstr {
public:
    explicit Bstr(const std::string& utf8) {
        const std::u16string wide = orvo::Utf16FromUtf8(utf8);
        text_ = SysAllocStringLen(wide.data(), UINT(wide.size()));
    }
    ~Bstr() { SysFreeString(text_); }
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    operator BSTR() const { return text_; }

private:
    BSTR text_ = nullptr;
};

// An out array the tests own: destroyed with the test.
struct OutArray {
    SAFEARRAY* array = nullptr;
    ~OutArray() {
        if (array) SafeArrayDestroy(array);
    }
    SAFEARRAY** operator&() { return &array; }
};

// The values of a handed-out array; also checks its form (one dimension,
// lower bound 0, 32-bit integers).
inline std::vector<int32_t> Ints(SAFEARRAY* array) {
    std::vector<int32_t> values;
    EXPECT_NE(array, nullptr);
    if (!array) return values;
    EXPECT_EQ(SafeArrayGetDim(array), 1u);
    VARTYPE vt = VT_EMPTY;
    EXPECT_EQ(SafeArrayGetVartype(array, &vt), S_OK);
    EXPECT_EQ(vt, VT_I4);
    LONG lower = -1, upper = -2;
    SafeArrayGetLBound(array, 1, &lower);
    SafeArrayGetUBound(array, 1, &upper);
    EXPECT_EQ(lower, 0);
    void* data = nullptr;
    if (upper >= lower && SUCCEEDED(SafeArrayAccessData(array, &data))) {
        const LONG* v = static_cast<const LONG*>(data);
        values.assign(v, v + (upper - lower + 1));
        SafeArrayUnaccessData(array);
    }
    return values;
}

// A one-dimensional BSTR array of these (UTF-8) names with the given lower bound.
inline SAFEARRAY* NameArray(const std::vector<std::string>& names, LONG lowerBound = 0) {
    SAFEARRAY* array = SafeArrayCreateVector(VT_BSTR, lowerBound, ULONG(names.size()));
    for (size_t i = 0; i < names.size(); ++i) {
        const Bstr text(names[i]);
        LONG index = lowerBound + LONG(i);
        SafeArrayPutElement(array, &index, text);
    }
    return array;
}

}  // namespace velkor_test
