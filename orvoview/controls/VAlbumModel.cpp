// The album's list and cells: the grid, the scroll position, filling the
// cells from the cached pictures and making each picture once.
#include "orvoview/controls/VAlbumModel.h"

#include <algorithm>

#include "platform/win32/winbase.h"

namespace orvoview {

using orvo::forms::Trap;

namespace {
constexpr OLE_COLOR kWorkspace = 0x8000000C;  // system colour of the application workspace

// The same record without locking: a live record's control block is never an expired one's.
bool SameRecord(const std::weak_ptr<clsImage>& w, const ImagePtr& rec) {
    return !w.owner_before(rec) && !rec.owner_before(w);
}
}  // namespace

AlbumModel::AlbumModel(AlbumView& view, AlbumThumbnails& thumbnails)
    : view_(view), thumbnails_(thumbnails), list_(std::make_shared<clsImages>()) {
    Watch();
}

AlbumModel::~AlbumModel() {
    if (list_) list_->OnDeleteImage = nullptr;
}

void AlbumModel::Watch() {
    list_->OnDeleteImage = [this] { DeleteImage(); };
}

int32_t AlbumModel::TagOf(int cell) const {
    return cell >= 1 && cell <= int(tags_.size()) ? tags_[size_t(cell - 1)] : 0;
}

// ---------------------------------------------------------------- grid and cells

void AlbumModel::SetGrid(int cols, int rows) {
    const int oldCols = cols_, oldRows = rows_;
    cols_ = std::max(1, cols);
    rows_ = std::max(1, rows);
    if (int(tags_.size()) > CellCount())
        for (size_t u = size_t(CellCount()); u < tags_.size(); ++u) tags_[u] = 0;
    tags_.resize(std::max<size_t>(tags_.size(), size_t(CellCount())), 0);
    if (cols_ != oldCols || rows_ != oldRows)
        UpdateScrollBar(oldCols ? RowAfterRegrid(value_, oldCols, cols_) : value_);
}

void AlbumModel::ImagesCollection(std::shared_ptr<clsImages> list) {
    if (list_) list_->OnDeleteImage = nullptr;
    list_ = list ? std::move(list) : std::make_shared<clsImages>();
    madeAhead_.clear();
    Watch();
    lastFocusID_ = 0;
    ReloadAlbum();
    RaiseCount();
}

void AlbumModel::UpdateScrollBar(long p) {
    if (!list_ || cols_ == 0) return;
    scroll_ = PlanAlbumScroll(list_->Count(), cols_, rows_, p);
    value_ = scroll_.value;
    view_.ApplyScroll(scroll_);
    FillCells();
}

void AlbumModel::ScrollChanged(long value) {
    const long rows = value - value_;
    value_ = value;
    scroll_.value = value;
    ShiftPictures(rows);
    FillCells();
}

// Rows still on show after a scroll move with their pictures; only the rows
// that come into view are loaded.
void AlbumModel::ShiftPictures(long rows) {
    const int n = CellCount();
    if (rows == 0 || cols_ == 0 || rows <= -rows_ || rows >= rows_ || int(pictures_.size()) < n) return;
    const int d = int(rows) * cols_;
    bool moved = false;
    Trap([&] { moved = view_.ShiftCells(d); });
    if (!moved) {
        for (CellPicture& p : pictures_) p = {};
        return;
    }
    if (d > 0) std::rotate(pictures_.begin(), pictures_.begin() + d, pictures_.begin() + n);
    else std::rotate(pictures_.begin(), pictures_.begin() + (n + d), pictures_.begin() + n);
    // The cells that came round from the other end show what left: they are loaded.
    for (int u = 0; u < n; ++u)
        if (d > 0 ? u >= n - d : u < -d) pictures_[size_t(u)] = {};
}

void AlbumModel::FillCells() {
    if (!list_ || cols_ == 0) return;
    const int32_t count = list_->Count();
    const long i0 = value_ * cols_ + 1;
    ++making_;
    if (pictures_.size() < size_t(CellCount())) pictures_.resize(size_t(CellCount()));
    for (int u = 1; u <= CellCount(); ++u) {
        const long i = i0 + u - 1;
        CellPicture& shown = pictures_[size_t(u - 1)];
        if (i > count || i < 1) {
            shown = {};
            Trap([&] { view_.EmptyCell(u, pPrintPreview ? 0 : pImportImage ? kWorkspace : TBackColor); });
            tags_[size_t(u - 1)] = 0;
            continue;
        }
        // One cell's failure must not keep the others empty.
        Trap([&] {
            const ImagePtr rec = list_->Item(int32_t(i));
            clsImage& img = *rec;
            const bool ahead = MadeAhead(rec);
            const bool fresh = img.Dib == 0 || ahead;
            if (!fresh && shown.dib == img.Dib && SameRecord(shown.record, rec) && view_.HoldsPicture(u)) return;
            shown = {};
            if (img.Dib == 0) img.Dib = thumbnails_.MakeDib(img, pFormView);
            if (img.Dib != 0) {
                view_.ShowCell(u, img.Dib, fresh);
                shown = {rec, img.Dib};
            }
        });
        tags_[size_t(u - 1)] = int32_t(i);
    }
    --making_;
    Refresh();
    Trap([&] { view_.WantPicturesAhead(); });
    ReadAhead();
}

std::vector<long> AlbumModel::Beside(long span) const {
    const long count = list_->Count(), first = value_ * cols_ + 1, after = first + CellCount();
    std::vector<long> order;
    for (long i = after; i < after + span && i <= count; ++i) order.push_back(i);
    for (long i = first - 1; i >= first - span && i >= 1; --i) order.push_back(i);
    return order;
}

// A scroll by a row makes that row's pictures then and there: their files are
// read meanwhile, two rows ahead, so that the reading has a whole scroll's
// time for each row. Import and print preview pictures come from temporary files.
void AlbumModel::ReadAhead() {
    std::vector<ImagePtr> next;
    if (!pHidden && !pImportImage && !pPrintPreview && list_ && cols_ > 0) {
        for (long i : Beside(2 * long(cols_))) {
            ImagePtr rec = list_->Item(int32_t(i));
            if (rec && rec->Dib == 0) next.push_back(std::move(rec));
        }
    }
    Trap([&] { thumbnails_.ReadAhead(next, pFormView); });
}

bool AlbumModel::MadeAhead(const ImagePtr& rec) {
    if (madeAhead_.empty()) return false;
    const auto it = madeAhead_.find(rec.get());
    if (it == madeAhead_.end()) return false;
    const bool holds = it->second.dib == rec->Dib && SameRecord(it->second.record, rec);
    madeAhead_.erase(it);
    return holds;
}

bool AlbumModel::MakeAhead() {
    // Import and print preview pictures depend on temporary files and sizes of the moment.
    // Never inside a fill or another picture's making (an event loop run from one).
    if (making_ || pHidden || pImportImage || pPrintPreview || !list_ || cols_ == 0) return false;
    // Both neighbours at most: what is kept stays bounded however long the list.
    for (long i : Beside(CellCount())) {
        const ImagePtr rec = list_->Item(int32_t(i));
        if (!rec || rec->Dib != 0) continue;
        uint32_t dib = 0;
        ++making_;
        Trap([&] { dib = thumbnails_.MakeDib(*rec, pFormView); });
        --making_;
        if (dib == 0) return false;  // not even the no-picture image: left to the cells' own fill
        rec->Dib = dib;
        // Marks of records gone or pictures dropped since go first: what is kept stays bounded.
        std::erase_if(madeAhead_, [](const auto& m) {
            const ImagePtr r = m.second.record.lock();
            return !r || r->Dib != m.second.dib;
        });
        madeAhead_[rec.get()] = {rec, dib};
        return true;
    }
    return false;
}

void AlbumModel::RefreshThumbnail(int32_t n) {
    if (!list_ || n < 1 || n > list_->Count()) return;
    clsImage& img = *list_->Item(n);
    if (img.Dib == 0) return;
    for (int u = 1; u <= CellCount(); ++u)
        if (tags_[size_t(u - 1)] == n) {
            Trap([&] { view_.EmptyCell(u, TBackColor); });
            tags_[size_t(u - 1)] = 0;
        }
    GlobalFree(HGLOBAL(img.Dib));
    img.Dib = 0;
    FillCells();
}

void AlbumModel::SetShowImage(const std::vector<int32_t>& indexes) {
    if (pHidden || !list_) return;
    for (const ImagePtr& img : *list_) img->Show = false;
    for (int32_t i : indexes)
        if (i >= 1 && i <= list_->Count()) list_->Item(i)->Show = true;
}

void AlbumModel::Refresh() {
    if (!pHidden) view_.Repaint();
}

}  // namespace orvoview
