// Helpers shared by the COM runtime's sources (not for callers).
#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <span>
#include <string>

#include "platform/com/oleauto.h"

namespace orvo::com::internal {
std::string Utf16ToUtf8(const char16_t* text, size_t length);
std::string Utf16ToUtf8(const char16_t* text);  // null gives ""
std::u16string Utf8ToUtf16(const std::string& text);
// Case-insensitive equality of ASCII letters (names of members and keys).
bool EqualsNoCase(const char16_t* a, const char* b);
BSTR AllocBstr(const std::string& utf8);
// Integers, reals, VT_BOOL, VT_DATE and VT_CY: values a VARIANT holds without owning anything.
bool IsNumericVariantType(VARTYPE vt);
// How a value of a scalar type is stored in an array element or a by-reference
// slot: its size in bytes (0 for a type no array holds) and whether it is a
// plain integer of that size (the integers, VT_BOOL and VT_ERROR).
struct VariantTypeStorageInfo {
    ULONG size;
    bool integer;
};
VariantTypeStorageInfo VariantTypeStorage(VARTYPE vt);

// Per-call scratch arrays: on the stack for the usual few arguments, so a
// late-bound call allocates nothing of its own (ok() is false when a longer
// list found no memory).
template <class T, size_t N = 12>
class Scratch {
public:
    explicit Scratch(size_t n) : size_(n) {
        if (n > N) {
            heap_.reset(new (std::nothrow) T[n]);
            data_ = heap_.get();
        }
    }
    bool ok() const { return data_ != nullptr; }
    T* data() { return data_; }
    T& operator[](size_t i) { return data_[i]; }
    std::span<T> span() { return {data_, size_}; }

private:
    T local_[N];  // filled by the caller
    std::unique_ptr<T[]> heap_;
    T* data_ = local_;
    size_t size_;
};
}  // namespace orvo::com::internal
