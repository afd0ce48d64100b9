// SAFEARRAY: a descriptor (bounds stored rightmost first, leftmost index
// varying fastest in the data) with its element type kept just before it.
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "platform/com/com_internal.h"
#include "platform/com/oaidl.h"

namespace {

// Creates, indexes, copies, resizes and frees arrays of one or more dimensions, where the element
// type decides what a cell owns. SafeArrayCreate puts a Prefix and the descriptor in one block and
// the cells in another, all zeroed, and sets a feature flag for strings, interfaces and VARIANTs.
// Those flags steer ClearCells and CopyCell, on which destroying, shrinking and copying rely. The
// lock count is the shared state: while it is above zero, SafeArrayDestroy and SafeArrayRedim
// refuse to run, so a pointer from SafeArrayAccessData is not freed or moved by them.
constexpr uint32_t kMagic = 0x53414652;  // marks descriptors this runtime allocated
// Larger than Prefix needs, so that the descriptor behind it keeps a 16-byte alignment when the
// block has one.
constexpr size_t kPrefix = 16;
constexpr size_t kMaxBytes = 0x7FFFFFFFu;  // refuses absurd sizes instead of trying them
constexpr ULONG kMaxLocks = 65535;

struct Prefix {
    uint32_t magic;
    VARTYPE vt;
};

// Gives the flag for types whose cells own something; 0 means plain bytes that can be copied and
// dropped freely.
USHORT FeatureOf(VARTYPE vt) {
    switch (vt) {
    case VT_BSTR: return FADF_BSTR;
    case VT_UNKNOWN: return FADF_UNKNOWN;
    case VT_DISPATCH: return FADF_DISPATCH;
    case VT_VARIANT: return FADF_VARIANT;
    default: return 0;
    }
}

// Reads the 16 bytes before the descriptor, so that memory must be readable. Null means the mark
// is absent.
Prefix* PrefixOf(SAFEARRAY* psa) {
    auto* p = reinterpret_cast<Prefix*>(reinterpret_cast<uint8_t*>(psa) - kPrefix);
    return p->magic == kMagic ? p : nullptr;
}

// The flag is tested first, so a descriptor without it is not probed for a prefix that may not
// exist.
bool Ours(SAFEARRAY* psa) { return (psa->fFeatures & FADF_HAVEVARTYPE) && PrefixOf(psa); }

// The product of the dimension sizes: 3 by 4 gives 12, and a single empty dimension makes it 0.
size_t CellCount(const SAFEARRAY* psa) {
    size_t n = 1;
    for (USHORT i = 0; i < psa->cDims; ++i) n *= psa->rgsabound[i].cElements;
    return n;
}

// Releases what elements own (strings, interfaces, VARIANTs), leaving zeros.
void ClearCells(SAFEARRAY* psa, size_t first, size_t count) {
    if (!psa->pvData) return;
    auto* base = static_cast<uint8_t*>(psa->pvData);
    // Plain data owns nothing: no walk over every cell of a byte array.
    const bool owning = psa->fFeatures & (FADF_BSTR | FADF_UNKNOWN | FADF_DISPATCH | FADF_VARIANT);
    for (size_t i = first; owning && i < first + count; ++i) {
        void* cell = base + i * psa->cbElements;
        if (psa->fFeatures & FADF_BSTR) SysFreeString(*static_cast<BSTR*>(cell));
        else if (psa->fFeatures & (FADF_UNKNOWN | FADF_DISPATCH)) {
            if (auto* p = *static_cast<IUnknown**>(cell)) p->Release();
        } else if (psa->fFeatures & FADF_VARIANT) VariantClear(static_cast<VARIANT*>(cell));
    }
    // Zeros mean null strings, null interfaces and empty VARIANTs, so clearing the same cells
    // again releases nothing twice.
    std::memset(base + first * psa->cbElements, 0, count * psa->cbElements);
}

// Makes an independent copy of one cell. The target is treated as raw memory: its old content is
// overwritten without being released.
HRESULT CopyCell(SAFEARRAY* psa, const void* from, void* to) {
    if (psa->fFeatures & FADF_BSTR) {
        BSTR s = *static_cast<const BSTR*>(from);
        BSTR c = nullptr;
        if (s) {
            // Copies by byte length, so embedded zeros and odd byte counts survive. A null string
            // stays null.
            c = SysAllocStringByteLen(reinterpret_cast<LPCSTR>(s), SysStringByteLen(s));
            if (!c) return E_OUTOFMEMORY;
        }
        *static_cast<BSTR*>(to) = c;
    } else if (psa->fFeatures & (FADF_UNKNOWN | FADF_DISPATCH)) {
        IUnknown* p = *static_cast<IUnknown* const*>(from);
        if (p) p->AddRef();
        *static_cast<IUnknown**>(to) = p;
    } else if (psa->fFeatures & FADF_VARIANT) {
        // VariantCopy clears its target first, so the target must hold a valid VARIANT before the
        // call.
        VariantInit(static_cast<VARIANT*>(to));
        return VariantCopy(static_cast<VARIANT*>(to), static_cast<const VARIANT*>(from));
    } else {
        std::memcpy(to, from, psa->cbElements);
    }
    return S_OK;
}

}  // namespace

// Takes the bounds leftmost dimension first. Returns null for an unsupported type, for a dimension
// count outside 1 to 64, and when the size limit or the memory is exceeded.
SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT dims, const SAFEARRAYBOUND* bounds) {
    ULONG size = orvo::com::internal::VariantTypeStorage(vt).size;
    if (!size || dims == 0 || dims > 64 || !bounds) return nullptr;
    size_t cells = 1;
    for (UINT i = 0; i < dims; ++i) {
        // Divides before multiplying so that the product cannot overflow. For 65536 by 65536 the
        // second step compares 65536 with 2147483647 / 65536 = 32767 and refuses.
        if (bounds[i].cElements && cells > kMaxBytes / bounds[i].cElements) return nullptr;
        cells *= bounds[i].cElements;
    }
    if (cells > kMaxBytes / size) return nullptr;
    size_t descriptor = offsetof(SAFEARRAY, rgsabound) + dims * sizeof(SAFEARRAYBOUND);
    auto* block = static_cast<uint8_t*>(std::calloc(1, kPrefix + descriptor));
    if (!block) return nullptr;
    auto* prefix = reinterpret_cast<Prefix*>(block);
    prefix->magic = kMagic;
    prefix->vt = vt;
    auto* psa = reinterpret_cast<SAFEARRAY*>(block + kPrefix);
    psa->cDims = USHORT(dims);
    psa->fFeatures = USHORT(FADF_HAVEVARTYPE | FeatureOf(vt));
    psa->cbElements = size;
    // Reverses the order: bounds of 2 and 3 elements are stored as 3, 2. Code that takes a
    // dimension from the left must index from the end.
    for (UINT i = 0; i < dims; ++i) psa->rgsabound[i] = bounds[dims - 1 - i];
    // An empty array still gets room for one cell, so pvData is not null. The zeroed memory lets
    // ClearCells run on cells that were not assigned yet.
    psa->pvData = std::calloc(cells ? cells : 1, size);
    if (!psa->pvData) {
        std::free(block);
        return nullptr;
    }
    return psa;
}

SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lowerBound, ULONG elements) {
    // The element count comes first in the bound, opposite to the parameter order.
    SAFEARRAYBOUND bound{elements, lowerBound};
    return SafeArrayCreate(vt, 1, &bound);
}

// A null array is a success. A locked one is refused before anything is released, so it remains
// usable.
HRESULT SafeArrayDestroy(SAFEARRAY* psa) {
    if (!psa) return S_OK;
    if (psa->cLocks) return DISP_E_ARRAYISLOCKED;
    ClearCells(psa, 0, CellCount(psa));
    // Arrays someone else laid out keep their memory.
    if (!(psa->fFeatures & (FADF_AUTO | FADF_STATIC | FADF_EMBEDDED)) && Ours(psa)) {
        std::free(psa->pvData);
        psa->pvData = nullptr;
        PrefixOf(psa)->magic = 0;
        std::free(reinterpret_cast<uint8_t*>(psa) - kPrefix);
    }
    return S_OK;
}

// Locks nest: every successful call needs its own SafeArrayUnlock.
HRESULT SafeArrayLock(SAFEARRAY* psa) {
    if (!psa) return E_INVALIDARG;
    if (psa->cLocks >= kMaxLocks) return E_UNEXPECTED;
    ++psa->cLocks;
    return S_OK;
}

HRESULT SafeArrayUnlock(SAFEARRAY* psa) {
    if (!psa) return E_INVALIDARG;
    if (psa->cLocks == 0) return E_UNEXPECTED;
    --psa->cLocks;
    return S_OK;
}

HRESULT SafeArrayAccessData(SAFEARRAY* psa, void** data) {
    if (!psa || !data) return E_INVALIDARG;
    // Locks before handing out the pointer; if that fails, *data is not written and no unlock is
    // due.
    HRESULT hr = SafeArrayLock(psa);
    if (FAILED(hr)) return hr;
    *data = psa->pvData;
    return S_OK;
}

HRESULT SafeArrayUnaccessData(SAFEARRAY* psa) { return SafeArrayUnlock(psa); }

UINT SafeArrayGetDim(SAFEARRAY* psa) { return psa ? psa->cDims : 0; }

UINT SafeArrayGetElemsize(SAFEARRAY* psa) { return psa ? psa->cbElements : 0; }

// Dimensions count from 1 at the left. With three dimensions, dim 1 is stored at index 2 and dim 3
// at index 0.
HRESULT SafeArrayGetLBound(SAFEARRAY* psa, UINT dim, LONG* lower) {
    if (!psa || !lower) return E_INVALIDARG;
    if (dim < 1 || dim > psa->cDims) return DISP_E_BADINDEX;
    *lower = psa->rgsabound[psa->cDims - dim].lLbound;
    return S_OK;
}

// The bound is inclusive: lower bound 1 with 5 elements gives 5, and an empty dimension gives one
// less than its lower bound. The sum is formed in 64 bits because the count is unsigned.
HRESULT SafeArrayGetUBound(SAFEARRAY* psa, UINT dim, LONG* upper) {
    if (!psa || !upper) return E_INVALIDARG;
    if (dim < 1 || dim > psa->cDims) return DISP_E_BADINDEX;
    const SAFEARRAYBOUND& b = psa->rgsabound[psa->cDims - dim];
    *upper = LONG(LONGLONG(b.lLbound) + LONGLONG(b.cElements) - 1);
    return S_OK;
}

HRESULT SafeArrayGetVartype(SAFEARRAY* psa, VARTYPE* vt) {
    if (!psa || !vt) return E_INVALIDARG;
    if (psa->fFeatures & FADF_HAVEVARTYPE) {
        if (Prefix* p = PrefixOf(psa)) {
            *vt = p->vt;
            return S_OK;
        }
    }
    // Without a prefix the ownership flags still reveal the type. Plain data has no such flag and
    // ends in E_INVALIDARG, which SafeArrayCopy handles by element size.
    if (psa->fFeatures & FADF_BSTR) *vt = VT_BSTR;
    else if (psa->fFeatures & FADF_UNKNOWN) *vt = VT_UNKNOWN;
    else if (psa->fFeatures & FADF_DISPATCH) *vt = VT_DISPATCH;
    else if (psa->fFeatures & FADF_VARIANT) *vt = VT_VARIANT;
    else return E_INVALIDARG;
    return S_OK;
}

// Finds a cell from one index per dimension, leftmost first. It takes no lock, so the pointer is
// good until the array is resized or destroyed.
HRESULT SafeArrayPtrOfIndex(SAFEARRAY* psa, LONG* indices, void** element) {
    if (!psa || !indices || !element) return E_INVALIDARG;
    if (!psa->pvData) return E_UNEXPECTED;
    size_t cell = 0, stride = 1;
    for (USHORT d = 0; d < psa->cDims; ++d) {
        const SAFEARRAYBOUND& b = psa->rgsabound[psa->cDims - 1 - d];
        LONGLONG i = LONGLONG(indices[d]) - b.lLbound;
        if (i < 0 || i >= LONGLONG(b.cElements)) return DISP_E_BADINDEX;
        // With 2 by 3 elements and lower bounds of 0, indices 1 and 2 give 1 * 1 + 2 * 2 = 5, the
        // last of the six cells.
        cell += size_t(i) * stride;
        stride *= b.cElements;
    }
    *element = static_cast<uint8_t*>(psa->pvData) + cell * psa->cbElements;
    return S_OK;
}

// The caller owns what it receives: a string must be freed, an interface released and a VARIANT
// cleared. Any previous content of value is overwritten without release.
HRESULT SafeArrayGetElement(SAFEARRAY* psa, LONG* indices, void* value) {
    if (!value) return E_INVALIDARG;
    void* cell = nullptr;
    HRESULT hr = SafeArrayPtrOfIndex(psa, indices, &cell);
    if (FAILED(hr)) return hr;
    return CopyCell(psa, cell, value);
}

// Stores a copy, or a new reference for an interface, and releases what the cell held. The caller
// keeps ownership of value.
HRESULT SafeArrayPutElement(SAFEARRAY* psa, LONG* indices, void* value) {
    void* cell = nullptr;
    HRESULT hr = SafeArrayPtrOfIndex(psa, indices, &cell);
    if (FAILED(hr)) return hr;
    // Strings and interfaces come as the value itself, the rest by address.
    if (psa->fFeatures & FADF_BSTR) {
        BSTR s = static_cast<BSTR>(value);
        BSTR c = nullptr;
        if (s) {
            // Copied before the old string is freed, so a failed allocation leaves the element
            // unchanged and storing an element's own string back works.
            c = SysAllocStringByteLen(reinterpret_cast<LPCSTR>(s), SysStringByteLen(s));
            if (!c) return E_OUTOFMEMORY;
        }
        SysFreeString(*static_cast<BSTR*>(cell));
        *static_cast<BSTR*>(cell) = c;
        return S_OK;
    }
    if (psa->fFeatures & (FADF_UNKNOWN | FADF_DISPATCH)) {
        auto* p = static_cast<IUnknown*>(value);
        // The new reference is taken before the old one is dropped; otherwise storing the same
        // object again could destroy it.
        if (p) p->AddRef();
        if (auto* old = *static_cast<IUnknown**>(cell)) old->Release();
        *static_cast<IUnknown**>(cell) = p;
        return S_OK;
    }
    // Checked only now because null is a valid string or interface, stored as such above.
    if (!value) return E_INVALIDARG;
    if (psa->fFeatures & FADF_VARIANT) return VariantCopy(static_cast<VARIANT*>(cell), static_cast<VARIANT*>(value));
    std::memcpy(cell, value, psa->cbElements);
    return S_OK;
}

// Copies the cells with what they own; a null source succeeds with a null result. The copy starts
// unlocked, whatever the lock count of the source.
HRESULT SafeArrayCopy(SAFEARRAY* psa, SAFEARRAY** out) {
    if (!out) return E_INVALIDARG;
    *out = nullptr;
    if (!psa) return S_OK;
    VARTYPE vt;
    if (FAILED(SafeArrayGetVartype(psa, &vt))) {
        // A hand-made array of plain data: take the type from the element size.
        switch (psa->cbElements) {
        case 1: vt = VT_UI1; break;
        case 2: vt = VT_I2; break;
        case 4: vt = VT_I4; break;
        case 8: vt = VT_R8; break;
        default: return E_INVALIDARG;
        }
    }
    SAFEARRAYBOUND bounds[64];
    if (psa->cDims == 0 || psa->cDims > 64) return E_INVALIDARG;
    // Turns the stored order back to leftmost first, since SafeArrayCreate reverses it again. Both
    // arrays then have the same layout and can be copied cell by cell in storage order.
    for (USHORT i = 0; i < psa->cDims; ++i) bounds[i] = psa->rgsabound[psa->cDims - 1 - i];
    SAFEARRAY* copy = SafeArrayCreate(vt, psa->cDims, bounds);
    if (!copy) return E_OUTOFMEMORY;
    // The loop below relies on equal cell sizes, which a hand-made descriptor may not have.
    if (copy->cbElements != psa->cbElements) {
        SafeArrayDestroy(copy);
        return E_INVALIDARG;
    }
    size_t cells = CellCount(psa);
    if (psa->pvData) {
        for (size_t i = 0; i < cells; ++i) {
            HRESULT hr = CopyCell(copy, static_cast<uint8_t*>(psa->pvData) + i * psa->cbElements,
                                  static_cast<uint8_t*>(copy->pvData) + i * copy->cbElements);
            if (FAILED(hr)) {
                // Cells not reached yet are still zero, so destroying a half-filled copy is well
                // defined.
                SafeArrayDestroy(copy);
                return hr;
            }
        }
    }
    *out = copy;
    return S_OK;
}

// Resizes the rightmost dimension alone. It varies slowest in the data, so cells are added or
// dropped at the end and the others keep their place.
HRESULT SafeArrayRedim(SAFEARRAY* psa, SAFEARRAYBOUND* newBound) {
    if (!psa || !newBound) return E_INVALIDARG;
    if (psa->cLocks) return DISP_E_ARRAYISLOCKED;
    if (!Ours(psa) || (psa->fFeatures & FADF_FIXEDSIZE)) return E_INVALIDARG;
    // The cells for one index of the rightmost dimension: 2 by 3 gives 6 / 3 = 2. If that
    // dimension is empty the total is 0 and says nothing, so the product is formed from the other
    // dimensions.
    size_t slice = CellCount(psa) / (psa->rgsabound[0].cElements ? psa->rgsabound[0].cElements : 1);
    if (psa->rgsabound[0].cElements == 0) {
        slice = 1;
        for (USHORT i = 1; i < psa->cDims; ++i) slice *= psa->rgsabound[i].cElements;
    }
    size_t oldCells = slice * psa->rgsabound[0].cElements;
    if (newBound->cElements && slice > kMaxBytes / newBound->cElements) return E_OUTOFMEMORY;
    size_t newCells = slice * newBound->cElements;
    if (newCells > kMaxBytes / psa->cbElements) return E_OUTOFMEMORY;
    // Dropped cells release their contents while they are still reachable. Should realloc then
    // fail, the old block and bounds remain and these cells read as zero.
    if (newCells < oldCells) ClearCells(psa, newCells, oldCells - newCells);
    void* data = std::realloc(psa->pvData, (newCells ? newCells : 1) * psa->cbElements);
    if (!data) return E_OUTOFMEMORY;
    psa->pvData = data;
    // realloc leaves added memory undefined, and ClearCells would later take such bytes for
    // pointers. Growing 2 by 3 to 2 by 5 zeroes the last 4 of 10 cells.
    if (newCells > oldCells)
        std::memset(static_cast<uint8_t*>(data) + oldCells * psa->cbElements, 0,
                    (newCells - oldCells) * psa->cbElements);
    // Replaces the lower bound as well as the count, so the same cells may answer to other indices
    // afterwards.
    psa->rgsabound[0] = *newBound;
    return S_OK;
}

// Gives the cell size of a type, with a second member that is true for integers, VT_BOOL and
// VT_ERROR. Size 0 marks a type without storage here, which SafeArrayCreate refuses; a type
// combined with VT_ARRAY or VT_BYREF ends there too.
orvo::com::internal::VariantTypeStorageInfo orvo::com::internal::VariantTypeStorage(VARTYPE vt) {
    switch (vt) {
    case VT_I1:
    case VT_UI1: return {1, true};
    case VT_I2:
    case VT_UI2:
    case VT_BOOL: return {2, true};
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
    case VT_ERROR: return {4, true};
    case VT_R4: return {4, false};
    case VT_I8:
    case VT_UI8: return {8, true};
    case VT_R8:
    case VT_CY:
    case VT_DATE: return {8, false};
    case VT_BSTR:
    case VT_UNKNOWN:
    case VT_DISPATCH: return {sizeof(void*), false};
    case VT_VARIANT: return {sizeof(VARIANT), false};
    default: return {0, false};
    }
}
