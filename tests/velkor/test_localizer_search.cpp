// The localizer search and the numbering of series over records given by values.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "velkor/DicomReading.h"
#include "velkor/ScoutCalculator.h"

using namespace velkor;

// Image rows below name only the fields that matter to each case.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

// Each string is a row direction followed by a column direction, joined by the DICOM value
// separator, and the noted normal is row x column. For the coronal one, (1, 0, 0) x (0, 0, -1) =
// (0, 1, 0). The three normals are mutually perpendicular, so two different planes have cosine 0
// between them and two equal ones have cosine 1.
constexpr const char* kAxial = "1\\0\\0\\0\\1\\0";      // normal (0, 0, 1)
constexpr const char* kCoronal = "1\\0\\0\\0\\0\\-1";   // normal (0, 1, 0)
constexpr const char* kSagittal = "0\\1\\0\\0\\0\\-1";  // normal (-1, 0, 0)

// Row (1, 0, 0), column (0, c, -s): normal (0, s, c), so the cosine with an axial plane is c.
std::string TiltedOrientation(double cosine) {
    // The third column component is derived from the second so that the column stays a unit
    // vector: 0.30 gives (0, 0.30, -0.954). Twelve decimals keep the rounding far below the 0.01
    // steps that the cases use to probe the limits. The cosine must lie in [-1, 1], or the square
    // root is not a number.
    char text[128];
    std::snprintf(text, sizeof text, "1\\0\\0\\0\\%.12f\\%.12f", cosine, -std::sqrt(1 - cosine * cosine));
    return text;
}

// The tests fill this by position, so the field order is part of every case. The defaults put an
// image in frame "F" and series "S" without references, which makes two bare entries comparable by
// angle unless a case says otherwise.
struct Image {
    std::string uid;
    std::string orientation;
    bool localizer = false;
    std::string frame = "F";
    std::string series = "S";
    std::string refs;
};

// Position, spacing and size are the same for all records, so differences in the results come from
// the orientation, frame, localizer flag and references.
void Add(ScoutCalculator& calc, const Image& image) {
    calc.AddImageData(RecordFromValues(image.uid, image.frame, image.localizer, "-100\\-100\\-100", image.orientation,
                                       "1\\1", 200, 200, image.refs),
                      image.series);
}

ScoutCalculator Calculate(const std::vector<Image>& images) {
    // Records keep the order of the list, which lets the tests use list positions as image
    // indices. The calculation runs after the last add, so an image can refer to one that comes
    // later.
    ScoutCalculator calc;
    for (const Image& image : images) Add(calc, image);
    calc.CalculateFromValues();
    return calc;
}

std::vector<int32_t> LocalizersOf(const ScoutCalculator& calc, int32_t image) {
    std::vector<int32_t> result;
    // A reference is a pair: the localizer's record index and a position in that record's
    // sections. Following both must end at the image it started from; if the two sides drift
    // apart, the expectation fails even when the returned ids look right.
    for (const LocalizerRef& ref : calc.Records()[size_t(image)].localizers) {
        const Section& section = calc.Records()[size_t(ref.localizer)].sections[size_t(ref.section)];
        EXPECT_EQ(section.image, image) << "localizer reference does not lead back to the image";
        result.push_back(ref.localizer);
    }
    return result;
}

using Ids = std::vector<int32_t>;

}  // namespace

TEST(LocalizerSearch, NonReferencedSearchUsesMostPerpendicularLocalizersOfTheFrame) {
    struct Case {
        const char* what;
        std::vector<Image> images;  // the last one is the image under test
        // The ids come most perpendicular first, not in list order. With cosines 0.31 (index 0)
        // and 0.30 (index 1) the difference of 0.01 is within the tolerance and both stay, as {1,
        // 0}. With 0.33 the difference is 0.03 and index 0 drops out.
        Ids localizers;
        // 1 stands for the angle search, 2 for explicit references and -1 for an image without a
        // result.
        int32_t foundBy;
    } cases[] = {
        {"coronal localizer over an axial image", {{"L", kCoronal, true}, {"I", kAxial}}, {0}, 1},
        {"coronal and sagittal both perpendicular",
         {{"C", kCoronal, true}, {"S", kSagittal, true}, {"I", kAxial}},
         {0, 1},
         1},
        {"0.30 and 0.31 are within 0.02",
         {{"A", TiltedOrientation(0.31), true}, {"B", TiltedOrientation(0.30), true}, {"I", kAxial}},
         {1, 0},
         1},
        {"0.30 and 0.33 are not",
         {{"A", TiltedOrientation(0.33), true}, {"B", TiltedOrientation(0.30), true}, {"I", kAxial}},
         {1},
         1},
        {"all at 0.35 or more",
         {{"A", TiltedOrientation(0.36), true}, {"B", TiltedOrientation(0.9), true}, {"I", kAxial}},
         {},
         -1},
        {"another frame of reference is never a candidate", {{"L", kCoronal, true, "G"}, {"I", kAxial}}, {}, -1},
        {"an image that is not a localizer is never a candidate", {{"L", kCoronal, false}, {"I", kAxial}}, {}, -1},
        {"a localizer is not drawn on itself but on a perpendicular one",
         {{"S", kSagittal, true}, {"C", kCoronal, true}},
         {0},
         1},
    };
    for (const Case& c : cases) {
        ScoutCalculator calc = Calculate(c.images);
        const int32_t image = int32_t(c.images.size() - 1);
        EXPECT_EQ(LocalizersOf(calc, image), c.localizers) << c.what;
        EXPECT_EQ(calc.Records()[size_t(image)].foundBy, c.foundBy) << c.what;
    }
}

TEST(LocalizerSearch, ReferencedImagesOverrideTheAngleSearch) {
    // 0: coronal localizer; 1: axial image P; 2: sagittal image Q (not a localizer);
    // 3: axial image referencing only P (parallel); 4: axial image referencing Q and P.
    ScoutCalculator calc = Calculate({{"L", kCoronal, true},
                                      {"P", kAxial},
                                      {"Q", kSagittal},
                                      {"R", kAxial, false, "F", "S", "P"},
                                      {"T", kAxial, false, "F", "S", "Q\\P\\unknown"}});
    // P is parallel to image 3, so nothing can be drawn, yet the search does not fall back to the
    // perpendicular localizer 0. Having a usable reference settles the method, even when the list
    // ends up empty.
    EXPECT_EQ(LocalizersOf(calc, 3), Ids{});
    EXPECT_EQ(calc.Records()[3].foundBy, 2);
    // Of the three references Q is perpendicular and stays, P is parallel and drops out, and the
    // uid that matches no record is passed over without an error.
    EXPECT_EQ(LocalizersOf(calc, 4), Ids{2});
    EXPECT_EQ(calc.Records()[4].foundBy, 2);
    // Q joined the localizer list but stays out of non-referenced searches.
    EXPECT_EQ(calc.LocalizerList(), (Ids{0, 2}));
    // Q is as perpendicular to P as the coronal localizer is, so a second id here would mean that
    // Q had leaked into the angle search.
    EXPECT_EQ(LocalizersOf(calc, 1), Ids{0});
    EXPECT_EQ(calc.Records()[1].foundBy, 1);
    // References live only within the calculation.
    for (const ImageData& record : calc.Records()) {
        EXPECT_TRUE(record.references.empty());
        EXPECT_TRUE(record.referencedBy.empty());
    }
}

TEST(LocalizerSearch, ReferenceToAnotherFrameIsIgnored) {
    ScoutCalculator calc =
        Calculate({{"L", kCoronal, true}, {"Q", kSagittal, false, "G"}, {"I", kAxial, false, "F", "S", "Q"}});
    // Unlike a parallel reference, one into another frame counts as no reference at all: the image
    // goes back to the angle search and finds the coronal localizer.
    EXPECT_EQ(LocalizersOf(calc, 2), Ids{0});
    EXPECT_EQ(calc.Records()[2].foundBy, 1);
}

TEST(LocalizerSearch, SeriesAreNumberedByFirstAppearance) {
    ScoutCalculator calc;
    // Numbers are handed out while adding, so no calculation is needed. The repeated "B" gets its
    // first number again, and the empty name is a series of its own, number 3. The two "uB"
    // records share a uid and are both kept.
    for (const char* series : {"B", "A", "B", "C", ""}) {
        Add(calc, {std::string("u") + series, kAxial, false, "F", series});
    }
    Ids numbers;
    for (const ImageData& r : calc.Records()) numbers.push_back(r.series);
    EXPECT_EQ(numbers, (Ids{0, 1, 0, 2, 3}));
    EXPECT_EQ(calc.SeriesLists()[0], (Ids{0, 2}));
}

TEST(LocalizerSearch, RecalculationReplacesEarlierResults) {
    ScoutCalculator calc = Calculate({{"L", kCoronal, true}, {"I", kAxial}});
    calc.CalculateFromValues();
    // A second run that appended instead of starting over would leave two sections and list the
    // localizer twice.
    EXPECT_EQ(calc.Records()[0].sections.size(), 1u);
    EXPECT_EQ(LocalizersOf(calc, 1), Ids{0});
    EXPECT_EQ(calc.LocalizerList(), Ids{0});
}

TEST(LocalizerSearch, RecordWithoutOrientationTakesNoPart) {
    // A zero normal would otherwise look perpendicular to everything.
    ScoutCalculator calc = Calculate({{"L", kCoronal, true}, {"I", ""}, {"M", "", true}, {"J", kAxial}});
    // Index 1 lacks an orientation as an image and index 2 as a localizer, so both roles are
    // covered: the first finds nothing, and the second is not offered to image 3.
    EXPECT_EQ(LocalizersOf(calc, 1), Ids{});
    EXPECT_EQ(calc.Records()[1].foundBy, -1);
    EXPECT_EQ(LocalizersOf(calc, 3), Ids{0});
}

TEST(LocalizerSearch, RemovingARecordKeepsEveryIndexOnTheSameImage) {
    // 0 axial, 1 coronal localizer, 2 axial, 3 sagittal localizer, 4 axial; series by parity.
    ScoutCalculator calc = Calculate({{"a0", kAxial, false, "F", "X"},
                                      {"c1", kCoronal, true, "F", "Y"},
                                      {"a2", kAxial, false, "F", "X"},
                                      {"s3", kSagittal, true, "F", "Y"},
                                      {"a4", kAxial, false, "F", "X"}});
    // This fixes the state before the removal. Taking out index 1 must then lower each higher
    // index by one: 2 becomes 1, 3 becomes 2 and 4 becomes 3.
    ASSERT_EQ(LocalizersOf(calc, 4), (Ids{1, 3}));
    ASSERT_TRUE(calc.RemoveImage("c1"));
    ASSERT_EQ(calc.Records().size(), 4u);
    EXPECT_EQ(calc.LocalizerList(), Ids{2});
    // Series "X" held {0, 2, 4} and becomes {0, 1, 3}; "Y" held {1, 3}, loses the removed image
    // and becomes {2}. No recalculation follows, so the removal itself has to renumber the series,
    // the localizer list, the references and the sections.
    EXPECT_EQ(calc.SeriesLists()[0], (Ids{0, 1, 3}));
    EXPECT_EQ(calc.SeriesLists()[1], Ids{2});
    for (int32_t image : {0, 1, 3}) EXPECT_EQ(LocalizersOf(calc, image), Ids{2}) << image;
    Ids drawn;
    for (const Section& s : calc.Records()[2].sections) drawn.push_back(s.image);
    EXPECT_EQ(drawn, (Ids{0, 1, 3}));  // the coronal one is gone
    EXPECT_FALSE(calc.RemoveImage("c1"));
}

TEST(LocalizerSearch, ClearAllStartsSeriesNumbersAfresh) {
    ScoutCalculator calc;
    Add(calc, {"a", kAxial, false, "F", "X"});
    Add(calc, {"b", kAxial, false, "F", "Y"});
    calc.ClearAll();
    Add(calc, {"c", kAxial, false, "F", "Z"});
    // If the names seen before the clear were remembered, "Z" would get number 2 and leave two
    // empty series in front of it.
    EXPECT_EQ(calc.Records()[0].series, 0);
    ASSERT_EQ(calc.SeriesLists().size(), 1u);
    EXPECT_EQ(calc.SeriesLists()[0], Ids{0});
}
