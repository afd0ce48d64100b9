#include "kivra/control/Crc32.h"

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <cerrno>

namespace kivra {

namespace {

constexpr size_t kBlockSize = 65536;
// O_DIRECT wants the buffer, offset and length on the device's block size;
// a page covers every block size in use.
constexpr size_t kDirectAlign = 4096;

DWORD Win32FromErrno(int err, DWORD fallback) {
    switch (err) {
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM: return ERROR_ACCESS_DENIED;
    case ENAMETOOLONG: return ERROR_INVALID_NAME;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    default: return fallback;
    }
}

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    void reset(int fd) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_;
};

int OpenForScan(const std::string& path, bool buffered, bool* direct) {
    *direct = false;
    if (!buffered) {
        int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_DIRECT);
        if (fd >= 0) {
            *direct = true;
            return fd;
        }
        // Some file systems (tmpfs, overlay on older kernels) refuse O_DIRECT;
        // read through the cache then and drop the pages behind us.
        if (errno != EINVAL) return -1;
    }
    return ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
}

#if defined(__x86_64__)
#define ORVO_CLMUL __attribute__((target("pclmul,sse4.1")))

ORVO_CLMUL inline __m128i Load16(const unsigned char* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// acc x^128 + next, by the constant pair k.
ORVO_CLMUL inline __m128i Fold16(__m128i acc, __m128i k, __m128i next) {
    const __m128i lo = _mm_clmulepi64_si128(acc, k, 0x00);
    return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(acc, k, 0x11), lo), next);
}

// Folding with carry-less multiplication (Intel's white paper "Fast CRC
// Computation for Generic Polynomials Using PCLMULQDQ"): four 128-bit lanes
// fold 64 bytes per step, then fold to one lane and reduce (Barrett) to 32
// bits. The constants are x^n mod P for the reflected polynomial. size is at
// least 64 and a multiple of 16; running is the raw register, as in Crc32Update.
ORVO_CLMUL uint32_t FoldClmul(uint32_t running, const unsigned char* p, size_t size) {
    const __m128i k1k2 = _mm_set_epi64x(0x01c6e41596, 0x0154442bd4);
    const __m128i k3k4 = _mm_set_epi64x(0x00ccaa009e, 0x01751997d0);
    const __m128i k5k0 = _mm_set_epi64x(0, 0x0163cd6124);
    const __m128i poly = _mm_set_epi64x(0x01f7011641, 0x01db710641);

    __m128i x1 = _mm_xor_si128(Load16(p), _mm_cvtsi32_si128(int(running)));
    __m128i x2 = Load16(p + 16), x3 = Load16(p + 32), x4 = Load16(p + 48);
    p += 64;
    size -= 64;
    while (size >= 64) {
        x1 = Fold16(x1, k1k2, Load16(p));
        x2 = Fold16(x2, k1k2, Load16(p + 16));
        x3 = Fold16(x3, k1k2, Load16(p + 32));
        x4 = Fold16(x4, k1k2, Load16(p + 48));
        p += 64;
        size -= 64;
    }
    x1 = Fold16(Fold16(Fold16(x1, k3k4, x2), k3k4, x3), k3k4, x4);
    while (size >= 16) {
        x1 = Fold16(x1, k3k4, Load16(p));
        p += 16;
        size -= 16;
    }
    // 128 to 64 bits, then 64 to 32.
    const __m128i mask32 = _mm_setr_epi32(~0, 0, ~0, 0);
    x2 = _mm_clmulepi64_si128(x1, k3k4, 0x10);
    x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), x2);
    x2 = _mm_srli_si128(x1, 4);
    x1 = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x1, mask32), k5k0, 0x00), x2);
    // Barrett reduction.
    x2 = _mm_clmulepi64_si128(_mm_and_si128(x1, mask32), poly, 0x10);
    x2 = _mm_clmulepi64_si128(_mm_and_si128(x2, mask32), poly, 0x00);
    return uint32_t(_mm_extract_epi32(_mm_xor_si128(x1, x2), 1));
}

bool HaveClmul() {
    static const bool have = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
    return have;
}
#endif

}  // namespace

uint32_t Crc32Update(uint32_t running, const void* data, size_t size) {
    const auto* p = static_cast<const Bytef*>(data);
#if defined(__x86_64__)
    if (size >= 64 && HaveClmul()) {
        const size_t folded = size & ~size_t(15);
        running = FoldClmul(running, p, folded);
        p += folded;
        size -= folded;
    }
#endif
    // zlib's crc32 complements on entry and exit; undo both to continue a raw value.
    uLong c = ~running & 0xFFFFFFFFu;
    while (size > 0) {
        const uInt n = size > 0x40000000u ? 0x40000000u : uInt(size);
        c = crc32(c, p, n);
        p += n;
        size -= n;
    }
    return ~uint32_t(c);
}

DWORD Crc32OfFile(const std::string& path, bool buffered, uint32_t* crc) {
    *crc = 0;
    bool direct = false;
    Fd fd(OpenForScan(path, buffered, &direct));
    if (fd.get() < 0) return Win32FromErrno(errno, ERROR_CANTOPEN);
    ::posix_fadvise(fd.get(), 0, 0, POSIX_FADV_SEQUENTIAL);

    alignas(kDirectAlign) unsigned char block[kBlockSize];
    uint32_t running = 0xFFFFFFFFu;
    off_t done = 0;
    for (;;) {
        const ssize_t n = ::pread(fd.get(), block, kBlockSize, done);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == EINVAL && direct) {
                // The device wants a larger alignment than a page: go on through the cache.
                fd.reset(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
                direct = false;
                if (fd.get() < 0) return Win32FromErrno(errno, ERROR_CANTOPEN);
                continue;
            }
            // A read error in the middle of the file is an error, not a checksum.
            return Win32FromErrno(errno, ERROR_READ_FAULT);
        }
        if (n == 0) break;
        running = Crc32Update(running, block, size_t(n));
        if (!buffered && !direct) ::posix_fadvise(fd.get(), done, n, POSIX_FADV_DONTNEED);
        done += n;
    }
    *crc = ~running;
    return ERROR_SUCCESS;
}

}  // namespace kivra
