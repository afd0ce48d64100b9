// The calculator's answers kept until its next calculation. Every answer the
// localizer lines ask for at each change of the active image (which
// localizers an image has, a localizer's lines, a series' members) stays the
// same until images are added or removed or the list is recalculated, so each
// is asked through COM once. Where images cross (GetIntersectionLine) is not
// kept: those pairs change with every step and would grow with the square of
// the list. Refused calls are not kept either: they raise again.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "orvoview/viewer/form/ScoutCalc.h"

namespace orvoview::viewer {

class ScoutCalcAnswers final : public IScoutCalc {
public:
    explicit ScoutCalcAnswers(std::shared_ptr<IScoutCalc> calc) : calc_(std::move(calc)) {}
    IScoutCalc& Calculator() { return *calc_; }  // the calculator itself, each member a call

    void RemoveImageDataList() override;
    void AddImageDataList(const String& imageUID, const String& frameUID, const String& seriesUID, int16_t isLocalizer,
                          const String& position, const String& orientation, const String& spacing, int32_t width,
                          int32_t height, const String& refImages) override;
    void RecalculateImageDataList() override;
    std::vector<int32_t> Localizers() override { return calc_->Localizers(); }
    int32_t LocalizerCount(int32_t localizer) override { return calc_->LocalizerCount(localizer); }
    void ImageLocalizers(int32_t image, std::vector<int32_t>& localizers, std::vector<int32_t>& positions) override;
    int32_t GetSingleLine(int32_t localizer, int32_t index, std::vector<int32_t>& line) override;
    int32_t ImageSeries(int32_t image) override;
    std::vector<int32_t> SeriesMembers(int32_t series) override;
    int32_t IndexInLocalizer(int32_t image, int32_t localizer) override;
    std::vector<int32_t> GetIntersectionLine(int32_t forslice, int32_t withslice) override {
        return calc_->GetIntersectionLine(forslice, withslice);
    }

private:
    void Forget();

    std::shared_ptr<IScoutCalc> calc_;
    std::map<int32_t, std::pair<std::vector<int32_t>, std::vector<int32_t>>> imageLocalizers_;
    // Lines and places in a localizer are asked for each member of a series at every step: hashed by the pair.
    static uint64_t Pair(int32_t a, int32_t b) { return uint64_t(uint32_t(a)) << 32 | uint32_t(b); }
    std::unordered_map<uint64_t, std::pair<int32_t, std::vector<int32_t>>> lines_;
    std::map<int32_t, int32_t> imageSeries_;
    std::map<int32_t, std::vector<int32_t>> seriesMembers_;
    std::unordered_map<uint64_t, int32_t> indexInLocalizer_;
};

}  // namespace orvoview::viewer
