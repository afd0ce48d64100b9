#include "orvoview/viewer/engine/frmView.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "orvoview/core/mdlSettings.h"
#include "orvoview/viewer/engine/CalibrationUnits.h"
#include "orvoview/viewer/engine/VideoPath.h"
#include "orvoview/viewer/engine/ViewerCine.h"
#include "orvoview/viewer/engine/ViewerDisplay.h"
#include "orvoview/viewer/engine/ViewerGrid.h"
#include "orvoview/viewer/engine/ViewerTopText.h"
#include "platform/forms/core/Conversion.h"
#include "orvoview/core/DicomTags.h"

namespace orvoview::viewer {

using orvo::forms::CStr;

namespace {

// The overlay's font size: 20 per mille of the image's rows, of 512 at least.
constexpr double kFontPerMilleOfRows = 20.0;
constexpr int32_t kFontLeastRows = 512;

// The decoded size that the cache's limit counts.
int64_t PixelBytes(ICell& view) {
    const int64_t bits = std::max(view.ImageBitCount(), 8);
    return int64_t(std::max(view.ImageWidth(), 0)) * std::max(view.ImageHeight(), 0) * ((bits + 7) / 8);
}

int32_t TagPosition(ICell& cell) {
    const String tag = cell.Tag();
    if (tag.empty()) return 0;
    return int32_t(orvo::forms::Val(tag));
}

}  // namespace

frmView::frmView(ViewerParts parts) : ViewerState(std::move(parts)) {
    ViewerState& state = *this;
    grid_ = std::make_unique<ViewerGrid>(*this, state);
    display_ = std::make_unique<ViewerDisplay>(*this, state);
    cine_ = std::make_unique<ViewerCine>(*this, state);
    topText_ = std::make_unique<ViewerTopText>(*this, state);
}

frmView::~frmView() {
    // A window dropped without closing still gives every bitmap back once.
    try {
        if (mCache && mCache->Count() > 0) StopAndClearView();
    } catch (const orvo::forms::RuntimeError&) {}
}

void frmView::CopyExamHeader(const clsExam& exam) {
    cExam.PatientName = exam.PatientName;
    cExam.ExamNumber = exam.ExamNumber;
    cExam.ExamDate = exam.ExamDate;
    cExam.ExamDevice = exam.ExamDevice;
    cExam.ExamType = exam.ExamType;
    cExam.UsersIDName = exam.UsersIDName;
    cExam.Department = exam.Department;
    cExam.AccessionNumber = exam.AccessionNumber;
}

void frmView::ShowMe(clsImages& cImage, int32_t n, bool EditMode, const String& PatientName, const String& ExamNumber,
                     const String& ExamDate, int32_t OnMonitor, int32_t NewSeries, clsImages* orgExamImages,
                     bool MultiExam, int32_t, const String& ExamType, int32_t currProtocol, const clsExam& exam, bool) {
    CopyExamHeader(exam);
    cView = std::make_unique<clsView>();
    if (mExamTypeID) mExamType = ExamType;
    mMultiExam = MultiExam;
    mOnMonitor = OnMonitor;
    mPatientName = PatientName;
    mExamNumber = ExamNumber;
    mExamDate = ExamDate;
    mEditMode = EditMode;
    mNewSeries = NewSeries;
    mCurrProtocol = currProtocol;
    mPresetBitCount = -1;
    mActiveCell = 1;
    mViewNumX = mViewNumY = 1;
    mLoadedCells = 1;
    mFocus = 1;
    mDirty = mLayoutChanged = mMultiFrame = mVideo = mNM = false;

    if (cImage.Count() == 0) orvo::forms::Raise(orvo::forms::errSubscript);  // nothing to show
    // n is a position, with or without several exams.
    const int32_t startPos = n >= 1 && n <= cImage.Count() ? n : 1;
    const int32_t startId = cImage.Item(startPos)->ID();
    mHasExtras = cImage.ReadExtras();
    mImage = std::make_unique<clsImages>();
    // The opener's list is emptied as the exam window closes or opens
    // another exam while this view stays open: the view keeps a list of its
    // own of the same records.
    mExamCopy = std::make_unique<clsImages>((orgExamImages ? *orgExamImages : cImage).Share());
    mExamImages = mExamCopy.get();
    if (orgExamImages) cView->DuplicateImages(*mImage, cImage);
    else cView->GetImages(*mImage, cImage, NewSeries, startPos);
    if (mImage->Count() == 0) orvo::forms::Raise(orvo::forms::errSubscript);

    const int64_t limit = parts_.cacheLimitBytes ? parts_.cacheLimitBytes : int64_t(cView->CacheLimitMB) << 20;
    mCache = std::make_unique<clsCacheColl>(parts_.makeScratch, limit);
    for (int32_t i = 1; i <= mImage->Count(); ++i)
        if (mImage->Item(i)->ID() == startId) {
            mFocus = i;
            break;
        }
    DecideMode();

    pVisible = true;
    mReferenceLine = cView->Protocol().ReferenceLine;
    mLoading = true;
    LoadWindow();
    mLoading = false;
    if (!mVideo) cView->LoadProtocols(mExamTypeID, mExamType, mCurrProtocol);
    if (ICell* c = Cell(mActiveCell)) {
        // A window not on screen cannot take the focus; nothing else depends on it.
        try {
            c->SetFocus();
        } catch (const orvo::forms::RuntimeError&) {}
    }
    BuildSeriesMenu(cImage);
    ShowSeriesCaption(mActiveCell);
    if (mVideo) return;
    if (parts_.toolbar) {
        if (cView->Protocol().TopText) parts_.toolbar->SetValue(kButtonTopText, true);
        if (cView->Protocol().ReferenceLine) parts_.toolbar->SetValue(kButtonReferenceLine, true);
    }
}

void frmView::DecideMode() {
    mMultiFrame = mVideo = mNM = false;
    const clsImage& first = *mImage->Item(1);
    if (first.NOF > 1) {
        mMultiFrame = first.LargeFT() == kFtDicom;
        mVideo = !mMultiFrame;
        mHasExtras = false;
    }
    if (mVideo) return;
    if (mMultiFrame) {
        cView->SetModality(*mImage->Item(mFocus), *parts_.decoder);
        cView->LoadProtocols(mExamTypeID, mExamType, mCurrProtocol);
        cView->Protocol().x = 1;
        cView->Protocol().Y = 1;
        cView->Protocol().PanOutside = false;
        if (cView->mModality == u"NM") {
            mNM = true;
            mMultiFrame = false;
            mSeriesImages = std::make_unique<clsImages>();
            for (const ImagePtr& img : *mImage) mSeriesImages->Add(*img);
            mSeriesAlbum = true;
            ExpandNMFrames();
            mFocus = 1;
            LoadNMFrames();
        }
        return;
    }
    cView->SetModality(*mImage->Item(1), *parts_.decoder);
    cView->LoadProtocols(mExamTypeID, mExamType, mCurrProtocol);
    DecideSeriesAlbum();
}

void frmView::DecideSeriesAlbum() {
    clsImages& source = mNewSeries == -2 ? *mImage : *mExamImages;
    mManySeries = mMultiExam || source.CountSeries() > 1;
    const bool hideImagesAlbum = mManySeries && cView->Protocol().HideImagesAlbum;
    const bool considered = hideImagesAlbum || (cView->AS_ShowSeriesGroup && mManySeries && !cView->AS_HideForModality);
    if (!considered) return;
    if (!(source.Count() > cView->AS_ImagesCountLarge || !cView->AS_HideIfImageCount || mNewSeries > -2 ||
          hideImagesAlbum))
        return;
    mSeriesImages = std::make_unique<clsImages>();
    mSeriesAlbum = true;
    int32_t lastSeries = -1, lastExam = -1;
    for (int32_t m = 1; m <= source.Count(); ++m) {
        const clsImage& img = *source.Item(m);
        if (img.SeriesNumber == lastSeries && img.ExamID == lastExam) continue;
        lastSeries = img.SeriesNumber;
        lastExam = img.ExamID;
        int32_t t = source.GetMiddleInSeries(m, img.SeriesNumber);
        if (t > source.Count() || t < 1) t = m;
        mSeriesImages->Add(*source.Item(t));
    }
}

void frmView::BuildSeriesMenu(const clsImages& cImage) {
    IMenuArray* menu = parts_.seriesMenu;
    if (!menu) return;
    for (int32_t i = menu->Count() - 1; i >= 1; --i) menu->Unload(i);
    menu->SetCaption(0, parts_.texts ? parts_.texts->Text(4796) : u"Show series in view");
    menu->Load(1);
    menu->SetCaption(1, u"-");
    int32_t lastSeries = -9, lastExam = -1, next = 2;
    String examNumber;
    for (const ImagePtr& img : cImage) {
        if (img->SeriesNumber == lastSeries && !(mMultiExam && img->ExamID != lastExam)) continue;
        lastSeries = img->SeriesNumber;
        if (img->ExamID != lastExam) {
            examNumber = img->ExamNumber;
            if (mMultiExam && lastExam >= 0) {
                menu->Load(next);
                menu->SetCaption(next, u"-");
                menu->SetVisible(next, true);
                ++next;
            }
        }
        menu->Load(next);
        if (mMultiExam) menu->SetTag(next, CStr(long(img->ExamID)));
        String caption = CStr(long(img->SeriesNumber)) + u": " + img->SeriesDescription;
        if (mMultiExam) caption += u" E:" + examNumber;
        menu->SetCaption(next, caption);
        menu->SetVisible(next, true);
        lastExam = img->ExamID;
        ++next;
    }
}

void frmView::LoadWindow() { grid_->LoadWindowLayout(); }

void frmView::ConfigureForMode() {
    grid_->ConfigureForMode();  // the zoom list; the first layout is the grid's
    if (mVideo || mMultiFrame) return;
    SetUpStack();
    Cine().ConfigureRateList();
}

void frmView::SetUpStack() {
    if (ISlider* s = parts_.slider) {
        if (mImage->Count() < 2) {
            s->SetEnabled(false);
            s->SetMax(2);
        } else {
            s->SetMax(mImage->Count());
            s->SetEnabled(true);
        }
    }
    mCache->AddMultiFrame(mImage->Count() - mCache->Count());
}

void frmView::ActionToAll(int32_t action) { grid_->ActionToAll(action, 0, 0, 0, 0, 0, 0); }

void frmView::SyncAlbumToCells() { grid_->SyncAlbumToCells(); }

void frmView::MoveClick(int32_t index, int32_t button, bool showFocus) { grid_->MoveClick(index, button, showFocus); }

void frmView::SetRateCombo(float FPS, bool bNotify) { cine_->SetRateCombo(FPS, bNotify); }
int32_t frmView::GetSpeedMS(const clsImage& image, ICell& view) { return cine_->GetSpeedMS(image, view, 0); }
void frmView::ExpandNMFrames() { cine_->ExpandNMFrames(mFocus); }
void frmView::LoadNMFrames() { cine_->LoadNMFrames(); }

void frmView::ShowCellTopText(int32_t cell) { topText_->ShowCellTopText(cell); }
void frmView::ShowSeriesCaption(int32_t cell) { topText_->ShowSeriesCaption(cell); }

void frmView::StoreImageWidthCenter(int32_t Focus, int32_t ww, int32_t wc, int32_t bitCount) {
    display_->StoreImageWidthCenter(Focus, ww, wc, bitCount);
}

void frmView::UpdateCellWindowText(int32_t cell) { display_->UpdateCellWindowText(cell); }

void frmView::CheckSeries(int32_t SeriesNumber) { display_->CheckSeries(SeriesNumber); }

void frmView::Broadcast(const String& key, int32_t index, double value, double value2, double value3) {
    int16_t idx = int16_t(index);
    if (key == u"zoom") display_->SetProperty(key, idx, value, value2, value3);
    else display_->SetProperty(key, idx, value);
}

void frmView::ShowLevelWidth() { display_->ShowLevelWidth(); }

void frmView::ShowCaption(float ww, float wc, float lutParameter, int32_t lutType) {
    display_->ShowCaption(ww, wc, lutParameter, lutType);
}

void frmView::StoreCellOverlay(int32_t cell) { display_->StoreCellOverlay(cell); }

void frmView::StoreSeriesWidthCenter(int32_t SerNum, int32_t ww, int32_t wc, int32_t bitCount, bool all) {
    display_->StoreSeriesWidthCenter(SerNum, ww, wc, bitCount, all);
}

void frmView::StoreSeriesLut(int32_t SerNum, int32_t lutType, float lutParameter, int32_t bitCount) {
    display_->StoreSeriesLut(SerNum, lutType, lutParameter, bitCount);
}

void frmView::StoreCellImageInCache(int32_t cell, bool bForceAttributes) {
    display_->StoreCellImageInCache(int16_t(cell), bForceAttributes);
}

void frmView::RefreshSameImageCells(int32_t cell, std::vector<int32_t>& done) {
    display_->RefreshSameImageCells(int16_t(cell), done);
}

void frmView::MoveStackImageAll(int32_t index, int32_t direction) { cine_->MoveStackImageAll(index, direction); }

bool frmView::IfImageLocalizer(int32_t imageId) {
    IScout* scout = parts_.topTextParts.scout;  // a window without localizer geometry has none
    return scout && scout->IfImageLocalizer(imageId);
}

// The transforms are the menus' (the form's); the engine alone has none.
void frmView::TransformImage(int32_t, int32_t, std::vector<int32_t>&) {}

// Sharing and receiving drawing objects is the form's; an engine alone keeps them in its cells.
void frmView::ShareOverlay(int32_t, int32_t) {}
void frmView::RefreshOverlay2(int16_t, int32_t, const ByteVariant&, int32_t) {}

void frmView::SetToolPosition(int16_t, bool) {}
void frmView::LoadLabeler() {}
void frmView::ClearScout() {}

namespace {

// Slices asked for at once while stepping through a stack, and their most
// bytes together. Each request wakes the decoding thread, which costs the
// interface thread more than a slice's other steps on some machines (tens of
// microseconds in a virtual machine): asked a few at a time, it is woken once
// every few steps. Larger slices are asked one at a time.
constexpr int32_t kAheadSlices = 8;
constexpr int64_t kAheadBytes = int64_t(16) << 20;
// Slices asked again once fewer than this many of the next ones were asked:
// the thread may take a millisecond to find a new list, and a slice asked only
// a step before it is needed was found not yet begun, every few lists; the
// decoder took that for a thread falling behind, and left the user's next
// dozens of slices to the interface thread.
constexpr int32_t kAheadLead = 5;
// The decoder lets an image it read ahead go two seconds after: slices asked
// longer ago than this are asked again.
constexpr uint32_t kAheadFreshMs = 1000;

// Slice p's pixels are in the frame cache: nothing to read ahead.
bool Cached(clsCacheColl& cache, int32_t p) { return p <= cache.Count() && cache.Item(p).hBitmap; }

}  // namespace

void frmView::ReadAheadFrom(int32_t Focus) {
    // The next slices the way the user is going (onwards at first), while they are of the same series.
    const int32_t step = Focus < mLastRefreshed ? -1 : 1, next = Focus + step;
    if (next < 1 || next > mImage->Count()) return;
    const clsImage& now = *mImage->Item(Focus);
    const auto asked = [&](int32_t p) { return step * (p - aheadFrom_) >= 0 && step * (aheadTo_ - p) >= 0; };
    const uint32_t at = parts_.clock ? parts_.clock->Milliseconds() : SteadyClock().Milliseconds();
    const int64_t bytes = int64_t(now.Width) * now.Height * ((std::max<int32_t>(now.BitCount, 8) + 7) / 8);
    const int32_t slices = bytes > 0 && bytes * kAheadSlices <= kAheadBytes ? kAheadSlices : 1;
    const auto inSeries = [&](int32_t p) {
        if (p < 1 || p > mImage->Count()) return false;
        const clsImage& then = *mImage->Item(p);
        return then.SeriesNumber == now.SeriesNumber && then.ExamID == now.ExamID;
    };
    // The next ones, up to the series' end, were asked lately: they are being read, or are held.
    bool lead = step == aheadStep_ && at - aheadAtMs_ < kAheadFreshMs;
    for (int32_t k = 0, p = next; lead && k < std::min(kAheadLead, slices + 1) && inSeries(p); ++k, p += step)
        lead = asked(p);
    if (lead) return;
    std::vector<String> files;
    int32_t last = 0;
    for (int32_t p = next; std::abs(p - Focus) <= slices && inSeries(p); p += step) {
        last = p;
        if (!Cached(*mCache, p)) files.push_back(mImage->Item(p)->FileName);
    }
    if (!last) return;
    if (!files.empty()) parts_.decoder->ReadAhead(files);
    aheadFrom_ = next;
    aheadTo_ = last;
    aheadStep_ = step;
    aheadAtMs_ = at;
}

void frmView::ReadAheadImages(int32_t first, int32_t count) {
    std::vector<String> files;
    for (int32_t p = std::max(first, 1); p < first + count && p <= mImage->Count(); ++p)
        if (!Cached(*mCache, p)) files.push_back(mImage->Item(p)->FileName);
    if (!files.empty() && parts_.decoder) parts_.decoder->ReadAhead(files);
    aheadStep_ = 0;  // the decoder's list is this one now
}

void frmView::RefreshImage(int32_t Focus, int32_t ActiveIndex) {
    const int32_t index = ActiveIndex ? ActiveIndex : mActiveCell;
    if (index < 1) return;
    clsImage& record = *mImage->Item(Focus);  // raises 9 outside the list

    if (mVideo) {
        IMediaPlayer& player = *parts_.player;
        const bool playing = player.PlayState() == 2;
        const auto path = CheckedVideoPath(record.FileName, parts_.mediaRoot);
        const bool opened = path && player.Open(*path);
        if (parts_.slider) parts_.slider->SetMax(record.NOF);
        const double d0 = opened ? player.DurationSeconds() : 0;
        if (d0 > 0) {
            if (parts_.toolbar) parts_.toolbar->SetEnabled(kButtonPlay, true);
            const double d1 = player.DurationFrames();
            player.SetRate(1.0);
            mVideoFPS = 0;
            SetRateCombo(float(d1 / d0), true);
            mVideoFPS = d1 / d0;
            if (playing) {
                if (parts_.slider) parts_.slider->SetValue(1);
                player.Play();
            } else {
                player.Stop();
                player.SetCurrentPosition(0.0);
                mSliderByCode = true;
                if (parts_.slider) parts_.slider->SetValue(1);
                mSliderByCode = false;
            }
        } else {
            // No duration (or a name that is not a local file of the CD): nothing plays.
            if (parts_.slider) parts_.slider->SetValue(1);
            if (parts_.toolbar) parts_.toolbar->SetEnabled(kButtonPlay, false);
        }
        player.SetTag(CStr(long(Focus)));
        return;
    }

    if (!mLoading) ActionToAll(20);
    ICell* cellPtr = Cell(index);
    if (!cellPtr) orvo::forms::Raise(orvo::forms::errSubscript);
    ICell& cell = *cellPtr;
    IImageDecoder& decoder = *parts_.decoder;
    ICell* templ = nullptr;

    if (mMultiFrame) {
        ITimer* timer = parts_.cineTimer;
        const bool running = timer && timer->Enabled();
        if (timer) timer->SetEnabled(false);
        if (mCache->Count() > 0) mCache->Clear();  // frames lent to the cell come back first
        record.NoPicture = !decoder.LoadImage(record);
        // An exam file may claim more frames than the file holds.
        const AttrValue frames = decoder.View().GetAttributeValue(dicomtag::NumberOfFrames, 0);
        double fileFrames = 0;
        if (const double* f = std::get_if<double>(&frames)) fileFrames = *f;
        if (const String* t = std::get_if<String>(&frames)) fileFrames = orvo::forms::Val(*t);  // IS may come as text
        if (fileFrames >= 1 && fileFrames < record.NOF) record.NOF = int32_t(fileFrames);
        mCache->AddMultiFrame(std::max(record.NOF, 1));
        Handle h = 0, a = 0;
        BitInfo bi;
        const int64_t bytes = PixelBytes(decoder.View());
        decoder.View().DetachImage(h, bi, a, true);
        mCache->Update(h, bi, 1, 0, false, bytes);
        mSliderByCode = true;
        if (ISlider* s = parts_.slider) {
            s->SetValue(1);
            if (record.NOF < 2) {
                s->SetEnabled(false);
            } else {
                s->SetMax(record.NOF);
                s->SetEnabled(true);
            }
        }
        mSliderByCode = false;
        const int32_t bits = cell.ImageBitCount();
        const float ww = cell.WindowWidth(), wc = cell.WindowCenter();
        mCache->ReturnLoan(cell);
        decoder.LoadImageTo(cell, record, false);
        mCache->MarkOwnImage(cell);
        if (cell.ImageBitCount() == bits) cell.SetWindowWidthCenter(ww, wc);
        const int32_t t = GetSpeedMS(record, cell);
        if (t > 0 && timer) {
            timer->SetInterval(kTimerFrameTick);
            SetRateCombo(1000.0f / float(t), true);
        }
        if (running) timer->SetEnabled(true);
    } else {
        cell.SetForceOffscreenBitmap(true);
        if (cell.IsImage()) {
            const int32_t shown = TagPosition(cell);
            if (cell.ActiveTool() == plkToolStack && shown >= 1 && shown <= mImage->Count() &&
                mImage->Item(shown)->SeriesNumber == record.SeriesNumber)
                StoreImageWidthCenter(Focus, int32_t(std::nearbyint(cell.WindowWidth())),
                                      int32_t(std::nearbyint(cell.WindowCenter())), cell.ImageBitCount());
            mCache->ReturnLoan(cell);
        } else if (index != 1 && !mLoading) {
            for (int32_t c = 1; c < index && !templ; ++c) {
                ICell* other = Cell(c);
                const int32_t pos = other && other->IsImage() ? TagPosition(*other) : 0;
                if (pos >= 1 && pos <= mImage->Count() && mImage->Item(pos)->SeriesNumber == record.SeriesNumber)
                    templ = other;
            }
            if (!templ && Cell(1) && Cell(1)->IsImage()) templ = Cell(1);
        }
        if (mCache->Count() < mImage->Count()) mCache->AddMultiFrame(mImage->Count() - mCache->Count());
        if (!mCache->Item(Focus).hBitmap) {
            if (mNM) {
                decoder.View().LoadAttributes(record.FileName);
                decoder.View().LoadFrame(Focus);
            } else {
                record.NoPicture = !decoder.LoadImage(record);  // the no-picture image on failure
            }
            if (record.LutType == plkLutLinear) {
                record.LutType = decoder.View().LutType();
                record.LutParameter = decoder.View().LutParameter();
            }
            Handle h = 0, a = 0;
            BitInfo bi;
            const int64_t bytes = PixelBytes(decoder.View());
            decoder.View().DetachImage(h, bi, a, false);
            mCache->Update(h, bi, Focus, a, false, bytes);
        }
        if (mCache->Item(Focus).hBitmap) mCache->Lend(cell, Focus);
        if (!mNM && !mLoading) ReadAheadFrom(Focus);
        mLastRefreshed = Focus;
    }

    // Common steps.
    const ControlScale scale = ImageCalibration(record);
    cell.SetMetricCalibration(scale.x, scale.y, scale.unit);
    cell.LoadObjects(record.Overlay);
    cell.SetTag(CStr(long(Focus)));
    if (templ) {
        cell.SetZoom(templ->Zoom());
        if (mZoomByCode) cell.SetStretch(templ->Stretch());
        mZoomByCode = false;
        cell.Pan(templ->DibLeft(), templ->DibTop());
        cell.SetActiveTool(templ->ActiveTool());
    }
    SyncAlbumToCells();
    if (record.NoPicture) {
        // The no-picture image keeps its own window and table: the record's are for the file's pixels.
        cell.SetWindowWidthCenter(0, 0);
        cell.SetLutType(plkLutLinear);
    } else {
        cell.SetWindowWidthCenter(float(record.TempWW), float(record.TempWC));
        if (record.LutType != plkLutLinear) cell.SetLutParameter(record.LutParameter);
        cell.SetLutType(record.LutType);
    }
    cell.SetFontSize(double(std::max(kFontLeastRows, cell.ImageHeight())) * kFontPerMilleOfRows / 1000.0);
    cell.SetSharpness(cView->Protocol().Sharpness);
    cell.Invalidate();
    // The texts with the window the cell now has, each sent once.
    topText_->ShowCellTopText(index, true);
}

void frmView::ClearView(int32_t i, bool) {
    ICell* cell = Cell(i);
    if (!cell) return;
    cell->SetTag(u"");
    if (cell->IsImage()) {
        mCache->ReturnLoan(*cell);  // a borrowed bitmap goes back; the cell's own is deleted by Clear
        cell->Clear();
    }
    mCache->ReturnLoan(*cell);
    cell->RemoveTopTextAll();
    cell->SetActiveTool(plkToolNone);
    cell->SetTag(u"");
}

void frmView::StopAndClearView() {
    if (!mVideo && cView) {
        cView->ToolAutoHide = mToolAutoHide;
        cView->ToolVisible = mToolsVisible;
        cView->ToolPosition = mToolPosition;
    }
    if (mDirty) ActionToAll(20);
    const int32_t cells = std::min<int32_t>(int32_t(mViewNumX) * mViewNumY, int32_t(parts_.cells.size()));
    for (int32_t i = 1; i <= std::max(cells, 1); ++i) ClearView(i, false);
    for (int32_t i = cells + 1; i <= int32_t(parts_.cells.size()); ++i) ClearView(i, false);
    // A cache entry the scratch control refuses is reported once the rest is
    // freed too: the close would otherwise leave the decoder's image behind.
    std::optional<orvo::forms::RuntimeError> failed;
    if (mCache->Count() > 0) {
        try {
            mCache->Clear();
        } catch (const orvo::forms::RuntimeError& e) {
            failed = e;
        }
    }
    // The decoder keeps an attribute list after a multi-frame detach; it never holds a cached bitmap.
    if (parts_.decoder) parts_.decoder->View().Clear();
    if (failed) throw *failed;
}

void frmView::ShowSeries(int32_t SeriesNumber, int32_t ExamID) {
    const int32_t index = mImage->GetIndexForSeries(SeriesNumber, ExamID);
    if (index) {
        MoveClick(index, parts_.toolbar && parts_.toolbar->Value(kButtonStack) ? 1 : 2, true);
        return;
    }
    if (parts_.cineTimer && parts_.cineTimer->Enabled()) {
        if (parts_.toolbar) parts_.toolbar->SetValue(kButtonPlay, false);
        parts_.cineTimer->SetEnabled(false);
    }
    const int32_t examIndex = mExamImages ? mExamImages->GetIndexForSeries(SeriesNumber, ExamID) : 0;
    if (!examIndex) return;
    const bool wasVideo = mVideo, wasMulti = mMultiFrame;
    const int16_t cellsX = mViewNumX, cellsY = mViewNumY;  // the cells as they stand
    StopAndClearView();
    // The chosen series is of another kind: the view's list is rebuilt from
    // the exam's around it and the mode decided again.
    mImage = std::make_unique<clsImages>();
    cView->GetImages(*mImage, *mExamImages, -2, examIndex);
    if (mImage->Count() == 0) return;
    mFocus = std::max(1, mImage->GetIndexForSeries(SeriesNumber, ExamID));
    const clsImage& first = *mImage->Item(1);
    mMultiFrame = first.NOF > 1 && first.LargeFT() == kFtDicom;
    mVideo = first.NOF > 1 && !mMultiFrame;
    const bool modeChanged = mVideo != wasVideo || mMultiFrame != wasMulti;
    // A new kind of image takes its modality's protocol (a view opened on a
    // video never read one; a multi-frame view's is one cell).
    if (modeChanged && !mVideo && parts_.decoder) {
        cView->mModality.clear();  // the new series' own
        cView->SetModality(*mImage->Item(mFocus), *parts_.decoder);
        cView->LoadProtocols(mExamTypeID, mExamType, mCurrProtocol);
        if (mMultiFrame) {
            cView->Protocol().x = cView->Protocol().Y = 1;
            cView->Protocol().PanOutside = false;
        }
    }
    if (!mVideo && !mMultiFrame) DecideSeriesAlbum();
    if (modeChanged) ConfigureForMode();
    mActiveCell = 1;
    if (mVideo) {
        mViewNumX = mViewNumY = 1;
        RefreshImage(mFocus, 0);
    } else {
        // The grid is laid out again from the cells as they stand: a multi-frame
        // series shows in one cell, a stack on its protocol's grid (or the grid
        // it had when the mode stays), and a page from the chosen image fills it.
        int32_t x = cellsX, y = cellsY;
        if (mMultiFrame) x = y = 1;
        else if (modeChanged)
            x = std::max<int32_t>(1, cView->Protocol().x), y = std::max<int32_t>(1, cView->Protocol().Y);
        if (int64_t(x) * y > ViewerGrid::kMaxCells) x = y = 1;
        mViewNumX = cellsX, mViewNumY = cellsY;
        if (!mMultiFrame) SetUpStack();
        grid_->SetCellGrid(x, y, 0, 0, false);
        if (mMultiFrame) {
            grid_->ShowImageAndFilter(mFocus, true, true);
        } else {
            grid_->MoveImage(mFocus, 2, 0, 0, 0);  // the page starts at the series, as a move within the list does
        }
    }
    // Another kind of image: the toolbar, zoom and player as a view of that kind opens with them.
    if (modeChanged) ApplyStartDisplay();
    CheckSeries(mImage->Item(1)->SeriesNumber);
}

void frmView::cmdClose_Click() {
    if (mVideo && parts_.player) parts_.player->Stop();
    if (parts_.cineTimer) parts_.cineTimer->SetEnabled(false);
    // The query-unload handler's part.
    if (mVideo) {
        SettingsSet(kStoreUser, kViewSection, u"ZoomAVI", double(cView->ZoomIndexAVI));
    } else {
        StopAndClearView();
        cView->Store();
    }
    pVisible = false;
}

}  // namespace orvoview::viewer
