/*
 * Decides which images serve as localizers for each image and projects the image onto them. Both
 * calculations follow one path: prepare the records, turn referenced UIDs into indices, run
 * FindLocalizers, then drop the references. The search prefers images that a record refers to and
 * otherwise compares plane angles with the flagged localizers. AddSection stores each match on
 * both sides, as a section of the localizer and a link in the image. All links are positions in
 * the record list, so RemoveImage has to renumber them together.
 */
#include "velkor/ScoutCalculator.h"

#include <algorithm>
#include <cmath>

#include <sys/stat.h>

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcfilefo.h>

#include "platform/win32/winnls.h"
#include "velkor/DicomReading.h"
#include "velkor/Projection.h"

namespace velkor {

namespace {

bool FileExists(const std::string& name) {
    struct stat info {};
    // Existence is all this shows; a directory passes as well.
    return stat(orvo::FileNameFromAnsi(name.c_str()).c_str(), &info) == 0;
}

bool Contains(const std::vector<int32_t>& list, int32_t value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

// Drops index `removed` from a list and moves the later indices down by one.
void RemoveIndex(std::vector<int32_t>& list, int32_t removed) {
    // The removed index must go before the others move down, or its old successor would take the
    // same number and be dropped too. With 2 removed, {1, 2, 3, 5} becomes {1, 2, 4}.
    list.erase(std::remove(list.begin(), list.end(), removed), list.end());
    for (int32_t& v : list) {
        if (v > removed) --v;
    }
}

}  // namespace

void ScoutCalculator::CalculateFromFiles(const std::vector<std::string>& fileNames) {
    ClearAll();
    // Each name gets a record before any file is read, so an image index equals the position in
    // the given list even when some files cannot be loaded.
    for (const std::string& name : fileNames) AddFile(name);
    LoadFiles();
    FindLocalizers();
    ClearReferences();
}

void ScoutCalculator::CalculateFromValues() {
    // Keeps the records and their series numbers and renews only the results, so it can be
    // repeated after images are added or removed.
    PrepareDataList();
    FindLocalizers();
    ClearReferences();
}

void ScoutCalculator::AddFile(const std::string& fileName) {
    ImageData record;
    record.filename = fileName;
    records_.push_back(std::move(record));
}

void ScoutCalculator::AddImageData(ImageData record, const std::string& seriesUid) {
    records_.push_back(std::move(record));
    // The record must already be in the list, because AssignSeries writes the series number into
    // it.
    AssignSeries(int32_t(records_.size() - 1), seriesUid);
}

void ScoutCalculator::ResetResults() {
    localizerList_.clear();
    for (ImageData& record : records_) {
        record.sections.clear();
        record.localizers.clear();
        record.foundBy = -1;
        record.references.clear();
        record.referencedBy.clear();
    }
}

void ScoutCalculator::LoadFiles() {
    ResetResults();
    std::map<std::string, int32_t> uidIndex;
    // Referenced UIDs are collected per record and resolved after the loop, since an image may
    // refer to one that comes later in the list.
    std::vector<std::vector<std::string>> referenced(records_.size());
    for (size_t i = 0; i < records_.size(); ++i) {
        ImageData& record = records_[i];
        std::string seriesUid;
        // A file that is missing or unreadable leaves its record in place without a series or a
        // UID entry. The valid flag is set only after the last check.
        if (record.filename.empty() || !FileExists(record.filename)) continue;
        std::unique_ptr<DcmFileFormat> file = LoadDataset(record.filename);
        if (!file || file->getDataset() == nullptr) continue;
        if (!ExtractImageData(*file->getDataset(), record, seriesUid, referenced[i])) continue;
        AssignSeries(int32_t(i), seriesUid);
        if (record.isLocalizer) localizerList_.push_back(int32_t(i));
        // If a UID occurs twice, the later record takes the entry and references lead to that one.
        uidIndex[record.uid] = int32_t(i);
        record.valid = true;
    }
    ResolveReferences(uidIndex, referenced);
}

void ScoutCalculator::PrepareDataList() {
    ResetResults();
    std::map<std::string, int32_t> uidIndex;
    std::vector<std::vector<std::string>> referenced(records_.size());
    for (size_t i = 0; i < records_.size(); ++i) {
        ImageData& record = records_[i];
        // The series is not assigned here as it is in LoadFiles: AddImageData has done so already,
        // and a second call would list the image twice.
        referenced[i] = record.refimages;
        if (record.isLocalizer) localizerList_.push_back(int32_t(i));
        uidIndex[record.uid] = int32_t(i);
        record.valid = true;
    }
    ResolveReferences(uidIndex, referenced);
}

void ScoutCalculator::ResolveReferences(const std::map<std::string, int32_t>& uidIndex,
                                        const std::vector<std::vector<std::string>>& referenced) {
    for (size_t i = 0; i < records_.size(); ++i) {
        if (!records_[i].valid) continue;
        for (const std::string& uid : referenced[i]) {
            auto found = uidIndex.find(uid);
            if (found == uidIndex.end()) continue;
            const int32_t r = found->second;
            // A referenced image in another frame of reference cannot be projected on, so the link
            // is dropped, as is a UID that matches no record.
            if (records_[size_t(r)].frameuid != records_[i].frameuid) continue;
            records_[size_t(r)].referencedBy.push_back(int32_t(i));
            records_[i].references.push_back(r);
        }
    }
}

void ScoutCalculator::FindLocalizers() {
    for (size_t n = 0; n < records_.size(); ++n) {
        const int32_t i = int32_t(n);
        // A record that was never read, or whose orientation is unknown, has a
        // zero normal that would pass every angle test as perpendicular.
        if (!records_[n].valid || HasNoOrientation(records_[n])) continue;

        std::vector<Candidate> referencedCandidates;
        for (int32_t r : records_[n].references) {
            if (HasNoOrientation(records_[size_t(r)])) continue;
            referencedCandidates.emplace_back(PlaneCosine(records_[size_t(r)], records_[n]), r);
        }
        // In Referenced mode the result is the number of candidates, not of sections drawn. One
        // reference with a known orientation is thus enough to skip the angle search, even if its
        // plane is too oblique.
        if (SelectLocalizers(i, referencedCandidates, Mode::Referenced, true) >= 1) continue;

        std::vector<Candidate> candidates;
        for (size_t k = 0; k < localizerList_.size(); ++k) {  // the list may grow meanwhile
            const int32_t l = localizerList_[k];
            const ImageData& localizer = records_[size_t(l)];
            // The list also holds images added only because another image refers to them. The
            // isLocalizer test keeps those out of the angle search.
            if (!localizer.isLocalizer || localizer.frameuid != records_[n].frameuid) continue;
            if (HasNoOrientation(localizer)) continue;
            candidates.emplace_back(PlaneCosine(localizer, records_[n]), l);
        }
        SelectLocalizers(i, candidates, Mode::NonReferenced, false);
    }
}

void ScoutCalculator::AddToLocalizerList(int32_t image) {
    if (!Contains(localizerList_, image)) localizerList_.push_back(image);
}

// The two modes differ in strictness. Referenced mode draws every candidate below kMaxCosine,
// while the other keeps only the best one and those close to it. The candidates come by value
// because the second mode sorts them.
int32_t ScoutCalculator::SelectLocalizers(int32_t image, std::vector<Candidate> candidates, Mode mode, bool add) {
    if (candidates.empty()) return 0;
    if (mode == Mode::Referenced) {
        for (const Candidate& c : candidates) {
            if (std::fabs(c.first) >= kMaxCosine) continue;
            if (add) AddToLocalizerList(c.second);
            AddSection(image, c.second);
        }
        records_[size_t(image)].foundBy = 2;
        return int32_t(candidates.size());
    }

    // The most nearly perpendicular plane comes first, whatever the sign of its cosine; the stable
    // sort leaves equal ones in list order.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return std::fabs(a.first) < std::fabs(b.first); });
    const double best = std::fabs(candidates.front().first);
    if (best >= kMaxCosine) return 0;
    int32_t accepted = 0;
    for (const Candidate& c : candidates) {
        // Sorting allows a stop at the first candidate outside the tolerance. Absolute cosines
        // 0.05, 0.06 and 0.08 give two localizers, as 0.08 lies 0.03 from the best. Only the best
        // is held to kMaxCosine, so with a best of 0.34 one at 0.355 is accepted too.
        if (std::fabs(c.first) - best >= kCosineTolerance) break;
        if (add) AddToLocalizerList(c.second);
        AddSection(image, c.second);
        ++accepted;
    }
    records_[size_t(image)].foundBy = 1;
    return accepted;
}

void ScoutCalculator::AddSection(int32_t image, int32_t localizer) {
    Section section;
    section.image = image;
    // The argument order matters: the image is projected into the localizer's pixel grid, not the
    // reverse.
    ProjectImage(records_[size_t(image)], records_[size_t(localizer)], section.corners, section.endpoints);
    std::vector<Section>& sections = records_[size_t(localizer)].sections;
    sections.push_back(section);
    // The link stores the position the section has just received, so a third section on this
    // localizer is stored as 2.
    records_[size_t(image)].localizers.push_back({localizer, int32_t(sections.size() - 1)});
}

// Numbers series by first appearance. Series UIDs A, B, A for images 0, 1, 2 give series 0, 1, 0
// and the member lists {0, 2} and {1}. The image must not be in a list yet, as no duplicate check
// is made.
void ScoutCalculator::AssignSeries(int32_t image, const std::string& seriesUid) {
    int32_t s;
    auto found = seriesMap_.find(seriesUid);
    if (found != seriesMap_.end()) {
        s = found->second;
        seriesLists_[size_t(s)].push_back(image);
    } else {
        seriesLists_.push_back({image});
        s = int32_t(seriesLists_.size() - 1);
        seriesMap_[seriesUid] = s;
    }
    records_[size_t(image)].series = s;
}

// Nothing reads the references once the search is over, and the next calculation resolves them
// afresh.
void ScoutCalculator::ClearReferences() {
    for (ImageData& record : records_) {
        record.references.clear();
        record.referencedBy.clear();
    }
}

void ScoutCalculator::ClearAll() {
    records_.clear();
    localizerList_.clear();
    seriesMap_.clear();
    // The lists go with the map: their members are indices of records just erased.
    seriesLists_.clear();
}

bool ScoutCalculator::RemoveImage(const std::string& uid) {
    auto it =
        std::find_if(records_.begin(), records_.end(), [&](const ImageData& record) { return record.uid == uid; });
    if (it == records_.end()) return false;
    // The index has to be taken before the erase, which invalidates the iterator.
    const int32_t removed = int32_t(it - records_.begin());
    records_.erase(it);

    // Keep every stored index pointing at the same image: drop what named the
    // removed one, renumber the rest, and re-point section references.
    std::vector<std::vector<int32_t>> sectionMap(records_.size());
    // For each localizer, sectionMap gives the new position of every old section, or -1 if it was
    // dropped. With image 2 removed, sections of images {1, 2, 4} become {1, 3} and the map is {0,
    // -1, 1}.
    for (size_t l = 0; l < records_.size(); ++l) {
        std::vector<Section>& sections = records_[l].sections;
        std::vector<Section> kept;
        sectionMap[l].assign(sections.size(), -1);
        for (size_t s = 0; s < sections.size(); ++s) {
            Section section = sections[s];
            if (section.image == removed) continue;
            if (section.image > removed) --section.image;
            sectionMap[l][s] = int32_t(kept.size());
            kept.push_back(section);
        }
        sections = std::move(kept);
    }
    for (ImageData& record : records_) {
        std::vector<LocalizerRef> kept;
        for (LocalizerRef ref : record.localizers) {
            if (ref.localizer == removed) continue;
            // The localizer index is lowered before the lookup because sectionMap was built after
            // the erase and follows the new positions.
            if (ref.localizer > removed) --ref.localizer;
            const std::vector<int32_t>& map = sectionMap[size_t(ref.localizer)];
            if (ref.section < 0 || size_t(ref.section) >= map.size() || map[size_t(ref.section)] < 0) continue;
            ref.section = map[size_t(ref.section)];
            kept.push_back(ref);
        }
        record.localizers = std::move(kept);
        RemoveIndex(record.references, removed);
        RemoveIndex(record.referencedBy, removed);
    }
    RemoveIndex(localizerList_, removed);
    // A series that loses its last member keeps its empty list, so the numbers of the other series
    // and the entries in seriesMap_ stay correct.
    for (std::vector<int32_t>& members : seriesLists_) RemoveIndex(members, removed);
    return true;
}

}  // namespace velkor
