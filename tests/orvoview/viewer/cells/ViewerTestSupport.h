// Shared pieces of the cell-engine tests: an in-memory settings store that
// records the order of writes, and image records made to order.
#pragma once

#include <map>
#include <tuple>
#include <vector>

#include "orvoview/core/mdlSettings.h"
#include "orvoview/exam/clsImages.h"

namespace viewer_test {

using orvoview::SettingValue;
using orvoview::String;

// Gives a test its own settings and its own image list. While a MemorySettings object lives it is
// the installed settings store, so code under test reads and writes its map, which a test can seed
// and inspect directly. Fill turns ImageSpec rows into records of a clsImages list, and Ids reads
// that list back in order as plain numbers.
class MemorySettings : public orvoview::SettingsStore {
public:
    MemorySettings() { orvoview::SetSettingsStore(this); }
    ~MemorySettings() override { orvoview::SetSettingsStore(nullptr); }
    std::optional<SettingValue> Get(int store, const String& section, const String& key) override {
        // Every store number but 0 counts as 1, here and in Set, so stores 1 and 2 share their
        // entries.
        auto it = values.find({store == 0 ? 0 : 1, section, key});
        if (it == values.end()) return std::nullopt;
        return it->second;
    }
    void Set(int store, const String& section, const String& key, const SettingValue& value) override {
        values[{store == 0 ? 0 : 1, section, key}] = value;
        writes.push_back(key);
    }
    // Goes round Set, so seeding adds nothing to writes. The store number enters the key as given:
    // only 0 and 1 are found again by Get.
    void Put(const String& key, const SettingValue& v, int store = 1) { values[{store, u"Forms\\View", key}] = v; }
    std::optional<SettingValue> Stored(const String& key, int store = 1) { return Get(store, u"Forms\\View", key); }

    std::map<std::tuple<int, String, String>, SettingValue> values;
    std::vector<String> writes;
};

struct ImageSpec {
    int32_t id;
    int32_t series;
    int32_t nof = 1;
    int32_t ft = orvoview::kFtDicom;
    bool selected = false;
    int32_t ww = 400, wc = 40;
    int32_t exam = 1;
    const char16_t* file = u"";
};

inline void Fill(orvoview::clsImages& list, const std::vector<ImageSpec>& specs) {
    for (const ImageSpec& s : specs) {
        orvoview::clsImage img;
        img.SetID(s.id);
        img.SetLargeID(s.id);
        img.SeriesNumber = s.series;
        img.SeriesID = s.series;
        img.NOF = s.nof;
        img.SetLargeFT(s.ft);
        img.Selected = s.selected;
        img.WindowWidth = s.ww;
        img.WindowCenter = s.wc;
        img.ExamID = s.exam;
        img.ExamNumber = u"E" + orvoview::String(1, char16_t(u'0' + s.exam));
        // One digit only: series 12 becomes "S2", the same text as series 2.
        img.SeriesDescription = u"S" + orvoview::String(1, char16_t(u'0' + s.series % 10));
        img.FileName = s.file;
        img.BitCount = 16;
        list.Add(img)->Selected = s.selected;  // Add's copy starts unselected
    }
}

inline std::vector<int32_t> Ids(const orvoview::clsImages& list) {
    std::vector<int32_t> out;
    for (const auto& img : list) out.push_back(img->ID());
    return out;
}

}  // namespace viewer_test
