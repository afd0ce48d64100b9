// A viewer's frame and image cache. Entries are addressed by position
// 1..Count (or an optional key); errors of a bad position or key are the
// runtime's (9 and 5).
//
// Ownership: an entry owns its bitmap and attribute list. A cell borrows
// them through Lend and gives them back through ReturnLoan, which every path
// that clears a cell, loads into it or attaches to it calls first; the loan
// table records per cell the entry it borrows, or that it shows an image of
// its own. FreeImage, Remove and Clear take their entries' loans back
// before freeing. Update frees a replaced bitmap once no cell borrows it.
// Handles are freed by attaching them to a scratch control and clearing it.
//
// An attribute list is in one control at a time: the control takes over its
// token on attach and issues a new one on detach. The first borrower of an
// entry gets the list itself, and the loan's return hands the new token back
// to the entry. Every other borrower gets a copy of it (its rescale, window
// and texts): the list is written once per version to a temporary DICOM file
// that the scratch control loads; the copy is the cell's own and is freed
// when the loan comes back. The files stay while copies may read from them,
// until the cache is emptied.
//
// The cache has a limit in bytes of decoded pixels:
// past it the least recently lent entries that are neither lent nor
// processed are freed and decode again when shown.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "orvoview/viewer/engine/clsCache.h"

namespace orvoview::viewer {

using CellFactory = std::function<std::unique_ptr<ICell>()>;

class clsCacheColl {
public:
    static constexpr int64_t kDefaultLimitBytes = int64_t(128) << 20;

    // makeScratch creates the scratch control on first use.
    explicit clsCacheColl(CellFactory makeScratch, int64_t limitBytes = kDefaultLimitBytes);
    ~clsCacheColl();  // frees nothing: the owner clears first (a leak is logged, never a double free)
    clsCacheColl(const clsCacheColl&) = delete;
    clsCacheColl& operator=(const clsCacheColl&) = delete;

    clsCache& Add(Handle hBitmap, const BitInfo& bi, const String& sKey, Handle hAttributes);
    void AddMultiFrame(int32_t NOF);
    // bytes: size of the new bitmap's pixels for the limit (0 unknown).
    void Update(Handle hBitmap, const BitInfo& bi, int32_t position, Handle hAttributes, bool bForceAttributes,
                int64_t bytes = 0);
    clsCache& Item(int32_t position);
    clsCache& Item(const String& key);
    int32_t Count() const { return int32_t(entries_.size()); }
    void Remove(int32_t position);
    void Remove(const String& key);
    // Goes on past a failure and raises the first one at the end.
    void Clear();
    void FreeImage(int32_t position);
    void FreeImage(const String& key);

    // The loan table.
    void Lend(ICell& cell, int32_t position);  // ReturnLoan, then AttachImage (newInfo True)
    void ReturnLoan(ICell& cell);              // DetachImage, handles dropped; nothing without a loan
    void MarkOwnImage(ICell& cell);            // after ReturnLoan: the cell loaded a file itself
    // An operation in the cell deleted the borrowed bitmap and gave the cell
    // one of its own: the entry's bitmap is consumed, never freed again.
    void MarkConsumed(ICell& cell);
    // A frame of the multi-frame file the cell loaded itself: the cell keeps
    // the file's attribute list (AttachImage newInfo False, no list), and
    // returning the loan leaves the list there.
    void LendFrame(ICell& cell, int32_t position);
    // 0 no loan, -1 own image, else the position of the borrowed entry.
    int32_t LoanOf(ICell& cell) const;
    bool IsLent(int32_t position) const;

    // Processed images: the bitmap the cell holds now (and its attribute
    // list unless leaveAttributes) becomes the entry's, and the cell borrows
    // it again (newInfo = !leaveAttributes). When the cell borrowed another
    // bitmap, its operation deleted it: that one is never freed here, and
    // the other cells that borrowed it keep their loans on a dead retired
    // entry until they are lent again (ReturnLoan drops the handle).
    void TakeCellImage(ICell& cell, int32_t position, bool leaveAttributes, bool bForceAttributes, int64_t bytes = 0);
    // A loan on a bitmap that an entry no longer holds (dead or replaced).
    bool HasRetiredLoan(ICell& cell) const;

    int64_t LimitBytes() const { return limit_; }
    void SetLimitBytes(int64_t bytes);
    int64_t HeldBytes() const;

private:
    using Entry = std::shared_ptr<clsCache>;
    struct Loan {
        Entry entry;                      // null: the cell's own image
        bool consumed = false;            // the borrowed bitmap was deleted in the cell
        Entry attributes;                 // the entry whose attribute list the cell holds; null: none
        bool keepCellAttributes = false;  // a frame lent by LendFrame
    };
    struct Keyed {
        Entry entry;
        String key;
    };

    int32_t Check(int32_t position) const;
    int32_t Find(const String& key) const;
    void TakeBackLoans(const Entry& entry);
    void Detach(ICell& cell, const Loan& loan);
    Loan AttachLent(ICell& cell, const Entry& entry);
    Handle CopyAttributes(const Entry& entry);
    Handle LoadAttributesCopy(const String& file, const Entry& carrier);
    void FreeAttributes(Handle attributes, Entry carrier);
    void RemoveCopyFiles();
    bool AttributesOut(const Entry& entry) const;
    void FreeHandles(clsCache& entry);
    void ReleaseRetired(const Entry& entry);
    void Evict(const Entry& keep);
    ICell& Scratch();

    std::vector<Keyed> entries_;
    std::map<ICell*, Loan> loans_;
    std::vector<Entry> retired_;  // replaced by Update while lent
    CellFactory makeScratch_;
    std::unique_ptr<ICell> scratch_;
    int64_t limit_;
    uint64_t lendCounter_ = 0;
    std::map<Entry, String> copySources_;  // an entry's list as written for copies, while unchanged
    std::vector<String> copyFiles_;        // every such file, removed when the cache is empty
};

}  // namespace orvoview::viewer
