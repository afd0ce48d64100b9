/*
 * Puts a ScoutCalculator behind COM: the methods check arguments, convert BSTRs and SAFEARRAYs,
 * and turn C++ exceptions into HRESULTs. A client fills the records either with SetFileList, which
 * loads and calculates in one call, or with AddImageDataList calls followed by
 * RecalculateImageDataList. The query methods then look up records by image index and copy results
 * into new arrays. An image index is a position in the record list, so removing an image shifts
 * the indices behind it.
 */
#include "velkor/ScoutCalc.h"

#include <new>
#include <string>
#include <vector>

#include "platform/com/bstr.h"
#include "platform/com/oleauto.h"
#include "platform/win32/winnls.h"
#include "velkor/DicomReading.h"
#include "velkor/Projection.h"
#include "velkor/VelkorModule.h"

namespace velkor {

namespace {

// A plain argument error carries no error information, not even a stale one
// that an earlier call left on the thread.
HRESULT Refuse(HRESULT hr) {
    SetErrorInfo(0, nullptr);
    return hr;
}

using orvo::com::Ansi;

// A new zero-based VT_I4 vector with these values, handed to *out after
// destroying what *out held.
HRESULT HandArray(const int32_t* values, size_t count, SAFEARRAY** out) {
    if (out == nullptr) return Refuse(E_POINTER);
    SAFEARRAY* array = SafeArrayCreateVector(VT_I4, 0, ULONG(count));
    if (array == nullptr) return E_OUTOFMEMORY;
    // An empty list still yields an array, with zero elements, and not a null pointer.
    if (count > 0) {
        void* data = nullptr;
        if (FAILED(SafeArrayAccessData(array, &data))) {
            SafeArrayDestroy(array);
            return E_OUTOFMEMORY;
        }
        auto* target = static_cast<LONG*>(data);
        for (size_t i = 0; i < count; ++i) target[i] = values[i];
        SafeArrayUnaccessData(array);
    }
    // The old array goes only once the new one is complete, so a failure above leaves the caller's
    // array as it was. *out must therefore be null or a valid array on entry.
    if (*out != nullptr) SafeArrayDestroy(*out);
    *out = array;
    return S_OK;
}

HRESULT HandArray(const std::vector<int32_t>& values, SAFEARRAY** out) {
    return HandArray(values.data(), values.size(), out);
}

// A file name for the 8-bit reading calls: one the ANSI page cannot hold (a
// home folder or a CD label in another script) still opens.
std::string FileName(BSTR name) {
    return orvo::AnsiFileNameFromWide(name);  // null or empty: no name
}

// The file names of a one-dimensional array of strings (BSTR, or VARIANTs
// holding strings) in storage order; false for any other array.
bool ReadNames(SAFEARRAY* array, std::vector<std::string>& names) {
    if (array == nullptr || SafeArrayGetDim(array) != 1) return false;
    VARTYPE vt = VT_EMPTY;
    if (FAILED(SafeArrayGetVartype(array, &vt))) return false;
    // Reading another element type as BSTR pointers would read wild memory.
    if (vt != VT_BSTR && vt != VT_VARIANT) return false;
    LONG lower = 0, upper = -1;
    if (FAILED(SafeArrayGetLBound(array, 1, &lower)) || FAILED(SafeArrayGetUBound(array, 1, &upper))) return false;
    // Computed in 64 bits, because the distance between two LONG bounds can exceed a LONG. Bounds
    // 0 and -1 give count 0, which is a success without names.
    const int64_t count = int64_t(upper) - int64_t(lower) + 1;
    if (count <= 0) return true;
    void* data = nullptr;
    if (FAILED(SafeArrayAccessData(array, &data))) return false;
    for (int64_t i = 0; i < count; ++i) {
        if (vt == VT_BSTR) {
            names.push_back(FileName(static_cast<BSTR*>(data)[i]));
        } else {
            const VARIANT& v = static_cast<VARIANT*>(data)[i];
            // An element that holds no string becomes an empty name and is not skipped, so later
            // names keep their positions and thus their image indices.
            names.push_back(v.vt == VT_BSTR ? FileName(v.bstrVal) : std::string());
        }
    }
    SafeArrayUnaccessData(array);
    return true;
}

}  // namespace

// Every live object holds a lock on the module, released in the destructor, so the library is not
// reported as unloadable while an object exists.
ScoutCalc::ScoutCalc() { ModuleAddRef(); }

ScoutCalc::~ScoutCalc() { ModuleRelease(); }

HRESULT ScoutCalc::Create(REFIID riid, void** object) {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    ScoutCalc* calc = new (std::nothrow) ScoutCalc();
    if (calc == nullptr) return E_OUTOFMEMORY;
    // QueryInterface adds the client's reference and Release drops the creator's. On success one
    // reference remains; for an unsupported riid the count falls to zero and the object deletes
    // itself.
    const HRESULT hr = calc->QueryInterface(riid, object);
    calc->Release();
    return hr;
}

HRESULT ScoutCalc::QueryInterface(REFIID riid, void** object) {
    if (object == nullptr) return E_POINTER;
    // All three interfaces are answered with the same pointer, which keeps the COM rule that one
    // object has one IUnknown identity.
    if (riid == IID_IUnknown || riid == IID_IDispatch || riid == IID_IScoutCalc) {
        *object = static_cast<IScoutCalc*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG ScoutCalc::AddRef() { return ++refs_; }

ULONG ScoutCalc::Release() {
    // The count is copied first because refs_ no longer exists after the delete.
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
}

HRESULT ScoutCalc::SetFileList(SAFEARRAY** filenames) try {
    std::vector<std::string> names;
    // A null or unsuitable array counts as an empty list: the previous records are still cleared
    // and the call succeeds.
    if (filenames == nullptr || !ReadNames(*filenames, names)) names.clear();
    calc_.CalculateFromFiles(names);
    return S_OK;
} catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
} catch (...) {
    return E_FAIL;
}

HRESULT ScoutCalc::Localizers(SAFEARRAY** indices) try {
    return HandArray(calc_.LocalizerList(), indices);
} catch (...) {
    return E_OUTOFMEMORY;
}

HRESULT ScoutCalc::LocalizerCount(LONG localizer, LONG* count) {
    // The check covers only the range of the index. An image that no other image was projected on
    // gives 0, not an error.
    if (!calc_.IsImage(localizer)) return Refuse(E_INVALIDARG);
    if (count == nullptr) return Refuse(E_POINTER);
    *count = LONG(calc_.Records()[size_t(localizer)].sections.size());
    return S_OK;
}

// Shared body of GetLine and GetSingleLine. The index runs from 0 to LocalizerCount - 1 within the
// localizer's own section list; corners selects the eight corner values, otherwise the four end
// point values are returned.
HRESULT ScoutCalc::SectionLine(LONG localizer, LONG index, LONG* image, SAFEARRAY** out, bool corners) {
    if (!calc_.IsImage(localizer)) return Refuse(E_INVALIDARG);
    const std::vector<Section>& sections = calc_.Records()[size_t(localizer)].sections;
    if (index < 0 || size_t(index) >= sections.size()) return Refuse(E_INVALIDARG);
    if (image == nullptr || out == nullptr) return Refuse(E_POINTER);
    const Section& section = sections[size_t(index)];
    *image = section.image;
    return corners ? HandArray(section.corners, 8, out) : HandArray(section.endpoints, 4, out);
}

HRESULT ScoutCalc::GetLine(LONG localizer, LONG index, LONG* image, SAFEARRAY** corners) {
    return SectionLine(localizer, index, image, corners, true);
}

HRESULT ScoutCalc::GetSingleLine(LONG localizer, LONG index, LONG* image, SAFEARRAY** endpoints) {
    return SectionLine(localizer, index, image, endpoints, false);
}

// Fills two parallel arrays whose pairs can be passed to GetLine. With localizers {0, 3} and
// locIndices {2, 0}, both GetLine(0, 2) and GetLine(3, 0) lead back to this image.
HRESULT ScoutCalc::ImageLocalizers(LONG image, SAFEARRAY** localizers, SAFEARRAY** locIndices) try {
    if (!calc_.IsImage(image)) return Refuse(E_INVALIDARG);
    std::vector<int32_t> ids, sections;
    for (const LocalizerRef& ref : calc_.Records()[size_t(image)].localizers) {
        ids.push_back(ref.localizer);
        sections.push_back(ref.section);
    }
    // The arrays are handed over one after the other, so if the second fails the first has already
    // been replaced.
    const HRESULT first = HandArray(ids, localizers);
    if (FAILED(first)) return first;
    return HandArray(sections, locIndices);
} catch (...) {
    return E_OUTOFMEMORY;
}

HRESULT ScoutCalc::ImageSeries(LONG image, LONG* series) {
    if (!calc_.IsImage(image)) return Refuse(E_INVALIDARG);
    if (series == nullptr) return Refuse(E_POINTER);
    *series = calc_.Records()[size_t(image)].series;
    return S_OK;
}

HRESULT ScoutCalc::SeriesMembers(LONG series, SAFEARRAY** members) try {
    if (series < 0 || size_t(series) >= calc_.SeriesLists().size()) return Refuse(E_INVALIDARG);
    return HandArray(calc_.SeriesLists()[size_t(series)], members);
} catch (...) {
    return E_OUTOFMEMORY;
}

// An index of -1 with S_OK means the image has no section on that localizer. If it has several,
// the first one found is returned.
HRESULT ScoutCalc::IndexInLocalizer(LONG image, LONG localizer, LONG* index) {
    if (!calc_.IsImage(image) || !calc_.IsImage(localizer)) return Refuse(E_INVALIDARG);
    if (index == nullptr) return Refuse(E_POINTER);
    *index = -1;
    for (const LocalizerRef& ref : calc_.Records()[size_t(image)].localizers) {
        if (ref.localizer == localizer) {
            *index = ref.section;
            break;
        }
    }
    return S_OK;
}

// Passes the calculator's number on unchanged: 2 for referenced localizers, 1 for those chosen by
// angle, -1 after a reset when the search chose none.
HRESULT ScoutCalc::LocalizerSearchMethod(LONG image, LocalizersFoundBy* method) {
    if (!calc_.IsImage(image)) return Refuse(E_INVALIDARG);
    if (method == nullptr) return Refuse(E_POINTER);
    *method = LocalizersFoundBy(calc_.Records()[size_t(image)].foundBy);
    return S_OK;
}

// Projects on demand, so it needs no earlier calculation and applies no angle limit. Unlike the
// other queries, it reports a bad index with error text.
HRESULT ScoutCalc::GetIntersectionLine(LONG forslice, LONG withslice, SAFEARRAY** endpoints) {
    if (!calc_.IsImage(forslice)) {
        return orvo::com::ReportError(DISP_E_EXCEPTION, kScoutCalcProgId, u"Invalid forslice index");
    }
    if (!calc_.IsImage(withslice)) {
        return orvo::com::ReportError(DISP_E_EXCEPTION, kScoutCalcProgId, u"Invalid withslice index");
    }
    const ImageData& a = calc_.Records()[size_t(forslice)];
    const ImageData& b = calc_.Records()[size_t(withslice)];
    int32_t corners[8] = {};
    int32_t line[4] = {};
    // Positions can be compared only within one frame of reference. If the frame UIDs differ or
    // are empty, the line stays at four zeros and is still returned with success.
    if (!a.frameuid.empty() && a.frameuid == b.frameuid) ProjectImage(a, b, corners, line);
    return HandArray(line, 4, endpoints);
}

// Appends a record and numbers its series at once, but its localizers are not searched until
// RecalculateImageDataList runs. A repeated imageuid adds a second record.
HRESULT ScoutCalc::AddImageDataList(BSTR imageuid, BSTR frameuid, BSTR seriesuid, VARIANT_BOOL isLocalizer,
                                    BSTR imageposition, BSTR imageorient, BSTR pixelspacing, LONG imagewidth,
                                    LONG imageheight, BSTR refimages) try {
    calc_.AddImageData(
        RecordFromValues(Ansi(imageuid), Ansi(frameuid), isLocalizer != 0, Ansi(imageposition), Ansi(imageorient),
                         Ansi(pixelspacing), imagewidth, imageheight, Ansi(refimages)),
        Ansi(seriesuid));
    return S_OK;
} catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
} catch (...) {
    return E_FAIL;
}

HRESULT ScoutCalc::RemoveImageDataList(BSTR imageuid) try {
    // The dispatch table supplies empty text when the argument is omitted, so a call without a UID
    // removes all records. An unknown UID changes nothing and still returns S_OK.
    if (imageuid == nullptr || SysStringLen(imageuid) == 0) {
        calc_.ClearAll();
    } else {
        calc_.RemoveImage(Ansi(imageuid));
    }
    return S_OK;
} catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
} catch (...) {
    return E_FAIL;
}

HRESULT ScoutCalc::RecalculateImageDataList() try {
    calc_.CalculateFromValues();
    return S_OK;
} catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
} catch (...) {
    return E_FAIL;
}

}  // namespace velkor
