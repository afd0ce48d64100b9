// VCrc: CRC-32 of files and of byte arrays fed block by block.
#include <gtest/gtest.h>
#include <zlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "kivra/control/CVCrc.h"
#include "kivra/control/Crc32.h"
#include "kivra/control/KIVRALibGuards.h"
#include "platform/com/unknown_impl.h"
#include "platform/win32/winnls.h"

namespace fs = std::filesystem;

namespace {

// Converts UTF-8 to an owned BSTR. An empty text gives a non-null BSTR of length 0, which is a
// different input from a null BSTR; the empty-name test uses both.
struct Bstr {
    explicit Bstr(const std::string& utf8) : value(SysAllocString(orvo::Utf16FromUtf8(utf8).c_str())) {}
    ~Bstr() { SysFreeString(value); }
    BSTR value;
};

class VCrcTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("vcrc-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        ASSERT_EQ(kivra::CVCrc::CreateInstance(IID_IVCrc, reinterpret_cast<void**>(&crc_)), S_OK);
    }
    // Also runs when CreateInstance failed in SetUp, so crc_ can be null while the folder already
    // exists.
    void TearDown() override {
        if (crc_) crc_->Release();
        fs::remove_all(dir_);
    }

    // The stream is a temporary, so it is flushed and closed at the end of its statement, before
    // the path goes back to a caller that opens the file. Writing the same name again replaces the
    // old content.
    std::string Write(const std::string& name, const std::vector<unsigned char>& bytes) {
        const fs::path p = dir_ / name;
        std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        return p.string();
    }

    HRESULT FileCrc(const std::string& path, bool buffered, LONG* crc) {
        Bstr name(path);
        return crc_->CalculateFileCrc(name.value, buffered ? VARIANT_TRUE : VARIANT_FALSE, crc);
    }

    // In COM, GetErrorInfo hands over the thread's error object and clears it, so each failure can
    // be read once. The caller then owns the object and the description text and frees both.
    static std::string ErrorDescription() {
        IErrorInfo* info = nullptr;
        if (GetErrorInfo(0, &info) != S_OK || !info) return "(none)";
        BSTR text = nullptr;
        info->GetDescription(&text);
        std::string out = orvo::Utf8FromUtf16(text ? text : u"");
        SysFreeString(text);
        info->Release();
        return out;
    }

    fs::path dir_;
    IVCrc* crc_ = nullptr;
};

std::vector<unsigned char> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// The same seed gives the same bytes on each run, so a failing size can be reproduced. Only the
// low 8 bits of each generated number are kept.
std::vector<unsigned char> RandomBytes(size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    std::vector<unsigned char> v(n);
    for (auto& b : v) b = static_cast<unsigned char>(gen());
    return v;
}

// gzip's trailer holds the CRC-32 of its input (little-endian), computed by
// gzip's own table code: an independent oracle.
bool GzipCrc(const std::string& path, uint32_t* crc) {
    // The gzip trailer is 8 bytes, the CRC and then the input length, so tail takes both and head
    // keeps the CRC. The path stands in single quotes and must not contain one itself.
    const std::string cmd = "gzip -c '" + path + "' 2>/dev/null | tail -c 8 | head -c 4";
    FILE* pipe = ::popen(cmd.c_str(), "r");
    if (!pipe) return false;
    unsigned char b[4];
    const size_t n = std::fread(b, 1, 4, pipe);
    // The pipe is closed before the results are judged, so it isn't leaked on a short read. The
    // status is that of head, the last command, so a missing gzip shows up as fewer than 4 bytes
    // rather than as a bad status.
    const int status = ::pclose(pipe);
    if (n != 4 || status != 0) return false;
    *crc = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    return true;
}

// Builds a one-dimensional byte array that the caller must destroy. The lower bound changes only
// the index of the first element; the data pointer still points at the first byte, so the copy is
// the same for 0 and 5.
SAFEARRAY* ByteArray(const std::string& text, LONG lower = 0) {
    SAFEARRAY* sa = SafeArrayCreateVector(VT_UI1, lower, ULONG(text.size()));
    void* data = nullptr;
    SafeArrayAccessData(sa, &data);
    if (!text.empty()) std::memcpy(data, text.data(), text.size());
    SafeArrayUnaccessData(sa);
    return sa;
}

}  // namespace

TEST_F(VCrcTest, FileGivesTheStandardCheckValueBufferedOrNot) {
    // The second name has letters no ANSI code page holds: the wide name is used as it is.
    for (const char* name : {"check.txt", "provjera-\xc4\x8d\xe6\x97\xa5.txt"}) {
        const std::string path = Write(name, Bytes("123456789"));
        for (bool buffered : {true, false}) {
            LONG crc = 0;
            ASSERT_EQ(FileCrc(path, buffered, &crc), S_OK) << name << " " << buffered;
            // LONG is signed and this value has its top bit set, so it is compared as unsigned.
            EXPECT_EQ(uint32_t(crc), 0xCBF43926u) << name << " " << buffered;
        }
    }
}

TEST_F(VCrcTest, FilesMatchGzipAroundTheBlockSize) {
    // 65,536 bytes is exactly one block followed by a read of 0 bytes.
    for (size_t size : {size_t(1), size_t(65535), size_t(65536), size_t(65537), size_t(3 * 65536 + 17)}) {
        // The size is also the seed, and each pass overwrites the same file. The largest size,
        // 196,625 bytes, is three full blocks and a short one of 17.
        const std::string path = Write("random.bin", RandomBytes(size, unsigned(size)));
        uint32_t expected = 0;
        // GTEST_SKIP returns from the whole test, not just from this pass of the loop.
        if (!GzipCrc(path, &expected)) GTEST_SKIP() << "gzip is not available";
        for (bool buffered : {true, false}) {
            LONG crc = 0;
            ASSERT_EQ(FileCrc(path, buffered, &crc), S_OK) << size;
            EXPECT_EQ(uint32_t(crc), expected) << size << " buffered " << buffered;
        }
    }
}

TEST_F(VCrcTest, EmptyFileIsZero) {
    // The odd start value proves that 0 was written and not just left there.
    LONG crc = 1234;
    ASSERT_EQ(FileCrc(Write("empty", {}), true, &crc), S_OK);
    EXPECT_EQ(crc, 0);
}

TEST_F(VCrcTest, EmptyOrNullNameLeavesTheCallersValue) {
    // An empty or null name is a success that writes nothing, unlike the failures in the next
    // test, which set the value to 0.
    LONG crc = 0x12345678;
    Bstr empty("");
    EXPECT_EQ(crc_->CalculateFileCrc(empty.value, VARIANT_TRUE, &crc), S_OK);
    EXPECT_EQ(crc_->CalculateFileCrc(nullptr, VARIANT_TRUE, &crc), S_OK);
    EXPECT_EQ(crc, 0x12345678);
}

TEST_F(VCrcTest, UnreadableFilesFailWithDescriptionAndZero) {
    // A missing file fails to open; a folder and /proc/self/mem open but their
    // reads fail, which must not pass for the checksum of what was read.
    const std::vector<std::string> paths = {(dir_ / "missing.bin").string(), dir_.string(), "/proc/self/mem"};
    // /proc/self/mem is read from address 0, which is not mapped, so the failure comes from the
    // read and not from the open.
    for (const std::string& path : paths) {
        for (bool buffered : {true, false}) {
            LONG crc = 0x5555;
            EXPECT_EQ(FileCrc(path, buffered, &crc), DISP_E_EXCEPTION) << path;
            EXPECT_EQ(crc, 0) << path;
            // The text is compared letter for letter, so it must change together with the message
            // in the component. Reading it also takes the error away, so an old one can't satisfy
            // the next pass.
            EXPECT_EQ(ErrorDescription(), "Error during Crc calculaton") << path;
        }
    }
}

TEST_F(VCrcTest, ErrorInfoNamesTheClass) {
    LONG crc = 0;
    ASSERT_EQ(FileCrc((dir_ / "missing.bin").string(), true, &crc), DISP_E_EXCEPTION);
    // The error object is read directly because ErrorDescription returns only the description and
    // would use the object up.
    IErrorInfo* info = nullptr;
    ASSERT_EQ(GetErrorInfo(0, &info), S_OK);
    BSTR source = nullptr;
    GUID guid{};
    info->GetSource(&source);
    info->GetGUID(&guid);
    EXPECT_EQ(orvo::Utf8FromUtf16(source ? source : u""), "Kivra.VCrc.1");
    EXPECT_TRUE(IsEqualGUID(guid, GUID_NULL));
    SysFreeString(source);
    info->Release();
}

TEST_F(VCrcTest, BufferContinuesTheRunningValue) {
    struct Case {
        std::vector<std::string> blocks;
        LONG lower;
    };
    // Whole, split as 1234 + 56789, and with a non-zero lower bound.
    const Case cases[] = {{{"123456789"}, 0}, {{"1234", "56789"}, 0}, {{"12", "", "3456789"}, 5}};
    for (const Case& c : cases) {
        // -1 is 0xFFFFFFFF, the start value of CRC-32. Each call takes the running value in and
        // writes the new one back through the same pointer, so it must be set once per case and
        // not once per block.
        LONG crc = -1;
        for (const std::string& block : c.blocks) {
            SAFEARRAY* sa = ByteArray(block, c.lower);
            ASSERT_EQ(crc_->CalculateBufferCrc(&sa, &crc), S_OK);
            // The method gets the address of the array pointer, but the array still belongs to the
            // caller. The empty middle block of the third case must leave the running value as it
            // was.
            SafeArrayDestroy(sa);
        }
        // The running value comes back without the final inversion of CRC-32, so the caller does
        // that: ~0x340BC6D9 is 0xCBF43926.
        EXPECT_EQ(uint32_t(crc), 0x340BC6D9u);
        EXPECT_EQ(~uint32_t(crc), 0xCBF43926u);
    }
}

// Two kinds of failure are kept apart. A null pointer argument gives DISP_E_EXCEPTION with a
// description, while a null array or one with two dimensions gives E_POINTER. The running value
// stays -1 through them.
TEST_F(VCrcTest, BufferArgumentErrors) {
    LONG crc = -1;
    SAFEARRAY* sa = ByteArray("abc");
    EXPECT_EQ(crc_->CalculateBufferCrc(&sa, nullptr), DISP_E_EXCEPTION);
    EXPECT_EQ(ErrorDescription(), "Invalid Crc pointer");
    EXPECT_EQ(crc_->CalculateBufferCrc(nullptr, &crc), DISP_E_EXCEPTION);
    EXPECT_EQ(ErrorDescription(), "Invalid buffer");
    SAFEARRAY* none = nullptr;
    EXPECT_EQ(crc_->CalculateBufferCrc(&none, &crc), E_POINTER);
    // Two dimensions of 2 elements each, both starting at index 0. The element type is right, so
    // only the number of dimensions can be the reason for the refusal.
    SAFEARRAYBOUND bounds[2] = {{2, 0}, {2, 0}};
    SAFEARRAY* twoDims = SafeArrayCreate(VT_UI1, 2, bounds);
    EXPECT_EQ(crc_->CalculateBufferCrc(&twoDims, &crc), E_POINTER);
    EXPECT_EQ(crc, -1);
    SafeArrayDestroy(twoDims);
    SafeArrayDestroy(sa);
}

TEST_F(VCrcTest, ReachableThroughDispatchWithTheDefaultBuffered) {
    const std::string path = Write("check.txt", Bytes("123456789"));
    // The name is all lower case because the lookup must ignore case, as Automation clients
    // expect. The cast is needed because GetIDsOfNames takes non-const strings.
    LPOLESTR name = const_cast<LPOLESTR>(u"calculatefilecrc");
    DISPID id = 0;
    ASSERT_EQ(crc_->GetIDsOfNames(IID_NULL, &name, 1, 0, &id), S_OK);
    EXPECT_EQ(id, 1);

    VARIANT arg;
    VariantInit(&arg);
    arg.vt = VT_BSTR;
    arg.bstrVal = SysAllocString(orvo::Utf16FromUtf8(path).c_str());
    // Only the file name is passed, so Buffered takes its default, and the checksum, an output
    // parameter in the C++ call, arrives in the result variant.
    DISPPARAMS params{&arg, nullptr, 1, 0};
    VARIANT result;
    VariantInit(&result);
    ASSERT_EQ(crc_->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, &result, nullptr, nullptr), S_OK);
    EXPECT_EQ(result.vt, VT_I4);
    EXPECT_EQ(uint32_t(result.lVal), 0xCBF43926u);
    VariantClear(&arg);

    // CalculateBufferCrc through Invoke: the running value is passed by reference.
    SAFEARRAY* sa = ByteArray("123456789");
    LONG running = -1;
    // DISPPARAMS holds arguments from last to first, so the first parameter, the buffer, sits at
    // index 1.
    VARIANT args[2];
    args[1].vt = VT_BYREF | VT_ARRAY | VT_UI1;  // Buffer (first)
    args[1].pparray = &sa;
    args[0].vt = VT_BYREF | VT_I4;  // Crc32 (last)
    args[0].plVal = &running;
    DISPPARAMS p2{args, nullptr, 2, 0};
    ASSERT_EQ(crc_->Invoke(2, IID_NULL, 0, DISPATCH_METHOD, &p2, nullptr, nullptr, nullptr), S_OK);
    EXPECT_EQ(uint32_t(running), 0x340BC6D9u);
    // The by-reference variants only point at locals and own nothing, so the array is the one
    // thing to free.
    SafeArrayDestroy(sa);
}

// The block routine folds 16-byte lanes with carry-less multiplication where
// the processor has it; every length, alignment and start value must agree
// with zlib's byte-table code.
TEST(Crc32, MatchesZlibAtEveryLengthAlignmentAndStart) {
    // The longest case reads 69,990 bytes from offset 8 and ends at 69,998, inside the 70,000
    // bytes.
    const std::vector<unsigned char> data = RandomBytes(70000, 7);
    std::mt19937 gen(11);
    for (size_t len : {size_t(0), size_t(1), size_t(15), size_t(16), size_t(63), size_t(64), size_t(65), size_t(127),
                       size_t(128), size_t(129), size_t(1000), size_t(4096), size_t(65536), size_t(69990)}) {
        for (size_t offset : {0, 1, 5, 8}) {
            const uint32_t start = gen();
            const uint32_t ours = kivra::Crc32Update(start, data.data() + offset, len);
            // zlib inverts the value on the way in and out, while Crc32Update works on the raw
            // running value. Inverting both the start and the result makes the two comparable.
            const uint32_t peer = ~uint32_t(crc32(~start & 0xFFFFFFFFu, data.data() + offset, uInt(len)));
            EXPECT_EQ(ours, peer) << "length " << len << " offset " << offset;
        }
    }
}

namespace {

// A CRC object whose members throw, in the guarded form the class factory makes.
class ThrowingCrc : public kivra::CVCrc {
public:
    // The two members throw different types because the guard maps them to different results:
    // std::bad_alloc to E_OUTOFMEMORY and std::runtime_error to E_UNEXPECTED.
    HRESULT STDMETHODCALLTYPE CalculateFileCrc(BSTR, VARIANT_BOOL, LONG*) override { throw std::bad_alloc(); }
    HRESULT STDMETHODCALLTYPE CalculateBufferCrc(SAFEARRAY**, LONG*) override { throw std::runtime_error("x"); }
};

}  // namespace

// The calls go through an IVCrc pointer, so they reach the guarded overrides as a COM client's
// would. An exception must not leave a COM method; the caller only understands an HRESULT.
TEST(VCrcGuard, ExceptionsInMembersBecomeResultsThroughTheVtable) {
    IVCrc* crc = nullptr;
    ASSERT_EQ(orvo::com::CreateQueried<GuardedIVCrcImpl<ThrowingCrc>>(IID_IVCrc, reinterpret_cast<void**>(&crc)), S_OK);
    LONG value = 0;
    EXPECT_EQ(crc->CalculateFileCrc(nullptr, VARIANT_FALSE, &value), E_OUTOFMEMORY);
    EXPECT_EQ(crc->CalculateBufferCrc(nullptr, &value), E_UNEXPECTED);
    crc->Release();
}
