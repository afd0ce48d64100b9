// The viewer window's cell engine: its data model, opening (ShowMe) with the
// choice of images and display mode, showing an image in a cell
// (RefreshImage), switching series, emptying cells and closing. Qt-free: the
// cells, decoder, controls and services come in through ViewerParts. What
// later parts of the window do (paging, window/level, overlay texts, cine)
// enters through the virtual hooks, which do the least by default.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "orvoview/records/clsExam.h"
#include "orvoview/records/clsImages.h"
#include "orvoview/viewer/engine/ViewerControls.h"
#include "orvoview/viewer/engine/ViewerServices.h"
#include "orvoview/viewer/engine/ViewerTopTextParts.h"
#include "orvoview/viewer/engine/clsCacheColl.h"
#include "orvoview/viewer/engine/clsTTRecordColl.h"
#include "orvoview/viewer/engine/clsView.h"

namespace orvoview::viewer {

class ViewerGrid;
class ViewerDisplay;
class ViewerCine;
class ViewerTopText;
struct GridControls;

// What a window is built from. Pointers may be null where a mode does not
// use the control (tests leave out what they do not look at).
struct ViewerParts {
    std::vector<ICell*> cells;  // VImage1(1..n): cells[0] is cell 1
    IImageDecoder* decoder = nullptr;
    CellFactory makeScratch;  // the cache's scratch control
    ISlider* slider = nullptr;
    ICombo* rate = nullptr;
    IToolbar* toolbar = nullptr;
    IMediaPlayer* player = nullptr;
    ITimer* cineTimer = nullptr;
    IAlbum* album = nullptr;
    IMenuArray* seriesMenu = nullptr;
    ITexts* texts = nullptr;
    String mediaRoot;             // videos are played only from inside this folder (the CD)
    int64_t cacheLimitBytes = 0;  // 0: the viewer setting CacheLimitMB
    // Cine and stack stepping.
    IClock* clock = nullptr;              // the multimedia clock (timeGetTime)
    ILocale* locale = nullptr;            // decimal separator of an added frame rate
    IOptionGroup* optAll = nullptr;       // OptAll(0..2): All, Selected, Series
    ICaption* positionPanel = nullptr;    // VPanel1(6)
    IButtonArray* moveButtons = nullptr;  // cmdMove
    // Grid: new cells, focus frame, zoom list, album layout, side column (ViewerGridControls.h).
    GridControls* grid = nullptr;
    // Display: the open viewer windows, the window/level bar, its caption and preset menu.
    IViewerRegistry* viewers = nullptr;    // null: this window alone
    IGrayBar* grayBar = nullptr;           // GrayLevel
    ICaption* levelCaption = nullptr;      // pbMain(30)
    IMenuArray* levelWidthMenu = nullptr;  // mnuLevelWidth
    // Overlay text: localizer object and menu, series caption and album, the form's font.
    TopTextParts topTextParts;
};

class frmView {
public:
    explicit frmView(ViewerParts parts);
    virtual ~frmView();
    frmView(const frmView&) = delete;
    frmView& operator=(const frmView&) = delete;

    // Public variables.
    bool pVisible = false;
    clsTTRecordColl cTopText;
    int16_t mViewNumX = 1, mViewNumY = 1;
    bool pStackToolAll = false;
    bool pDoNotSendEvent = false;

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
    ICell* Cell(int32_t i) const;  // 1-based; null outside

    // The window's parts, each in its own file, with access to its state.
    ViewerGrid& Grid() { return *grid_; }
    ViewerDisplay& Display() { return *display_; }
    ViewerCine& Cine() { return *cine_; }
    ViewerTopText& TopText() { return *topText_; }

protected:
    friend class ViewerGrid;
    friend class ViewerDisplay;
    friend class ViewerCine;
    friend class ViewerTopText;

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

    void BuildSeriesMenu(const clsImages& cImage);
    void DecideSeriesAlbum();
    void DecideMode();
    void SetUpStack();

    ViewerParts parts_;
    std::unique_ptr<clsImages> mImage;
    clsImages* mExamImages = nullptr;
    std::unique_ptr<clsImages> mSeriesImages;
    std::unique_ptr<clsImages> mExamCopy;  // the view's own list of the exam's records
    bool mSeriesAlbum = false, mManySeries = false;
    int32_t mFocus = 1;
    int32_t mActiveCell = 1;
    bool mMultiFrame = false, mVideo = false, mNM = false;
    std::unique_ptr<clsCacheColl> mCache;
    std::unique_ptr<clsView> cView;
    clsExam cExam;
    bool mMultiExam = false;
    int32_t mNewSeries = -2;
    String mPatientName, mExamNumber, mExamDate;
    int32_t mOnMonitor = 0;
    bool mEditMode = false;
    int32_t mExamTypeID = 0;
    String mExamType;
    bool mHasExtras = false;
    bool mReferenceLine = false;
    bool mDirty = false;
    int16_t mToolPosition = 2;
    bool mToolsVisible = true, mToolAutoHide = false;
    bool mLoading = false;
    int16_t mLoadedCells = 1;
    bool mLayoutChanged = false;
    int32_t mPresetBitCount = -1;
    bool mSliderByCode = false;
    bool mZoomByCode = false;
    int32_t mLastRefreshed = 0;  // the slice RefreshImage showed last: the read-ahead goes on that way
    // The slices ReadAheadFrom asked for last: from, to, the way (0: none asked
    // since the decoder was given another list), and when.
    int32_t aheadFrom_ = 0, aheadTo_ = 0, aheadStep_ = 0;
    uint32_t aheadAtMs_ = 0;
    double mVideoFPS = 0;
    int32_t mCurrProtocol = 0;

    std::unique_ptr<ViewerGrid> grid_;
    std::unique_ptr<ViewerDisplay> display_;
    std::unique_ptr<ViewerCine> cine_;
    std::unique_ptr<ViewerTopText> topText_;

    // Cine and stack stepping.
    int32_t mCinePos = 0;  // the slider position: image index (stacks) or frame number (multi-frame)

    // Grid: layouts, paging, zoom list.
    int32_t mKeepImage = 0;                          // image a relayout makes active again
    std::vector<std::array<int32_t, 2>> mCellEdges;  // per cell from 1: neighbour bits, stack edge code
    int16_t mMouseCell = 0;
    bool mZoomQuiet = false;
    int16_t mZoomIndex = 0;
    bool mShowTopText = false;
    bool mLayoutDone = false;

    // Wheel step: the image the last slider scroll showed in full (album focus, level, caption); 0 when none.
    int32_t mSliderShown = 0;
};

}  // namespace orvoview::viewer
