// The thumbnail album: a user control showing an image list as a grid of
// imaging-control cells (the control array vImg, grown when the grid needs
// more or made ahead by the host, never shrunk) with a vertical flat scroll
// bar at its right edge.
// Each image's picture is made once by the hidden ImageCache control and
// kept as its record's DIB. The behaviour lives in AlbumModel; this class
// puts it on real controls: layout, persisted properties, painting, the
// cells' events and the popup menu.
#pragma once

#include <memory>
#include <vector>

#include "orvoview/controls/VAlbumModel.h"
#include "orvoview/controls/VAlbumPaint.h"
#include "platform/forms/FlatScrollBar.h"
#include "platform/forms/OleControl.h"
#include "platform/forms/UserControl.h"

namespace orvo::forms {
class IdleTask;
}

namespace orvoview {

// Puts the no-picture image into the cache control (the exam window's wrapper
// does it its own way; the album's default loads the built-in "nopic.bmp").
class AlbumNoPicture {
public:
    virtual ~AlbumNoPicture() = default;
    virtual void NoPicture(orvo::forms::OleControl& imageCache) = 0;
};

// Where "SaveTestThumb" writes stage n (1..6) of cell 1's picture: the work
// folder, never a fixed system path; empty when there is no work folder.
String AlbumTestThumbPath(int stage);

class VAlbum : public orvo::forms::UserControl {
public:
    VAlbum();
    ~VAlbum() override;
    String TypeName() const override { return u"VAlbum"; }

    AlbumModel& Model() { return *model_; }
    // Seams for the exam window's code.
    void SetNoPicture(AlbumNoPicture* p) { noPicture_ = p; }
    void SetAttributes(AlbumAttributes* a) { model_->Attributes = a; }

    // ---- public fields ----
    bool pNotResize = false;
    bool NotShowCompression = false;
    bool NotShowDifrentExam = false;
    bool NotShowDifrentSeries = false;
    bool pbPaintFocus = true;
    int32_t TBegin = 0;
    int32_t mTopBegin = 0;
    bool Grayscale = false;
    bool SmootResample = false;
    bool HideSomeSeries = false;
    bool pShowOnlySeries = false;

    // ---- properties ----
    int16_t TWidth() const { return tWidth_; }
    void TWidth(int16_t v);
    int16_t THeight() const { return tHeight_; }
    void THeight(int16_t v);
    int16_t TDistance() const { return tDistance_; }
    void TDistance(int16_t v);
    int16_t ScrollWidth() const { return scrollWidth_; }
    void ScrollWidth(int16_t v);
    bool UseGrayscale() const { return useGrayscale_; }
    void UseGrayscale(bool v);
    int32_t TAppearance() const;
    void TAppearance(int32_t v);
    OLE_COLOR TBackColor() const { return model_->TBackColor; }
    void TBackColor(OLE_COLOR v);
    std::shared_ptr<clsImages> ImagesCollection() const { return model_->ImagesCollection(); }
    void ImagesCollection(std::shared_ptr<clsImages> list) { model_->ImagesCollection(std::move(list)); }
    int16_t NumControlsX() const { return int16_t(model_->Cols()); }
    int16_t NumControlsY() const { return int16_t(model_->Rows()); }

    // ---- methods ----
    void GetXY(int16_t& x, int16_t& Y, int16_t TW, int16_t TH);
    void SetTSize(int32_t lWidth, int32_t lHeight, bool bResize = false);
    void SetNumberRowsCols(int32_t rows, int32_t cols);
    void VScroll1_Change() { model_->ScrollChanged(VScroll1().Value()); }
    // Image n's thumbnail file was written again: its picture is made anew.
    void RefreshThumbnail(int32_t n);
    void SetShowImage(const std::vector<int32_t>& indexes) { model_->SetShowImage(indexes); }
    void Refresh() override;
    // While held (the calls nest), Refresh and every other redraw of the marks
    // and frames wait; the last release does one if any was asked for.
    void HoldRepaint(bool hold);
    void PaintMF(HDC dc, int32_t LargeFT, bool bDownload);

    orvo::forms::OleControl* vImg(int n) const;
    orvo::forms::FlatScrollBar& VScroll1() const { return *scroll_; }
    orvo::forms::OleControl& ImageCache() const { return *cache_; }
    int CellsMade() const { return int(cells_.size()); }
    // Cells up to n made now and hidden, so that a later layout needing them
    // only places them (a host makes them while the user waits).
    void MakeCellsAhead(int n);
    // The thread that reads the next rows' thumbnail files ahead made now (a
    // host does it while the user waits; the album itself once it is idle):
    // till then nothing is read ahead, so that the new thread does not take
    // the processor of a fill under way for its first work.
    void PrepareReadAhead();
    // How many cells a layout of tw x th thumbnails with gap td shows on a w x h surface.
    int CellsFor(int w, int h, int tw, int th, int td) const;

protected:
    void UserControl_Initialize() override;
    void UserControl_InitProperties() override;
    void UserControl_ReadProperties(const orvo::forms::PropertyBag& bag) override;
    void UserControl_WriteProperties(orvo::forms::PropertyBag& bag) override;
    void UserControl_Resize() override { Layout(); }
    void UserControl_Paint() override;

private:
    class View;
    class Thumbnails;
    void Layout();
    AlbumGeometry Geometry() const;
    // The frames and boundary lines the surface shows now.
    std::vector<AlbumStroke> FrameStrokes() const;
    orvo::forms::OleControl& MakeCell(int n);
    void CellEvent(int n, DISPID id, DISPPARAMS& params);
    void PaintCell(int n, HDC dc);
    void ReadColours();
    void EraseFrame(int n);

    std::unique_ptr<View> view_;
    std::unique_ptr<Thumbnails> thumbs_;
    std::unique_ptr<AlbumModel> model_;
    std::unique_ptr<orvo::forms::IdleTask> ahead_;  // makes the neighbouring pages' pictures while idle
    AlbumNoPicture* noPicture_ = nullptr;
    std::vector<orvo::forms::OleControl*> cells_;
    orvo::forms::FlatScrollBar* scroll_ = nullptr;
    orvo::forms::OleControl* cache_ = nullptr;
    int16_t tWidth_ = 98, tHeight_ = 80, tDistance_ = 7, scrollWidth_ = 17;
    bool useGrayscale_ = false;
    bool propsRead_ = false;
    bool forceLayout_ = false;
    bool settingBar_ = false;
    int32_t appearance_ = 2;
    AlbumColors colours_;
    bool doNotPaint_ = false, saveTestThumb_ = false, viewThumbToGray_ = false;
    String reportLetter_;
    HFONT markFont_ = 0;
};

}  // namespace orvoview
