// orvo-bench-crc FILE: the file's CRC-32 as VCrc computes it, and the
// throughput of our checksum routine against zlib's crc32 over the same bytes
// in memory, plus the whole-file path (open, 64 KiB reads, checksum).
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "kivra/control/Crc32.h"

namespace {

using Clock = std::chrono::steady_clock;

// Repeats fn until at least half a second has passed; returns bytes per second.
template <class Fn>
double Throughput(size_t bytes, Fn fn) {
    const auto start = Clock::now();
    size_t rounds = 0;
    double seconds = 0;
    // The body runs before the test, so even an fn slower than half a second is counted once and
    // rounds and seconds are both positive at the division. With 10 MiB of data and 30 rounds in
    // 0.6 s the result is 500 MiB/s.
    do {
        fn();
        ++rounds;
        seconds = std::chrono::duration<double>(Clock::now() - start).count();
    } while (seconds < 0.5);
    return double(bytes) * double(rounds) / seconds;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: orvo-bench-crc FILE\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "orvo-bench-crc: cannot open %s\n", argv[1]);
        return 1;
    }
    std::vector<unsigned char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // crc32 takes its length as a uInt, so the casts further down would cut off a larger size and
    // checksum just part of the data.
    if (data.size() > 0xFFFFFFFFu) {
        std::fprintf(stderr, "orvo-bench-crc: files over 4 GiB are beyond zlib's one-call length\n");
        return 1;
    }

    uint32_t fileCrc = 0;
    if (kivra::Crc32OfFile(argv[1], true, &fileCrc) != ERROR_SUCCESS) {
        std::fprintf(stderr, "orvo-bench-crc: cannot read %s\n", argv[1]);
        return 1;
    }
    // Crc32Update works on the bare register: the caller supplies the all-ones start value and
    // inverts the result. zlib does both inside crc32, which is why its start value is crc32(0,
    // nullptr, 0), that is 0, and its result is used as it comes.
    const uint32_t ours = ~kivra::Crc32Update(0xFFFFFFFFu, data.data(), data.size());
    const uint32_t peer = uint32_t(crc32(crc32(0, nullptr, 0), data.data(), uInt(data.size())));
    std::printf("%08X\n", fileCrc);
    // Rates are measured after the three values agree, since the speed of a wrong checksum would
    // mean nothing.
    if (ours != fileCrc || peer != fileCrc) {
        std::fprintf(stderr, "orvo-bench-crc: values differ: file %08X, memory %08X, zlib %08X\n", fileCrc, ours, peer);
        return 1;
    }

    // Writing to a volatile keeps the compiler from dropping the timed calls, whose results nobody
    // else reads.
    volatile uint32_t sink = 0;
    const double oursRate =
        Throughput(data.size(), [&] { sink = kivra::Crc32Update(0xFFFFFFFFu, data.data(), data.size()); });
    const double zlibRate = Throughput(data.size(), [&] { sink = uint32_t(crc32(0, data.data(), uInt(data.size()))); });
    // Each round opens and reads the file again. It has been read twice by now, so the system
    // normally serves it from its cache, and the rate shows call and copy costs more than the
    // disk.
    const double fileRate = Throughput(data.size(), [&] {
        uint32_t c = 0;
        kivra::Crc32OfFile(argv[1], true, &c);
        sink = c;
    });
    (void)sink;
    const double mb = 1024.0 * 1024.0;
    std::printf("bytes            %zu\n", data.size());
    std::printf("ours (memory)    %10.1f MiB/s\n", oursRate / mb);
    std::printf("zlib (memory)    %10.1f MiB/s\n", zlibRate / mb);
    std::printf("ratio ours/zlib  %10.2f\n", oursRate / zlibRate);
    std::printf("file (cached)    %10.1f MiB/s\n", fileRate / mb);
    return 0;
}
