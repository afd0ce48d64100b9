// The viewer window's image album (VAlbum1) and series album (VAlbum2) as
// the cell engine lays them out and drives them. Each album shows its own
// copy of the view's list: the engine replaces its lists when it switches to
// a series of another kind, and an album must never read a list that is
// gone, nor index a list other than the one the engine pages through; before
// each call the album takes the engine's list again when it has changed.
#pragma once

#include <functional>
#include <memory>

#include "orvoview/viewer/engine/ViewerGridControls.h"
#include "orvoview/viewer/engine/ViewerTopTextParts.h"

namespace orvoview {
class VAlbum;
}

namespace orvoview::viewer {

class ViewerAlbum : public IViewerAlbum, public ISeriesAlbum {
public:
    // source: the engine's list for this album now (null: none). The album sits on a form measuring in pixels.
    ViewerAlbum(VAlbum& album, std::function<const clsImages*()> source);
    ~ViewerAlbum() override;
    ViewerAlbum(const ViewerAlbum&) = delete;
    ViewerAlbum& operator=(const ViewerAlbum&) = delete;

    // IAlbum
    void SetFocus(int32_t position) override;
    void MarkShown(const std::vector<int32_t>& positions) override;
    void Refresh() override;
    void SelectOneImage(int32_t index) override;
    void ShowFocus() override;
    void HoldRepaint(bool hold) override;
    // IPlaced
    PixelRect Rect() override;
    void Move(const PixelRect& r) override;
    // IViewerAlbum
    int32_t Focus() override;
    void GetXY(int32_t& x, int32_t& y, int32_t tw, int32_t th) override;
    void SetTSize(int32_t width, int32_t height, bool resize) override;
    int32_t THeight() override;
    void SetTDistance(int32_t gap) override;
    void SetTAppearance(int32_t appearance) override;
    int32_t TBegin() override;
    int32_t ScrollWidth() override;
    void SetNotShowDifrentSeries(bool on) override;
    void SetImagesCollection(clsImages* images) override;
    void HoldLayout(bool hold) override;
    // ISeriesAlbum
    bool Visible() override;
    void SelectOneImageByID(int32_t id) override;
    void SelectOneImageBySeries(int32_t seriesNumber, int32_t examID) override;

    // The list the album shows (its own copy); null before the engine gave one.
    const clsImages* Shown() const { return list_.get(); }
    // The window goes: the album lets go of its list first.
    void Release();

private:
    void Follow();  // takes the engine's list again when it changed
    void Feed(const clsImages& source);

    VAlbum& album_;
    std::function<const clsImages*()> source_;
    std::shared_ptr<clsImages> list_;
    bool held_ = false, heldBefore_ = false;  // the hold, and the album's own flag before it
};

}  // namespace orvoview::viewer
