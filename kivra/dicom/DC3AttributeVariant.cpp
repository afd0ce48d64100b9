/*
 * Converts between data elements and the VARIANT, SAFEARRAY and BSTR types of COM clients.
 * AttributeToVariant returns one value by index, AttributeToSafeArray all of them, and
 * SetAttributeText builds a new element from client text. Text passes through AnsiToBstr or
 * BstrToAnsi with the caller's code page if the VR depends on it, else as ASCII. Reading moves the
 * cursor of the element, so an iteration in progress elsewhere loses its place.
 */
#include "kivra/dicom/DC3AttributeVariant.h"
#include <cstring>
#include "kivra/dicom/DC3Attribute.h"
#include "kivra/dicom/DC3AttributeFactory.h"
#include "kivra/dicom/DC3Dictionary.h"
#include "kivra/dicom/DC3LargeAttribute.h"
#include "kivra/dicom/DC3ListofAttributes.h"
#include "kivra/dicom/DC3SequenceOfItems.h"
#include "kivra/dicom/DC3istream.h"
#include "kivra/dicom/SafeArrayView.h"
#include "platform/win32/handles.h"
#include "platform/win32/windows.h"

namespace {

// AnsiToBstr takes this page as a starting point and may choose another when it meets bytes above
// 0x7F.
constexpr UINT kAscii = 20127;

// An element without a VR matches nothing.
bool IsVR(DC3Attribute* a, const char* vr) {
    const char* v = a->GetVR();
    return v && std::strcmp(v, vr) == 0;
}

UINT PageFor(DC3Attribute* a, UINT codePage) { return a->UsesCodePage() ? codePage : kAscii; }

// Bytes of a UT value: in memory, or read through its source.
bool TextBytes(DC3Attribute* a, DC3istream* stream, std::string* out) {
    if (const char* t = a->GetText()) {
        const uint32_t n = a->GetLength();
        // The text may fill its whole length without a terminator, so the search for one stops
        // there. An undefined length sets no bound and gives an empty text.
        out->assign(t, strnlen(t, n == DC3_UNDEFINED_LENGTH ? 0 : n));
        return true;
    }
    const uint32_t n = a->GetLength();
    // The size is compared before the resize, so a wrong length cannot ask for more memory than
    // the stream has bytes.
    if (!stream || n == DC3_UNDEFINED_LENGTH || n > stream->Size()) return false;
    out->resize(n);
    a->AttachSource(stream);
    // Cuts the text to the bytes that were really read.
    out->resize(a->ReadValueBytes(n, out->data()));
    return true;
}

}  // namespace

// A length below 0 means terminated text. Null bytes or length 0 give a null BSTR, but a
// terminated "" gives an empty one that is not null. The caller frees the result.
BSTR AnsiToBstr(const char* bytes, int length, UINT codePage) {
    if (!bytes || length == 0) return nullptr;
    const size_t n = length < 0 ? std::strlen(bytes) : size_t(length);
    if (codePage == kAscii || codePage == 28591 || codePage == 28592) {
        // C1 bytes are not in the ISO pages: such text was written in Windows-1250.
        bool high = false;
        UINT chosen = codePage;
        // A byte from 0x80 to 0x9F settles the page at once, so the loop stops there. Otherwise a
        // byte from 0xA0 up changes only ASCII: 0xE1 under 20127 is read with the system page,
        // under 28592 it keeps its page.
        for (size_t i = 0; i < n; ++i) {
            const uint8_t b = uint8_t(bytes[i]);
            if (b >= 0x80 && b <= 0x9F) {
                chosen = 1250;
                break;
            }
            high = high || b >= 0xA0;
        }
        if (chosen == codePage && codePage == kAscii && high) chosen = CP_ACP;
        codePage = chosen;
    }
    int wide = MultiByteToWideChar(codePage, 0, bytes, length, nullptr, 0);
    // This error is how an unknown code page shows itself; the system page is then tried once.
    if (wide == 0 && GetLastError() == ERROR_INVALID_PARAMETER && codePage != CP_ACP) {
        codePage = CP_ACP;
        wide = MultiByteToWideChar(codePage, 0, bytes, length, nullptr, 0);
    }
    if (wide <= 0) return nullptr;
    // With a negative length the count includes the terminator, which SysAllocStringLen adds by
    // itself: "ABC" gives wide 4 and chars 3.
    const int chars = length < 0 ? wide - 1 : wide;
    BSTR b = SysAllocStringLen(nullptr, UINT(chars < 0 ? 0 : chars));
    if (!b) return nullptr;
    // The conversion writes wide units, terminator included, so it goes to a buffer of that size
    // and only chars units are copied on.
    std::u16string buffer(size_t(wide), u'\0');
    MultiByteToWideChar(codePage, 0, bytes, length, reinterpret_cast<LPWSTR>(buffer.data()), wide);
    std::memcpy(b, buffer.data(), size_t(chars) * sizeof(char16_t));
    return b;
}

// A null text and a failed conversion both leave out empty.
void BstrToAnsi(BSTR text, std::string* out, UINT codePage) {
    if (!out) return;
    out->clear();
    if (!text) return;
    // Takes the stored length, so characters after an embedded NUL are converted too.
    const int chars = int(SysStringLen(text));
    int n = WideCharToMultiByte(codePage, 0, text, chars, nullptr, 0, nullptr, nullptr);
    if (n == 0 && GetLastError() == ERROR_INVALID_PARAMETER && codePage != CP_ACP) {
        codePage = CP_ACP;
        n = WideCharToMultiByte(codePage, 0, text, chars, nullptr, 0, nullptr, nullptr);
    }
    if (n < 1) return;
    out->resize(size_t(n));
    WideCharToMultiByte(codePage, 0, text, chars, out->data(), n, nullptr, nullptr);
}

// VT_EMPTY is the answer for every case without a value. VariantClear releases the old content, so
// out must be an initialised VARIANT.
void AttributeToVariant(DC3Attribute* a, int index, UINT codePage, VARIANT* out) {
    if (!out) return;
    VariantClear(out);
    out->vt = VT_EMPTY;
    // The upper bound applies only when a count is reported; an element with count 0 goes on, as
    // its text may still be available.
    if (!a || index < 0 || (a->GetValueCount() > 0 && index >= a->GetValueCount())) return;
    a->Seek(uint32_t(index));
    if (auto* sq = dynamic_cast<DC3SequenceOfItems*>(a)) {
        if (DC3Item* item = sq->CurrentItem()) {
            out->vt = VT_I4;
            // The data set is passed as a number from RegisterPointer, since a 64-bit pointer does
            // not fit into lVal; 0 stands for an item without a data set.
            out->lVal = item->dataSet ? LONG(orvo::RegisterPointer(item->dataSet)) : 0;
        }
        return;
    }
    if (a->IsNumericText() && !a->GetText()) return;
    if (IsVR(a, "UT")) {
        std::string bytes;
        // No stream is passed, so only text already in memory is returned. The type is set after
        // the string exists, so a null string leaves VT_EMPTY.
        if (TextBytes(a, nullptr, &bytes) &&
            (out->bstrVal = AnsiToBstr(bytes.data(), int(bytes.size()), PageFor(a, codePage))))
            out->vt = VT_BSTR;
        return;
    }
    const bool hasValues = a->GetValueCount() > 0;
    if (a->IsDouble() || a->IsReal() || a->IsBinaryNumber()) {
        if (!hasValues) return;
        // The floating types are asked for first, so that a class which also calls itself a binary
        // number keeps its fraction.
        if (a->IsDouble()) {
            out->vt = VT_R8;
            out->dblVal = a->GetDouble();
        } else if (a->IsReal()) {
            out->vt = VT_R4;
            out->fltVal = a->GetFloat();
        } else {
            out->vt = VT_I4;
            out->lVal = a->GetInt();
        }
        return;
    }
    if (const char* t = a->GetText()) {
        if ((out->bstrVal = AnsiToBstr(t, -1, PageFor(a, codePage)))) out->vt = VT_BSTR;
    }
}

// S_FALSE with an empty out marks elements that have no array form: none given, sequences and
// undefined lengths.
HRESULT AttributeToSafeArray(DC3istream* stream, DC3Attribute* a, UINT codePage, VARIANT* out) {
    if (!out) return E_POINTER;
    VariantClear(out);
    out->vt = VT_EMPTY;
    if (!a || IsVR(a, "SQ") || dynamic_cast<DC3SequenceOfItems*>(a) || a->GetLength() == DC3_UNDEFINED_LENGTH)
        return S_FALSE;
    const uint32_t length = a->GetLength();
    struct Binary {
        const char* vr;
        VARTYPE type;
        uint32_t size;
    } const binaries[] = {{"OB", VT_UI1, 1}, {"OW", VT_I2, 2}, {"OF", VT_R4, 4}, {"OD", VT_R8, 8}};
    for (const Binary& b : binaries) {
        if (!IsVR(a, b.vr)) continue;
        // A value from the file may not claim more bytes than the file has.
        auto* large = dynamic_cast<DC3LargeAttribute*>(a);
        if (large && !large->IsInMemory() && (!stream || int64_t(length) > stream->Size())) return E_UNEXPECTED;
        kivra::SafeArrayHolder holder(b.type);
        // Only whole elements count: an OW value of 7 bytes gives 3 elements, and 6 bytes are
        // requested.
        if (FAILED(holder.Create(length / b.size, 0, true))) return E_UNEXPECTED;
        kivra::SafeArrayView view;
        if (FAILED(view.Attach(holder.get()))) return E_UNEXPECTED;
        a->AttachSource(stream);
        a->ReadValueBytes(uint32_t(view.count()) * b.size, view.data());
        // The lock is released before the holder passes the array on, so the client does not
        // receive a locked one.
        view.Detach();
        return SUCCEEDED(holder.Detach(out)) ? S_OK : E_UNEXPECTED;
    }
    if (IsVR(a, "UT")) {
        std::string bytes;
        TextBytes(a, stream, &bytes);
        kivra::SafeArrayHolder holder(VT_BSTR);
        kivra::SafeArrayView view;
        if (FAILED(holder.Create(1, 0, true)) || FAILED(view.Attach(holder.get()))) return E_UNEXPECTED;
        // The array has one element, which is a null BSTR when no bytes could be had.
        static_cast<BSTR*>(view.data())[0] = AnsiToBstr(bytes.data(), int(bytes.size()), PageFor(a, codePage));
        view.Detach();
        return SUCCEEDED(holder.Detach(out)) ? S_OK : E_UNEXPECTED;
    }
    const bool numbers = a->IsDouble() || a->IsReal() || a->IsBinaryNumber();
    const ULONG count = a->GetValueCount();
    // Numbers without values leave out empty with S_OK, while a text element with count 0 goes on
    // to an array of 0 elements.
    if (numbers && count == 0) return S_OK;
    // Integers share VT_I4 whatever their sign; the bits are kept, so an unsigned 4294967295
    // arrives as -1.
    const VARTYPE type = !numbers ? VT_BSTR : a->IsDouble() ? VT_R8 : a->IsReal() ? VT_R4 : VT_I4;
    kivra::SafeArrayHolder holder(type);
    kivra::SafeArrayView view;
    if (FAILED(holder.Create(count, 0, true)) || FAILED(view.Attach(holder.get()))) return E_UNEXPECTED;
    if (numbers) {
        ULONG i = 0;
        // The bound on i protects the array: the count has 16 bits, and an AT element with 70000
        // tags reports 65535 while its cursor could go further.
        for (a->Rewind(); a->HasCurrent() && i < count; a->Next(), ++i) {
            if (type == VT_R8) static_cast<double*>(view.data())[i] = a->GetDouble();
            else if (type == VT_R4) static_cast<float*>(view.data())[i] = a->GetFloat();
            else static_cast<LONG*>(view.data())[i] = LONG(a->GetUInt());
        }
    } else {
        for (ULONG i = 0; i < count; ++i) {
            a->Seek(i);
            const char* t = a->GetText();
            // An index without text gets a null BSTR, so later values keep their positions.
            static_cast<BSTR*>(view.data())[i] = t ? AnsiToBstr(t, -1, PageFor(a, codePage)) : nullptr;
        }
    }
    view.Detach();
    return SUCCEEDED(holder.Detach(out)) ? S_OK : E_UNEXPECTED;
}

// Returns 0 on success and 1 on failure. The group is in the high half of clientTag: 0x00100020
// means (0010,0020).
int SetAttributeText(DC3ListofAttributes* ds, uint32_t clientTag, BSTR text, UINT codePage) {
    if (!ds) return 1;
    const DC3Tag tag(uint16_t(clientTag >> 16), uint16_t(clientTag & 0xFFFF));
    const char* vr = DC3Dictionary::GetVR(tag);
    if (!vr) return 1;
    bool usesPage = false;
    // These VRs may hold text in the client's code page; the others are converted as ASCII, where
    // characters outside it are replaced.
    for (const char* v : {"LO", "LT", "PN", "SH", "ST", "UT"}) usesPage = usesPage || std::strcmp(vr, v) == 0;
    std::string bytes;
    BstrToAnsi(text, &bytes, usesPage ? codePage : kAscii);
    DC3Attribute* attribute = nullptr;
    int error = 0;
    // The text is passed as a C string and so ends at the first NUL.
    CreateAttributeFromText(tag, bytes.c_str(), &attribute, &error);
    // The pointer decides, not error: an OB tag reports error 1 but still yields an empty element,
    // which is then put into the data set.
    if (!attribute) return 1;
    ds->ReplaceAttribute(attribute);
    return 0;
}
