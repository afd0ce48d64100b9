// Bstr: an owning BSTR. SysFreeString on destruction; null is a valid empty
// string, as for every BSTR.
//
//   Bstr name(u"Kivra");               // SysAllocString
//   ctrl->put_Title(name.Get());       // lent, still ours
//   Bstr out; ctrl->get_Title(out.Put());
//   std::u16string_view text = out.View();
//   *retval = out.Detach();            // handed to the caller
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "platform/com/oleauto.h"

namespace orvo::com {

class Bstr {
public:
    Bstr() noexcept = default;
    explicit Bstr(std::u16string_view text) : s_(SysAllocStringLen(text.data(), UINT(text.size()))) {}
    // Latin-1 text widened one byte to one character (test names, ASCII keys).
    static Bstr FromLatin1(std::string_view text) {
        Bstr b;
        b.s_ = SysAllocStringLen(nullptr, UINT(text.size()));
        if (b.s_)
            for (size_t i = 0; i < text.size(); ++i) b.s_[i] = char16_t(static_cast<unsigned char>(text[i]));
        return b;
    }
    // A copy of a BSTR someone else owns.
    static Bstr Copy(BSTR other) {
        Bstr b;
        if (other) b.s_ = SysAllocStringLen(other, SysStringLen(other));
        return b;
    }
    Bstr(const Bstr& other) : s_(other.s_ ? SysAllocStringLen(other.s_, SysStringLen(other.s_)) : nullptr) {}
    Bstr(Bstr&& other) noexcept : s_(std::exchange(other.s_, nullptr)) {}
    Bstr& operator=(Bstr other) noexcept {
        std::swap(s_, other.s_);
        return *this;
    }
    ~Bstr() { SysFreeString(s_); }

    BSTR Get() const noexcept { return s_; }
    UINT Length() const noexcept { return SysStringLen(s_); }
    std::u16string_view View() const noexcept {
        return s_ ? std::u16string_view(s_, SysStringLen(s_)) : std::u16string_view();
    }
    std::u16string Str() const { return std::u16string(View()); }

    // Takes over a BSTR the caller owns.
    void Attach(BSTR s) noexcept {
        SysFreeString(s_);
        s_ = s;
    }
    [[nodiscard]] BSTR Detach() noexcept { return std::exchange(s_, nullptr); }
    void Reset() noexcept { SysFreeString(std::exchange(s_, nullptr)); }
    // For [out] parameters: frees what is held, then gives its address.
    BSTR* Put() noexcept {
        Reset();
        return &s_;
    }

private:
    BSTR s_ = nullptr;
};

// A BSTR in the ANSI code page, as the 8-bit interfaces take text; a null
// BSTR is an empty text.
std::string Ansi(BSTR text);

}  // namespace orvo::com
