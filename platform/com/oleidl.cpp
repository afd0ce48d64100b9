// IIDs of the embedding and persistence interfaces, and the memory stream.
#include "platform/com/oleidl.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <vector>

#include "platform/win32/winbase.h"
#include "platform/com/unknown_impl.h"

namespace {
// Defines the interface and class ids used by the embedding code and implements a growable
// in-memory stream. Most ids share one tail and differ only in their first field, so
// OleGuid(0x0000000C) yields 0000000C-0000-0000-C000-000000000046; the rest are spelled out.
// CreateStreamOnHGlobal copies an optional block into a shared byte buffer and wraps it in a
// MemoryStream. Clones point at the same buffer, so a write or resize through one shows in all of
// them, while each keeps its own position. The buffer goes away with the last stream that counts
// it.
constexpr GUID OleGuid(DWORD d1) { return GUID{d1, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}}; }
}  // namespace

// A namespace-scope const is local to its source file by default. The extern declarations in
// oleidl.h, seen first through the include, give these definitions external linkage.
const IID IID_IOleObject = OleGuid(0x00000112);
const IID IID_IOleClientSite = OleGuid(0x00000118);
const IID IID_IOleWindow = OleGuid(0x00000114);
const IID IID_IOleInPlaceObject = OleGuid(0x00000113);
const IID IID_IOleInPlaceSite = OleGuid(0x00000119);
const IID IID_IOleControl = {0xB196B288, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
const IID IID_IViewObject = OleGuid(0x0000010D);
const IID IID_IViewObject2 = OleGuid(0x00000127);
const IID IID_IAdviseSink = OleGuid(0x0000010F);
const IID IID_IPersist = OleGuid(0x0000010C);
const IID IID_IPersistStream = OleGuid(0x00000109);
const IID IID_IPersistStreamInit = {0x7FD52380, 0x4E07, 0x101B, {0xAE, 0x2D, 0x08, 0x00, 0x2B, 0x2E, 0xC7, 0x13}};
const IID IID_IPersistPropertyBag = {0x37D84F60, 0x42CB, 0x11CE, {0x81, 0x35, 0x00, 0xAA, 0x00, 0x4B, 0xB8, 0x51}};
const IID IID_IPropertyBag = {0x55272A00, 0x42CB, 0x11CE, {0x81, 0x35, 0x00, 0xAA, 0x00, 0x4B, 0xB8, 0x51}};
const IID IID_IErrorLog = {0x3127CA40, 0x446E, 0x11CE, {0x81, 0x35, 0x00, 0xAA, 0x00, 0x4B, 0xB8, 0x51}};
const IID IID_ISequentialStream = {0x0C733A30, 0x2A1C, 0x11CE, {0xAD, 0xE5, 0x00, 0xAA, 0x00, 0x44, 0x77, 0x3D}};
const IID IID_IStream = OleGuid(0x0000000C);
const IID IID_IStorage = OleGuid(0x0000000B);
const IID IID_IPersistStorage = OleGuid(0x0000010A);
const CLSID CLSID_StdFont = {0x0BE35203, 0x8F91, 0x11CE, {0x9D, 0xE3, 0x00, 0xAA, 0x00, 0x4B, 0xB8, 0x51}};
const CLSID CLSID_StdPicture = {0x0BE35204, 0x8F91, 0x11CE, {0x9D, 0xE3, 0x00, 0xAA, 0x00, 0x4B, 0xB8, 0x51}};

namespace {

// Bytes shared by a stream and its clones; each has its own position.
struct StreamBytes {
    std::vector<BYTE> data;
    // Starts at one for the creator; the first MemoryStream takes that count over.
    std::atomic<ULONG> refs{1};
};

class MemoryStream final : public orvo::com::RefCounted<MemoryStream, 1, IStream> {
public:
    // Adopts a count the caller already holds and does not add one, so Clone must raise refs
    // before constructing.
    explicit MemoryStream(StreamBytes* bytes) : bytes_(bytes) {}
    ~MemoryStream() {
        if (--bytes_->refs == 0) delete bytes_;
    }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        if (!object) return E_POINTER;
        // The three interfaces form one inheritance chain, so a single IStream pointer answers for
        // each of them.
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_ISequentialStream) ||
            IsEqualIID(riid, IID_IStream)) {
            *object = static_cast<IStream*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    HRESULT STDMETHODCALLTYPE Read(void* data, ULONG count, ULONG* read) override {
        // A null buffer is accepted when count is zero, since nothing is then copied.
        if (!data && count) return STG_E_INVALIDFUNCTION;
        const auto& d = bytes_->data;
        // The position may lie past the end after Seek or a shrinking SetSize, and the first test
        // keeps the subtraction from wrapping. With 10 bytes and position 8, a request for 5
        // yields 2.
        ULONG n = pos_ >= d.size() ? 0 : ULONG(std::min<size_t>(count, d.size() - pos_));
        if (n) std::memcpy(data, d.data() + pos_, n);
        pos_ += n;
        if (read) *read = n;
        return S_OK;  // a short read is not an error for a stream
    }
    HRESULT STDMETHODCALLTYPE Write(const void* data, ULONG count, ULONG* written) override {
        if (!data && count) return STG_E_INVALIDFUNCTION;
        auto& d = bytes_->data;
        try {
            // Writing past the end fills the gap with zeros: with 4 bytes and position 10, writing
            // 2 resizes to 12 and leaves bytes 4 to 9 zero.
            if (pos_ + count > d.size()) d.resize(pos_ + count);
        } catch (...) {
            // Exceptions must not cross a COM call. The resize comes before any copy, so on
            // failure the content and position are unchanged.
            return STG_E_MEDIUMFULL;
        }
        if (count) std::memcpy(d.data() + pos_, data, count);
        pos_ += count;
        if (written) *written = count;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) override {
        // An unknown origin becomes -1, which the next test rejects.
        LONGLONG base = origin == STREAM_SEEK_SET   ? 0
                        : origin == STREAM_SEEK_CUR ? LONGLONG(pos_)
                        : origin == STREAM_SEEK_END ? LONGLONG(bytes_->data.size())
                                                    : -1;
        if (base < 0) return STG_E_INVALIDFUNCTION;
        LONGLONG to = base + move.QuadPart;
        // Positions past the end are allowed and do not grow the buffer; only a later write does.
        // With 10 bytes, moving -4 from the end gives 6. A rejected move leaves the position
        // alone.
        if (to < 0 || to > 0x7FFFFFFF) return STG_E_INVALIDFUNCTION;
        pos_ = size_t(to);
        if (position) position->QuadPart = ULONGLONG(pos_);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER size) override {
        if (size.QuadPart > 0x7FFFFFFF) return STG_E_MEDIUMFULL;
        try {
            // Positions are not adjusted here, neither this stream's nor a clone's, which is why
            // Read and CopyTo check for a position past the end.
            bytes_->data.resize(size_t(size.QuadPart));
        } catch (...) {
            return STG_E_MEDIUMFULL;
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE CopyTo(IStream* to, ULARGE_INTEGER count, ULARGE_INTEGER* read,
                                     ULARGE_INTEGER* written) override {
        if (!to) return STG_E_INVALIDFUNCTION;
        const auto& d = bytes_->data;
        // Clamping in 64 bits lets a caller pass a huge count to mean the rest: 100 bytes at
        // position 30 gives 70.
        ULONG n = pos_ >= d.size() ? 0 : ULONG(std::min<ULONGLONG>(count.QuadPart, d.size() - pos_));
        ULONG w = 0;
        HRESULT hr = to->Write(d.data() + pos_, n, &w);
        pos_ += n;
        if (read) read->QuadPart = n;
        if (written) written->QuadPart = w;
        return hr;
    }
    // Writes take effect at once, so there is nothing to commit or roll back.
    HRESULT STDMETHODCALLTYPE Commit(DWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Revert() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
        return STG_E_INVALIDFUNCTION;
    }
    HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
        return STG_E_INVALIDFUNCTION;
    }
    HRESULT STDMETHODCALLTYPE Stat(STATSTG* stat, DWORD) override {
        if (!stat) return STG_E_INVALIDFUNCTION;
        // Clearing first leaves pwcsName null, so the caller gets no name to free whatever the
        // flags say.
        std::memset(stat, 0, sizeof(*stat));
        stat->type = 2;  // STGTY_STREAM
        stat->cbSize.QuadPart = bytes_->data.size();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Clone(IStream** copy) override {
        if (!copy) return E_POINTER;
        // Counted before construction because the new stream's destructor will give this count
        // back.
        ++bytes_->refs;
        auto* c = new (std::nothrow) MemoryStream(bytes_);
        if (!c) {
            // Cannot reach zero here, since this stream still holds its own count.
            --bytes_->refs;
            return E_OUTOFMEMORY;
        }
        // The clone starts at the same place and moves independently from then on.
        c->pos_ = pos_;
        *copy = c;
        return S_OK;
    }

private:
    StreamBytes* bytes_;
    size_t pos_ = 0;
};

}  // namespace

HRESULT CreateStreamOnHGlobal(HGLOBAL block, BOOL, IStream** stream) {
    if (!stream) return E_POINTER;
    *stream = nullptr;
    auto* bytes = new (std::nothrow) StreamBytes;
    if (!bytes) return E_OUTOFMEMORY;
    if (block) {
        SIZE_T size = GlobalSize(block);
        const void* p = GlobalLock(block);
        // A failed lock matters only if the block has a size; an empty block simply gives an empty
        // stream.
        if (!p && size) {
            delete bytes;
            return E_INVALIDARG;
        }
        // The bytes are copied, so the block can be unlocked at once and later changes to it do
        // not reach the stream.
        if (p) bytes->data.assign(static_cast<const BYTE*>(p), static_cast<const BYTE*>(p) + size);
        if (p) GlobalUnlock(block);
    }
    auto* s = new (std::nothrow) MemoryStream(bytes);
    if (!s) {
        // No stream has adopted the buffer yet, so it is deleted directly and not through its
        // count.
        delete bytes;
        return E_OUTOFMEMORY;
    }
    *stream = s;
    return S_OK;
}
