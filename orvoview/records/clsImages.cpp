/*
 * Keeps image records in one keyed collection and answers questions about them by position,
 * selection, series and exam. Records enter as copies through Add and AddFile, while Share puts
 * the same objects into a second list, where a change to a record shows in both. The searches
 * return a position, or 0 when nothing matches. Nothing here sorts: the run logic works on the
 * order in which records were added, so a series split by another one counts as two runs.
 */
#include "orvoview/records/clsImages.h"

#include <cmath>

#include "orvoview/core/mdlFunction.h"
#include "platform/forms/core/Conversion.h"
#include "platform/forms/core/Strings.h"

namespace orvoview {

using namespace orvo::forms;

namespace {
// Files in an exam opening's folder go with the folder: another window's
// records may still name them.
void deleteFiles(const clsImage& img) {
    if (!img.Unpacked) DeleteImageFiles(img.NeedDelete, img.FileName, img.Thumbnail);
}
}  // namespace

String clsImages::KeyOf(const clsImage& img) {
    String key = CStr(long(img.ID()));
    if (img.CurrentFrame > 0) key += u":" + CStr(long(img.CurrentFrame));
    return key;
}

// Dib is not copied, because each record frees its own handle and a shared one would be freed
// twice. The copy also starts unselected. Img is not const since reading its DA() may create that
// sub-object.
ImagePtr clsImages::Add(clsImage& Img) {
    auto r = std::make_shared<clsImage>();
    r->SetLargeID(Img.LargeID());
    r->SetSmallID(Img.SmallID());
    r->Compress = Img.Compress;
    r->OrgCompress = Img.OrgCompress;
    r->WantCompress = Img.WantCompress;
    r->SetLargeFT(Img.LargeFT());
    r->SetSmallFT(Img.SmallFT());
    r->SetID(Img.ID());
    r->ExamID = Img.ExamID;
    r->ExamDate = Img.ExamDate;
    r->ExamNumber = Img.ExamNumber;
    r->Width = Img.Width;
    r->Height = Img.Height;
    r->BitCount = Img.BitCount;
    // A single frame is recorded as an image of its own, with NOF 1 and no overlay;
    // GetCountFileType and GetFirstCalibration therefore include it, while they pass over a whole
    // image with NOF 2 or more.
    if (Img.CurrentFrame < 1) {
        r->NOF = Img.NOF;
        r->CurrentFrame = 0;
        r->Overlay = Img.Overlay;
    } else {
        r->NOF = 1;
        r->CurrentFrame = Img.CurrentFrame;
    }
    r->WindowCenter = Img.WindowCenter;
    r->WindowWidth = Img.WindowWidth;
    r->TempWC = Img.TempWC;
    r->TempWW = Img.TempWW;
    // Without this test, Calibration() would create an empty sub-object in both records for an
    // uncalibrated image.
    if (Img.CalibrationID != 0) {
        r->CalibrationID = Img.CalibrationID;
        clsCalibration& from = Img.Calibration();
        clsCalibration& to = r->Calibration();
        to.Aspect = from.Aspect;
        to.XW = from.XW;
        to.YH = from.YH;
        to.Unit = from.Unit;
    }
    r->ImageNumber = Img.ImageNumber;
    r->SeriesNumber = Img.SeriesNumber;
    r->SeriesID = Img.SeriesID;
    // InitText leaves TextChanged false in the copy, even when the source's text was edited.
    r->InitText(Img.Code(), Img.Comment());
    r->OverlayChange = Img.OverlayChange;
    r->SeriesDescription = Img.SeriesDescription;
    r->InReport = Img.InReport;
    r->FileName = Img.FileName;
    r->Thumbnail = Img.Thumbnail;
    r->TempThumbnail = Img.TempThumbnail;
    r->TempFileName = Img.TempFileName;
    r->DownloadImage = Img.DownloadImage;
    r->DownloadThumb = Img.DownloadThumb;
    r->ImageCRC = Img.ImageCRC;
    r->ImageLen = Img.ImageLen;
    r->ThumbCRC = Img.ThumbCRC;
    r->ThumbLen = Img.ThumbLen;
    r->OverlayLen = Img.OverlayLen;
    r->ImageUID = Img.ImageUID;
    r->SeriesUID = Img.SeriesUID;
    r->CT_MR_PET_dcm = Img.CT_MR_PET_dcm;
    r->NeedDelete = Img.NeedDelete;
    // Must go along with the file names: it keeps the folder alive for the copy and tells
    // deleteFiles to leave the files alone.
    r->Unpacked = Img.Unpacked;
    r->DA() = Img.DA();
    items_.Add(r, KeyOf(Img));
    return r;
}

clsImages clsImages::Share() const {
    clsImages out;
    out.TotalLargeImagesSize = TotalLargeImagesSize;
    out.TotalSmallImagesSize = TotalSmallImagesSize;
    out.ReadOrtho = ReadOrtho;
    for (const ImagePtr& r : items_) {
        const String key = KeyOf(*r);
        // Keys are worked out afresh from the records, whose IDs may have changed since they were
        // added. A key already taken is not used again, as a second Add under it would raise the
        // duplicate error.
        out.items_.Add(r, out.items_.Exists(key) ? String() : key);
    }
    return out;
}

ImagePtr clsImages::AddFile(clsImage& Img) {
    auto r = std::make_shared<clsImage>();
    r->Compress = Img.Compress;
    r->SetLargeFT(Img.LargeFT());
    r->SetSmallFT(Img.SmallFT());
    r->SeriesNumber = Img.SeriesNumber;
    r->ExamID = Img.ExamID;
    r->SetID(Img.ID());
    r->Width = Img.Width;
    r->Height = Img.Height;
    r->BitCount = Img.BitCount;
    r->NOF = Img.NOF;
    r->TempFileName = Img.TempFileName;
    r->TempThumbnail = Img.TempThumbnail;
    r->LargeSize = Img.LargeSize;
    r->Unpacked = Img.Unpacked;
    // Unlike InitText in Add, SetCode marks the new record's text as changed.
    r->SetCode(Img.Code());
    items_.Add(r, CStr(long(Img.ID())));
    return r;
}

ImagePtr clsImages::Item(int32_t position) const { return items_.Item(position); }
ImagePtr clsImages::Item(const String& key) const { return items_.Item(key); }
void clsImages::Remove(int32_t position) { items_.Remove(position); }
void clsImages::Remove(const String& key) { items_.Remove(key); }

void clsImages::CalculateFileSize() {
    int64_t large = 0, small = 0;
    for (const ImagePtr& img : items_) {
        img->CalculateFileSize();
        large += img->LargeSize;
        small += img->SmallSize;
    }
    TotalLargeImagesSize = large;
    TotalSmallImagesSize = small;
}

// Measures the selected records again but leaves the two totals of the list as they were.
int64_t clsImages::CalculateSelectedLargeFileSize() {
    int64_t sum = 0;
    for (const ImagePtr& img : items_)
        if (img->Selected) {
            img->CalculateFileSize();
            sum += img->LargeSize;
        }
    return sum;
}

// Index must be a valid position, or Item raises. With series numbers 1, 1, 2 a start at 1 gives
// 3, and a start at 3 gives 0, as no other run follows.
int32_t clsImages::GetIndexNextSeries(int32_t Index, bool MultiExam) {
    ImagePtr start = Item(Index);
    for (int32_t i = Index; i <= Count(); ++i) {
        const clsImage& r = at(i);
        if (r.SeriesNumber != start->SeriesNumber || (MultiExam && r.ExamID != start->ExamID)) return i;
    }
    return 0;
}

// Index itself is tested too, so a caller goes on with the last hit plus 1. With 2 and 5 selected,
// Index 3 gives 5 and Index 6 gives 0.
int32_t clsImages::GetNextSelected(int32_t Index) const {
    for (int32_t i = std::max(Index, 1); i <= Count(); ++i)
        if (at(i).Selected) return i;
    return 0;
}

// Flag 0 clears the selection, 2 inverts it, and any other value selects all records.
void clsImages::SelectImages(int32_t flag) {
    for (const ImagePtr& img : items_) img->Selected = flag == 0 ? false : flag == 2 ? !img->Selected : true;
}

// A Focus above 0 is the position of the one record to delete, and flag is then ignored. Otherwise
// flag 1 deletes the selected records and flag 3 all of them; other flags delete nothing.
bool clsImages::DeleteImage(int32_t flag, bool, int32_t Focus) {
    if (Focus > 0) {
        const String key = CStr(long(Item(Focus)->ID()));
        deleteFiles(*Item(key));
        Remove(key);
    } else if (flag == 1 || flag == 3) {
        // The records are gathered first because Remove changes the collection, which must not
        // happen while it is being walked.
        std::vector<ImagePtr> chosen;
        for (const ImagePtr& img : items_)
            if (flag == 3 || img->Selected) chosen.push_back(img);
        for (const ImagePtr& img : chosen) {
            const String key = CStr(long(img->ID()));
            // Comes before Remove, since the record is looked up by its key.
            deleteFiles(*Item(key));
            Remove(key);
        }
    }
    if (OnDeleteImage) OnDeleteImage();
    return true;
}

// Takes records off the list only: their files stay on disk and OnDeleteImage is not raised,
// unlike in DeleteImage.
void clsImages::RemoveSelected() {
    std::vector<ImagePtr> chosen;
    for (const ImagePtr& img : items_)
        if (img->Selected) chosen.push_back(img);
    for (const ImagePtr& img : chosen) Remove(CStr(long(img->ID())));
}

int32_t clsImages::CountSelected() const {
    int32_t n = 0;
    for (const ImagePtr& img : items_) n += img->Selected ? 1 : 0;
    return n;
}

void clsImages::Clear() { items_.Clear(); }

void clsImages::RemoveFromExamID(int32_t ExamID) {
    // Goes downwards because Remove shifts the later records one place down; going up, the record
    // after a removed one would be skipped.
    for (int32_t i = Count(); i >= 1; --i)
        if (at(i).ExamID == ExamID) Remove(i);
}

// Skipped records do not end a run: series 1, 2, 1 with only the outer two selected count as one
// run, but as three when all are counted.
int32_t clsImages::countRuns(bool bSelectionOnly, bool byExam) const {
    int32_t runs = 0;
    bool first = true;
    int32_t last = 0;
    for (const ImagePtr& img : items_) {
        if (bSelectionOnly && !img->Selected) continue;
        int32_t v = byExam ? img->ExamID : img->SeriesNumber;
        // The flag is needed because a first value of 0 would otherwise equal the starting value
        // of last and go uncounted.
        if (first || v != last) ++runs;
        first = false;
        last = v;
    }
    return runs;
}

int32_t clsImages::CountSeries(bool bSelectionOnly) const { return countRuns(bSelectionOnly, false); }
int32_t clsImages::CountExam(bool bSelectionOnly) const { return countRuns(bSelectionOnly, true); }

int32_t clsImages::CountInReport(bool bSelectionOnly) const {
    int32_t n = 0;
    for (const ImagePtr& img : items_)
        if ((!bSelectionOnly || img->Selected) && img->InReport) ++n;
    return n;
}

// Compares the ID alone, so for an image stored as several frames it gives the first of them.
int32_t clsImages::GetIndex(int32_t lImageID) const {
    for (int32_t i = 1; i <= Count(); ++i)
        if (at(i).ID() == lImageID) return i;
    return 0;
}

// Only series numbers are compared, so neighbouring exams with the same number share one line. The
// description is that of the run's first record.
void clsImages::GetSeries(std::vector<String>& lst) const {
    int32_t remembered = -1;
    for (const ImagePtr& img : items_)
        if (img->SeriesNumber != remembered) {
            remembered = img->SeriesNumber;
            lst.push_back(CStr(long(img->SeriesNumber)) + u": " + img->SeriesDescription);
        }
}

// An lExamID of 0 matches every exam.
int32_t clsImages::GetIndexForSeries(int32_t s, int32_t lExamID) const {
    for (int32_t i = 1; i <= Count(); ++i)
        if (at(i).SeriesNumber == s && (lExamID == 0 || at(i).ExamID == lExamID)) return i;
    return 0;
}

// Searches from the end, giving the last match. Here an exam ID of 0 is no wildcard and matches
// only records whose ExamID is 0.
int32_t clsImages::GetIndexForSeriesRev(int32_t s, int32_t e) const {
    for (int32_t i = Count(); i > 0; --i)
        if (at(i).SeriesNumber == s && at(i).ExamID == e) return i;
    return 0;
}

int32_t clsImages::GetCountFileType(int32_t ft, int32_t SeriesNumber, bool bSelectionOnly) const {
    int32_t n = 0;
    for (const ImagePtr& img : items_)
        if (img->NOF < 2 && img->LargeFT() == ft && img->SeriesNumber == SeriesNumber &&
            (img->Selected || !bSelectionOnly))
            ++n;
    return n;
}

int32_t clsImages::GetFirstCalibration(int32_t ft, int32_t SeriesNumber, bool bSelectionOnly) const {
    for (int32_t i = 1; i <= Count(); ++i) {
        const clsImage& img = at(i);
        if (img.NOF < 2 && img.LargeFT() == ft && img.SeriesNumber == SeriesNumber &&
            (img.Selected || !bSelectionOnly) && img.CalibrationID > 1)
            return i;
    }
    return 0;
}

// An even count takes the lower of the two middle places: first 4 with n 4 gives 4 + 2 - 1 = 5,
// and n 5 gives 6. With n 0 the callers pass first 0, which comes back as "not found".
int32_t clsImages::middleOf(int32_t first, int32_t n) const {
    if (n < 3) return first;
    return first + n / 2 - (n % 2 == 0 ? 1 : 0);
}

// The exam is that of the record at StartInd. Records before the first match are passed over, and
// the first mismatch after it ends the run. The count is tested first because Item would raise on
// an empty list.
int32_t clsImages::GetMiddleInSeries(int32_t StartInd, int32_t SerNumber) const {
    if (Count() == 0) return 0;
    int32_t examID = Item(StartInd)->ExamID;
    int32_t first = 0, n = 0;
    for (int32_t i = StartInd; i <= Count(); ++i) {
        const clsImage& r = at(i);
        if (r.SeriesNumber == SerNumber && r.ExamID == examID) {
            if (n == 0) first = i;
            ++n;
        } else if (n > 0) {
            break;
        }
    }
    return middleOf(first, n);
}

// Matches by SeriesID rather than SeriesNumber and searches from position 1, so c1 itself need not
// be in the list.
int32_t clsImages::GetMiddleInSeriesSpeed(const clsImage& c1) const {
    int32_t first = 0, n = 0;
    for (int32_t i = 1; i <= Count(); ++i) {
        const clsImage& r = at(i);
        if (r.ExamID == c1.ExamID && r.SeriesID == c1.SeriesID) {
            if (n == 0) first = i;
            ++n;
        } else if (n > 0) {
            break;
        }
    }
    return middleOf(first, n);
}

// Marks records of other file types as loaded, and tells whether a DICOM record has CT_MR_PET_dcm
// set. DICOM records are left as they are.
bool clsImages::ReadExtras() {
    bool any = false;
    for (const ImagePtr& img : items_) {
        if (img->LargeFT() == kFtDicom) {
            if (img->CT_MR_PET_dcm) any = true;
        } else {
            img->DA().IsLoad = true;
        }
    }
    return any;
}

// Tells whether two successive usable images of the series lie at a steep angle to each other. k
// must be the position where the series starts, because the walk stops at the first other
// SeriesID.
bool clsImages::isOrthoSeries(int32_t s, int32_t k) const {
    bool haveRef = false;
    double rx = 0, ry = 0, rz = 0;
    String refFrame;
    int32_t count = Count();
    for (int32_t i = k; i <= count; ++i) {
        clsImage& r = at(i);
        if (r.SeriesID != s) break;
        const clsImageExtra& da = r.DA();
        if (da.ImageOrientation.empty() || da.FrameOfReferenceUID.empty()) continue;
        std::vector<String> parts = Split(da.ImageOrientation, u"\\");
        if (parts.size() != 6) continue;
        double a[6];
        for (int j = 0; j < 6; ++j) a[j] = Val(parts[j]);
        // The cross product of the row and column cosines is the normal of the image plane:
        // 1\0\0\0\1\0 gives (0, 0, 1), and 1\0\0\0\0\-1 gives (0, 1, 0).
        double nx = a[1] * a[5] - a[2] * a[4];
        double ny = a[2] * a[3] - a[0] * a[5];
        double nz = a[0] * a[4] - a[1] * a[3];
        // For unit normals, a product below 0.35 means more than about 69 degrees between the
        // planes; the two normals above give 0. fabs makes opposite normals count as parallel.
        // Directions are compared only within the same frame of reference.
        if (haveRef && da.FrameOfReferenceUID == refFrame && std::fabs(rx * nx + ry * ny + rz * nz) < 0.35) return true;
        haveRef = true;
        // The reference moves on to each usable image, so a stack that turns in small steps is not
        // reported.
        rx = nx, ry = ny, rz = nz;
        refFrame = da.FrameOfReferenceUID;
    }
    return false;
}

// Needs at least one record, and the geometry texts already in DA(), as images without them are
// passed over. Only the first record of a series gets the mark.
void clsImages::CheckOrthoSeries() {
    int32_t s = Item(1)->SeriesID;
    int32_t k = 1;
    while (s > 0) {
        if (isOrthoSeries(s, k)) at(k).SkipOrtoSeries = true;
        k = GetIndexNextSeries(k, false);
        // The test for 0 comes first because at(0) would raise. The walk steps by SeriesNumber, so
        // it also ends when the next run still has the same SeriesID.
        if (k < 1 || at(k).SeriesID == s) break;
        s = at(k).SeriesID;
    }
}

}  // namespace orvoview
