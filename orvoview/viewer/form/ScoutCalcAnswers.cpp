/*
 * Sits in front of another calculator and remembers its answers in one map per question. A query
 * looks in its map first, asks calc_ only when the key is missing, and then answers from the
 * stored entry. The three members that alter the image list or the calculation empty the maps and
 * pass the call on, so answers are kept only between such changes.
 */
#include "orvoview/viewer/form/ScoutCalcAnswers.h"

namespace orvoview::viewer {

// Every map filled in this file has to be cleared here; one left out would go on answering for the
// previous set of images.
void ScoutCalcAnswers::Forget() {
    imageLocalizers_.clear();
    lines_.clear();
    imageSeries_.clear();
    seriesMembers_.clear();
    indexInLocalizer_.clear();
}

// Any change of the images or of the calculation drops every kept answer,
// before the call: a call that fails half way leaves nothing stale behind.
void ScoutCalcAnswers::RemoveImageDataList() {
    Forget();
    calc_->RemoveImageDataList();
}

void ScoutCalcAnswers::AddImageDataList(const String& imageUID, const String& frameUID, const String& seriesUID,
                                        int16_t isLocalizer, const String& position, const String& orientation,
                                        const String& spacing, int32_t width, int32_t height, const String& refImages) {
    Forget();
    calc_->AddImageDataList(imageUID, frameUID, seriesUID, isLocalizer, position, orientation, spacing, width, height,
                            refImages);
}

void ScoutCalcAnswers::RecalculateImageDataList() {
    Forget();
    calc_->RecalculateImageDataList();
}

void ScoutCalcAnswers::ImageLocalizers(int32_t image, std::vector<int32_t>& localizers,
                                       std::vector<int32_t>& positions) {
    auto it = imageLocalizers_.find(image);
    if (it == imageLocalizers_.end()) {
        std::vector<int32_t> l, p;
        // Asked into locals and stored only afterwards: if the call raises, no entry is made and
        // the next query asks again.
        calc_->ImageLocalizers(image, l, p);
        it = imageLocalizers_.emplace(image, std::make_pair(std::move(l), std::move(p))).first;
    }
    // The caller gets copies and can change them without touching the kept answer.
    localizers = it->second.first;
    positions = it->second.second;
}

int32_t ScoutCalcAnswers::GetSingleLine(int32_t localizer, int32_t index, std::vector<int32_t>& line) {
    // A line is identified by localizer and index together, so both go into the key. The image
    // number and the line are stored as one entry, because a single call delivers both.
    const uint64_t key = Pair(localizer, index);
    auto it = lines_.find(key);
    if (it == lines_.end()) {
        std::vector<int32_t> l;
        const int32_t image = calc_->GetSingleLine(localizer, index, l);
        it = lines_.emplace(key, std::make_pair(image, std::move(l))).first;
    }
    line = it->second.second;
    return it->second.first;
}

int32_t ScoutCalcAnswers::ImageSeries(int32_t image) {
    auto it = imageSeries_.find(image);
    if (it == imageSeries_.end()) it = imageSeries_.emplace(image, calc_->ImageSeries(image)).first;
    return it->second;
}

std::vector<int32_t> ScoutCalcAnswers::SeriesMembers(int32_t series) {
    auto it = seriesMembers_.find(series);
    // An empty member list is stored like any other, so it is not asked for again.
    if (it == seriesMembers_.end()) it = seriesMembers_.emplace(series, calc_->SeriesMembers(series)).first;
    return it->second;
}

int32_t ScoutCalcAnswers::IndexInLocalizer(int32_t image, int32_t localizer) {
    // The image comes first in this key, so lookup and store share this one value to keep the
    // order the same. An answer of -1 is kept too.
    const uint64_t key = Pair(image, localizer);
    auto it = indexInLocalizer_.find(key);
    if (it == indexInLocalizer_.end())
        it = indexInLocalizer_.emplace(key, calc_->IndexInLocalizer(image, localizer)).first;
    return it->second;
}

}  // namespace orvoview::viewer
