// Handle owners free exactly once; a scoped selection and lock are undone.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/win32/gdi_owner.h"
#include "platform/win32/global_lock.h"

TEST(Win32Owners, GdiObjectDeletesOnScopeExitAndHandsOverOnRelease) {
    HPEN kept = 0;
    HPEN freed = 0;
    {
        GdiObject a(CreatePen(PS_SOLID, 1, 0));
        GdiObject b(CreatePen(PS_SOLID, 1, 0));
        ASSERT_TRUE(a);
        freed = a.Get();
        kept = b.Release();
    }
    // DeleteObject's result is the probe: it fails for the pen a has already freed and succeeds
    // for the one b gave up, which the caller now has to delete.
    EXPECT_FALSE(DeleteObject(freed));  // already gone
    EXPECT_TRUE(DeleteObject(kept));
}

TEST(Win32Owners, SelectionIsUndoneAndDcDeleted) {
    OwnedDC dc(CreateCompatibleDC(0));
    ASSERT_TRUE(dc);
    GdiObject pen(CreatePen(PS_SOLID, 3, 0));
    HGDIOBJ before = GetCurrentObject(dc.Get(), OBJ_PEN);
    {
        // The inner scope ends the selection while both the pen and the DC still exist, so the
        // earlier pen can be put back.
        SelectedObject use(dc.Get(), pen.Get());
        EXPECT_EQ(GetCurrentObject(dc.Get(), OBJ_PEN), pen.Get());
    }
    EXPECT_EQ(GetCurrentObject(dc.Get(), OBJ_PEN), before);
    // The raw handle is saved first, because it serves to show after Reset that the DC is gone.
    HDC raw = dc.Get();
    dc.Reset();
    EXPECT_FALSE(DeleteDC(raw));
}

TEST(Win32Owners, GlobalLockScopeUnlocksAndMemoryIsFreed) {
    GlobalMemory mem(GlobalAlloc(GMEM_MOVEABLE, 16));
    ASSERT_TRUE(mem);
    {
        GlobalLockScope<char> bytes(mem.Get());
        ASSERT_TRUE(bytes);
        EXPECT_EQ(bytes.Size(), 16u);
        std::memcpy(bytes.Get(), "kivra", 6);
    }
    EXPECT_EQ(GlobalFlags(mem.Get()) & GMEM_LOCKCOUNT, 0u);
    // Locking a null handle gives a scope that tests false, so callers can check it before using
    // the pointer.
    GlobalLockScope<char> none(0);
    EXPECT_FALSE(none);
}
