#include "orvoview/viewer/engine/clsCacheColl.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "orvoview/core/mdlDatabaseClassInterface.h"
#include "platform/win32/global_lock.h"
#include "platform/win32/winbase.h"
#include "platform/win32/wingdi.h"

namespace orvoview::viewer {

using orvo::forms::Raise;
using orvo::forms::RuntimeError;

namespace {

// A packed 1x1 24-bit DIB in global memory: the stand-in bitmap that lets an
// attribute list without a bitmap be attached and so freed.
HGLOBAL MakeOnePixelDib() {
    const SIZE_T size = sizeof(BITMAPINFOHEADER) + 4;
    GlobalMemory mem(GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size));
    GlobalLockScope<BYTE> bytes{mem.Get()};
    if (!bytes) return 0;
    BITMAPINFOHEADER header{};
    header.biSize = sizeof(BITMAPINFOHEADER);
    header.biWidth = 1;
    header.biHeight = 1;
    header.biPlanes = 1;
    header.biBitCount = 24;
    header.biCompression = BI_RGB;
    std::memcpy(bytes.Get(), &header, sizeof header);
    return mem.Release();
}

// A new empty file in the system's temporary folder; empty text when none can be made.
String NewTempFile() {
    WCHAR folder[MAX_PATH * 4] = {};
    const DWORD n = GetTempPathW(MAX_PATH * 4, folder);
    if (n == 0 || n >= MAX_PATH * 4) return {};
    WCHAR name[MAX_PATH * 4] = {};
    if (GetTempFileNameW(folder, u"att", 0, name) == 0) return {};
    return String(name);
}

}  // namespace

clsCacheColl::clsCacheColl(CellFactory makeScratch, int64_t limitBytes)
    : makeScratch_(std::move(makeScratch)), limit_(limitBytes) {}

clsCacheColl::~clsCacheColl() {
    bool held = !retired_.empty();
    for (const Keyed& k : entries_) held = held || k.entry->hBitmap || k.entry->hAttributes;
    if (held) LogError(u"clsCacheColl", 0, u"cache released with bitmaps still held");
    RemoveCopyFiles();
}

int32_t clsCacheColl::Check(int32_t position) const {
    if (position < 1 || position > Count()) Raise(orvo::forms::errSubscript);
    return position - 1;
}

int32_t clsCacheColl::Find(const String& key) const {
    for (size_t i = 0; i < entries_.size(); ++i)
        if (!key.empty() && entries_[i].key == key) return int32_t(i);
    Raise(orvo::forms::errInvalidCall);
}

clsCache& clsCacheColl::Add(Handle hBitmap, const BitInfo& bi, const String& sKey, Handle hAttributes) {
    if (!sKey.empty())
        for (const Keyed& k : entries_)
            if (k.key == sKey) Raise(orvo::forms::errDuplicateKey);
    auto entry = std::make_shared<clsCache>();
    entry->hBitmap = hBitmap;
    if (hAttributes) entry->hAttributes = hAttributes;
    if (hBitmap) entry->SetBitInfo(bi);
    entries_.push_back({entry, sKey});
    return *entry;
}

void clsCacheColl::AddMultiFrame(int32_t NOF) {
    for (int32_t i = 0; i < NOF; ++i) Add(0, {}, {}, 0);
}

void clsCacheColl::Update(Handle hBitmap, const BitInfo& bi, int32_t position, Handle hAttributes,
                          bool bForceAttributes, int64_t bytes) {
    const Entry entry = entries_[Check(position)].entry;
    const bool newAttributes = hAttributes || bForceAttributes;
    const Handle oldBitmap = entry->hBitmap != hBitmap ? entry->hBitmap : 0;
    const Handle oldAttributes = newAttributes && entry->hAttributes != hAttributes ? entry->hAttributes : 0;
    if (oldBitmap || oldAttributes) {
        // The replaced handles go to a retired entry that takes over the
        // loans on them and is freed when the last one comes back.
        auto old = std::make_shared<clsCache>();
        old->hBitmap = oldBitmap;
        old->hAttributes = oldAttributes;
        old->SetBitInfo(entry->GetBitInfo());
        bool lent = false;
        for (auto& [cell, loan] : loans_) {
            if (oldBitmap && loan.entry == entry) {
                loan.entry = old;
                lent = true;
            }
            if (oldAttributes && loan.attributes == entry) {
                loan.attributes = old;
                lent = true;
            }
        }
        if (lent) retired_.push_back(old);
        else FreeHandles(*old);
    }
    entry->hBitmap = hBitmap;
    if (newAttributes) {
        entry->hAttributes = hAttributes;
        copySources_.erase(entry);
    }
    if (hBitmap) entry->SetBitInfo(bi);
    entry->PixelBytes = hBitmap ? bytes : 0;
    if (hBitmap) entry->LastShown = ++lendCounter_;
    if (hBitmap) Evict(entry);
}

clsCache& clsCacheColl::Item(int32_t position) { return *entries_[Check(position)].entry; }
clsCache& clsCacheColl::Item(const String& key) { return *entries_[Find(key)].entry; }

void clsCacheColl::Remove(int32_t position) {
    const int32_t i = Check(position);
    FreeImage(position);
    entries_.erase(entries_.begin() + i);
}

void clsCacheColl::Remove(const String& key) { Remove(Find(key) + 1); }

void clsCacheColl::Clear() {
    std::optional<RuntimeError> first;
    while (!entries_.empty()) {
        try {
            FreeImage(1);
        } catch (const RuntimeError& e) {
            if (!first) first = e;
            LogError(u"clsCacheColl.Clear", e.Number(), e.Description());
        }
        entries_.erase(entries_.begin());
    }
    // No copy of a list can be left to read from the files.
    if (loans_.empty() && retired_.empty()) RemoveCopyFiles();
    if (first) throw *first;
}

void clsCacheColl::FreeImage(int32_t position) {
    const Entry entry = entries_[Check(position)].entry;
    TakeBackLoans(entry);
    copySources_.erase(entry);
    FreeHandles(*entry);
}

void clsCacheColl::FreeImage(const String& key) { FreeImage(Find(key) + 1); }

ICell& clsCacheColl::Scratch() {
    if (!scratch_) {
        scratch_ = makeScratch_ ? makeScratch_() : nullptr;
        if (!scratch_) Raise(orvo::forms::errCantCreateObject);
    }
    return *scratch_;
}

void clsCacheColl::FreeHandles(clsCache& entry) {
    if (!entry.hBitmap && !entry.hAttributes) return;
    ICell& scratch = Scratch();
    Handle bitmap = entry.hBitmap;
    if (!bitmap) {
        // An attribute list alone cannot be attached: carry it on a 1x1 placeholder.
        scratch.LoadDib(MakeOnePixelDib());
        BitInfo ignored;
        Handle attributes = 0;
        scratch.DetachImage(bitmap, ignored, attributes, true);
    }
    scratch.AttachImage(bitmap, entry.GetBitInfo(), false, entry.hAttributes);
    entry.hBitmap = 0;
    entry.hAttributes = 0;
    entry.PixelBytes = 0;
    scratch.Clear();
}

void clsCacheColl::TakeBackLoans(const Entry& entry) {
    for (auto it = loans_.begin(); it != loans_.end();) {
        if (it->second.entry == entry || it->second.attributes == entry) {
            ICell* cell = it->first;
            const Loan loan = it->second;
            it = loans_.erase(it);
            Detach(*cell, loan);
            if (loan.entry != entry) ReleaseRetired(loan.entry);
            if (loan.attributes && loan.attributes != entry) ReleaseRetired(loan.attributes);
        } else {
            ++it;
        }
    }
}

void clsCacheColl::ReleaseRetired(const Entry& entry) {
    auto it = std::find(retired_.begin(), retired_.end(), entry);
    if (it == retired_.end()) return;
    for (const auto& [cell, loan] : loans_)
        if (loan.entry == entry || loan.attributes == entry) return;
    retired_.erase(it);
    FreeHandles(*entry);
}

bool clsCacheColl::AttributesOut(const Entry& entry) const {
    for (const auto& [cell, loan] : loans_)
        if (loan.attributes == entry) return true;
    return false;
}

void clsCacheColl::Detach(ICell& cell, const Loan& loan) {
    Handle h = 0, a = 0;
    BitInfo bi;
    cell.DetachImage(h, bi, a, loan.keepCellAttributes);
    if (loan.attributes && a) loan.attributes->hAttributes = a;  // the list's new token
    clsCache own;
    // A consumed loan returns the cell's own processed bitmap; an attribute
    // list the entry did not lend is the cell's own too. Both are freed.
    if (h && loan.consumed) own.hBitmap = h;
    if (a && !loan.attributes) own.hAttributes = a;
    if (own.hAttributes && !own.hBitmap)
        FreeAttributes(own.hAttributes, loan.entry && h == loan.entry->hBitmap ? loan.entry : nullptr);
    else if (own.hBitmap || own.hAttributes) FreeHandles(own);
}

void clsCacheColl::ReturnLoan(ICell& cell) {
    auto it = loans_.find(&cell);
    if (it == loans_.end()) return;
    const Loan loan = it->second;
    loans_.erase(it);
    if (!loan.entry) return;  // the cell's own image: the cell deletes it itself
    Detach(cell, loan);
    ReleaseRetired(loan.entry);
    if (loan.attributes) ReleaseRetired(loan.attributes);
}

void clsCacheColl::Lend(ICell& cell, int32_t position) {
    const Entry entry = entries_[Check(position)].entry;
    ReturnLoan(cell);
    if (!entry->hBitmap) Raise(orvo::forms::errInvalidPropertyValue, u"clsCacheColl", u"Invalid image data");
    loans_[&cell] = AttachLent(cell, entry);
    entry->LastShown = ++lendCounter_;
}

// The bitmap with the entry's list, or with a copy of it while another cell
// holds the list: without one the control would draw the pixels without
// their rescale and window.
clsCacheColl::Loan clsCacheColl::AttachLent(ICell& cell, const Entry& entry) {
    const bool list = entry->hAttributes && !AttributesOut(entry);
    const Handle copy = entry->hAttributes && !list ? CopyAttributes(entry) : 0;
    try {
        cell.AttachImage(entry->hBitmap, entry->GetBitInfo(), true, list ? entry->hAttributes : copy);
    } catch (...) {
        if (copy) {  // a refused attach takes nothing over
            try {
                FreeAttributes(copy, entry);
            } catch (const RuntimeError& e) {
                LogError(u"clsCacheColl.Lend", e.Number(), e.Description());
            }
        }
        throw;
    }
    return Loan{entry, false, list ? entry : nullptr};
}

Handle clsCacheColl::CopyAttributes(const Entry& entry) {
    ICell* holder = nullptr;
    for (const auto& [cell, loan] : loans_)
        if (loan.attributes == entry) holder = cell;
    if (!holder) return 0;
    try {
        auto source = copySources_.find(entry);
        if (source == copySources_.end()) {
            const String file = NewTempFile();
            if (file.empty()) Raise(orvo::forms::errPathFileAccess, u"clsCacheColl", u"Path/File access error");
            copyFiles_.push_back(file);
            holder->SaveAttributes(file);
            source = copySources_.emplace(entry, file).first;
        }
        return LoadAttributesCopy(source->second, entry);
    } catch (const RuntimeError& e) {
        // The image is still shown, as before, only without its list.
        LogError(u"clsCacheColl.CopyAttributes", e.Number(), e.Description());
        return 0;
    }
}

// The scratch control loads the file and hands the list out on the entry's
// bitmap, which it takes back at once: a list alone cannot be detached.
Handle clsCacheColl::LoadAttributesCopy(const String& file, const Entry& carrier) {
    ICell& scratch = Scratch();
    try {
        scratch.LoadAttributes(file);
        scratch.AttachImage(carrier->hBitmap, carrier->GetBitInfo(), false, 0);
    } catch (const RuntimeError&) {
        scratch.Clear();  // the list read so far; the bitmap was not taken
        throw;
    }
    Handle bitmap = 0, copy = 0;
    BitInfo bi;
    scratch.DetachImage(bitmap, bi, copy, false);
    return copy;
}

// A copy coming back is freed on a bitmap the cache holds (the one it came
// with when still there), which the scratch control hands back before it is
// cleared; without any, on a placeholder.
void clsCacheColl::FreeAttributes(Handle attributes, Entry carrier) {
    if (!carrier || !carrier->hBitmap) {
        carrier = nullptr;
        for (const Keyed& k : entries_)
            if (k.entry->hBitmap && !carrier) carrier = k.entry;
    }
    try {
        if (carrier) {
            ICell& scratch = Scratch();
            scratch.AttachImage(carrier->hBitmap, carrier->GetBitInfo(), false, attributes);
            Handle bitmap = 0, none = 0;
            BitInfo bi;
            scratch.DetachImage(bitmap, bi, none, true);
            scratch.Clear();
            return;
        }
    } catch (const RuntimeError& e) {
        LogError(u"clsCacheColl.FreeAttributes", e.Number(), e.Description());  // refused: the list is still ours
    }
    clsCache own;
    own.hAttributes = attributes;
    FreeHandles(own);
}

void clsCacheColl::RemoveCopyFiles() {
    for (const String& file : copyFiles_) DeleteFileW(file.c_str());
    copyFiles_.clear();
    copySources_.clear();
}

void clsCacheColl::LendFrame(ICell& cell, int32_t position) {
    const Entry entry = entries_[Check(position)].entry;
    if (!entry->hBitmap) Raise(orvo::forms::errInvalidPropertyValue, u"clsCacheColl", u"Invalid image data");
    ReturnLoan(cell);
    cell.AttachImage(entry->hBitmap, entry->GetBitInfo(), false, 0);
    loans_[&cell] = Loan{entry, false, nullptr, true};
    entry->LastShown = ++lendCounter_;
}

void clsCacheColl::MarkOwnImage(ICell& cell) { loans_[&cell] = Loan{nullptr, false, nullptr}; }

void clsCacheColl::MarkConsumed(ICell& cell) {
    auto it = loans_.find(&cell);
    if (it == loans_.end() || !it->second.entry || it->second.consumed) return;
    const Entry entry = it->second.entry;
    it->second.consumed = true;
    entry->hBitmap = 0;
    entry->PixelBytes = 0;
    // Other cells that borrowed the same bitmap hold a dead handle now: they
    // drop it (detach, nothing deleted) and are shown again by their owner.
    for (auto other = loans_.begin(); other != loans_.end();) {
        if (other->first != &cell && other->second.entry == entry) {
            ICell* c = other->first;
            const Loan loan = other->second;
            other = loans_.erase(other);
            Detach(*c, loan);
        } else {
            ++other;
        }
    }
}

int32_t clsCacheColl::LoanOf(ICell& cell) const {
    auto it = loans_.find(&cell);
    if (it == loans_.end()) return 0;
    if (!it->second.entry) return -1;
    for (size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].entry == it->second.entry) return int32_t(i) + 1;
    return 0;  // a retired bitmap
}

bool clsCacheColl::IsLent(int32_t position) const {
    const Entry& entry = entries_[Check(position)].entry;
    for (const auto& [cell, loan] : loans_)
        if (loan.entry == entry) return true;
    return false;
}

void clsCacheColl::SetLimitBytes(int64_t bytes) {
    limit_ = bytes;
    Evict(nullptr);
}

int64_t clsCacheColl::HeldBytes() const {
    int64_t sum = 0;
    for (const Keyed& k : entries_) sum += k.entry->PixelBytes;
    return sum;
}

void clsCacheColl::Evict(const Entry& keep) {
    if (limit_ <= 0) return;
    int64_t held = HeldBytes();
    while (held > limit_) {
        Entry victim;
        for (const Keyed& k : entries_) {
            const Entry& e = k.entry;
            if (e == keep || !e->hBitmap || e->Processed || !e->Action.Lines.empty()) continue;
            bool lent = false;
            for (const auto& [cell, loan] : loans_) lent = lent || loan.entry == e;
            if (lent) continue;
            if (!victim || e->LastShown < victim->LastShown) victim = e;
        }
        if (!victim) return;
        held -= victim->PixelBytes;
        FreeHandles(*victim);
    }
}

void clsCacheColl::TakeCellImage(ICell& cell, int32_t position, bool leaveAttributes, bool bForceAttributes,
                                 int64_t bytes) {
    const Entry entry = entries_[Check(position)].entry;
    Handle h = 0, a = 0;
    BitInfo bi;
    cell.DetachImage(h, bi, a, leaveAttributes);
    // the cell held no image: nothing changed
    if (!h) Raise(orvo::forms::errInvalidPropertyValue, u"clsCacheColl", u"Invalid image data");
    Loan loan;
    if (auto it = loans_.find(&cell); it != loans_.end()) {
        loan = it->second;
        loans_.erase(it);
    }
    // The control deletes its previous bitmap whenever an operation gives it
    // another one: a borrowed bitmap it no longer holds is dead. Its other
    // borrowers move to an entry that frees nothing.
    if (loan.entry && !loan.consumed && loan.entry->hBitmap && loan.entry->hBitmap != h) {
        const Entry borrowed = loan.entry;
        auto dead = std::make_shared<clsCache>();
        bool lent = false;
        for (auto& [other, l] : loans_)
            if (l.entry == borrowed) {
                l.entry = dead;
                lent = true;
            }
        if (lent) retired_.push_back(dead);
        borrowed->hBitmap = 0;
        borrowed->PixelBytes = 0;
    }
    Handle forUpdate = 0;
    if (a) {
        if (loan.attributes) {
            loan.attributes->hAttributes = a;  // the list's new token; it stays that entry's
            if (loan.attributes == entry) forUpdate = a;
        } else {
            forUpdate = a;  // the cell's own list
        }
    }
    // The operation may have changed the list the cell held: no copy comes from an older file.
    if (loan.attributes) copySources_.erase(loan.attributes);
    Update(h, bi, position, forUpdate, bForceAttributes, bytes);
    const Entry keptList = leaveAttributes ? loan.attributes : nullptr;
    if (leaveAttributes) {
        cell.AttachImage(entry->hBitmap, entry->GetBitInfo(), false, 0);
        // The list is the cell's (a multi-frame file): returning the loan leaves it there.
        loans_[&cell] = Loan{entry, false, keptList, true};
    } else {
        loans_[&cell] = AttachLent(cell, entry);
    }
    entry->LastShown = ++lendCounter_;
    if (loan.entry && loan.entry != entry) ReleaseRetired(loan.entry);
    if (loan.attributes && loan.attributes != entry && !keptList) ReleaseRetired(loan.attributes);
}

bool clsCacheColl::HasRetiredLoan(ICell& cell) const {
    auto it = loans_.find(&cell);
    if (it == loans_.end() || !it->second.entry) return false;
    for (const Keyed& k : entries_)
        if (k.entry == it->second.entry) return false;
    return true;
}

}  // namespace orvoview::viewer
