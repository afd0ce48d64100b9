// The album's state and behaviour behind two narrow interfaces: the view
// (its cells, scroll bar, menu and windows) and the thumbnail maker. It
// holds the shown list, the focus, the grid and the image index of every
// cell, the stored selection of one exam, and raises the album's events with
// their arguments by reference. VAlbum is this model on real controls; tests
// drive it with fakes.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "orvoview/controls/VAlbumLayout.h"
#include "orvoview/controls/VAlbumRules.h"
#include "orvoview/records/clsImages.h"
#include "platform/forms/Colors.h"
#include "platform/forms/Event.h"

namespace orvoview {

using orvo::forms::OLE_COLOR;

class AlbumView {
public:
    virtual ~AlbumView() = default;
    // Cell n (from 1) shows a copy of the record's DIB; fresh when the picture
    // was just made (the cell then also drops its top texts).
    virtual void ShowCell(int cell, uint32_t dib, bool fresh) = 0;
    // Cell n shows nothing, on the given back colour.
    virtual void EmptyCell(int cell, OLE_COLOR back) = 0;
    // Sets the bar without letting it fill the cells again.
    virtual void ApplyScroll(const AlbumScrollPlan& plan) = 0;
    // Moves every cell's picture d cells towards cell 1 (away when negative),
    // as a scroll by whole rows moves them, and answers whether it did; a view
    // that cannot has every cell loaded again.
    virtual bool ShiftCells(int /*d*/) { return false; }
    // Whether cell n holds the picture its last ShowCell gave it.
    virtual bool HoldsPicture(int /*cell*/) const { return false; }
    virtual void Repaint() = 0;
    // The cells are filled: MakeAhead may run once the program is idle.
    virtual void WantPicturesAhead() {}
    // Pops the menu up and answers the chosen item (0 for none).
    virtual int PopupMenu(const AlbumMenu& menu) = 0;
    virtual bool ImageInfoVisible() = 0;
    virtual void ShowImageInfo(clsImages& list, int32_t focus) = 0;
    virtual void CopyImage(clsImage& image) = 0;
};

// The DICOM attribute window, reached through the exam window's code.
class AlbumAttributes {
public:
    virtual ~AlbumAttributes() = default;
    virtual void ShowAttributes(clsImage& image) = 0;
};

// Makes the picture of an image: a packed DIB in global memory that the
// record owns from then on. A file that cannot be read gives the no-picture
// image (never 0 unless even that failed).
class AlbumThumbnails {
public:
    virtual ~AlbumThumbnails() = default;
    virtual uint32_t MakeDib(clsImage& image, bool formView) = 0;
    // The images whose pictures the next scrolls make (two rows each side of
    // the shown ones, the next first), for their files to be read ahead while
    // the user looks; none when there are none.
    virtual void ReadAhead(const std::vector<ImagePtr>& /*images*/, bool /*formView*/) {}
};

class AlbumModel {
public:
    AlbumModel(AlbumView& view, AlbumThumbnails& thumbnails);
    ~AlbumModel();

    bool pHidden = false;
    bool pFormView = false;
    bool pImportImage = false;
    bool pPrintPreview = false;
    int32_t FocusOnNewImageID = 0;
    int32_t Focus = 0;
    int32_t ShowKeyImages = 0;
    bool AllowMultiSelect = false;
    bool ReadOnly = false;
    bool AllowPopupMenu = false;
    OLE_COLOR TBackColor = orvo::forms::vbButtonFace;
    AlbumAttributes* Attributes = nullptr;

    // ---- grid and cells ----
    // A new grid from the layout; the first row is kept about where it was.
    void SetGrid(int cols, int rows);
    int Cols() const { return cols_; }
    int Rows() const { return rows_; }
    int CellCount() const { return cols_ * rows_; }
    long Value() const { return value_; }
    // The image index of cell n (from 1); 0 when the cell shows nothing.
    int32_t TagOf(int cell) const;
    bool ScrollEnabled() const { return scroll_.enabled; }
    long ScrollMax() const { return scroll_.max; }

    // ---- the list and the cells (layout and loading) ----
    std::shared_ptr<clsImages> ImagesCollection() const { return list_; }
    void ImagesCollection(std::shared_ptr<clsImages> list);
    bool IsAlbumEmpty() const { return !list_ || list_->Count() == 0; }
    void UpdateScrollBar(long p);
    // The bar moved (by code or by the user): fill every cell from row value.
    void ScrollChanged(long value);
    void FillCells();
    void RefreshThumbnail(int32_t n);
    // Makes one missing picture of the pages beside the shown one (the next
    // first), so that a scroll shows it without reading its file; answers
    // whether it made one (more may be left). For an idle moment.
    bool MakeAhead();
    void SetShowImage(const std::vector<int32_t>& indexes);
    void Refresh();

    // ---- focus, reload and stored selection ----
    void SetFocusIndex(int32_t n);
    void Clear(bool bRefreshImages);
    void RefreshImagesCollection(int32_t NewImageID);
    void DeleteImage();
    void SetFocusAfterDelete();
    void SelectOneImage(int32_t Index);
    void SelectOneImageByID(int32_t ID);
    void SelectOneImageBySeries(int32_t sID, int32_t eid);
    void ShowFocus();
    void StoreSelection(bool bStore);
    int32_t StoredFocus() const { return storedFocus_; }

    // ---- mouse, menu and events ----
    void CellMouseDown(int cell, int16_t button, int16_t shift);
    void CellDblClick(int cell);
    void EnableHideSomeSeries() { showImagesItem_ = true; }
    void PreparePopupMenu();
    const AlbumMenu& Menu() const { return menu_; }
    void MenuClick(int index);
    void SelectClick(int index);  // 10 all, 20 none, 30 invert

    orvo::forms::Event<int32_t&> PopupMenuClick;
    orvo::forms::Event<int32_t&, int16_t&, int16_t&> MouseDown;
    orvo::forms::Event<int32_t&> DblClick;
    orvo::forms::Event<int32_t&> SelectionChange;
    orvo::forms::Event<int32_t&> CurrentChange;
    orvo::forms::Event<int32_t&> CountChange;

private:
    void ReloadAlbum();
    long RestoredScrollRow();
    int32_t FirstShown() const { return TagOf(1); }
    void RaiseCount();
    void RaiseSelection(int32_t n);
    void FollowImageInfo();
    void Watch();
    // The images within span of the shown page, the next ones first.
    std::vector<long> Beside(long span) const;
    void ReadAhead();

    AlbumView& view_;
    AlbumThumbnails& thumbnails_;
    std::shared_ptr<clsImages> list_;
    int cols_ = 0, rows_ = 0;
    long value_ = 0;
    AlbumScrollPlan scroll_;
    std::vector<int32_t> tags_;
    // Per cell, the record and picture its last ShowCell showed: a cell that
    // still shows them after a scroll need not load them again.
    struct CellPicture {
        std::weak_ptr<clsImage> record;
        uint32_t dib = 0;
    };
    std::vector<CellPicture> pictures_;
    // Records whose picture MakeAhead made and no cell has shown yet: their
    // first showing is still a fresh one. A mark holds only for the record
    // and the picture it was made for (one dropped or made again elsewhere
    // has lost it), and is taken off as the picture shows.
    struct Ahead {
        std::weak_ptr<clsImage> record;
        uint32_t dib = 0;
    };
    std::unordered_map<const clsImage*, Ahead> madeAhead_;
    bool MadeAhead(const ImagePtr& rec);
    int making_ = 0;  // fills and pictures under way
    void ShiftPictures(long rows);
    int32_t lastFocusID_ = 0;
    int32_t storedFocus_ = 0, storedExamID_ = 0;
    long storedScroll_ = 0;
    std::vector<int32_t> storedIDs_;
    AlbumMenu menu_;
    bool showImagesItem_ = false;
};

}  // namespace orvoview
