// Loading and saving the image object: DICOM beside JPEG, PNG and TIFF files
// (ImageMagick and DCMTK as oracles), images from memory and raw rows.
#include <gtest/gtest.h>

#include "kivra/dicom/DC3ListofAttributes.h"
#include "kivra/dicom/DC3Reader.h"
#include "kivra/image/CDrawImage.h"
#include "platform/win32/windows.h"
#include "drawimage_util.h"

using drawtest::Pixel;

namespace {

std::vector<BYTE> ReadAll(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<BYTE>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

}  // namespace

TEST(DrawImageFiles, ImageFilesAndMisnamedDicomFilesLoad) {
    if (!dibtest::HaveTool(dibtest::kConvert)) GTEST_SKIP() << "ImageMagick missing";
    const std::string dir = dibtest::TempDir();
    ASSERT_EQ(
        dibtest::Run(std::string(dibtest::kConvert) + " -size 20x10 gradient:black-white -depth 8 " + dir + "/g.png"),
        0);
    ASSERT_EQ(dibtest::Run(std::string(dibtest::kConvert) + " -size 20x10 xc:red " + dir + "/r.jpg"), 0);
    // A DICOM file whose name says JPEG: the image file library fails, DICOM reads it.
    ASSERT_EQ(dibtest::Run("cp " + drawtest::kPydicomFiles + "MR_small.dcm " + dir + "/mr.JPG"), 0);
    struct Case {
        const char* name;
        int width, bits;
        bool hasDataSet;
    } cases[] = {{"g.png", 20, 8, false}, {"r.jpg", 20, 24, false}, {"mr.JPG", 64, 16, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDrawImage image;
        ASSERT_TRUE(image.Load((dir + "/" + c.name).c_str()));
        EXPECT_EQ(image.Width(), c.width);
        EXPECT_EQ(image.BitsPerPixel(), c.bits);
        EXPECT_EQ(image.GetAttributeList() != nullptr, c.hasDataSet);
        EXPECT_EQ(image.GetFileName(), dir + "/" + c.name);
    }
    // The same bytes from memory.
    CDrawImage fromMemory;
    const std::vector<BYTE> png = ReadAll(dir + "/g.png"), jpg = ReadAll(dir + "/r.jpg");
    ASSERT_TRUE(fromMemory.LoadMem(png.data(), png.size()));
    EXPECT_EQ(fromMemory.Height(), 10);
    ASSERT_TRUE(fromMemory.LoadMem(jpg.data(), jpg.size()));
    EXPECT_NEAR(int(Pixel(fromMemory, 5, 5) >> 16), 255, 2);
    EXPECT_FALSE(fromMemory.LoadMem(jpg.data(), 8));
}

TEST(DrawImageFiles, NonDicomFilesThatNoReaderTakesFail) {
    const std::string dir = dibtest::TempDir();
    std::ofstream(dir + "/x.jpg") << "not an image";
    CDrawImage image;
    EXPECT_FALSE(image.Load((dir + "/x.jpg").c_str()));
    EXPECT_FALSE(image.Load((dir + "/missing.dcm").c_str()));
    EXPECT_FALSE(image.Load(""));
    EXPECT_EQ(image.GetHandle(), 0u);
    EXPECT_FALSE(image.LoadAttributes((dir + "/x.jpg").c_str()));
}

TEST(DrawImageFiles, SavedDicomReadsBackWithTheSamePixels) {
    const std::string dir = dibtest::TempDir();
    // Images read from syntaxes without an encoder here are written back uncompressed.
    const struct {
        const char* file;
        const char* written;
    } cases[] = {{"CT_small.dcm", "1.2.840.10008.1.2.1"},
                 {"MR_small_jpeg_ls_lossless.dcm", "1.2.840.10008.1.2.1"},
                 {"MR_small_jp2klossless.dcm", "1.2.840.10008.1.2.1"},
                 {"MR_small_RLE.dcm", "1.2.840.10008.1.2.1"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        CDrawImage image;
        ASSERT_TRUE(image.Load((drawtest::kPydicomFiles + c.file).c_str()));
        const std::string saved = dir + "/saved_" + c.file;
        ASSERT_TRUE(image.Save(saved.c_str(), false, 0, false));
        CDrawImage back;
        ASSERT_TRUE(back.Load(saved.c_str()));
        ASSERT_EQ(back.Width(), image.Width());
        for (int y = 0; y < image.Height(); y += 3)
            for (int x = 0; x < image.Width(); x += 3)
                ASSERT_EQ(Pixel(back, x, y), Pixel(image, x, y)) << x << "," << y;
        EXPECT_FLOAT_EQ(back.RescaleIntercept(), image.RescaleIntercept());
        DC3ListofAttributes written;
        ASSERT_TRUE(ReadDicomFile(saved.c_str(), &written));
        EXPECT_STREQ(written.GetText(DC3Tag(0x0002, 0x0010), ""), c.written);
    }
    // Without a data set "dcm" names an image file type the library refuses.
    CDrawImage plain;
    ASSERT_TRUE(plain.NewImage(8, 8, 8));
    EXPECT_FALSE(plain.Save((dir + "/x.dcm").c_str(), false, 0, false));
}

TEST(DrawImageFiles, SixteenBitTiffSpansTwelveBits) {
    if (!drawtest::HaveDcmtk() || !dibtest::HaveTool("/usr/bin/identify"))
        GTEST_SKIP() << "DCMTK or ImageMagick missing";
    const std::string dir = dibtest::TempDir();
    std::vector<int> values;
    for (int i = 0; i < 64; ++i) values.push_back(100 + i * (2000 - 100) / 63);
    const std::string path =
        drawtest::MakeDicom(dir, "s16", drawtest::GrayHeader(8, 8, 16, false), drawtest::Words(values));
    CDrawImage image;
    ASSERT_TRUE(image.Load(path.c_str()));
    ASSERT_TRUE(image.Save((dir + "/x.tif").c_str(), false, 0, false));
    const std::string out = dir + "/range.txt";
    ASSERT_EQ(std::system(("/usr/bin/identify -format '%[min] %[max] %z' " + dir + "/x.tif > " + out).c_str()), 0);
    std::ifstream f(out);
    double lo = -1, hi = -1;
    int depth = 0;
    f >> lo >> hi >> depth;
    ASSERT_EQ(depth, 16);
    // 0..4095 in a 16-bit quantum.
    EXPECT_NEAR(lo, 0, 0.5);
    EXPECT_NEAR(hi, 4095, 0.5);
}

TEST(DrawImageFiles, RawRowsComeFromFilesOnly) {
    const std::string dir = dibtest::TempDir();
    std::vector<char> rows(4 * 3 * 2, char(9));  // two of four rows of 3 RGB pixels
    rows[0] = 1;                                 // red of the first pixel, stored R G B
    std::ofstream(dir + "/short.raw", std::ios::binary).write(rows.data(), std::streamsize(rows.size()));
    CDrawImage image;
    ASSERT_TRUE(image.LoadRaw((dir + "/short.raw").c_str(), 0, 4, 4, 24, false));
    EXPECT_EQ(Pixel(image, 0, 0), 0x010909u);  // red and blue exchanged into the DIB
    EXPECT_EQ(Pixel(image, 3, 1), 0x090909u);
    EXPECT_EQ(Pixel(image, 0, 2), 0u);  // past the end of the file
    // A null name with an address as offset is refused.
    EXPECT_FALSE(image.LoadRaw(nullptr, 0x1000, 4, 4, 24, true));
    EXPECT_FALSE(image.LoadRaw((dir + "/none.raw").c_str(), 0, 4, 4, 24, false));
}

// Bitmaps and data sets handed in and out keep one owner each.
TEST(DrawImageFiles, HandedOverBitmapsAndDataSetsChangeOwnerCleanly) {
    CDrawImage image;
    ASSERT_TRUE(image.Load((drawtest::kPydicomFiles + "MR_small.dcm").c_str()));
    HGLOBAL preview = image.GetPreviewDib();
    ASSERT_NE(preview, 0u);
    {
        const auto* info = static_cast<const BITMAPINFO*>(GlobalLock(preview));
        EXPECT_EQ(info->bmiHeader.biBitCount, 8);  // the display image, not the 16-bit pixels
        EXPECT_EQ(info->bmiHeader.biWidth, 64);
        GlobalUnlock(preview);
    }
    GlobalFree(preview);
    EXPECT_EQ(image.GetDisplayDib(), nullptr);

    DC3ListofAttributes* list = image.DetachAttributeList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(image.GetAttributeList(), nullptr);
    HBITMAP bitmap = image.DuplicateBitmap();
    ASSERT_NE(bitmap, 0u);
    // The frame comes back with its data set: set up as before.
    image.SetFrameFromBitmap(bitmap, 1, true, true, list);
    EXPECT_EQ(image.GetAttributeList(), list);
    EXPECT_FLOAT_EQ(image.GetWindowWidth(), 1600.0f);
    EXPECT_EQ(image.BitsPerPixel(), 16);
    // Detaching the bitmap leaves the caller its owner and the object empty.
    image.Detach();
    EXPECT_EQ(image.GetHandle(), 0u);
    EXPECT_NE(GetObjectType(bitmap), 0u);
    DeleteObject(bitmap);
}

// Every file of pydicom's test set loads or fails plainly; what loads shows.
TEST(DrawImageFiles, EveryPydicomFileLoadsOrFailsPlainly) {
    namespace fs = std::filesystem;
    if (!fs::exists(drawtest::kPydicomFiles)) GTEST_SKIP() << "pydicom test files missing";
    int loaded = 0;
    for (const auto& entry : fs::directory_iterator(drawtest::kPydicomFiles)) {
        if (entry.path().extension() != ".dcm") continue;
        SCOPED_TRACE(entry.path().filename().string());
        CDrawImage image;
        if (!image.Load(entry.path().c_str())) continue;
        ++loaded;
        for (int lutType : {0, 1, 2}) {
            image.SetLutType(lutType);
            image.SetWindow(100.0f, 50.0f);
            image.BuildDisplay(0);
            const CDibSectionLite& shown = image.GetDisplayDib() ? *image.GetDisplayDib() : image;
            EXPECT_EQ(shown.GetWidth(), image.Width());
        }
    }
    EXPECT_GT(loaded, 20);
}

TEST(DrawImageFiles, ThumbnailsFitTheBox) {
    CDrawImage image;
    ASSERT_TRUE(image.LoadThumbnail((drawtest::kPydicomFiles + "CT_small.dcm").c_str(), 32, 32));
    EXPECT_EQ(image.Width(), 32);
    EXPECT_EQ(image.Height(), 32);
    EXPECT_NE(image.GetAttributeList(), nullptr);
    if (!dibtest::HaveTool(dibtest::kConvert)) GTEST_SKIP() << "ImageMagick missing";
    const std::string dir = dibtest::TempDir();
    ASSERT_EQ(dibtest::Run(std::string(dibtest::kConvert) + " -size 40x20 xc:blue " + dir + "/b.png"), 0);
    ASSERT_TRUE(image.LoadThumbnail((dir + "/b.png").c_str(), 10, 10));
    EXPECT_EQ(image.Width(), 10);
    EXPECT_EQ(image.Height(), 5);
    EXPECT_FALSE(image.LoadThumbnail((dir + "/none.png").c_str(), 10, 10));
}
