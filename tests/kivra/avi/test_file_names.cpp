// File names with characters beyond ASCII: the libraries take 8-bit names in
// the ANSI page (Windows-1252 here) and open them by the file system's UTF-8
// name, for DICOM files, image files and AVI files alike.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/kivra/support/dicom_test_util.h"
#include "kivra/avi/CAviReadFile.h"
#include "kivra/codecs/DC3FrameDecoder.h"
#include "kivra/dicom/DC3ListofAttributes.h"
#include "kivra/dicom/DC3Reader.h"
#include "kivra/dicom/DC3istream.h"
#include "kivra/imagefile/ImageFile.h"
#include "platform/win32/windows.h"
#include "tests/kivra/support/imagefile_support.h"

namespace {

// Pairs the two spellings of one name: the tests place a file under the UTF-8 one and hand the
// ANSI one to the library. The two must stay in step, or the file will not be found.
struct Name {
    const char* ansi;  // Windows-1252 bytes, as the libraries receive them
    const char* utf8;  // the same name on the file system
};
// "Scan_ä", "Ä/CT", "Bild_ä", "Éç ß/Ö"
const Name kNames[] = {
    {"Scan_\xE4", "Scan_\xC3\xA4"},
    {"\xC4/CT", "\xC3\x84/CT"},
    {"Bild_\xE4", "Bild_\xC3\xA4"},
    {"\xC9\xE7 \xDF/\xD6", "\xC3\x89\xC3\xA7 \xC3\x9F/\xC3\x96"},
};

// Some names contain a folder, such as "\xC3\x84/CT", so the parent folders are created first.
// Overwriting lets a file left by an earlier run be replaced.
std::filesystem::path Place(const std::filesystem::path& source, const std::string& utf8, const char* ext) {
    const std::filesystem::path target = dicomtest::TempDir() / "names" / (utf8 + ext);
    std::filesystem::create_directories(target.parent_path());
    std::filesystem::copy_file(source, target, std::filesystem::copy_options::overwrite_existing);
    return target;
}

// Must build the same path as Place except for the encoding: "Scan_\xE4" with ".dcm" has to reach
// the file placed as "Scan_\xC3\xA4.dcm". It is joined as plain bytes, since the name is not valid
// UTF-8.
std::string Ansi(const Name& n, const char* ext) {
    return (dicomtest::TempDir() / "names").string() + "/" + n.ansi + ext;
}

}  // namespace

TEST(FileNames, DicomFilesOpenByTheirAnsiNames) {
    const std::string ct = dicomtest::PydicomFile("CT_small.dcm");
    if (ct.empty()) GTEST_SKIP() << "pydicom test files are missing";
    for (const Name& n : kNames) {
        Place(ct, n.utf8, ".dcm");
        const std::string name = Ansi(n, ".dcm");
        EXPECT_EQ(IsDicomFile(name.c_str()), 1) << n.utf8;
        DC3ListofAttributes ds;
        EXPECT_EQ(ReadDicomFile(name.c_str(), &ds), 1) << n.utf8;
        // Opens the file by name a second time, so the frame decoder's own handling of names is
        // tested besides the reader's.
        HBITMAP frame = DecodeFrameFromFile(name.c_str(), &ds, 1, 0, 0);
        EXPECT_NE(frame, HBITMAP(0)) << n.utf8;
        // The bitmap belongs to the caller and has to be released for each name.
        if (frame) DeleteObject(frame);
    }
}

TEST(FileNames, ImageFilesLoadAndSaveByTheirAnsiNames) {
    const imagetest::Picture p = imagetest::Known(17, 11, 6);
    const std::string pam = imagetest::WritePam(p, "names-source.pam");
    for (const char* ext : {".jpg", ".png", ".tif", ".bmp", ".gif"}) {
        const std::string plain = (dicomtest::TempDir() / (std::string("names-plain") + ext)).string();
        if (!imagetest::Convert(pam, "", plain)) GTEST_SKIP() << "ImageMagick is missing";
        for (const Name& n : kNames) {
            Place(plain, n.utf8, ext);
            const std::string name = Ansi(n, ext);
            LONG w = 0, h = 0, bits = 0;
            EXPECT_TRUE(ImageFileInfo(name.c_str(), &w, &h, &bits)) << n.utf8 << ext;
            // The width of the source picture, which shows that the contents were read and not
            // merely the name accepted.
            EXPECT_EQ(w, 17);
            ImageFileRequest r;
            ImageFileRequestInit(&r);
            r.name = name.c_str();
            HGLOBAL dib = ImageFileLoad(&r);
            // Fatal, because the save below needs this DIB.
            ASSERT_NE(dib, HGLOBAL(0)) << n.utf8 << ext << " error " << ImageFileLastError();
            // Written back under a new non-ASCII name, found on the file system by its UTF-8 name.
            const std::string copy = Ansi(n, (std::string("_copy") + ext).c_str());
            ImageFileRequest s;
            ImageFileRequestInit(&s);
            s.name = copy.c_str();
            // For saving, the result field is an input: it carries the picture to write.
            s.result = dib;
            EXPECT_TRUE(ImageFileSave(&s)) << n.utf8 << ext;
            EXPECT_TRUE(
                std::filesystem::exists(dicomtest::TempDir() / "names" / (std::string(n.utf8) + "_copy" + ext)));
            // Saving leaves the DIB with the test, which frees it after both uses.
            GlobalFree(dib);
        }
    }
}

TEST(FileNames, AviFilesOpenByTheirAnsiNames) {
    const std::string plain = (dicomtest::TempDir() / "names-plain.avi").string();
    int status = 0;
    dicomtest::RunCommand(
        "ffmpeg -v error -y -f lavfi -i testsrc=size=32x24:rate=5 -frames:v 2 -c:v rawvideo "
        "-pix_fmt bgr24 '" +
            plain + "'",
        &status);
    // The exit status and the file are both checked, so a missing or failing ffmpeg skips the test
    // instead of failing it.
    if (status != 0 || !std::filesystem::exists(plain)) GTEST_SKIP() << "ffmpeg is missing";
    for (const Name& n : kNames) {
        Place(plain, n.utf8, ".avi");
        CAviReadFile avi;
        EXPECT_EQ(avi.OpenA(Ansi(n, ".avi").c_str()), S_OK) << n.utf8;
        LONG w = 0;
        avi.GetWidth(&w);
        // The size comes from the opened stream, so a successful return without a usable video
        // would not pass.
        EXPECT_EQ(w, 32);
    }
}
