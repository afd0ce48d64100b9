/*
 * Computes CRC values of bytes, texts and files through a CrcEngine, by default one that drives
 * the Kivra.VCrc COM object by method name. The Add methods carry the register reg_ from call to
 * call, while CalculateBytes and CalculateString clear it first. The file methods leave reg_
 * alone. They also log a failure and return nullopt, where the byte and text methods raise an
 * error.
 */
#include "orvoview/core/clsCRC.h"

#include <vector>

#include "orvoview/core/mdlClassTools.h"
#include "orvoview/core/mdlDatabaseClassInterface.h"
#include "platform/com/comptr.h"
#include "platform/com/dispatch_client.h"
#include "platform/com/objbase.h"
#include "platform/com/oleauto.h"
#include "platform/com/variant.h"
#include "platform/forms/Screen.h"
#include "platform/forms/core/Strings.h"
#include "platform/win32/handle_owner.h"
#include "platform/win32/winbase.h"

namespace orvoview {
namespace {

// An open file, closed on every path out.
using OwnedFile = HandleOwner<&CloseHandle>;

// CreateFileW reports failure as INVALID_HANDLE_VALUE, which is not zero; turning it into 0 lets
// the plain test of the owner catch it.
HANDLE Opened(HANDLE h) { return h == INVALID_HANDLE_VALUE ? 0 : h; }

class VCrcEngine final : public CrcEngine {
public:
    explicit VCrcEngine(orvo::com::ComPtr<IDispatch> crc) : crc_(std::move(crc)) {}

    bool BufferCrc(std::span<const uint8_t> bytes, int32_t& reg) override {
        SAFEARRAY* array = SafeArrayCreateVector(VT_UI1, 0, ULONG(bytes.size()));
        if (!array) return false;
        void* data = nullptr;
        if (!bytes.empty() && SUCCEEDED(SafeArrayAccessData(array, &data))) {
            std::copy(bytes.begin(), bytes.end(), static_cast<uint8_t*>(data));
            SafeArrayUnaccessData(array);
        }
        LONG value = reg;
        // By-reference arguments lend the array and the register; neither is owned by the VARIANTs.
        VARIANT args[2];
        VariantInit(&args[0]);
        VariantInit(&args[1]);
        args[0].vt = VT_BYREF | VT_ARRAY | VT_UI1;
        args[0].pparray = &array;
        args[1].vt = VT_BYREF | VT_I4;
        args[1].plVal = &value;
        const HRESULT hr = orvo::com::InvokeByName(crc_.Get(), u"CalculateBufferCrc", DISPATCH_METHOD, args, nullptr);
        // Destroyed before the result is tested, so the array is freed on failure too.
        SafeArrayDestroy(array);
        if (FAILED(hr)) return false;
        // The object writes the new register into value; reg takes it over only on success, so a
        // failed call leaves the caller's register as it was.
        reg = value;
        return true;
    }

    bool FileCrc(const String& path, int32_t& crc) override {
        // The arguments are lent: the Variants own the name.
        const orvo::com::Variant name{std::u16string_view(path)}, buffered{true};
        VARIANT args[2] = {name, buffered};
        orvo::com::Variant result;
        const HRESULT hr = orvo::com::InvokeByName(crc_.Get(), u"CalculateFileCrc", DISPATCH_METHOD, args, &result);
        // The conversion in place makes lVal valid to read whatever number type the object
        // returned; a result that cannot become a 32-bit integer counts as failure.
        const bool ok = SUCCEEDED(hr) && SUCCEEDED(VariantChangeType(&result, &result, 0, VT_I4));
        if (ok) crc = result.lVal;
        return ok;
    }

private:
    orvo::com::ComPtr<IDispatch> crc_;
};

}  // namespace

std::unique_ptr<CrcEngine> CreateVCrcEngine() {
    CLSID clsid{};
    if (FAILED(CLSIDFromProgID(u"Kivra.VCrc", &clsid))) return nullptr;
    orvo::com::ComPtr<IDispatch> crc;
    if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, crc.PutVoid())) || !crc)
        return nullptr;
    return std::make_unique<VCrcEngine>(std::move(crc));
}

clsCRC::clsCRC(std::unique_ptr<CrcEngine> engine) : engine_(std::move(engine)) {}

// Creates the engine on first need unless the constructor was given one. A failed creation leaves
// engine_ null, so the next call tries again.
CrcEngine* clsCRC::Engine() {
    if (!engine_) engine_ = CreateVCrcEngine();
    if (!engine_)
        orvo::forms::Raise(orvo::forms::errCantCreateObject, u"clsCRC", u"ActiveX component can't create object");
    return engine_.get();
}

int32_t clsCRC::AddBytes(std::span<const uint8_t> bytes) {
    // Works on a copy, so reg_ still holds the last good value when the engine fails and the error
    // is raised.
    int32_t reg = reg_;
    if (!Engine()->BufferCrc(bytes, reg))
        orvo::forms::Raise(orvo::forms::errInvalidCall, u"clsCRC", u"Error during Crc calculaton");
    reg_ = reg;
    return Value();
}

int32_t clsCRC::AddString(const String& text) {
    // The CRC covers the ANSI bytes of the text, not its UTF-16 units.
    const std::string bytes = orvo::forms::ToAnsi(text);
    return AddBytes({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
}

int32_t clsCRC::CalculateBytes(std::span<const uint8_t> bytes) {
    Clear();
    return AddBytes(bytes);
}

int32_t clsCRC::CalculateString(const String& text) {
    Clear();
    return AddString(text);
}

std::optional<int32_t> clsCRC::CalculateFile(const String& path) {
    int32_t crc = 0;
    bool ok = false;
    const bool trapped = orvo::forms::Trap([&] { ok = Engine()->FileCrc(path, crc); });
    if (trapped && ok) return crc;
    // Trap returns true when no error was raised. Here the engine only answered false, so Err is
    // filled by hand for the log; a raised error has already filled it.
    if (trapped) {
        orvo::forms::Err().Number = orvo::forms::errInvalidCall;
        orvo::forms::Err().Description = u"Error during Crc calculaton";
    }
    LogError(u"clsCRC.CalculateFile " + path);
    orvo::forms::Err().Clear();
    return std::nullopt;
}

// A missing or empty file gives 0; nullopt is kept for one that exists but could not be opened,
// read or calculated.
std::optional<int32_t> clsCRC::CalculateLargeFile(const String& path, bool callDoEvents) {
    if (!FileExist(path)) return 0;
    const OwnedFile file(Opened(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                            FILE_FLAG_SEQUENTIAL_SCAN, 0)));
    auto fail = [&](const String& why) -> std::optional<int32_t> {
        orvo::forms::Err().Number = orvo::forms::errInvalidCall;
        orvo::forms::Err().Description = why;
        LogError(u"clsCRC.CalculateLargeFile " + path);
        orvo::forms::Err().Clear();
        return std::nullopt;
    };
    if (!file) return fail(u"File cannot be opened");
    DWORD high = 0;
    const DWORD low = GetFileSize(file.Get(), &high);
    // High part 1 and low part 5 make 4294967301 bytes; the widening must come before the shift.
    const int64_t length = int64_t(high) << 32 | low;
    if (length == 0) return 0;
    // Up to one block the engine's own file CRC is the result. Longer files get the XOR of their
    // block CRCs, which is not the CRC of the whole file, so values compare only when made with
    // the same kBlockSize.
    if (length <= kBlockSize) return CalculateFile(path);

    std::vector<uint8_t> piece;
    int32_t result = 0;
    int blocksSinceYield = 0;
    for (int64_t done = 0; done < length;) {
        const int64_t blockEnd = std::min(done + kBlockSize, length);
        // Each block starts afresh with all bits set and is complemented at its end; within the
        // block the register runs on from piece to piece, so only one piece is in memory at a
        // time.
        int32_t reg = -1;
        while (done < blockEnd) {
            const DWORD want = DWORD(std::min(kPieceSize, blockEnd - done));
            piece.resize(want);
            DWORD got = 0;
            // A short read means the file changed under us: no value rather than a wrong one.
            if (!ReadFile(file.Get(), piece.data(), want, &got, nullptr) || got != want)
                return fail(u"Error reading the file");
            bool ok = false;
            if (!orvo::forms::Trap([&] { ok = Engine()->BufferCrc(piece, reg); }) || !ok)
                return fail(u"Error during Crc calculaton");
            done += want;
        }
        result ^= ~reg;
        // Yields after every sixth block. Event handlers run in there while the file is open, so
        // they must not destroy this object.
        if (callDoEvents && ++blocksSinceYield == 6) {
            blocksSinceYield = 0;
            orvo::forms::DoEvents();
        }
    }
    return result;
}

}  // namespace orvoview
