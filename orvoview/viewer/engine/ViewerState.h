// The state a viewer window's parts share: what the window is built from,
// its image lists, cells, mode and the flags its parts pass between them.
// frmView owns it and hands it to the grid, display, cine and overlay-text
// parts by reference; none of them reaches into the window otherwise.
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

struct ViewerState {
    explicit ViewerState(ViewerParts parts);

    ICell* Cell(int32_t i) const;  // 1-based; null outside

    ViewerParts parts_;
    clsTTRecordColl cTopText;
    int16_t mViewNumX = 1, mViewNumY = 1;
    bool pDoNotSendEvent = false;

    // The images and the exam.
    std::unique_ptr<clsImages> mImage;
    clsImages* mExamImages = nullptr;
    std::unique_ptr<clsImages> mSeriesImages;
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
    bool mHasExtras = false;
    bool mReferenceLine = false;
    int16_t mToolPosition = 2;
    bool mToolsVisible = true, mToolAutoHide = false;
    bool mLoading = false;
    int16_t mLoadedCells = 1;
    bool mLayoutChanged = false;
    int32_t mPresetBitCount = -1;
    bool mSliderByCode = false;
    bool mZoomByCode = false;
    double mVideoFPS = 0;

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
