// The viewer window's cell engine: its data model, opening (ShowMe) with the
// choice of images and display mode, showing an image in a cell
// (RefreshImage), switching series, emptying cells and closing. Qt-free: the
// cells, decoder, controls and services come in through ViewerParts. What
// later parts of the window do (paging, window/level, overlay texts, cine)
// and what the form adds (menus, drawing-object sharing, localizer lines)
// enters through the virtual hooks: the window's one way to reach its parts.
// Each default is what the engine's own part does, or nothing where the form
// alone can act; the form's window class and tests override them.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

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

    // Hooks the grid's layouts, pages and view actions call.
    // The view property broadcast (SetProperty) of a key the grid sends; only "zoom" carries three values.
    virtual void Broadcast(const String& key, int32_t index, double value, double value2, double value3);
    virtual void ShowLevelWidth();
    virtual void ShowCaption(float ww, float wc, float lutParameter, int32_t lutType);
    virtual void StoreCellOverlay(int32_t cell);
    virtual void StoreSeriesWidthCenter(int32_t SerNum, int32_t ww, int32_t wc, int32_t bitCount, bool all);
    virtual void StoreSeriesLut(int32_t SerNum, int32_t lutType, float lutParameter, int32_t bitCount);
    // The cell's processed image goes back into the cache.
    virtual void StoreCellImageInCache(int32_t cell, bool bForceAttributes);
    // Cells showing the cell's image take the processed one; they join done.
    virtual void RefreshSameImageCells(int32_t cell, std::vector<int32_t>& done);
    virtual void MoveStackImageAll(int32_t index, int32_t direction);
    // Whether an image is a localizer, which series pages pass over: the localizer object knows.
    virtual bool IfImageLocalizer(int32_t imageId);
    // View action 29 on one cell (the transform menu's); each cell it reaches joins done.
    virtual void TransformImage(int32_t code, int32_t cell, std::vector<int32_t>& done);

    // Hooks the display part calls, in this window or as a broadcast's receiver.
    // The cell's drawing objects go to the other cells and windows of its image.
    virtual void ShareOverlay(int32_t cell, int32_t CalibrationID);
    // The "refreshoverlay" broadcast: objects of an image from a window's cell (0: another window's).
    virtual void RefreshOverlay2(int16_t index, int32_t ImageID, const ByteVariant& objects, int32_t CalibrationID);
    virtual void SetToolPosition(int16_t position, bool visible);  // the "showtoolbar" broadcast
    virtual void LoadLabeler();                                    // the labeler menu from the labeler text
    virtual void ClearScout();                                     // an empty cell made active: no localizer lines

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
