// The imaging control wrapper on real files through the real control:
// thumbnails (sizes, grey depth, the AVI's second frame, the name), the
// modality, attribute paths inside sequences, and export to image files,
// checked with ImageMagick, DCMTK and FFmpeg.
#include <gtest/gtest.h>

#include "vimage_support.h"
#include "orvoview/exam/VImageServices.h"
#include "orvoview/exam/clsVImage.h"
#include "platform/forms/core/Err.h"

namespace orvoview::test {
namespace {

using orvo::com::Variant;

// A DICOM file of w x h 8-bit grey pixels made by ImageMagick and DCMTK.
std::string MakeDicom(const std::string& folder, int w, int h) {
    // The size is part of the name, so files of different sizes can lie in one folder.
    const std::string bmp = folder + "/g" + std::to_string(w) + "x" + std::to_string(h) + ".bmp";
    const std::string dcm = bmp.substr(0, bmp.size() - 4) + ".dcm";
    // The gradient is made with width and height exchanged and then turned: for 640x480 a 480x640
    // picture is drawn and the rotation by 90 degrees gives 640x480, with the grey running across
    // instead of down.
    Shell("convert -size " + std::to_string(h) + "x" + std::to_string(w) +
          " gradient: -rotate 90 -depth 8 -type Grayscale BMP3:" + Quote(bmp));
    Shell("img2dcm -i BMP " + Quote(bmp) + " " + Quote(dcm));
    return dcm;
}

std::string Identify(const std::string& file, const std::string& format = "%m %wx%h") {
    // The output is trimmed at its end so that callers can compare it with an exact text.
    std::string out = Shell("identify -format " + Quote(format) + " " + Quote(file));
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    return out;
}

TEST_F(VImageTest, ThumbnailsFitTheBoxKeepingTheAspect) {
    clsVImage v;
    // The box is 112x84. 640x480 is scaled by 84/480 = 0.175 and fills it, and 512x512 is limited
    // by the height to 84x84. 1x1000 would be 0.084 pixels wide, and the width is held at 2.
    const struct {
        int w, h;
        const char* expected;
    } cases[] = {{640, 480, "JPEG 112x84"}, {512, 512, "JPEG 84x84"}, {1, 1000, "JPEG 2x84"}};
    // The id goes into the thumbnail's name, so each case needs another one to get a file of its
    // own.
    int id = 100;
    for (const auto& c : cases) {
        const std::string dcm = MakeDicom(dir.string(), c.w, c.h);
        ASSERT_TRUE(std::filesystem::exists(dcm)) << dcm;
        const String name = v.SaveThumbnailFromLarge(FromUtf8(dcm), kFtDicom, ++id);
        ASSERT_FALSE(name.empty()) << c.w << "x" << c.h;
        EXPECT_EQ(Identify(ToUtf8(name)), c.expected) << c.w << "x" << c.h;
    }
    EXPECT_TRUE(messages.shown.empty());
    // The wrapper is left empty.
    EXPECT_EQ(v.View().Get(u"IsImage").vt, VT_BOOL);
    // boolVal is one member of a union and means something only under VT_BOOL, which is why the
    // type is checked first.
    EXPECT_EQ(v.View().Get(u"IsImage").boolVal, VARIANT_FALSE) << v.View().Get(u"IsImage").boolVal;
}

TEST_F(VImageTest, TwelveBitGreyGivesAnEightBitGreyJpegNamedByItsId) {
    clsVImage v;
    const String name = v.SaveThumbnailFromLarge(FromUtf8(kCtSmall), kFtDicom, 12345);
    ASSERT_FALSE(name.empty());
    // The folder is the id divided by 1000 without the remainder, 12345 / 1000 = 12, and the file
    // name is the whole id after an "m".
    EXPECT_TRUE(ToUtf8(name).ends_with("image/thumb/12/m12345.jpg")) << ToUtf8(name);
    // Under the work folder, never relative to the process's working folder.
    EXPECT_EQ(ToUtf8(name).rfind((dir / "tmp").string(), 0), 0u) << ToUtf8(name);
    // The source is 128x128, so the height of the box limits it to 84x84. One grey channel of 8
    // bits shows that the picture was not widened to colour.
    EXPECT_EQ(Identify(ToUtf8(name), "%m %wx%h %[channels] %z"), "JPEG 84x84 gray 8");
}

TEST_F(VImageTest, JpegThumbnailsUseTheReducedDecode) {
    const std::string jpg = path("colour.jpg");
    Shell("convert -size 800x600 plasma:fractal -seed 3 " + Quote(jpg));
    clsVImage v;
    const String name = v.SaveThumbnailFromLarge(FromUtf8(jpg), kFtJpg, 7);
    ASSERT_FALSE(name.empty());
    // 800x600 has the shape of the box: scaled by 84/600 = 0.14 it is 112x84. Colour has to
    // survive, unlike in the grey case above.
    EXPECT_EQ(Identify(ToUtf8(name), "%m %wx%h %[channels]"), "JPEG 112x84 srgb");
}

TEST_F(VImageTest, AviThumbnailShowsTheSecondFrame) {
    // Every frame has a single colour, so the mean colour of the thumbnail tells which frame was
    // taken.
    for (const char* c : {"red", "lime", "blue"})
        Shell("convert -size 64x48 xc:" + std::string(c) + " " + Quote(path(std::string(c) + ".png")));
    Shell("cd " + Quote(dir.string()) +
          " && cp red.png f1.png && cp lime.png f2.png && cp blue.png f3.png && "
          "ffmpeg -y -loglevel error -framerate 1 -i f%d.png -c:v rawvideo -pix_fmt bgr24 three.avi");
    // Stops here if the tools made no pictures, before that can look like a failure of the
    // wrapper.
    ASSERT_NE(Identify(path("f2.png")), "");
    clsVImage v;
    const String name = v.SaveThumbnailFromLarge(FromUtf8(path("three.avi")), kFtAvi, 55);
    ASSERT_FALSE(name.empty()) << (messages.shown.empty() ? "" : messages.shown[0]);
    EXPECT_EQ(Identify(ToUtf8(name)), "JPEG 112x84");
    // The mean colour: green, not the red first frame nor the blue last one.
    const std::string mean =
        Identify(ToUtf8(name), "%[fx:int(255*mean.r)] %[fx:int(255*mean.g)] %[fx:int(255*mean.b)]");
    int r = 0, g = 0, b = 0;
    // All three numbers must be read: r and b start at 0 and would pass their limits below without
    // any measurement.
    ASSERT_EQ(sscanf(mean.c_str(), "%d %d %d", &r, &g, &b), 3) << mean;
    // Limits instead of exact values, because JPEG does not keep colours exactly.
    EXPECT_LT(r, 40);
    EXPECT_GT(g, 200);
    EXPECT_LT(b, 40);
}

TEST_F(VImageTest, AVideoExportsTheFrameItsThumbnailShows) {
    for (const char* c : {"red", "lime"})
        Shell("convert -size 64x48 xc:" + std::string(c) + " " + Quote(path(std::string(c) + ".png")));
    Shell("cd " + Quote(dir.string()) +
          " && cp red.png g1.png && cp lime.png g2.png && "
          "ffmpeg -y -loglevel error -framerate 1 -i g%d.png -c:v rawvideo -pix_fmt bgr24 two.avi && "
          "ffmpeg -y -loglevel error -framerate 1 -i g1.png -c:v rawvideo -pix_fmt bgr24 one.avi");
    clsVImage v;
    // With two frames the second is exported, lime; with only one there is no second and the first
    // is used, red.
    for (const auto& [video, colour] : {std::pair{"two.avi", "0 255 0"}, std::pair{"one.avi", "255 0 0"}}) {
        clsImage record;
        record.SetLargeFT(kFtAvi);
        record.FileName = FromUtf8(path(video));
        const std::string out = path(std::string(video) + ".png");
        ASSERT_TRUE(v.ExportFile(record, FromUtf8(out))) << video;
        // PNG loses nothing, so the colour can be compared exactly. The .5 rounds to the nearest
        // number, as int() alone would turn 254.99 into 254.
        EXPECT_EQ(Identify(out, "%wx%h %[fx:int(255*mean.r+.5)] %[fx:int(255*mean.g+.5)] %[fx:int(255*mean.b+.5)]"),
                  std::string("64x48 ") + colour)
            << video;
    }
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_FALSE(v.View().Get(u"IsImage").boolVal);
}

TEST_F(VImageTest, UnreadableSourcesShowTheErrorAndGiveNoName) {
    Shell("printf 'not a video' > " + Quote(path("broken.avi")));
    // The first file exists but holds no video, the other two do not exist: both kinds of failure
    // must end the same way.
    const struct {
        const char* file;
        int32_t type;
    } cases[] = {{"broken.avi", kFtAvi}, {"missing.dcm", kFtDicom}, {"missing.jpg", kFtJpg}};
    clsVImage v;
    for (const auto& c : cases) {
        // Emptied for each case, so that the count of 1 belongs to this file alone.
        messages.shown.clear();
        EXPECT_TRUE(v.SaveThumbnailFromLarge(FromUtf8(path(c.file)), c.type, 9).empty()) << c.file;
        ASSERT_EQ(messages.shown.size(), 1u) << c.file;
        // A message is recorded as its caption, a bar and its text, so this looks for the caption
        // "Error".
        EXPECT_NE(messages.shown[0].find("Error|"), std::string::npos) << messages.shown[0];
    }
}

TEST_F(VImageTest, ModalityOnlyForDicomRecords) {
    clsVImage v;
    clsImage ct;
    ct.SetLargeFT(kFtDicom);
    ct.FileName = FromUtf8(kCtSmall);
    EXPECT_EQ(v.GetModality2(ct), u"CT");
    clsImage jpeg;
    jpeg.SetLargeFT(kFtJpg);
    // No such file exists, so the empty answer has to come from the record's type and not from its
    // content.
    jpeg.FileName = u"/no/such.jpg";
    EXPECT_EQ(v.GetModality2(jpeg), u"");
    // A file marked DICOM that is not: empty, logged.
    Shell("printf 'plain text' > " + Quote(path("fake.dcm")));
    clsImage fake;
    fake.SetLargeFT(kFtDicom);
    fake.FileName = FromUtf8(path("fake.dcm"));
    EXPECT_EQ(v.GetModality2(fake), u"");
    EXPECT_NE(log().find("clsGetModality2"), std::string::npos);
    // Without (0008,0060): empty.
    Shell("cp " + Quote(kCtSmall) + " " + Quote(path("nomod.dcm")) + " && dcmodify -nb -e '(0008,0060)' " +
          Quote(path("nomod.dcm")));
    clsImage nomod;
    nomod.SetLargeFT(kFtDicom);
    nomod.FileName = FromUtf8(path("nomod.dcm"));
    // The file is valid DICOM and only lacks the attribute, which gives the same empty text as an
    // unreadable file.
    EXPECT_EQ(v.GetModality2(nomod), u"");
}

TEST_F(VImageTest, ModalityFollowsTheFileItNames) {
    const std::string file = path("again.dcm");
    Shell("cp " + Quote(kCtSmall) + " " + Quote(file));
    clsImage r;
    r.SetLargeFT(kFtDicom);
    r.FileName = FromUtf8(file);
    clsVImage v;
    EXPECT_EQ(v.GetModality2(r), u"CT");
    EXPECT_EQ(clsVImage().GetModality2(r), u"CT");  // another window's look-up
    // Rewritten: read again. Gone: nothing, as for any file that cannot be read.
    Shell("dcmodify -nb -m '(0008,0060)=MR' " + Quote(file));
    // The name is unchanged and only the content differs, so an answer remembered by name alone
    // would still be CT.
    EXPECT_EQ(v.GetModality2(r), u"MR");
    Shell("rm " + Quote(file));
    EXPECT_EQ(v.GetModality2(r), u"");
}

TEST_F(VImageTest, AttributePathsWalkIntoSequenceItems) {
    const std::string file = path("refs.dcm");
    // dcmodify counts items from 0 and creates two of them. The first holds two values, separated
    // by the backslash as DICOM does it; the single quotes keep the shell from taking that
    // backslash.
    Shell("cp " + Quote(kCtSmall) + " " + Quote(file) +
          " && dcmodify -nb -i '(0008,1140)[0].(0008,1155)=1.2.3\\7.8.9' -i "
          "'(0008,1140)[1].(0008,1155)=4.5.6' " +
          Quote(file));
    // Makes sure the second item is really in the file before the paths are tried on it.
    ASSERT_NE(Shell("dcmdump " + Quote(file)).find("4.5.6"), std::string::npos);
    clsVImage v;
    v.View().Call(u"LoadAttributes", {Variant(std::u16string_view(FromUtf8(file)))});
    // Turns a result into text for comparison. "<Empty>" stands for a Variant without a value, so
    // that it cannot be confused with an empty string, and "<?>" for one that cannot be converted.
    auto text = [&](const char16_t* p) {
        Variant r = v.GetAttributeFromPath(v.View(), p);
        if (r.vt == VT_EMPTY) return std::string("<Empty>");
        Variant s;
        if (FAILED(VariantChangeType(&s, &r, 0, VT_BSTR))) return std::string("<?>");
        return ToUtf8(String(s.bstrVal));
    };
    // A ">" steps into a sequence, and ":n" counts from 1: after a sequence it chooses the item,
    // after the last tag the value. So ":2" here is the item dcmodify calls [1]. Without a number
    // the first item is taken, as in the next two paths.
    EXPECT_EQ(text(u"&H00081140:2>&H00081155"), "4.5.6");
    EXPECT_EQ(text(u"&H00081140>&H00081155:1"), "1.2.3");
    EXPECT_EQ(text(u"&H00081140>&H00081155:2"), "7.8.9");
    EXPECT_EQ(text(u"&H00080060"), "CT");
    // A step that is not a tag number gives no value and raises no error.
    EXPECT_EQ(text(u"x>&H00081155"), "<Empty>");
    EXPECT_EQ(text(u"&H00080060>&H00081155"), "<Empty>");  // not a sequence
}

TEST_F(VImageTest, ExportWritesTheChosenFormatThroughTheStoredWindow) {
    clsVImage v;
    clsImage ct;
    ct.SetLargeFT(kFtDicom);
    ct.FileName = FromUtf8(kCtSmall);
    // The window runs from 40 - 200 = -160 to 40 + 200 = 240; values outside it become plain black
    // or white.
    ct.WindowWidth = 400;
    ct.WindowCenter = 40;
    for (const char* ext : {"bmp", "jpg", "png"}) {
        const std::string out = path(std::string("export.") + ext);
        ASSERT_TRUE(v.ExportFile(ct, FromUtf8(out))) << ext;
        // ImageMagick reports a picture of only black and white as Bilevel, so "Grayscale" also
        // shows that shades between them were kept.
        EXPECT_EQ(Identify(out, "%wx%h %[type]"), "128x128 Grayscale") << ext;
    }
    // Only three letters are compared, as ImageMagick may add the version of the format to the
    // name.
    EXPECT_EQ(Identify(path("export.bmp"), "%m").substr(0, 3), "BMP");
    EXPECT_EQ(Identify(path("export.png"), "%m"), "PNG");
    EXPECT_FALSE(v.View().Get(u"IsImage").boolVal);
    EXPECT_TRUE(messages.shown.empty());

    // A failed export is shown as well as logged.
    clsImage gone;
    gone.SetLargeFT(kFtDicom);
    gone.FileName = FromUtf8(path("gone.dcm"));
    EXPECT_FALSE(v.ExportFile(gone, FromUtf8(path("never.png"))));
    // A failed export must not leave an empty or partial file under the chosen name.
    EXPECT_FALSE(std::filesystem::exists(path("never.png")));
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_NE(log().find("ExportFile Err FileName="), std::string::npos);
}

TEST_F(VImageTest, ReaderServicesGiveSizeDepthAndAttributes) {
    VImageServices services;
    const ImageAttributes a = services.LoadAttributes(FromUtf8(kCtSmall));
    EXPECT_EQ(a.Width, 128);
    EXPECT_EQ(a.Height, 128);
    EXPECT_GT(a.BitCount, 8);  // 12 stored bits in 16
    // The key is the group in the upper 16 bits and the element in the lower. It is checked first
    // because at() throws on a missing key.
    ASSERT_TRUE(a.Attributes.count(0x00080060));
    EXPECT_EQ(a.Attributes.at(0x00080060), u"CT");
    ASSERT_TRUE(a.Attributes.count(0x00200013));
    // Trap gives false when the call inside raises an error, so a missing file must raise one
    // instead of returning empty attributes.
    EXPECT_FALSE(orvo::forms::Trap([&] { services.LoadAttributes(FromUtf8(path("none.dcm"))); }));
    // The trapped error is cleared so that it is not still set during the next call.
    orvo::forms::Err().Clear();
    const String thumb = services.SaveThumbnailFromLarge(FromUtf8(kCtSmall), kFtDicom, 3);
    EXPECT_EQ(Identify(ToUtf8(thumb)), "JPEG 84x84");
}

}  // namespace
}  // namespace orvoview::test
