// The frame cache: ownership of cached bitmaps between the cache, the cells
// that borrow them and the scratch control that frees them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>

#include "orvoview/viewer/engine/clsCacheColl.h"
#include "platform/forms/core/Strings.h"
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

// Two and three cells show one entry at once: each gets a list (the first the
// entry's own, the others copies written once from the holder's), the loans
// come back in any order, and every token is freed exactly once.
TEST(FrameCacheAttributes, EveryBorrowerOfOneEntryGetsAListAndEachIsFreedOnce) {
    for (int n : {2, 3}) {
        std::vector<int> order(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) order[size_t(i)] = i;
        do {
            SCOPED_TRACE(::testing::PrintToString(order));
            FakeHandles handles;
            {
                clsCacheColl cache{[&] { return std::make_unique<FakeCell>(handles); }};
                std::vector<std::unique_ptr<FakeCell>> cells;
                for (int i = 0; i < n; ++i) cells.push_back(std::make_unique<FakeCell>(handles));
                cache.AddMultiFrame(2);
                const Handle bitmap = handles.Create(FakeHandles::kBitmap, 512, 512, 16);
                cache.Update(bitmap, {}, 1, handles.Create(FakeHandles::kAttributes), false);
                cache.Update(handles.Create(FakeHandles::kBitmap, 512, 512, 16), {}, 2,
                             handles.Create(FakeHandles::kAttributes), false);
                std::set<Handle> lists;
                for (auto& c : cells) {
                    cache.Lend(*c, 1);
                    EXPECT_EQ(c->BitmapHandle(), bitmap);
                    ASSERT_NE(c->AttributesHandle(), 0) << "a borrower without the image's attributes";
                    EXPECT_TRUE(handles.Alive(c->AttributesHandle()));
                    lists.insert(c->AttributesHandle());
                }
                EXPECT_EQ(lists.size(), size_t(n)) << "each cell owns a list of its own";
                EXPECT_EQ(cells[0]->savedAttributes.size(), 1u) << "the list is written once for all copies";
                const std::filesystem::path copyFile = orvo::forms::ToUtf8(cells[0]->savedAttributes.at(0));
                EXPECT_TRUE(std::filesystem::exists(copyFile));
                EXPECT_EQ(handles.Live(FakeHandles::kAttributes), 2 + (n - 1));
                // Half of them go on to entry 2 first, the rest come back.
                for (size_t k = 0; k < order.size(); ++k) {
                    FakeCell& c = *cells[size_t(order[k])];
                    if (k % 2) {
                        cache.Lend(c, 2);
                        EXPECT_NE(c.AttributesHandle(), 0);
                    }
                    cache.ReturnLoan(c);
                    EXPECT_FALSE(c.IsImage());
                }
                EXPECT_EQ(handles.Live(FakeHandles::kAttributes), 2) << "every copy came back and was freed";
                EXPECT_TRUE(handles.Alive(bitmap));
                // The entry's list is back: the next borrower gets it, nothing is copied.
                cache.Lend(*cells[1], 1);
                EXPECT_EQ(handles.Live(FakeHandles::kAttributes), 2);
                cache.ReturnLoan(*cells[1]);
                cache.Clear();
                EXPECT_FALSE(std::filesystem::exists(copyFile)) << "the copy's file goes with the cache's entries";
            }
            EXPECT_EQ(handles.Live(FakeHandles::kBitmap), 0);
            EXPECT_EQ(handles.Live(FakeHandles::kAttributes), 0);
            EXPECT_TRUE(handles.Faults().empty()) << handles.Faults().front();
        } while (std::next_permutation(order.begin(), order.end()));
    }
}

TEST_F(CacheFixture, ACopyHoldersProcessedImageAndListBecomeTheEntrysAndTheOldListIsFreedOnce) {
    FakeCell cellC{handles};
    cache.AddMultiFrame(1);
    const Handle list = Attributes();
    cache.Update(Bitmap(), {}, 1, list, false);
    cache.Lend(cellA, 1);  // the entry's list
    cache.Lend(cellB, 1);  // a copy
    cache.Lend(cellC, 1);  // a copy
    // An operation in B replaces the shared bitmap (deleting it); B's image and list become the entry's.
    cellB.ReplaceBitmap(256, 256);
    cache.TakeCellImage(cellB, 1, false, false);
    EXPECT_EQ(cache.Item(1).hBitmap, cellB.BitmapHandle());
    EXPECT_NE(cellB.AttributesHandle(), 0);
    // The others still hold the dead bitmap until they are lent again; then they get copies of B's list.
    for (FakeCell* c : {&cellA, &cellC}) {
        cache.Lend(*c, 1);
        EXPECT_EQ(c->BitmapHandle(), cellB.BitmapHandle());
        EXPECT_NE(c->AttributesHandle(), 0);
    }
    EXPECT_FALSE(cellB.savedAttributes.empty()) << "copies of the changed list come from its holder";
    EXPECT_EQ(handles.Live(FakeHandles::kAttributes), 3);
    cache.ReturnLoan(cellC);
    cellC.Clear();
}

TEST_F(CacheFixture, ACopyThatCannotBeMadeLeavesTheImageShownWithoutListAndNothingLost) {
    cache.AddMultiFrame(1);
    cache.Update(Bitmap(), {}, 1, Attributes(), false);
    cache.Lend(cellA, 1);
    cellA.failSaveAttributes = true;
    cache.Lend(cellB, 1);
    EXPECT_TRUE(cellB.IsImage());
    EXPECT_EQ(cellB.AttributesHandle(), 0);
    // Once it can be written, the next lend gives the copy.
    cellA.failSaveAttributes = false;
    cache.Lend(cellB, 1);
    EXPECT_NE(cellB.AttributesHandle(), 0);
    EXPECT_EQ(handles.Live(FakeHandles::kAttributes), 2);
}

}  // namespace
