// The built-in pictures: what the program's button and list code assumes of
// them (frame counts, even frame widths, key colours, sizes), read back with
// Qt's own image readers, and the committed files equal to what the drawing
// script makes.
#include <gtest/gtest.h>
#include <QGuiApplication>
#include <QImage>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include "resources/Pictures.h"

using orvo::resources::FindPicture;

namespace {

// An unknown name and data the reader refuses both give a null QImage, so callers test isNull() or
// the size. Naming a format holds the bytes to that one reader instead of letting Qt guess from
// the content.
QImage Load(const char* name, const char* format = nullptr) {
    const auto p = FindPicture(name);
    return p ? QImage::fromData(p.data, int(p.size), format) : QImage();
}

// Red sits in the low byte of an OLE colour and in the third byte of a QRgb, so the bytes are
// swapped one by one: 0x0000FF becomes qRgb(255, 0, 0). qRgb also sets full alpha, which is why
// the comparisons mask both sides with 0xFFFFFF.
QRgb Key(uint32_t oleColour)  // &HBBGGRR
{
    return qRgb(oleColour & 0xFF, (oleColour >> 8) & 0xFF, (oleColour >> 16) & 0xFF);
}

struct Strip {
    const char* name;
    int frames;
    uint32_t key;
};

class Pictures : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // QGuiApplication keeps a reference to argc and uses argv for as long as it lives, so both
        // must be static. The instance is not deleted here, and the check lets it serve when
        // another suite made one first.
        static int argc = 1;
        static char arg0[] = "test";
        static char* argv[] = {arg0, nullptr};
        if (!QGuiApplication::instance()) new QGuiApplication(argc, argv);
    }
};

TEST_F(Pictures, ToolButtonsShowTheFaceOfTheirButtonKind) {
    // A tool button is known by its frame as a button kind, the command strip's
    // numbering (First 31, Previous 32, Next 33, Last 34, Help 4, ...).
    const QImage tools = Load("ImageToolbars", "BMP"), commands = Load("ImageCB", "BMP");
    ASSERT_FALSE(tools.isNull());
    ASSERT_FALSE(commands.isNull());
    // Frames lie side by side and are numbered from 1, so frame 31 starts at x = 30 * w. Both
    // strips must give the same w, or the copies below would cut at different places. The copies
    // take each strip's full height, so a difference in height fails the comparison too.
    const int w = tools.width() / 50;
    ASSERT_EQ(commands.width() / 41, w);
    for (int frame : {4, 7, 12, 25, 31, 32, 33, 34, 40})
        EXPECT_EQ(tools.copy((frame - 1) * w, 0, w, tools.height()),
                  commands.copy((frame - 1) * w, 0, w, commands.height()))
            << "frame " << frame;
}

TEST_F(Pictures, StripsHaveTheirFrameCountsAndKeyColours) {
    for (const Strip s : {Strip{"ImagePB", 80, 0x800080}, Strip{"ImageCB", 41, 0xFF00FF},
                          Strip{"ImageToolbars", 50, 0xFF00FF}, Strip{"Image2", 1, 0xFFFFFF}}) {
        const QImage image = Load(s.name, "BMP");
        ASSERT_FALSE(image.isNull()) << s.name;
        // The frame width comes from this division and is then used for pixel positions. A
        // remainder would shift every later frame, so the test stops here.
        ASSERT_EQ(image.width() % s.frames, 0) << s.name;
        const int w = image.width() / s.frames;
        EXPECT_EQ(w % 2, 0) << s.name;
        // Every frame's corner is transparent (key), and no frame is all key
        // unless it is the plain face behind captions.
        for (int f = 0; f < s.frames; ++f) {
            EXPECT_EQ(image.pixel(f * w, 0) & 0xFFFFFF, Key(s.key) & 0xFFFFFF) << s.name << " frame " << f + 1;
            // The scan ends at the first pixel that is not the key colour, as both loop conditions
            // look at drawn.
            bool drawn = false;
            for (int y = 0; y < image.height() && !drawn; ++y)
                for (int x = f * w; x < (f + 1) * w && !drawn; ++x)
                    drawn = (image.pixel(x, y) & 0xFFFFFF) != (Key(s.key) & 0xFFFFFF);
            // Frame 45 of ImagePB is index 44 here. The check works both ways: that frame must be
            // all key, and every other one must have something drawn.
            const bool plain = std::string(s.name) == "ImagePB" && f + 1 == 45;
            EXPECT_EQ(drawn, !plain) << s.name << " frame " << f + 1;
        }
    }
}

TEST_F(Pictures, IconsCursorsAndBitmapsLoad) {
    for (const char* name : {"ICON_PATIENT", "ICON_EXAM", "ICON_HELP", "ICON_SETUP", "ICON_SENDRECV", "ICON_CONNECT",
                             "ICON_LOGOFF", "ICON_EXIT", "ICON_MESSAGE", "ICON_APP"}) {
        const QImage icon = Load(name, "ICO");
        ASSERT_FALSE(icon.isNull()) << name;
        EXPECT_EQ(icon.size(), QSize(32, 32)) << name;
        EXPECT_EQ(qAlpha(icon.pixel(0, 0)), 0) << name;  // the mask makes the corner transparent
    }
    for (const char* name : {"CURSOR_HAND", "CURSOR_DRAG"}) {
        const auto p = FindPicture(name);
        ASSERT_TRUE(p) << name;
        // Byte 2 begins the type field of the icon header: 1 for an icon, 2 for a cursor. Qt's ICO
        // reader takes either, so the size check alone would let an icon pass.
        EXPECT_EQ(p.data[2], 2) << name;  // a cursor resource, with its hot spot
        EXPECT_EQ(Load(name, "ICO").size(), QSize(32, 32)) << name;
    }
    for (const char* name : {"BITMAP_OPEN", "BITMAP_REDPOINT", "BITMAP_SORTASC", "BITMAP_SORTDESC", "BITMAP_EMPTY",
                             "BITMAP_3POINT", "BITMAP_PLAY", "BITMAP_RECORD"})
        EXPECT_EQ(Load(name, "BMP").size(), QSize(16, 16)) << name;
    EXPECT_EQ(Load("LOGO", "BMP").size(), QSize(143, 54));
    EXPECT_FALSE(Load("nopic.bmp", "BMP").isNull());
}

TEST_F(Pictures, GreyRampRisesTwoLevelsPerColumn) {
    const auto p = FindPicture("GRAYRAMP");
    ASSERT_TRUE(p);
    // Offset 28 is the bit count of a BMP: 14 bytes of file header, then 14 into the info header.
    // It is read from the raw bytes because pixel() gives colours whatever the stored depth.
    EXPECT_EQ(p.data[28], 8);  // 8 bits per pixel, grey palette
    const QImage ramp = Load("GRAYRAMP", "BMP");
    ASSERT_EQ(ramp.size(), QSize(128, 25));
    // Column 0 has grey 1, column 126 has 253, and column 127 would have 255 but is capped at 254.
    for (int x = 0; x < 128; ++x)
        for (int y = 0; y < 25; ++y) ASSERT_EQ(qGray(ramp.pixel(x, y)), std::min(254, 1 + 2 * x)) << x << "," << y;
}

TEST_F(Pictures, FileCopyAnimationIsAnAviFfmpegReads) {
    const auto p = FindPicture("FILECOPY");
    ASSERT_TRUE(p);
    // A RIFF file starts with its four-letter tag and a four-byte size, so the form type is at
    // byte 8. This check comes before the skip and so also runs where ffprobe is absent.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(p.data) + 8, 4), "AVI ");
    if (std::system("command -v ffprobe >/dev/null 2>&1") != 0) GTEST_SKIP() << "no ffprobe";
    const std::string path =
        std::filesystem::temp_directory_path() / ("orvo_filecopy_" + std::to_string(getpid()) + ".avi");
    // The temporary stream closes at the end of this statement, so the whole file is on disk
    // before ffprobe opens it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(p.data), std::streamsize(p.size));
    FILE* out = popen(
        ("ffprobe -v error -count_frames -show_entries stream=nb_read_frames,width,height -of csv=p=0 " + path).c_str(),
        "r");
    // The zeroed buffer and the read of one byte less than its size keep the text terminated.
    char buf[128] = {};
    fread(buf, 1, sizeof buf - 1, out);
    pclose(out);
    std::filesystem::remove(path);
    // ffprobe prints fields in its own order, not the order asked for: 272 wide, 60 high, 16
    // frames counted by decoding.
    EXPECT_EQ(std::string(buf), "272,60,16\n");
}

TEST_F(Pictures, LookupIgnoresCaseAndExtension) {
    EXPECT_TRUE(FindPicture("imagepb"));
    EXPECT_TRUE(FindPicture("ImagePB.BMP"));
    // Equal pointers show that both spellings reach the same stored bytes, not just equal copies.
    EXPECT_EQ(FindPicture("ImagePB").data, FindPicture("IMAGEPB.bmp").data);
    // An extension is not simply dropped: a wrong one fails, as do a mere prefix of a name and an
    // empty name.
    EXPECT_FALSE(FindPicture("ImagePB.ico"));
    EXPECT_FALSE(FindPicture("ImageP"));
    EXPECT_FALSE(FindPicture(""));
}

TEST_F(Pictures, CommittedFilesAreWhatTheScriptDraws) {
    if (std::system("command -v python3 >/dev/null 2>&1") != 0) GTEST_SKIP() << "no python3";
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("orvo_pictures_" + std::to_string(getpid()));
    ASSERT_EQ(std::system(("python3 " ORVO_SOURCE_DIR "/tools/draw-pictures.py " + dir.string()).c_str()), 0);
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        std::ifstream f(entry.path(), std::ios::binary);
        // The extra parentheses around the first iterator keep this from being parsed as a
        // function declaration.
        const std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        const auto p = FindPicture(entry.path().filename().string());
        ASSERT_TRUE(p) << entry.path();
        EXPECT_EQ(bytes, std::string(reinterpret_cast<const char*>(p.data), p.size)) << entry.path().filename();
        ++files;
    }
    std::filesystem::remove_all(dir);
    // The loop finds drawn files that are not built in or differ; the count finds built-in
    // pictures that the script no longer draws.
    EXPECT_EQ(files, orvo::resources::PictureCount());
}

}  // namespace
