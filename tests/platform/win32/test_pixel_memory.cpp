// Pixel memory: large buffers reuse freed memory, so a new section must still
// read zero, and live buffers of every size class keep their bytes.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/win32/pixel_memory.h"
#include "platform/win32/sanitizer.h"
#include "platform/win32/windows.h"

namespace {

using orvo::gdi::AllocPixels;
using orvo::gdi::FreePixels;

bool AllBytes(const void* p, size_t n, uint8_t value) {
    const auto* b = static_cast<const uint8_t*>(p);
    for (size_t i = 0; i < n; ++i)
        if (b[i] != value) return false;
    return true;
}

// Whether every page of the n bytes at p is in memory.
bool Resident(void* p, size_t n) {
    std::vector<unsigned char> in(n / size_t(sysconf(_SC_PAGESIZE)));
    if (mincore(p, n, in.data()) != 0) return false;
    return std::all_of(in.begin(), in.end(), [](unsigned char c) { return (c & 1) != 0; });
}

TEST(PixelMemory, NewSectionReadsZeroWhereAnOldOneWasWritten) {
    BITMAPINFO bi{};
    bi.bmiHeader = {sizeof(BITMAPINFOHEADER), 512, 512, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP first = CreateDIBSection(0, &bi, DIB_RGB_COLORS, &bits, 0, 0);
    ASSERT_TRUE(first && bits);
    std::memset(bits, 0xA5, size_t(512) * 512 * 4);
    DeleteObject(first);
    for (int i = 0; i < 2; ++i) {
        void* again = nullptr;
        HBITMAP second = CreateDIBSection(0, &bi, DIB_RGB_COLORS, &again, 0, 0);
        ASSERT_TRUE(second && again);
        EXPECT_TRUE(AllBytes(again, size_t(512) * 512 * 4, 0)) << "round " << i;
        std::memset(again, 0x5A, size_t(512) * 512 * 4);
        DeleteObject(second);
    }
}

TEST(PixelMemory, FreedBufferServesTheNextOfItsSize) {
    if (orvo::kAddressSanitizer) GTEST_SKIP() << "built with the sanitizer's allocator";
    const size_t size = size_t(512) * 512 * 2;
    void* a = AllocPixels(size, false);
    ASSERT_NE(a, nullptr);
    FreePixels(a, size);
    void* b = AllocPixels(size, true);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_TRUE(AllBytes(b, size, 0));
    FreePixels(b, size);
}

// Small, pooled and stand-alone sizes, freed out of order and allocated again:
// every live buffer keeps its own bytes (none overlaps another).
TEST(PixelMemory, LiveBuffersKeepTheirBytes) {
    const size_t sizes[] = {100, 64 << 10, (128 << 10) + 1, 512 << 10, (3 << 20) + 5, 17 << 20, 40 << 20};
    struct Live {
        uint8_t* p;
        size_t size;
        uint8_t mark;
    };
    std::vector<Live> live;
    uint8_t mark = 1;
    auto add = [&](size_t size) {
        auto* p = static_cast<uint8_t*>(AllocPixels(size, mark % 2 == 0));
        ASSERT_NE(p, nullptr) << size;
        if (mark % 2 == 0) {
            EXPECT_TRUE(AllBytes(p, size, 0)) << size;
        }
        std::memset(p, mark, size);
        live.push_back({p, size, mark++});
    };
    for (int round = 0; round < 3; ++round)
        for (size_t s : sizes) add(s);
    for (size_t i = 0; i < live.size(); i += 2) FreePixels(live[i].p, live[i].size), live[i].p = nullptr;
    for (size_t s : sizes) add(s);
    for (const Live& l : live)
        if (l.p) {
            EXPECT_TRUE(AllBytes(l.p, l.size, l.mark)) << "buffer of " << l.size << " bytes";
        }
    for (const Live& l : live) FreePixels(l.p, l.size);
}

// A block of a few megabytes (a window's backing store, of a large screen too)
// freed and made again touches the pages the process has, not fresh ones at a
// fault each, also in a program that has run a while: the allocator's
// deadlines for giving freed pages back are milliseconds, and the pauses let
// them pass (for the pages freed before main too).
TEST(PixelMemory, ProcessReusesAFreedBlockOfMegabytes) {
    if (orvo::kAddressSanitizer) GTEST_SKIP() << "built with the sanitizer's allocator";
    for (const size_t size : {size_t(6) << 20, size_t(24) << 20}) {
        const size_t pages = size / 4096;
        auto faultsTouching = [&] {
            auto* p = static_cast<volatile uint8_t*>(std::malloc(size));
            if (!p) return pages;
            rusage before{}, after{};
            getrusage(RUSAGE_SELF, &before);
            for (size_t i = 0; i < size; i += 4096) p[i] = 1;
            getrusage(RUSAGE_SELF, &after);
            std::free(const_cast<uint8_t*>(p));
            return size_t(after.ru_minflt - before.ru_minflt);
        };
        const auto pause = std::chrono::milliseconds(100);
        std::this_thread::sleep_for(pause);
        faultsTouching();
        std::this_thread::sleep_for(pause);
        EXPECT_LT(faultsTouching(), pages / 16) << (size >> 20) << " MB";
    }
}

// The pool faults its next pages in on a thread of its own: a buffer handed
// out later is in memory before its first write (no fault on the caller's
// thread). Nobody else touches those pages: without that thread they stay out.
TEST(PixelMemory, NextBufferIsInMemoryBeforeItIsWritten) {
    if (orvo::kAddressSanitizer) GTEST_SKIP() << "built with the sanitizer's allocator";
    const size_t big = size_t(12) << 20, size = size_t(512) << 10;
    void* ahead = AllocPixels(big, false);  // takes the pool past pages any earlier test touched
    ASSERT_NE(ahead, nullptr);
    auto resident = [&](void* p) { return Resident(p, size); };
    // Buffers found not yet in memory are kept: a freed one would serve the next request from the same
    // place, the page being handed out, which the fault-in leaves to its user.
    bool inMemory = false;
    std::vector<void*> kept;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!inMemory && kept.size() < 200 && std::chrono::steady_clock::now() < deadline) {
        void* next = AllocPixels(size, false);
        ASSERT_NE(next, nullptr);
        inMemory = resident(next);
        kept.push_back(next);
        if (!inMemory) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    for (void* p : kept) FreePixels(p, size);
    FreePixels(ahead, big);
    EXPECT_TRUE(inMemory);
}

// Where the pool's regions run out, the first buffer of the next region is in
// memory before it is written too: the thread maps that region and faults its
// first pages in while the last ones of the region before are handed out.
TEST(PixelMemory, FirstBufferOfTheNextRegionIsInMemoryBeforeItIsWritten) {
    if (orvo::kAddressSanitizer) GTEST_SKIP() << "built with the sanitizer's allocator";
    const size_t size = size_t(2) << 20;
    auto resident = [&](void* p) { return Resident(p, size); };
    // Buffers are kept unwritten, paced so that the thread keeps ahead of
    // them; one that does not follow the one before starts a region. A busy
    // machine may leave the thread behind at one boundary: the next is tried.
    std::vector<uint8_t*> kept;
    int starts = 0, startsInMemory = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (startsInMemory == 0 && starts < 6 && std::chrono::steady_clock::now() < deadline) {
        auto* next = static_cast<uint8_t*>(AllocPixels(size, false));
        ASSERT_NE(next, nullptr);
        if (!kept.empty() && next != kept.back() + size) {
            ++starts;
            startsInMemory += resident(next);
        }
        kept.push_back(next);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    for (uint8_t* p : kept) FreePixels(p, size);
    EXPECT_GT(starts, 0);
    EXPECT_GT(startsInMemory, 0);
}

// A region whose memory was all written, emptied while the next one is in
// use, is the one the pool keeps: once every buffer is freed, the next images
// are served from its pages, not from fresh ones.
TEST(PixelMemory, EmptiedRegionWrittenThroughServesTheNextImages) {
    if (orvo::kAddressSanitizer) GTEST_SKIP() << "built with the sanitizer's allocator";
    const size_t size = size_t(2) << 20;
    auto resident = [&](void* p) { return Resident(p, size); };
    // Written through from one region's start to the next one's, and a few
    // buffers into that one.
    std::vector<uint8_t*> written;
    int starts = 0, after = 0;
    while (after < 5 && written.size() < 400) {
        auto* next = static_cast<uint8_t*>(AllocPixels(size, false));
        ASSERT_NE(next, nullptr);
        if (!written.empty() && next != written.back() + size) ++starts;
        if (starts >= 2) ++after;
        std::memset(next, 1, size);
        written.push_back(next);
    }
    ASSERT_EQ(after, 5);
    for (uint8_t* p : written) FreePixels(p, size);
    std::vector<uint8_t*> again;
    int inMemory = 0;
    for (int i = 0; i < 24; ++i) {
        auto* next = static_cast<uint8_t*>(AllocPixels(size, false));
        ASSERT_NE(next, nullptr);
        inMemory += resident(next);
        again.push_back(next);
    }
    for (uint8_t* p : again) FreePixels(p, size);
    EXPECT_EQ(inMemory, 24);
}

}  // namespace
