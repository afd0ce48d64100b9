// The localizer search over real studies: python3-pydicom's CT study with two
// scouts and its MR study with localizers in three frames of reference.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "velkor/DicomReading.h"
#include "velkor/ScoutCalculator.h"
#include "velkor/velkor_support.h"

using namespace velkor;
using namespace velkor_test;

namespace {

using Ids = std::vector<int32_t>;

std::string Name(const std::string& path) { return std::filesystem::path(path).filename().string(); }

// The returned position serves for both `files` and `calc.Records()`, because the tests rely on
// the records keeping the order of the input files. An unknown name marks the test as failed and
// yields -1.
int32_t IndexOf(const std::vector<std::string>& files, const std::string& name) {
    for (size_t i = 0; i < files.size(); ++i) {
        if (Name(files[i]) == name) return int32_t(i);
    }
    ADD_FAILURE() << "no file " << name;
    return -1;
}

// Keeps the order of `ids`, so comparing the result with a literal list checks the order of
// LocalizerList() as well as its content.
std::vector<std::string> Names(const std::vector<std::string>& files, const Ids& ids) {
    std::vector<std::string> names;
    for (int32_t id : ids) names.push_back(Name(files[size_t(id)]));
    return names;
}

// Sorting makes the expectation independent of the order in which an image's localizers were
// found. The names sort as text, so "15820" would come before "4919".
std::vector<std::string> LocalizerNames(const ScoutCalculator& calc, const std::vector<std::string>& files,
                                        int32_t image) {
    Ids ids;
    for (const LocalizerRef& ref : calc.Records()[size_t(image)].localizers) ids.push_back(ref.localizer);
    std::vector<std::string> names = Names(files, ids);
    std::sort(names.begin(), names.end());
    return names;
}

// Puts the smaller end point first, comparing x and then y when x is equal: {90, 10, 20, 40}
// becomes {20, 40, 90, 10}.
std::array<int, 4> Sorted(std::array<int, 4> line) {
    // End points compared as an unordered pair.
    if (std::make_pair(line[2], line[3]) < std::make_pair(line[0], line[1])) {
        // x and y of each point must move together, otherwise the result would describe a
        // different line.
        std::swap(line[0], line[2]);
        std::swap(line[1], line[3]);
    }
    return line;
}

// Every section's end points against the independent intersection of the files' geometry.
void ExpectLinesMatchGeometry(const ScoutCalculator& calc, const std::vector<std::string>& files) {
    // `dumped` is parallel to `files` and to the records, so a section's image number and the
    // record index `l` can both index it.
    std::vector<DumpedGeometry> dumped;
    for (const std::string& file : files) {
        auto g = Dump(file);
        ASSERT_TRUE(g.has_value()) << file;
        dumped.push_back(*g);
    }
    int checked = 0;
    for (size_t l = 0; l < calc.Records().size(); ++l) {
        for (const Section& section : calc.Records()[l].sections) {
            // The argument order matters: the first image is the one being cut, the second is the
            // localizer whose pixels the result is measured in. A record's `sections` holds the
            // images drawn on it, the reverse of its `localizers`.
            auto expected = ExpectedLine(dumped[size_t(section.image)], dumped[l]);
            // This has to be fatal, since `*expected` is read just below. A section that the
            // independent geometry says does not exist is an error in itself.
            ASSERT_TRUE(expected.has_value()) << Name(files[size_t(section.image)]) << " on " << Name(files[l]);
            std::array<int, 4> actual{section.endpoints[0], section.endpoints[1], section.endpoints[2],
                                      section.endpoints[3]};
            EXPECT_EQ(Sorted(actual), Sorted(*expected))
                << Name(files[size_t(section.image)]) << " on " << Name(files[l]);
            ++checked;
        }
    }
    // Without this, a calculation that produced no sections at all would pass, as the loops would
    // have nothing to compare.
    EXPECT_GT(checked, 0);
}

// GoogleTest builds a new fixture object for each test, so each one works on its own copies in its
// own folder.
class StudyTest : public testing::Test {
protected:
    void SetUp() override {
        if (!HaveStudies() || !HaveTool("dcmodify") || !HaveTool("dcmdump")) {
            GTEST_SKIP() << "needs python3-pydicom's studies, dcmodify and dcmdump";
        }
    }
    TempDir dir_;
};

}  // namespace

TEST_F(StudyTest, CtAxialSlicesAreDrawnOnBothScoutsAndTheScoutsOnEachOther) {
    // The files are 16 x 16 pixels: widen them so that the lines fall inside.
    const auto files = RescaledStudy(kCtStudy, dir_.path(), {{"6293", "4\\35"}, {"6924", "4\\35"}}, "25\\25");
    // RescaledStudy returns an empty list when a copy or dcmodify fails, so the count catches that
    // before any lookup. Seven files are five axial slices and two scouts.
    ASSERT_EQ(files.size(), 7u);
    ScoutCalculator calc;
    calc.CalculateFromFiles(files);

    EXPECT_EQ(Names(files, calc.LocalizerList()), (std::vector<std::string>{"6293", "6924"}));
    for (const char* slice : {"2062", "2392", "2693", "3023", "3353"}) {
        const int32_t i = IndexOf(files, slice);
        EXPECT_EQ(LocalizerNames(calc, files, i), (std::vector<std::string>{"6293", "6924"})) << slice;
        // In these tests foundBy is 1 for an image that has localizers and -1 for one that has
        // none.
        EXPECT_EQ(calc.Records()[size_t(i)].foundBy, 1) << slice;
        EXPECT_EQ(calc.Records()[size_t(i)].series, 1) << slice;
    }
    // Each scout lists the other but not itself.
    EXPECT_EQ(LocalizerNames(calc, files, IndexOf(files, "6293")), std::vector<std::string>{"6924"});
    EXPECT_EQ(LocalizerNames(calc, files, IndexOf(files, "6924")), std::vector<std::string>{"6293"});
    EXPECT_EQ(calc.Records()[size_t(IndexOf(files, "6293"))].series, 0);
    // Two series are expected: the scouts at index 0 and the five slices at index 1.
    ASSERT_EQ(calc.SeriesLists().size(), 2u);
    EXPECT_EQ(calc.SeriesLists()[1].size(), 5u);
    ExpectLinesMatchGeometry(calc, files);
}

TEST_F(StudyTest, MrLocalizersServeOnlyTheirOwnFrameOfReference) {
    const auto files = RescaledStudy(kMrStudy, dir_.path(), {}, "25\\25");
    ASSERT_EQ(files.size(), 17u);
    ScoutCalculator calc;
    calc.CalculateFromFiles(files);

    // The expected order follows the series index in the table below (0, 1, 2, 3), not the file
    // names.
    EXPECT_EQ(Names(files, calc.LocalizerList()), (std::vector<std::string>{"15820", "4919", "5641", "15970"}));
    using N = std::vector<std::string>;
    // One row for each of the 17 files, so an image that wrongly gains a localizer is noticed as
    // well as one that loses it.
    struct Expect {
        const char* image;
        N localizers;
        int32_t foundBy;
        int32_t series;
    } expectations[] = {
        // Frame .427 holds only two parallel sagittal localizers.
        {"15820", {}, -1, 0},
        {"15970", {}, -1, 3},
        // Frame .133: the sagittal localizer 4919.
        {"4919", {}, -1, 1},
        {"4950", {"4919"}, 1, 4},
        {"4981", {"4919"}, 1, 4},
        {"5011", {}, -1, 4},
        // Frame .1: the sagittal localizer 5641, also for the angio projections within 0.35.
        {"5641", {}, -1, 2},
        {"6273", {"5641"}, 1, 5},
        {"6605", {}, -1, 5},
        {"6935", {"5641"}, 1, 5},
        {"4467", {}, -1, 6},
        {"4528", {"5641"}, 1, 6},
        {"4558", {"5641"}, 1, 6},
        {"4588", {}, -1, 6},
        {"4618", {}, -1, 6},
        {"4648", {}, -1, 6},
        {"4678", {}, -1, 6},
    };
    for (const Expect& e : expectations) {
        const int32_t i = IndexOf(files, e.image);
        EXPECT_EQ(LocalizerNames(calc, files, i), e.localizers) << e.image;
        EXPECT_EQ(calc.Records()[size_t(i)].foundBy, e.foundBy) << e.image;
        EXPECT_EQ(calc.Records()[size_t(i)].series, e.series) << e.image;
    }
    ExpectLinesMatchGeometry(calc, files);
}

TEST_F(StudyTest, RecordsGivenByValueReproduceTheFileResult) {
    auto files = RescaledStudy(kCtStudy, dir_.path() + "/ct", {{"6293", "4\\35"}, {"6924", "4\\35"}}, "25\\25");
    const auto mr = RescaledStudy(kMrStudy, dir_.path() + "/mr", {}, "25\\25");
    // Joining the studies gives one input of 24 files, with CT at 0 to 6 and MR at 7 to 23, so
    // series and localizers of both must stay apart.
    files.insert(files.end(), mr.begin(), mr.end());
    ASSERT_EQ(files.size(), 24u);
    ScoutCalculator fromFiles;
    fromFiles.CalculateFromFiles(files);

    ScoutCalculator fromValues;
    for (size_t i = 0; i < files.size(); ++i) {
        // Only the UIDs and the localizer flag are borrowed from the file result. Position,
        // orientation, spacing and series are read again as text through dcmdump.
        const ImageData& read = fromFiles.Records()[i];
        auto text = RunOutput("dcmdump -q +P 0020,0032 +P 0020,0037 +P 0028,0030 +P 0020,000e " + Quote(files[i]));
        // Cuts out the text between the first pair of brackets after the tag, so a line with
        // `[25\25]` gives `25\25`.
        auto value = [&](const char* tag) {
            const size_t at = text.find(tag);
            const size_t open = text.find('[', at), close = text.find(']', open);
            return text.substr(open + 1, close - open - 1);
        };
        // Rows and columns come from Dump because dcmdump prints these numbers without brackets,
        // where `value` could not find them.
        auto g = Dump(files[i]);
        ASSERT_TRUE(g.has_value());
        fromValues.AddImageData(RecordFromValues(read.uid, read.frameuid, read.isLocalizer, value("(0020,0032)"),
                                                 value("(0020,0037)"), value("(0028,0030)"), g->columns, g->rows, ""),
                                value("(0020,000e)"));
    }
    // Runs once after the loop, when all 24 records are present, since an image's localizer may
    // come later in the list.
    fromValues.CalculateFromValues();

    EXPECT_EQ(fromValues.LocalizerList(), fromFiles.LocalizerList());
    EXPECT_EQ(fromValues.SeriesLists(), fromFiles.SeriesLists());
    for (size_t i = 0; i < files.size(); ++i) {
        const ImageData& a = fromFiles.Records()[i];
        const ImageData& b = fromValues.Records()[i];
        EXPECT_EQ(a.foundBy, b.foundBy) << i;
        // Fatal because the loop below indexes b's sections by a's count.
        ASSERT_EQ(a.sections.size(), b.sections.size()) << i;
        for (size_t s = 0; s < a.sections.size(); ++s) {
            EXPECT_EQ(a.sections[s].image, b.sections[s].image);
            // Corners and end points must match exactly, with no tolerance: both routes start from
            // the same decimal strings.
            EXPECT_TRUE(std::equal(a.sections[s].corners, a.sections[s].corners + 8, b.sections[s].corners)) << i;
            EXPECT_TRUE(std::equal(a.sections[s].endpoints, a.sections[s].endpoints + 4, b.sections[s].endpoints)) << i;
        }
    }
}
