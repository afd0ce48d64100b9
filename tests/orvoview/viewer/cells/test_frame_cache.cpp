// The frame cache: ownership of cached bitmaps between the cache, the cells
// that borrow them and the scratch control that frees them.
#include <gtest/gtest.h>

#include <memory>

#include "orvoview/viewer/cells/clsCacheColl.h"
#include "support/FakeCell.h"

namespace {

using orvo_test::FakeCell;
using orvo_test::FakeHandles;
using orvoview::viewer::BitInfo;
using orvoview::viewer::clsCacheColl;
using orvoview::viewer::Handle;

struct CacheFixture : ::testing::Test {
    FakeHandles handles;
    int scratchMade = 0;
    clsCacheColl cache{[this] {
        ++scratchMade;
        return std::make_unique<FakeCell>(handles);
    }};
    FakeCell cellA{handles}, cellB{handles};

    Handle Bitmap(int32_t w = 512, int32_t h = 512) { return handles.Create(FakeHandles::kBitmap, w, h, 16); }
    Handle Attributes() { return handles.Create(FakeHandles::kAttributes); }

    void TearDown() override {
        // Closing: cells first, then the cache; everything is deleted once.
        cache.ReturnLoan(cellA);
        cache.ReturnLoan(cellB);
        cellA.Clear();
        cellB.Clear();
        cache.Clear();
        EXPECT_EQ(handles.Live(FakeHandles::kBitmap), 0);
        EXPECT_EQ(handles.Live(FakeHandles::kAttributes), 0);
        EXPECT_TRUE(handles.Faults().empty()) << handles.Faults().front();
    }
};

TEST_F(CacheFixture, EdgeCasesOfTheEntryOperations) {
    // Clear of an empty cache, and of one whose entries are all empty.
    cache.Clear();
    cache.AddMultiFrame(0);
    EXPECT_EQ(cache.Count(), 0);
    cache.AddMultiFrame(3);
    EXPECT_EQ(cache.Count(), 3);
    cache.Clear();
    EXPECT_EQ(cache.Count(), 0);
    EXPECT_EQ(scratchMade, 0);  // nothing to free: no scratch control

    // FreeImage twice frees once.
    cache.AddMultiFrame(2);
    cache.Update(Bitmap(), BitInfo{1, 2}, 1, Attributes(), false);
    cache.FreeImage(1);
    cache.FreeImage(1);
    EXPECT_EQ(handles.Deleted(FakeHandles::kBitmap), 1);
    EXPECT_EQ(cache.Item(1).GetBitInfo(), (BitInfo{1, 2}));  // BitInfo stays

    // Update with zeros: only hBitmap 0 unless attributes are forced.
    const Handle attributes = Attributes();
    cache.Update(Bitmap(), BitInfo{7}, 2, attributes, false);
    const Handle bitmap = cache.Item(2).hBitmap;
    cache.ReturnLoan(cellA);
    cache.Lend(cellA, 2);
    cache.Update(0, BitInfo{}, 2, 0, false);
    EXPECT_EQ(cache.Item(2).hBitmap, 0);
    EXPECT_EQ(cache.Item(2).hAttributes, attributes);
    EXPECT_EQ(cache.Item(2).GetBitInfo(), BitInfo{7});
    // The replaced bitmap is still shown by cell A: not freed until it comes back.
    EXPECT_TRUE(handles.Alive(bitmap));
    cache.ReturnLoan(cellA);
    EXPECT_FALSE(handles.Alive(bitmap));
    cache.Update(0, BitInfo{}, 2, 0, true);
    EXPECT_EQ(cache.Item(2).hAttributes, 0);
    EXPECT_FALSE(handles.Alive(attributes));  // freed, not lost

    // Positions outside 1..Count are the runtime's error 9.
    for (int32_t bad : {0, -1, 3}) EXPECT_THROW(cache.Update(0, {}, bad, 0, false), orvo::forms::RuntimeError) << bad;
    // Keys: a duplicate fails, a missing one too.
    cache.Add(0, {}, u"k", 0);
    EXPECT_THROW(cache.Add(0, {}, u"k", 0), orvo::forms::RuntimeError);
    EXPECT_THROW(cache.Item(u"nope"), orvo::forms::RuntimeError);
    cache.Remove(u"k");
    EXPECT_EQ(cache.Count(), 2);
}

TEST_F(CacheFixture, ClearTakesALentBitmapBackBeforeFreeingIt) {
    cache.AddMultiFrame(2);
    cache.Update(Bitmap(), {}, 1, Attributes(), false);
    cache.Lend(cellA, 1);
    cache.Lend(cellB, 1);
    EXPECT_TRUE(cellA.IsImage());
    cache.Clear();
    EXPECT_FALSE(cellA.IsImage());
    EXPECT_FALSE(cellB.IsImage());
    EXPECT_EQ(cache.LoanOf(cellA), 0);
    // Clearing the cells afterwards deletes nothing more.
    cellA.Clear();
    cellB.Clear();
    EXPECT_EQ(handles.Deleted(FakeHandles::kBitmap), 1);
}

TEST_F(CacheFixture, RemoveAndFreeImageTakeTheirLoansBack) {
    cache.AddMultiFrame(2);
    cache.Update(Bitmap(), {}, 1, Attributes(), false);
    cache.Update(Bitmap(), {}, 2, Attributes(), false);
    cache.Lend(cellA, 1);
    cache.Lend(cellB, 2);
    cache.FreeImage(1);
    EXPECT_FALSE(cellA.IsImage());
    EXPECT_TRUE(cellB.IsImage());
    cache.Remove(2);
    EXPECT_FALSE(cellB.IsImage());
    EXPECT_EQ(cache.Count(), 1);
}

TEST_F(CacheFixture, AnAttributeListWithoutBitmapIsFreedOnAPlaceholder) {
    cache.AddMultiFrame(3);
    cache.Update(Bitmap(), {}, 1, 0, false);
    cache.Update(0, {}, 2, Attributes(), false);  // attributes alone
    cache.Update(Bitmap(), {}, 3, Attributes(), false);
    cache.Clear();
    EXPECT_EQ(handles.Live(FakeHandles::kAttributes), 0);
    EXPECT_EQ(cache.Count(), 0);
}

// A scratch control that refuses its first attach: Clear goes on and reports it.
struct FailingScratch : FakeCell {
    using FakeCell::FakeCell;
    int failures = 1;
    void AttachImage(Handle h, const BitInfo& bi, bool n, Handle a) override {
        if (failures-- > 0) orvo::forms::Raise(380, u"VImage", u"Invalid image data");
        FakeCell::AttachImage(h, bi, n, a);
    }
};

TEST(FrameCache, ClearGoesOnPastAFailureAndReportsTheFirst) {
    FakeHandles handles;
    Handle lost = 0;
    {
        clsCacheColl cache{[&] { return std::make_unique<FailingScratch>(handles); }};
        cache.AddMultiFrame(3);
        for (int32_t i = 1; i <= 3; ++i)
            cache.Update(handles.Create(FakeHandles::kBitmap), {}, i, handles.Create(FakeHandles::kAttributes), false);
        lost = cache.Item(1).hBitmap;
        EXPECT_THROW(cache.Clear(), orvo::forms::RuntimeError);
        EXPECT_EQ(cache.Count(), 0);
    }
    // Entries 2 and 3 were freed; only the failing one is left behind.
    EXPECT_EQ(handles.Live(FakeHandles::kBitmap), 1);
    EXPECT_TRUE(handles.Alive(lost));
    EXPECT_TRUE(handles.Faults().empty());
}

TEST_F(CacheFixture, MultiFrameImageBWhileTheCellShowsCachedFrame3OfA) {
    // Image A: the cell loaded the file itself, then the slider attached frame 3.
    cellA.TakeNewImage(256, 256, 8);
    cache.MarkOwnImage(cellA);
    cache.AddMultiFrame(5);
    for (int32_t f = 1; f <= 3; ++f) cache.Update(Bitmap(256, 256), {}, f, 0, false);
    cache.ReturnLoan(cellA);  // own image: nothing to take back ...
    cellA.Clear();            // ... the cell deletes it itself
    cache.Lend(cellA, 3);
    // Image B: the cache is cleared (frame 3 comes back first), then the cell loads B.
    cache.Clear();
    EXPECT_FALSE(cellA.IsImage());
    cache.AddMultiFrame(4);
    cache.Update(Bitmap(128, 128), {}, 1, 0, false);
    cache.ReturnLoan(cellA);
    cellA.TakeNewImage(128, 128, 8);
    cache.MarkOwnImage(cellA);
    EXPECT_EQ(cache.LoanOf(cellA), -1);
    EXPECT_TRUE(handles.Faults().empty());
}

TEST_F(CacheFixture, AConsumedBitmapIsNeverFreedAgain) {
    cache.AddMultiFrame(1);
    const Handle original = Bitmap();
    cache.Update(original, {}, 1, Attributes(), false);
    cache.Lend(cellA, 1);
    cache.Lend(cellB, 1);
    // A filter in cell A replaces (and deletes) the borrowed bitmap.
    const Handle processed = Bitmap();
    BitInfo bi;
    Handle h = 0, a = 0;
    cellA.DetachImage(h, bi, a, true);  // the image object frees its section ...
    handles.Delete(h);
    cellA.AttachImage(processed, bi, false, 0);  // ... and takes the processed one
    cache.MarkConsumed(cellA);
    EXPECT_FALSE(cellB.IsImage());  // B dropped the dead handle
    EXPECT_EQ(cache.Item(1).hBitmap, 0);
    // Returning A's loan frees A's processed bitmap; the attribute list stays cached.
    cache.ReturnLoan(cellA);
    EXPECT_FALSE(handles.Alive(processed));
    EXPECT_NE(cache.Item(1).hAttributes, 0);
}

TEST_F(CacheFixture, TheLimitEvictsLeastRecentlyShownEntriesThatAreNeitherLentNorProcessed) {
    const int64_t slice = 512 * 512 * 2;
    cache.SetLimitBytes(3 * slice);
    cache.AddMultiFrame(6);
    for (int32_t i = 1; i <= 3; ++i) {
        cache.Update(Bitmap(), {}, i, Attributes(), false, slice);
        cache.Lend(cellA, i);
    }
    cache.Lend(cellB, 1);                                    // entry 1 lent, 2 the least recently shown, 3 shown by A
    cache.Item(2).Action.Lines.push_back(u"View.Negative");  // processed
    cache.Update(Bitmap(), {}, 4, Attributes(), false, slice);
    // Over the limit: 1 is lent to B, 2 processed, 3 lent to A: nothing to evict.
    EXPECT_EQ(cache.HeldBytes(), 4 * slice);
    cache.ReturnLoan(cellA);
    cache.Update(Bitmap(), {}, 5, Attributes(), false, slice);
    // Now 3 is free to go, and then 4 (least recently shown of the rest).
    EXPECT_EQ(cache.Item(3).hBitmap, 0);
    EXPECT_EQ(cache.Item(4).hBitmap, 0);
    EXPECT_NE(cache.Item(1).hBitmap, 0);
    EXPECT_NE(cache.Item(2).hBitmap, 0);
    EXPECT_NE(cache.Item(5).hBitmap, 0);
    EXPECT_LE(cache.HeldBytes(), 3 * slice);
}

}  // namespace
