// The ordered, keyed list of image records that the program passes around,
// with its series logic: a series run is a maximal stretch of consecutive
// records with the same SeriesNumber (and, where asked, the same ExamID).
// Positions count from 1. Members that fail raise the runtime's errors (bad
// position 9, missing key 5, duplicate key 457) and leave the list unchanged.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "orvoview/records/clsImage.h"
#include "platform/forms/core/Collection.h"

namespace orvoview {

class clsImages {
public:
    // Sums of the sizes found by CalculateFileSize, in 64 bits (no overflow past 2 GiB).
    int64_t TotalLargeImagesSize = 0;
    int64_t TotalSmallImagesSize = 0;
    bool ReadOrtho = false;

    // Raised by DeleteImage as its last step, also when nothing was removed.
    std::function<void()> OnDeleteImage;

    // Key of a record: "12" for a whole image, "12:3" for its frame 3.
    static String KeyOf(const clsImage& img);

    void CalculateFileSize();
    int64_t CalculateSelectedLargeFileSize();
    int32_t GetIndexNextSeries(int32_t Index, bool MultiExam);
    int32_t GetNextSelected(int32_t Index) const;
    void SelectImages(int32_t flag);
    bool DeleteImage(int32_t flag, bool bIgnorError, int32_t Focus);
    void RemoveSelected();
    int32_t CountSelected() const;
    void Clear();
    void RemoveFromExamID(int32_t ExamID);
    ImagePtr Add(clsImage& Img);      // stores an independent copy under Img's key
    ImagePtr AddFile(clsImage& Img);  // a shorter copy under the key of its ID
    // A list of its own holding the same records (shared, not copied) under the same keys.
    clsImages Share() const;
    ImagePtr Item(int32_t position) const;
    // The record itself, for a look that keeps no share of it (raises as Item does).
    clsImage& Record(int32_t position) const { return *items_.Item(position); }
    ImagePtr Item(const String& key) const;
    int32_t Count() const { return static_cast<int32_t>(items_.Count()); }
    void Remove(int32_t position);
    void Remove(const String& key);
    int32_t CountSeries(bool bSelectionOnly = false) const;
    int32_t CountInReport(bool bSelectionOnly = false) const;
    void GetImageOverlay(int32_t) const {}
    bool ImageExist(int32_t lImageID) const { return GetIndex(lImageID) != 0; }
    int32_t GetIndex(int32_t lImageID) const;
    void GetSeries(std::vector<String>& lst) const;  // appends "n: description" per run
    int32_t GetIndexForSeries(int32_t s, int32_t lExamID) const;
    int32_t GetIndexForSeriesRev(int32_t s, int32_t e) const;
    int32_t GetCountFileType(int32_t ft, int32_t SeriesNumber, bool bSelectionOnly) const;
    int32_t GetFirstCalibration(int32_t ft, int32_t SeriesNumber, bool bSelectionOnly) const;
    String GetNewReport() const { return {}; }
    int32_t GetMiddleInSeries(int32_t StartInd, int32_t SerNumber) const;
    bool ReadExtras();
    int32_t CountExam(bool bSelectionOnly = false) const;
    void CheckOrthoSeries();
    int32_t GetMiddleInSeriesSpeed(const clsImage& c1) const;

    // Walking in position order.
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

private:
    clsImage& at(int32_t position) const { return *items_.Item(position); }
    bool isOrthoSeries(int32_t s, int32_t k) const;
    int32_t middleOf(int32_t first, int32_t n) const;
    int32_t countRuns(bool bSelectionOnly, bool byExam) const;

    orvo::forms::Collection<ImagePtr> items_;
};

}  // namespace orvoview
