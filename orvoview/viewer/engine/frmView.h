// The viewer window's cell engine: its data model, opening (ShowMe) with the
// choice of images and display mode, showing an image in a cell
// (RefreshImage), switching series, emptying cells and closing. Qt-free: the
// cells, decoder, controls and services come in through ViewerParts. What
// later parts of the window do (paging, window/level, overlay texts, cine)
// enters through the virtual hooks, which do the least by default.
#pragma once

#include <cstdint>
#include <memory>

#include "orvoview/viewer/engine/ViewerState.h"

namespace orvoview::viewer {

class ViewerGrid;
class ViewerDisplay;
class ViewerCine;
class ViewerTopText;
class frmView : protected ViewerState {
public:
    explicit frmView(ViewerParts parts);
    virtual ~frmView();
    frmView(const frmView&) = delete;
    frmView& operator=(const frmView&) = delete;

    // Public variables.
    bool pVisible = false;
    using ViewerState::cTopText;
    using ViewerState::mViewNumX;
    using ViewerState::mViewNumY;
    bool pStackToolAll = false;
    using ViewerState::pDoNotSendEvent;

    // n is the start image's position in cImage (0: the first), also with
    // MultiExam, as the exam window passes it.
    void ShowMe(clsImages& cImage, int32_t n, bool EditMode, const String& PatientName, const String& ExamNumber,
                const String& ExamDate, int32_t OnMonitor, int32_t NewSeries, clsImages* orgExamImages, bool MultiExam,
                int32_t CustomReportID, const String& ExamType, int32_t currProtocol, const clsExam& cExam,
                bool bMaxOnMainMonitor);
    void CopyExamHeader(const clsExam& exam);
    void ShowSeries(int32_t SeriesNumber, int32_t ExamID);
    void StopAndClearView();
    void ClearView(int32_t i, bool bSend);
    void RefreshImage(int32_t Focus, int32_t ActiveIndex);
    // The Close button: stops, empties the cells and the cache, stores the settings.
    void cmdClose_Click();

    // Read access for the window's other parts and for tests.
    clsImages& Images() { return *mImage; }
    clsImages* ExamImages() { return mExamImages; }  // the whole exam's list; null before ShowMe
    clsCacheColl& Cache() { return *mCache; }
    clsView& View() { return *cView; }
    const clsExam& Exam() const { return cExam; }
    int32_t Focus() const { return mFocus; }
    int32_t ActiveCell() const { return mActiveCell; }
    bool MultiFrame() const { return mMultiFrame; }
    bool Video() const { return mVideo; }
    bool NM() const { return mNM; }
    bool SeriesAlbum() const { return mSeriesAlbum; }
    bool ManySeries() const { return mManySeries; }
    clsImages* SeriesImages() { return mSeriesImages.get(); }
    double VideoFPS() const { return mVideoFPS; }
    using ViewerState::Cell;  // 1-based; null outside

    // The window's parts, each in its own file, each handed the window's ViewerState.
    ViewerGrid& Grid() { return *grid_; }
    ViewerDisplay& Display() { return *display_; }
    ViewerCine& Cine() { return *cine_; }
    ViewerTopText& TopText() { return *topText_; }

    // Hooks of the window's later parts.
    virtual void LoadWindow();                 // the load handler: configure, lay out, fill
    virtual void ConfigureForMode();           // slider, cache entries, layout from the protocol
    virtual void ActionToAll(int32_t action);  // view action 20: keep drawing objects
    virtual void SyncAlbumToCells();
    // The decoder reads ahead the slices after Focus, the way the user is going.
    void ReadAheadFrom(int32_t Focus);
    // The decoder reads ahead images first..first + count - 1 not decoded yet.
    void ReadAheadImages(int32_t first, int32_t count);
    virtual void UpdateCellWindowText(int32_t cell);
    virtual void ShowCellTopText(int32_t cell);
    virtual void SetRateCombo(float FPS, bool bNotify);
    virtual int32_t GetSpeedMS(const clsImage& image, ICell& view);  // frame time of a multi-frame image
    virtual void MoveClick(int32_t index, int32_t button, bool showFocus);
    virtual void ExpandNMFrames();
    virtual void LoadNMFrames();
    virtual void StoreImageWidthCenter(int32_t Focus, int32_t ww, int32_t wc, int32_t bitCount);
    virtual void ShowSeriesCaption(int32_t cell);
    virtual void CheckSeries(int32_t SeriesNumber);  // the "checkseries" broadcast
    virtual void ApplyStartDisplay() {}              // toolbar, zoom and player as a view of its mode opens

protected:
    void BuildSeriesMenu(const clsImages& cImage);
    void DecideSeriesAlbum();
    void DecideMode();
    void SetUpStack();

    std::unique_ptr<clsImages> mExamCopy;  // the view's own list of the exam's records
    int32_t mOnMonitor = 0;
    bool mEditMode = false;
    int32_t mExamTypeID = 0;
    String mExamType;
    bool mDirty = false;
    int32_t mLastRefreshed = 0;  // the slice RefreshImage showed last: the read-ahead goes on that way
    // The slices ReadAheadFrom asked for last: from, to, the way (0: none asked
    // since the decoder was given another list), and when.
    int32_t aheadFrom_ = 0, aheadTo_ = 0, aheadStep_ = 0;
    uint32_t aheadAtMs_ = 0;
    int32_t mCurrProtocol = 0;

    std::unique_ptr<ViewerGrid> grid_;
    std::unique_ptr<ViewerDisplay> display_;
    std::unique_ptr<ViewerCine> cine_;
    std::unique_ptr<ViewerTopText> topText_;
};

}  // namespace orvoview::viewer
