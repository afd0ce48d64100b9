// The image records of one client, the localizer search over them and the
// numbering of series. A record's position is its image index everywhere.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "velkor/ImageData.h"

namespace velkor {

class ScoutCalculator {
public:
    // Angle rules: a plane at |cosine| 0.35 or more is too oblique to be drawn;
    // non-referenced localizers within 0.02 of the best one are all used.
    static constexpr double kMaxCosine = 0.35;
    static constexpr double kCosineTolerance = 0.02;

    enum class Mode { Referenced, NonReferenced };
    using Candidate = std::pair<double, int32_t>;  // (cosine, image)

    // The two calculations the COM class starts.
    void CalculateFromFiles(const std::vector<std::string>& fileNames);
    void CalculateFromValues();

    void AddFile(const std::string& fileName);
    // Appends a record given by values and numbers its series.
    void AddImageData(ImageData record, const std::string& seriesUid);
    void LoadFiles();
    void PrepareDataList();
    void FindLocalizers();
    int32_t SelectLocalizers(int32_t image, std::vector<Candidate> candidates, Mode mode, bool add);
    void AddSection(int32_t image, int32_t localizer);
    void AssignSeries(int32_t image, const std::string& seriesUid);
    void ClearReferences();
    void ClearAll();
    // Removes the first record with that UID; indices held elsewhere follow.
    // False when no record has it.
    bool RemoveImage(const std::string& uid);

    bool IsImage(int32_t index) const { return index >= 0 && size_t(index) < records_.size(); }
    const std::vector<ImageData>& Records() const { return records_; }
    const std::vector<int32_t>& LocalizerList() const { return localizerList_; }
    const std::vector<std::vector<int32_t>>& SeriesLists() const { return seriesLists_; }

private:
    void ResolveReferences(const std::map<std::string, int32_t>& uidIndex,
                           const std::vector<std::vector<std::string>>& referenced);
    // Results of an earlier search, dropped before a new one.
    void ResetResults();
    void AddToLocalizerList(int32_t image);

    std::vector<ImageData> records_;
    std::vector<int32_t> localizerList_;
    std::vector<std::vector<int32_t>> seriesLists_;
    std::map<std::string, int32_t> seriesMap_;
};

}  // namespace velkor
