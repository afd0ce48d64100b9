// The CD file opener: only files inside the CD folder whose extension and
// first bytes agree reach the desktop's handler; nothing else does.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "tests/orvoview/cd/cd_support.h"
#include "orvoview/core/mdlClassTools.h"
#include "orvoview/cd/CdFileOpener.h"
#include "support/EnvScope.h"

namespace orvoview::test {
namespace {

// The parent folders are made first because an ofstream creates none. The temporary stream closes
// at the end of its statement, so the bytes are on disk before the next call.
void Write(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

TEST(CdFileOpener, OnlyAgreeingFilesInsideTheCdOpen) {
    TempDir t;
    const std::string cd = t / "cd";
    const std::string pdf = "%PDF-1.4\n%...";
    Write(cd + "/files/report.pdf", pdf);
    Write(cd + "/files/UPPER.PDF", pdf);
    // The length is given because the bytes hold zeros: a plain literal would end after RIFF and
    // \x10, before the form type at offset 8.
    Write(cd + "/files/mm/mm1.avi", std::string("RIFF\x10\0\0\0AVI LIST", 16));
    Write(cd + "/files/mm/mm2.wav", std::string("RIFF\x10\0\0\0WAVEfmt ", 16));
    Write(cd + "/files/mm/mm3.mpg", std::string("\0\0\x01\xba\x44\0\x04", 7));
    // The literal is split because f is a hex digit: joined, \x18 would swallow the f of ftyp.
    Write(cd + "/files/mm/mm4.mp4", std::string("\0\0\0\x18"
                                                "ftypmp42",
                                                12));
    Write(cd + "/files/mm/mm5.jpg", "\xff\xd8\xff\xe0rest");
    Write(cd + "/files/mm/mm6.png", "\x89PNG\r\n\x1a\nrest");
    Write(cd + "/files/run.exe", "MZ\x90\0");
    Write(cd + "/files/start.desktop", "[Desktop Entry]\nExec=rm -rf ~\n");
    Write(cd + "/files/elf.pdf",
          "\x7f"
          "ELF\x02\x01\x01");
    // AVI and WAV both begin with RIFF, so only the form type at offset 8 tells that this content
    // belies its extension.
    Write(cd + "/files/wav.avi", std::string("RIFF\x10\0\0\0WAVEfmt ", 16));
    Write(t / "outside.pdf", pdf);
    // The link's name lies inside the CD and its target is a real PDF, so it is refused only if
    // the link is resolved before the folder is compared.
    std::filesystem::create_symlink(t / "outside.pdf", cd + "/files/link.pdf");

    const struct {
        std::string file;
        bool opens;
    } cases[] = {
        {"files\\report.pdf", true},
        {"FILES\\upper.pdf", true},
        {"files\\mm\\mm1.avi", true},
        {"files\\mm\\mm2.wav", true},
        {"files\\mm\\mm3.mpg", true},
        {"files\\mm\\mm4.mp4", true},
        {"files\\mm\\mm5.jpg", true},
        {"files\\mm\\mm6.png", true},
        {cd + "/files/report.pdf", true},
        {"files\\run.exe", false},
        {"files\\start.desktop", false},
        {"files\\elf.pdf", false},
        {"files\\wav.avi", false},
        {"..\\outside.pdf", false},
        {"files\\..\\..\\outside.pdf", false},
        {"C:\\outside.pdf", false},
        {"\\outside.pdf", false},
        {t / "outside.pdf", false},
        {cd + "/../outside.pdf", false},
        {"files\\link.pdf", false},
        {"files\\missing.pdf", false},
        {"files", false},
        {"", false},
    };
    for (const auto& c : cases) {
        RecordingDesktop desktop;
        EXPECT_EQ(OpenCdFile(FromUtf8(cd), FromUtf8(c.file), desktop), c.opens) << c.file;
        EXPECT_EQ(desktop.opened.size(), c.opens ? 1u : 0u) << c.file;
        // The handler must get the resolved path. rfind with position 0 is a prefix test, and the
        // added slash keeps a sibling such as cd2 from passing as cd.
        if (c.opens && !desktop.opened.empty()) {
            EXPECT_EQ(desktop.opened[0].rfind(std::filesystem::canonical(cd).string() + "/", 0), 0u)
                << desktop.opened[0];
        }
    }
}

}  // namespace
}  // namespace orvoview::test

namespace orvoview::test {
namespace {

// The legacy exam's sound recording is unpacked into the work folder: the
// opener takes it there too, and a FIFO or another folder of the disk never.
TEST(CdFileOpener, TheWorkFolderOpensAndSpecialFilesDoNot) {
    TempDir t;
    std::filesystem::create_directories(t / "tmp");
    const orvo_test::EnvScope tmp("TMPDIR", t / "tmp");
    const std::string work = ToUtf8(WorkFolder());
    const std::string cd = t / "cd", wav = std::string("RIFF\x10\0\0\0WAVEfmt ", 16);
    Write(work + "exam.test/image/0/1.wav", wav);
    Write(t / "other/1.wav", wav);
    // This file is here for its folder: mkfifo creates no parents.
    Write(cd + "/files/mm/keep.txt", "");
    // Opening a FIFO to read normally blocks until a writer comes, so its type has to be found
    // before its first bytes are read, or this test would hang.
    ASSERT_EQ(::mkfifo((cd + "/files/mm/mm9.wav").c_str(), 0600), 0);
    RecordingDesktop desktop;
    EXPECT_TRUE(OpenCdFile(FromUtf8(cd + "/"), FromUtf8(work + "exam.test/image/0/1.wav"), desktop));
    // Same name and bytes as the recording accepted above, so the folder alone decides.
    EXPECT_FALSE(OpenCdFile(FromUtf8(cd + "/"), FromUtf8(t / "other/1.wav"), desktop));
    EXPECT_FALSE(OpenCdFile(FromUtf8(cd + "/"), u"files\\mm\\mm9.wav", desktop));
    EXPECT_EQ(AgreedFileKind(FromUtf8(cd + "/files/mm/mm9.wav")), u"");
    // The one entry is from the first call; both refusals left the desktop untouched.
    EXPECT_EQ(desktop.opened.size(), 1u);
}

}  // namespace
}  // namespace orvoview::test
