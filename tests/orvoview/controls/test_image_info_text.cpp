// The information text of an image, compared whole: sizes in KB rounded half
// to even, the frame line, missing files, and the selection's total in MB,
// including totals beyond 2 GB that a 32-bit sum would overflow.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <vector>

#include "controls_support.h"
#include "orvoview/controls/ImageInfoText.h"

using namespace orvoview;
using controls_test::W;
namespace fs = std::filesystem;

namespace {

// The temporary stream is destroyed at the end of its statement, which flushes and closes the
// file, so its full length is on disk before the path is returned.
fs::path WriteFile(const fs::path& p, size_t bytes) {
    std::ofstream(p, std::ios::binary) << std::string(bytes, 'x');
    return p;
}

// An image list of fixed records; the selection's size sums the files' lengths.
struct FakeList : ImageInfoList {
    std::vector<ImageInfoFacts> images;
    std::vector<int> selected;  // 0-based
    std::optional<ImageInfoFacts> Facts(int32_t index) override {
        // Indexes here are 1-based: with three images, 3 reads images[2], while 0 and 4 give no
        // facts.
        if (index < 1 || index > int32_t(images.size())) return std::nullopt;
        return images[size_t(index - 1)];
    }
    int32_t CountSelected() override { return int32_t(selected.size()); }
    int64_t SelectedLargeFileSize() override {
        int64_t total = 0;
        // These indexes are 0-based, unlike those of Facts. A file whose length can't be read adds
        // 0, and the sum is 64-bit throughout.
        for (int i : selected) total += FileLength64(images[size_t(i)].FileName).value_or(0);
        return total;
    }
};

// The tests pair LargeFT 0 with .bmp names, 1 with .jpg and 4 with .dcm; keep the two in step,
// since the expected format line agrees with both.
ImageInfoFacts Facts(const fs::path& file, const fs::path& thumb, int nof = 1) {
    ImageInfoFacts f;
    f.FileName = W(file.string());
    f.Thumbnail = W(thumb.string());
    f.NOF = nof;
    f.Width = 640;
    f.Height = 480;
    f.BitCount = 24;
    f.LargeFT = 0;
    return f;
}

}  // namespace

TEST(ImageInfoText, SizesRoundHalfToEvenAndFramesShowAboveOne) {
    const fs::path dir = controls_test::FreshDir("info-sizes");
    // The thumbnail has to exist, or the whole-text comparisons would meet an extra line about it.
    const fs::path thumb = WriteFile(dir / "m1.jpg", 10);
    FakeList list;
    // 1536 / 1024 = 1.5 and 2560 / 1024 = 2.5 both give 2KB. Truncating would fail the first,
    // rounding half up the second, so both sizes are needed.
    list.images.push_back(Facts(WriteFile(dir / "A.bmp", 1536), thumb));
    list.images.push_back(Facts(WriteFile(dir / "B.bmp", 2560), thumb));
    ImageInfoFacts video = Facts(WriteFile(dir / "C.dcm", 4096), thumb, 30);
    video.LargeFT = 4;
    video.BitCount = 8;
    list.images.push_back(video);
    EXPECT_EQ(BuildImageInfoText(list, 1),
              u"Filename:\tA.bmp\r\nDimensions:\t640 x 480  (pixels)\r\nImage size:\t2KB  (1536 bytes)\r\n"
              u"File format:\tBMP\r\nColors:\t\t24 bits");
    EXPECT_EQ(BuildImageInfoText(list, 2),
              u"Filename:\tB.bmp\r\nDimensions:\t640 x 480  (pixels)\r\nImage size:\t2KB  (2560 bytes)\r\n"
              u"File format:\tBMP\r\nColors:\t\t24 bits");
    EXPECT_EQ(BuildImageInfoText(list, 3),
              u"Filename:\tC.dcm\r\nNo. of frames:\t30\r\nDimensions:\t640 x 480  (pixels)\r\n"
              u"Image size:\t4KB  (4096 bytes)\r\nFile format:\tDCM\r\nColors:\t\t8 bits");
}

TEST(ImageInfoText, MissingFilesAndTheSelection) {
    const fs::path dir = controls_test::FreshDir("info-missing");
    FakeList list;
    // Neither path is created, so both missing-file messages and the unknown size appear in one
    // text.
    list.images.push_back(Facts(dir / "gone.jpg", dir / "mgone.jpg"));
    list.images.back().LargeFT = 1;
    // Each file is 1 << 20 = 1048576 bytes, exactly 1 MB, so the three add up to 3.00MB.
    for (int i = 0; i < 3; ++i)
        list.images.push_back(Facts(WriteFile(dir / ("x" + std::to_string(i) + ".bmp"), 1 << 20), dir / "none"));
    EXPECT_EQ(BuildImageInfoText(list, 1),
              u"File does not exist.\r\n\r\nFilename:\tgone.jpg\r\nDimensions:\t640 x 480  (pixels)\r\n"
              u"Image size:\tUnknown\r\nFile format:\tJPG\r\nColors:\t\t24 bits\r\n\r\nThumbnail does not exist.");
    list.selected = {1};  // one selected image: no selection line
    EXPECT_EQ(BuildImageInfoText(list, 2).find(u"Selected:"), String::npos);
    // Positions 1 to 3 are the three .bmp files; the missing image at 0 stays out of the total.
    list.selected = {1, 2, 3};
    const String text = BuildImageInfoText(list, 2);
    const String tail = u"\r\nSelected:\t3 images (3.00MB used)";
    // Must stop the test here: with a shorter text the unsigned subtraction below would wrap and
    // substr would throw.
    ASSERT_GE(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
}

TEST(ImageInfoText, ANoSuchImageGivesNothingAndALogLine) {
    FakeList list;
    EXPECT_EQ(BuildImageInfoText(list, 5), u"");
    EXPECT_NE(controls_test::ReadAll(controls_test::LogPath()).find("\tGetInfo\t"), std::string::npos);
}

// Two 1.5 GB images (sparse files) sum to 3 GB: the text still builds.
TEST(ImageInfoText, SelectionsBeyondTwoGigabytesAddUpIn64Bits) {
    const fs::path dir = controls_test::FreshDir("info-large");
    FakeList list;
    for (const char* name : {"big1.dcm", "big2.dcm"}) {
        const fs::path p = dir / name;
        // truncate does not create files, so the file is made first; it then grows to 1.5 * 2^30
        // bytes without the data being written.
        std::ofstream(p, std::ios::binary).put('x');
        ASSERT_EQ(::truncate(p.c_str(), off_t(1610612736)), 0);
        // The image serves as its own thumbnail, which keeps the missing-thumbnail line out of the
        // text.
        list.images.push_back(Facts(p, p));
        list.images.back().LargeFT = 4;
    }
    list.selected = {0, 1};
    // 2 * 1610612736 = 3221225472 bytes, above the signed 32-bit limit of 2147483647; divided by
    // 1048576 that is 3072.00MB.
    EXPECT_EQ(
        BuildImageInfoText(list, 1),
        u"Filename:\tbig1.dcm\r\nDimensions:\t640 x 480  (pixels)\r\nImage size:\t1572864KB  (1610612736 bytes)\r\n"
        u"File format:\tDCM\r\nColors:\t\t24 bits\r\nSelected:\t2 images (3072.00MB used)");
}
