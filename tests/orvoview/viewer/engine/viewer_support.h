// Shared pieces of the cell-engine tests: an in-memory settings store that
// records the order of writes, and image records made to order.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "orvoview/core/mdlSettings.h"
#include "orvoview/records/clsImages.h"
#include "platform/forms/core/Strings.h"
#include "support/FakeHandles.h"

namespace viewer_test {

using orvoview::SettingValue;
using orvoview::String;

class MemorySettings : public orvoview::SettingsStore {
public:
    MemorySettings() { orvoview::SetSettingsStore(this); }
    ~MemorySettings() override { orvoview::SetSettingsStore(nullptr); }
    std::optional<SettingValue> Get(int store, const String& section, const String& key) override {
        auto it = values.find({store == 0 ? 0 : 1, section, key});
        if (it == values.end()) return std::nullopt;
        return it->second;
    }
    void Set(int store, const String& section, const String& key, const SettingValue& value) override {
        values[{store == 0 ? 0 : 1, section, key}] = value;
        writes.push_back(key);
    }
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
        img.SeriesDescription = u"S" + orvoview::String(1, char16_t(u'0' + s.series % 10));
        img.FileName = s.file;
        img.BitCount = 16;
        list.Add(img)->Selected = s.selected;  // Add's copy starts unselected
    }
}

// A record made the record of one DICOM file on disk, as the exam lists it: one frame.
inline orvoview::clsImage& AsDicomFile(orvoview::clsImage& img, int32_t id, int32_t series,
                                       const std::filesystem::path& file, int32_t bits = 16) {
    img.SetID(id);
    img.SetLargeID(id);
    img.SeriesNumber = series;
    img.NOF = 1;
    img.SetLargeFT(orvoview::kFtDicom);
    img.BitCount = bits;
    img.FileName = orvo::forms::FromUtf8(file.string());
    return img;
}

// What a shell command prints on its standard output (the oracles: DCMTK, pydicom).
inline std::string Shell(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        std::array<char, 4096> buf;
        size_t n;
        while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
        pclose(p);
    }
    return out;
}

// Every handle back and no fault, once the windows and cells are gone.
inline void ExpectClean(const orvo_test::FakeHandles& handles) {
    EXPECT_EQ(handles.Live(orvo_test::FakeHandles::kBitmap), 0);
    EXPECT_EQ(handles.Live(orvo_test::FakeHandles::kAttributes), 0);
    for (const std::string& f : handles.Faults()) ADD_FAILURE() << f;
}

// Closes a window over fake cells as the user does, drops it and its cells,
// then checks that nothing is left.
template <class View, class Cells>
void CloseAndExpectClean(std::unique_ptr<View>& view, Cells& cells, const orvo_test::FakeHandles& handles) {
    if (view) view->cmdClose_Click();
    view.reset();
    for (auto& c : cells) c->Clear();
    cells.clear();
    ExpectClean(handles);
}

inline std::vector<int32_t> Ids(const orvoview::clsImages& list) {
    std::vector<int32_t> out;
    for (const auto& img : list) out.push_back(img->ID());
    return out;
}

}  // namespace viewer_test
