// Nuclear-medicine frames: one record per frame of the chosen file, every
// frame decoded into the frame cache at once, a window per group of frames
// and a 64 x 64 album thumbnail per frame.
#include <algorithm>
#include <cmath>

#include "orvoview/core/mdlDatabaseClassInterface.h"
#include "orvoview/viewer/engine/FrameDecode.h"
#include "orvoview/viewer/engine/NMFrames.h"
#include "orvoview/viewer/engine/ViewerCine.h"
#include "orvoview/viewer/engine/ViewerGrid.h"
#include "orvoview/viewer/engine/ViewerGridControls.h"
#include "orvoview/viewer/engine/frmView.h"
#include "platform/forms/core/Conversion.h"
#include "platform/win32/winbase.h"
#include "orvoview/core/DicomTags.h"

namespace orvoview::viewer {

using orvo::forms::RuntimeError;

namespace {

// DICOM's SOP class for nuclear-medicine images. Only a file of this class gets frame groups, a
// window per group and thumbnails; other files keep their own window.
constexpr const char16_t* kNMImageStorage = u"1.2.840.10008.5.1.4.1.1.20";
constexpr int32_t kThumbnailSize = 64;

// An absent value becomes NaN rather than 0, so the callers' isfinite tests can tell a missing
// attribute from a real zero.
double Numeric(const AttrValue& v) {
    if (const double* d = std::get_if<double>(&v)) return *d;
    if (const String* t = std::get_if<String>(&v)) return orvo::forms::Val(*t);
    return std::nan("");  // absent
}

String Text(const AttrValue& v) {
    if (const String* t = std::get_if<String>(&v)) return *t;
    return {};
}

// The vector the Frame Increment Pointer's last value names, at most `frames` values.
std::vector<double> GroupingVector(ICell& d, int32_t frames) {
    std::vector<double> vector;
    const int32_t c = d.AttributeCount(dicomtag::FrameIncrementPointer);
    if (c <= 0) return vector;
    // Attribute values are indexed from 0, so c - 1 is the last one. The result is itself a tag
    // number, naming the attribute that holds the vector.
    const double t = Numeric(d.GetAttributeValue(dicomtag::FrameIncrementPointer, c - 1));
    // NaN, zero, fractions and numbers wider than 32 bits cannot be a tag; the empty vector
    // returned then means there is nothing to group by.
    if (!std::isfinite(t) || t == 0 || t != std::trunc(t) || std::fabs(t) > UINT32_MAX) return vector;
    // The cast goes through int64 and uint32 because converting a double above INT32_MAX straight
    // to int32_t is undefined; this way the 32 bits of the tag are kept.
    const int32_t tag = int32_t(uint32_t(int64_t(t)));
    const int32_t m = std::min(d.AttributeCount(tag), frames);
    for (int32_t k = 0; k < m; ++k) vector.push_back(Numeric(d.GetAttributeValue(tag, k)));
    return vector;
}

}  // namespace

// Fills mImage from record p of the series list, counted from 1. A p out of range returns before
// mImage is touched. LoadNMFrames takes its frame count and file name from the result, so this
// must run first.
void ViewerCine::ExpandNMFrames(int32_t p) {
    clsImages* series = state_.mSeriesImages.get();
    if (!series || p < 1 || p > series->Count()) return;
    clsImage& file = *series->Item(p);
    int32_t frames = std::max(file.NOF, 1);
    // The exam data may claim more frames than the file holds.
    if (state_.parts_.decoder) {
        try {
            ICell& d = state_.parts_.decoder->View();
            d.LoadAttributes(file.FileName);
            const double inFile = Numeric(d.GetAttributeValue(dicomtag::NumberOfFrames, 0));
            // The file's count can only lower the record's: a record of 60 frames with 48 in the
            // file gives 48, while 100 in the file leaves 60. NaN from an absent attribute changes
            // nothing.
            if (std::isfinite(inFile) && inFile >= 1 && inFile < frames) frames = int32_t(inFile);
        } catch (const RuntimeError& e) {
            LogError(u"frmView.ExpandNMFrames", e.Number(), e.Description());
            frames = 1;  // nothing to read: LoadNMFrames reports it
        }
    }
    // Refilled in place: the album may hold the list.
    clsImages& list = *state_.mImage;
    list.Clear();
    for (int32_t i = 1; i <= frames; ++i) {
        file.CurrentFrame = i;
        list.Add(file);
    }
    file.CurrentFrame = frames;
}

// Decodes record i into cache slot i, then sets windows and thumbnails. Record and slot numbers
// must stay paired throughout. A failure on the first frame is thrown to the caller; later
// failures only drop their own frame.
void ViewerCine::LoadNMFrames() {
    clsImages& images = *state_.mImage;
    clsCacheColl& cache = *state_.mCache;
    const int32_t n = images.Count();
    if (cache.Count() > 0) cache.Clear();
    cache.AddMultiFrame(n);
    if (n < 1 || !state_.parts_.decoder) return;
    ICell& d = state_.parts_.decoder->View();
    const String file = images.Item(1)->FileName;
    d.LoadAttributes(file);
    // Read before the loop, while the attributes just loaded are still in the decoder.
    const bool nmStorage = Text(d.GetAttributeValue(dicomtag::SOPClassUID, 0)) == kNMImageStorage;

    NMGrouping grouping;
    std::vector<float> low, high;
    std::vector<int32_t> failed;
    for (int32_t i = 1; i <= n; ++i) {
        clsImage& record = *images.Item(i);
        Handle h = 0, a = 0;
        BitInfo bi;
        int64_t bytes = 0;
        try {
            if (nmStorage && i >= 2) d.LoadAttributes(file);  // the previous detach took them
            // Grouping and speed need the file's attributes, so they are worked out before the
            // first detach. The range vectors get at least one entry, which keeps the clamp on the
            // group index below valid.
            if (i == 1) {
                if (nmStorage) grouping = GroupNMFrames(GroupingVector(d, n), n);
                cRealTime->Speed = GetSpeedMS(*images.Item(1), d, 0);
                low.assign(size_t(std::max(grouping.count, 1)), 0);
                high.assign(size_t(std::max(grouping.count, 1)), 0);
            }
            d.LoadFrame(i);
            bytes = FrameBytes(d);
            if (nmStorage) {
                const int32_t g = grouping.group[size_t(i - 1)];
                // With groups 1, 1, 2, 2, frame 3 opens group 2 and sets its range outright.
                // Compared with the initial 0 instead, a minimum of 50 would be lost.
                const bool first = i == 1 || grouping.group[size_t(i - 2)] != g;
                // The group takes the place of the series number, so stack stepping that keeps to
                // a series keeps to the group.
                record.SeriesNumber = g;
                const float lo = d.DensityMin(), hi = d.DensityMax();
                if (first || lo < low[size_t(g - 1)]) low[size_t(g - 1)] = lo;
                if (first || hi > high[size_t(g - 1)]) high[size_t(g - 1)] = hi;
            }
            d.DetachImage(h, bi, a, !nmStorage);
        } catch (const RuntimeError& e) {
            // A frame cut off or unreadable is left out of the view.
            LogError(u"frmView.LoadNMFrames", e.Number(), e.Description());
            failed.push_back(i);
            if (i == 1) throw;  // not even the first frame: nothing to show
            continue;
        }
        cache.Update(h, bi, i, a, false, bytes);
    }
    // Removed from the back, since each removal shifts the later entries: with 2 and 5 failed,
    // taking out 5 first leaves 2 correct. Both lists lose the same index, so records and slots
    // still match.
    for (auto it = failed.rbegin(); it != failed.rend(); ++it) {
        cache.Remove(*it);
        images.Remove(*it);
    }

    const clsImage& first = *images.Item(1);
    // Copied out before the loop, because the loop overwrites the window of this first record as
    // well.
    const int32_t fileWidth = first.WindowWidth, fileCenter = first.WindowCenter;
    for (const ImagePtr& record : images) {
        NMWindow w{float(fileWidth), float(fileCenter)};
        if (nmStorage) {
            const size_t g = size_t(std::clamp(record->SeriesNumber, 1, int32_t(low.size())) - 1);
            w = NMGroupWindow(low[g], high[g], fileWidth, fileCenter);
        }
        record->WindowWidth = record->TempWW = orvo::forms::RoundHalfEven(w.width);
        record->WindowCenter = record->TempWC = orvo::forms::RoundHalfEven(w.center);
    }
    if (!nmStorage || !state_.parts_.makeScratch) return;

    // Thumbnails: each frame windowed in the decoder, then scaled in a second control.
    std::unique_ptr<ICell> small = state_.parts_.makeScratch();
    if (!small) return;
    for (int32_t i = 1; i <= images.Count(); ++i) {
        clsImage& record = *images.Item(i);
        try {
            if (!cache.Item(i).hBitmap) continue;  // freed by the cache's limit: no thumbnail
            // The cached image is only lent to the decoder for windowing, and must go back before
            // the next frame is lent.
            cache.Lend(d, i);
            d.SetWindowWidthCenter(float(record.WindowWidth), float(record.WindowCenter));
            const uint32_t preview = d.GetPreviewDib();
            cache.ReturnLoan(d);
            if (!preview) continue;
            small->LoadDib(preview);  // the control frees the DIB
            small->Resample(kThumbnailSize, kThumbnailSize, true, plkBilinear);
            const uint32_t thumb = small->GetPreviewDib();
            // The record owns its thumbnail as a global memory block, so the old one is freed
            // before the new handle replaces it.
            if (record.Dib) GlobalFree(record.Dib);
            record.Dib = thumb;
        } catch (const RuntimeError& e) {
            // Reached from any step of the try block, so this also runs when the scaling control
            // fails after the loan was already returned.
            cache.ReturnLoan(d);
            LogError(u"frmView.LoadNMFrames", e.Number(), e.Description());
        }
    }
    small->Clear();
}

// Replaces the whole view with the frames of series record p. Cells, cache and list are emptied
// before the new frames are read, so if LoadNMFrames throws, the layout, slider and toolbar steps
// after it do not run.
void ViewerCine::ShowNMSeries(int32_t p) {
    if (!state_.mSeriesImages || p < 1 || p > state_.mSeriesImages->Count()) return;
    const int32_t cells =
        std::min<int32_t>(int32_t(state_.mViewNumX) * state_.mViewNumY, int32_t(state_.parts_.cells.size()));
    for (int32_t i = 1; i <= cells; ++i) view_.ClearView(i, true);
    if (state_.mCache->Count() > 0) state_.mCache->Clear();
    state_.mImage->Clear();
    GridControls* grid = state_.parts_.grid;
    // The album gets the list while it is empty and again once it is filled, as the calls in
    // between add records and may remove some.
    if (grid && grid->imageAlbum) grid->imageAlbum->SetImagesCollection(state_.mImage.get());
    ExpandNMFrames(p);
    LoadNMFrames();
    // Counted after loading, because frames that failed to decode have left the list by now.
    const int32_t n = state_.mImage->Count();
    view_.Grid().LayoutImageAlbum(n);
    if (grid && grid->imageAlbum) grid->imageAlbum->SetImagesCollection(state_.mImage.get());
    if (ISlider* slider = state_.parts_.slider) {
        if (n < 2) {
            slider->SetEnabled(false);
            slider->SetMax(2);
        } else {
            slider->SetEnabled(true);
            slider->SetMax(n);
        }
    }
    if (n >= 1) view_.Grid().MoveImage(1, 2, 0, 0, 0);
    // LoadNMFrames set Speed from the first frame with 0 as the default, so 0 here means no rate
    // was found and the rate list stays as it is.
    if (cRealTime->Speed > 0 && state_.mNM) ConfigureRateList();  // the file's own rate
    if (IToolbar* toolbar = state_.parts_.toolbar) {
        // Setting a button from code runs its click handler, so these two lines act like presses,
        // in this order.
        toolbar->SetValue(kButtonSelect, true);
        toolbar->SetValue(kButtonPan, true);
    }
}

}  // namespace orvoview::viewer
