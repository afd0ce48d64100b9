/*
 * Exercises movable and fixed global memory blocks through their whole life: allocate, lock to get
 * a pointer, resize, unlock and free. The handle identifies the block throughout, while the
 * pointer is obtained by locking. Each test makes its own blocks, but the last-error value is
 * shared by all calls, so it is read right after the call it belongs to.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/win32/windows.h"

namespace {

TEST(GlobalMemory, SizeIsExactlyWhatWasAskedAndZeroInitWorks) {
    for (UINT flags : {GMEM_FIXED, GMEM_MOVEABLE, GHND, GPTR, GMEM_MOVEABLE | GMEM_DDESHARE}) {
        // Odd sizes reveal an allocator that reports its rounded-up size in place of the requested
        // one.
        for (SIZE_T bytes : {SIZE_T(1), SIZE_T(13), SIZE_T(4099)}) {
            SCOPED_TRACE(testing::Message() << "flags " << flags << " bytes " << bytes);
            HGLOBAL h = GlobalAlloc(flags, bytes);
            ASSERT_NE(h, 0u);
            EXPECT_EQ(GlobalSize(h), bytes);
            auto* p = static_cast<unsigned char*>(GlobalLock(h));
            ASSERT_NE(p, nullptr);
            // Contents are unspecified without the zero-init flag, so only blocks that asked for
            // it are checked.
            if (flags & GMEM_ZEROINIT) {
                for (SIZE_T i = 0; i < bytes; ++i) ASSERT_EQ(p[i], 0) << i;
            }
            memset(p, 0xAB, bytes);
            EXPECT_EQ(GlobalHandle(p), h);
            GlobalUnlock(h);
            // GlobalFree returns 0 on success and the handle itself on failure.
            EXPECT_EQ(GlobalFree(h), 0u);
        }
    }
}

TEST(GlobalMemory, LockCountsAndUnlockResults) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 8);
    ASSERT_NE(h, 0u);
    EXPECT_EQ(GlobalFlags(h) & GMEM_LOCKCOUNT, 0u);
    void* a = GlobalLock(h);
    void* b = GlobalLock(h);
    EXPECT_EQ(a, b);
    EXPECT_EQ(GlobalFlags(h) & GMEM_LOCKCOUNT, 2u);
    EXPECT_TRUE(GlobalUnlock(h));  // still locked once
    // Plants a nonzero error, so the ERROR_SUCCESS read below must have been set by GlobalUnlock.
    SetLastError(123);
    EXPECT_FALSE(GlobalUnlock(h));  // now unlocked: FALSE with no error
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    EXPECT_FALSE(GlobalUnlock(h));    // not locked at all
    EXPECT_EQ(GetLastError(), 158u);  // ERROR_NOT_LOCKED
    GlobalFree(h);
}

TEST(GlobalMemory, ReallocKeepsContents) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 4);
    memcpy(GlobalLock(h), "abcd", 4);
    GlobalUnlock(h);
    // The handle must survive the growth even if the memory moves. Zero-init applies to the added
    // bytes only, so the first and last of those are checked after the old four.
    ASSERT_EQ(GlobalReAlloc(h, 1 << 20, GMEM_MOVEABLE | GMEM_ZEROINIT), h);
    EXPECT_EQ(GlobalSize(h), SIZE_T(1) << 20);
    auto* p = static_cast<char*>(GlobalLock(h));
    EXPECT_EQ(memcmp(p, "abcd", 4), 0);
    EXPECT_EQ(p[4], 0);
    EXPECT_EQ(p[(1 << 20) - 1], 0);
    // A locked block may not move unless the caller says so.
    EXPECT_EQ(GlobalReAlloc(h, 2 << 20, 0), 0u);
    EXPECT_EQ(GlobalSize(h), SIZE_T(1) << 20);
    ASSERT_EQ(GlobalReAlloc(h, 3, 0), h);  // shrinking stays in place
    EXPECT_EQ(GlobalSize(h), 3u);
    GlobalUnlock(h);
    GlobalFree(h);
}

TEST(GlobalMemory, StaleForeignAndHugeRequestsAreErrors) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 16);
    ASSERT_EQ(GlobalFree(h), 0u);
    HANDLE file = CreateFileA("/proc/self/exe", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, 0);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // In order: a freed handle, a live handle of another kind, null, and a value with all bits
    // set.
    for (HGLOBAL bad : {h, HGLOBAL(file), HGLOBAL(0), HGLOBAL(0xFFFFFFFFu)}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(GlobalLock(bad), nullptr);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
        EXPECT_EQ(GlobalSize(bad), 0u);
        EXPECT_EQ(GlobalFlags(bad), GMEM_INVALID_HANDLE);
        EXPECT_FALSE(GlobalUnlock(bad));
        EXPECT_EQ(GlobalReAlloc(bad, 32, GMEM_MOVEABLE), 0u);
        EXPECT_EQ(GlobalFree(bad), bad);  // failure returns the handle
    }
    CloseHandle(file);
    // The largest possible size: adding any overhead to it would wrap round to a small number, so
    // it has to be refused outright.
    EXPECT_EQ(GlobalAlloc(GMEM_MOVEABLE, ~SIZE_T(0)), 0u);
    EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
}

}  // namespace
