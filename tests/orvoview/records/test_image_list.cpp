// The image list: keys, copies, selection, deletion with files, series runs
// and the orthogonality check.
#include <gtest/gtest.h>

#include <dcmtk/dcmdata/dctk.h>
#include <fcntl.h>
#include <unistd.h>

#include "orvoview/records/clsImages.h"
#include "platform/win32/winbase.h"
#include "tests/orvoview/records/records_support.h"

namespace orvoview::test {
namespace {

using orvo::forms::RuntimeError;

// Builds one image per pair of series and exam. IDs count up from 1 in the order added, so an
// image's ID equals its position until something is removed.
clsImages listWith(std::initializer_list<std::pair<int, int>> seriesAndExam) {
    clsImages list;
    int id = 0;
    for (auto [series, exam] : seriesAndExam) {
        clsImage img;
        img.SetID(++id);
        img.SeriesNumber = series;
        img.SeriesID = series;
        img.ExamID = exam;
        list.Add(img);
    }
    return list;
}

TEST(ImageList, AddKeysWholeImagesAndFramesAndRefusesDuplicates) {
    clsImages list;
    clsImage img;
    img.SetID(7);
    img.NOF = 5;
    img.Overlay = std::vector<uint8_t>{1, 2, 3};
    ImagePtr whole = list.Add(img);
    // A string argument to Item is a key, a number is a one-based position. A whole image's key is
    // its ID alone.
    EXPECT_EQ(list.Item(u"7"), whole);
    EXPECT_EQ(whole->NOF, 5);
    EXPECT_TRUE(whole->Overlay.has_value());

    // The same source with a frame set gets the key "7:2", so it does not clash with "7". A frame
    // entry counts as a single frame and drops the overlay.
    img.CurrentFrame = 2;
    ImagePtr frame = list.Add(img);
    EXPECT_EQ(list.Item(u"7:2"), frame);
    EXPECT_EQ(frame->NOF, 1);
    EXPECT_FALSE(frame->Overlay.has_value());

    // Back to frame 0 the key is "7" again, which is taken. The refused Add must leave the count
    // at 2.
    img.CurrentFrame = 0;
    EXPECT_THROW(list.Add(img), RuntimeError);
    EXPECT_EQ(list.Count(), 2);
    // This block alone would also pass if nothing were thrown; the EXPECT_THROW above rules that
    // out.
    try {
        list.Add(img);
    } catch (const RuntimeError& e) {
        EXPECT_EQ(e.Number(), 457);
    }
    // Two images are held, so position 3 is out of range, and no image has the key "8". Both raise
    // an error rather than return null.
    EXPECT_THROW(list.Item(3), RuntimeError);
    EXPECT_THROW(list.Item(u"8"), RuntimeError);
}

TEST(ImageList, AddMakesAnIndependentCopy) {
    clsImages list;
    clsImage src;
    src.SetID(1);
    src.Selected = true;
    // The copy's handle is expected to be 0, so the memory block is referred to by the source
    // alone.
    src.Dib = GlobalAlloc(GMEM_MOVEABLE, 16);
    src.NeedDelete = true;
    src.SetCode(u"code");
    src.CalibrationID = 2;
    src.Calibration().XW = 0.5f;
    src.Calibration().Name = u"kept out";
    src.DA().ImageOrientation = u"1\\0\\0\\0\\1\\0";
    ImagePtr copy = list.Add(src);
    EXPECT_FALSE(copy->Selected);
    EXPECT_EQ(copy->Dib, 0u);
    EXPECT_TRUE(copy->NeedDelete);
    // The copy starts as unchanged, although its code was put into the source through the setter.
    EXPECT_FALSE(copy->TextChanged());
    EXPECT_EQ(copy->Code(), u"code");
    // Calibration and DA must be separate objects holding equal values; sharing them would let a
    // change to one image alter the other. The calibration's name is the part that is not carried
    // over.
    EXPECT_NE(&copy->Calibration(), &src.Calibration());
    EXPECT_EQ(copy->Calibration().XW, 0.5f);
    EXPECT_EQ(copy->Calibration().Name, u"");
    EXPECT_NE(&copy->DA(), &src.DA());
    EXPECT_EQ(copy->DA().ImageOrientation, u"1\\0\\0\\0\\1\\0");

    // CalibrationID is never set here, so the factor 3.0 is not taken over and the copy has 0.
    // With ID 2 above, 0.5 was kept.
    clsImage uncalibrated;
    uncalibrated.SetID(2);
    uncalibrated.Calibration().XW = 3.0f;
    EXPECT_EQ(list.Add(uncalibrated)->Calibration().XW, 0.0f);
}

TEST(ImageList, SeriesAndExamLookups) {
    clsImages list = listWith({{1, 0}, {5, 3}, {5, 0}, {2, 0}, {5, 3}});
    // Exam 0 does not filter the forward search: it stops at position 2, whose exam is 3. The
    // backward search with exam 0 gives 3, although position 5 also has series 5, so the two treat
    // 0 differently.
    EXPECT_EQ(list.GetIndexForSeries(5, 0), 2);
    EXPECT_EQ(list.GetIndexForSeries(5, 3), 2);
    EXPECT_EQ(list.GetIndexForSeriesRev(5, 0), 3);
    EXPECT_EQ(list.GetIndexForSeriesRev(5, 3), 5);
    // From position 2 the next other series starts at 4. With true a change of exam ends the run
    // as well, and position 3 has exam 0 instead of 3.
    EXPECT_EQ(list.GetIndexNextSeries(2, false), 4);
    EXPECT_EQ(list.GetIndexNextSeries(2, true), 3);
    // Runs are counted, not distinct exams: 0, 3, 0 0, 3 makes four.
    EXPECT_EQ(list.CountExam(), 4);
    EXPECT_EQ(list.GetIndex(4), 4);
    // Positions start at 1, which leaves 0 free to mean that no image has this ID.
    EXPECT_EQ(list.GetIndex(9), 0);
}

TEST(ImageList, CountSeriesCountsRuns) {
    // Series 1 comes back after series 2 and counts again: 1 1, 2, 1 is three runs.
    EXPECT_EQ(listWith({{1, 0}, {1, 0}, {2, 0}, {1, 0}}).CountSeries(), 3);
    EXPECT_EQ(clsImages().CountSeries(), 0);
    clsImages list = listWith({{1, 0}, {2, 0}, {2, 0}, {3, 0}});
    // Both selected images lie in the one run of series 2, so the count over the selection is 1.
    list.Item(2)->Selected = list.Item(3)->Selected = true;
    EXPECT_EQ(list.CountSeries(true), 1);
}

// The expected position is the run's first plus half of its length less one, rounded down. Four
// images from 3 give 3 + 3/2 = 4, five give 3 + 4/2 = 5, and two give 3 + 1/2 = 3.
TEST(ImageList, MiddleOfARun) {
    struct Case {
        std::vector<int> series;
        int start;
        int expected;
    } cases[] = {
        {{9, 9, 4, 4, 4, 4, 8}, 3, 4},
        {{9, 9, 4, 4, 4, 4, 4, 8}, 3, 5},
        {{9, 9, 4, 4, 8}, 3, 3},
        {{9, 4, 4, 4}, 1, 3},  // non-matching records before the run are passed over
    };
    for (const Case& c : cases) {
        clsImages list;
        int id = 0;
        for (int s : c.series) {
            clsImage img;
            img.SetID(++id);
            img.SeriesNumber = s;
            list.Add(img);
        }
        EXPECT_EQ(list.GetMiddleInSeries(c.start, 4), c.expected);
    }
    EXPECT_EQ(clsImages().GetMiddleInSeries(1, 4), 0);
}

TEST(ImageList, InvertingTheSelectionTwiceRestoresIt) {
    clsImages list = listWith({{1, 0}, {1, 0}, {2, 0}});
    list.Item(2)->Selected = true;
    // Mode 2 inverts: from image 2 alone to images 1 and 3, and back to 2.
    list.SelectImages(2);
    EXPECT_EQ(list.CountSelected(), 2);
    list.SelectImages(2);
    EXPECT_EQ(list.CountSelected(), 1);
    EXPECT_TRUE(list.Item(2)->Selected);
}

TEST(ImageList, DeleteImageRemovesSelectedWithTheirTemporaryFiles) {
    TempDir dir;
    clsImages list;
    for (int id = 1; id <= 3; ++id) {
        clsImage img;
        img.SetID(id);
        img.FileName = FromUtf8(dir / ("i" + std::to_string(id)));
        img.Thumbnail = FromUtf8(dir / ("t" + std::to_string(id)));
        Touch(U8(img.FileName));
        Touch(U8(img.Thumbnail));
        // Image 2 alone is marked as not to be deleted from disk, so it leaves the list while its
        // files stay.
        img.NeedDelete = id != 2;
        list.Add(img);
    }
    list.Item(1)->Selected = list.Item(2)->Selected = true;
    int events = 0;
    list.OnDeleteImage = [&] { ++events; };
    // One call removes both selected images, 1 and 2, yet raises the event once.
    EXPECT_TRUE(list.DeleteImage(1, false, 0));
    EXPECT_EQ(events, 1);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Item(1)->ID(), 3);
    EXPECT_FALSE(std::filesystem::exists(dir / "i1"));
    EXPECT_FALSE(std::filesystem::exists(dir / "t1"));
    EXPECT_TRUE(std::filesystem::exists(dir / "i2")) << "files the program did not make stay";
    EXPECT_TRUE(std::filesystem::exists(dir / "i3"));

    // ID 2 is already gone. The call still returns true and raises the event, but removes nothing.
    EXPECT_TRUE(list.DeleteImage(2, false, 0));
    EXPECT_EQ(events, 2);
    EXPECT_EQ(list.Count(), 1);
    // The argument is an ID, not a position: image 3 now stands at position 1. It goes although it
    // is not selected.
    EXPECT_TRUE(list.DeleteImage(3, false, 0));
    EXPECT_EQ(list.Count(), 0);
    EXPECT_FALSE(std::filesystem::exists(dir / "i3"));
}

TEST(ImageList, GetSeriesAddsOneLinePerRun) {
    clsImages list = listWith({{3, 0}, {3, 0}, {4, 0}});
    list.Item(1)->SeriesDescription = u"first";
    list.Item(3)->SeriesDescription = u"third";
    // GetSeries appends, so the line already there must survive. Each run's text comes from its
    // first image; image 2 has no description and adds no line.
    std::vector<String> lines{u"kept"};
    list.GetSeries(lines);
    EXPECT_EQ(lines, (std::vector<String>{u"kept", u"3: first", u"4: third"}));
    EXPECT_EQ(list.GetNewReport(), u"");
}

// An orientation is a row and a column direction, six numbers in all. The first image's normal is
// (0,0,1). The first case's second image has (-1,0,0), at a right angle to it; the last case has
// (0,-0.1,0.9), which is far from one.
TEST(ImageList, OrthogonalityTestOfASeries) {
    struct Case {
        const char16_t* second;
        const char16_t* secondFrame;
        bool expected;
    } cases[] = {
        {u"0\\1\\0\\0\\0\\-1", u"F", true},      // axial then sagittal, one frame of reference
        {u"0\\1\\0\\0\\0\\-1", u"G", false},     // frames of reference differ
        {u"0\\1\\0\\0\\0", u"F", false},         // five parts: not usable
        {u"1\\0\\0\\0\\0.9\\0.1", u"F", false},  // nearly parallel
    };
    for (const Case& c : cases) {
        clsImages list = listWith({{7, 0}, {7, 0}, {8, 0}});
        list.Item(1)->DA().ImageOrientation = u"1\\0\\0\\0\\1\\0";
        list.Item(1)->DA().FrameOfReferenceUID = u"F";
        list.Item(2)->DA().ImageOrientation = c.second;
        list.Item(2)->DA().FrameOfReferenceUID = c.secondFrame;
        list.CheckOrthoSeries();
        // The result is stored on the series' first image. Series 8 has a single image and so
        // nothing to compare, and stays unmarked.
        EXPECT_EQ(list.Item(1)->SkipOrtoSeries, c.expected) << U8(c.second) << " " << U8(c.secondFrame);
        EXPECT_FALSE(list.Item(3)->SkipOrtoSeries);
    }
}

TEST(ImageList, CheckOrthoSeriesOnAStudyWithTwoScouts) {
    const std::string base = "/usr/lib/python3/dist-packages/pydicom/data/test_files/dicomdirtests/98892001/";
    std::vector<std::string> files;
    for (const char* folder : {"CT2N", "CT5N"}) {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(base + folder)) names.push_back(e.path().string());
        // Directory order is unspecified. Sorting within each folder makes the first scout
        // Item(1), where the mark is expected.
        std::sort(names.begin(), names.end());
        files.insert(files.end(), names.begin(), names.end());
    }
    if (files.empty()) GTEST_SKIP() << "pydicom's test files are not installed";
    clsImages list;
    for (const std::string& path : files) {
        DcmFileFormat ff;
        ASSERT_TRUE(ff.loadFile(path.c_str()).good()) << path;
        OFString series, orientation, frame;
        ff.getDataset()->findAndGetOFString(DCM_SeriesNumber, series);
        // The array call returns all six values joined by backslashes, the form used in
        // ImageOrientation; findAndGetOFString would give the first value only.
        ff.getDataset()->findAndGetOFStringArray(DCM_ImageOrientationPatient, orientation);
        ff.getDataset()->findAndGetOFString(DCM_FrameOfReferenceUID, frame);
        clsImage img;
        img.SetID(list.Count() + 1);
        img.SeriesNumber = img.SeriesID = std::stoi(series.c_str());
        img.DA().ImageOrientation = FromUtf8(orientation.c_str());
        img.DA().FrameOfReferenceUID = FromUtf8(frame.c_str());
        list.Add(img);
    }
    list.CheckOrthoSeries();
    EXPECT_TRUE(list.Item(1)->SkipOrtoSeries) << "the AP and lateral scouts of series 4";
    // Even the second scout stays unmarked, since only the first image of a series carries the
    // flag.
    for (int i = 2; i <= list.Count(); ++i) EXPECT_FALSE(list.Item(i)->SkipOrtoSeries) << i;
}

// Each file has 1,610,612,736 bytes, which still fits a signed 32-bit number. The sum of
// 3,221,225,472 does not, so a total kept in 32 bits would fail here.
TEST(ImageList, SizeTotalsPassTwoGigabytes) {
    TempDir dir;
    clsImages list;
    for (int id = 1; id <= 2; ++id) {
        std::string path = dir / ("big" + std::to_string(id) + ".dcm");
        int fd = open(path.c_str(), O_CREAT | O_WRONLY, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(ftruncate(fd, 1536LL * 1024 * 1024), 0);  // sparse: no disk used
        close(fd);
        clsImage img;
        img.SetID(id);
        img.FileName = FromUtf8(path);
        // Selected is set on the copy that Add returns, because Add clears it and a mark on img
        // would be lost.
        list.Add(img)->Selected = true;
    }
    list.CalculateFileSize();
    EXPECT_EQ(list.TotalLargeImagesSize, 3LL * 1024 * 1024 * 1024);
    // No thumbnail was given, so nothing counts towards the small images.
    EXPECT_EQ(list.TotalSmallImagesSize, 0);
    EXPECT_EQ(list.CalculateSelectedLargeFileSize(), 3LL * 1024 * 1024 * 1024);
}

TEST(ImageList, ReadExtrasAndRemoval) {
    clsImages list = listWith({{1, 1}, {1, 2}, {2, 1}});
    list.Item(1)->SetLargeFT(kFtDicom);
    list.Item(2)->SetLargeFT(kFtJpg);
    list.Item(3)->SetLargeFT(kFtDicom);
    // The return value does not tell whether data was loaded: it is false here although the JPG
    // image's DA gets marked as loaded. It turns true once a DICOM image has CT_MR_PET_dcm set.
    EXPECT_FALSE(list.ReadExtras());
    EXPECT_TRUE(list.Item(2)->DA().IsLoad);
    EXPECT_FALSE(list.Item(1)->DA().IsLoad);
    list.Item(3)->CT_MR_PET_dcm = true;
    EXPECT_TRUE(list.ReadExtras());
    // Images 1 and 3 belong to exam 1 and are not neighbours, so the removal must cope with
    // positions that shift as it goes. ID 2 moves up to position 1.
    list.RemoveFromExamID(1);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Item(1)->ID(), 2);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
}

}  // namespace
}  // namespace orvoview::test
