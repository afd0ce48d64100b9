// AviFile: the first frame and facts of an AVI for the program's thumbnails.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "kivra/control/CVAviFile.h"
#include "platform/com/oleauto.h"
#include "platform/win32/handles.h"

namespace {

namespace fs = std::filesystem;

// SysAllocStringLen copies the text by its length, and the destructor frees the copy, so keep the
// object in a named local for as long as the BSTR is in use.
struct Bstr {
    explicit Bstr(const std::u16string& s) : b(SysAllocStringLen(s.data(), UINT(s.size()))) {}
    ~Bstr() { SysFreeString(b); }
    BSTR b;
};

class VAviFileTest : public ::testing::Test {
protected:
    // The process id in the folder name keeps test processes that run at the same time out of each
    // other's files.
    void SetUp() override {
        ASSERT_EQ(kivra::CVAviFile::CreateInstance(IID_IVAviFile, reinterpret_cast<void**>(&avi_)), S_OK);
        dir_ = fs::temp_directory_path() / ("orvo-vavi-" + std::to_string(getpid()));
        fs::create_directories(dir_);
    }
    // GoogleTest runs this even when an ASSERT in SetUp has failed, so avi_ may still be null
    // here.
    void TearDown() override {
        if (avi_) avi_->Release();
        fs::remove_all(dir_);
    }
    // Each byte becomes one UTF-16 unit with no decoding, so this is right only for ASCII paths.
    static std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

    IVAviFile* avi_ = nullptr;
    fs::path dir_;
};

TEST_F(VAviFileTest, ReadsSizeRateLengthAndFramesOfAnAvi) {
    if (std::system("command -v ffmpeg >/dev/null 2>&1") != 0) GTEST_SKIP() << "ffmpeg missing";
    const std::string file = (dir_ / "clip.avi").string();
    // A width of 33 makes a 24-bit row 99 bytes long, which a DIB pads to 100. Four frames at 5
    // per second give frame numbers 0 to 3.
    const std::string cmd =
        "ffmpeg -v error -y -f lavfi -i testsrc=size=33x20:rate=5 -frames:v 4 "
        "-c:v rawvideo -pix_fmt bgr24 '" +
        file + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);

    Bstr name(Wide(file));
    ASSERT_EQ(avi_->Load(name.b), S_OK);
    // Both flags start at the opposite of the expected answer, so a getter that returns S_OK
    // without writing is caught.
    VARIANT_BOOL valid = VARIANT_FALSE, compressed = VARIANT_TRUE;
    ASSERT_EQ(avi_->get_Valid(&valid), S_OK);
    ASSERT_EQ(avi_->get_Compressed(&compressed), S_OK);
    EXPECT_EQ(valid, VARIANT_TRUE);
    EXPECT_EQ(compressed, VARIANT_FALSE);
    LONG w = 0, h = 0;
    FLOAT rate = 0, length = 0;
    ASSERT_EQ(avi_->get_ImageWidth(&w), S_OK);
    ASSERT_EQ(avi_->get_ImageHeight(&h), S_OK);
    ASSERT_EQ(avi_->get_Rate(&rate), S_OK);
    ASSERT_EQ(avi_->get_Lenght(&length), S_OK);
    EXPECT_EQ(w, 33);
    EXPECT_EQ(h, 20);
    EXPECT_FLOAT_EQ(rate, 5.0f);
    // The length counts frames, not seconds: 4 frames at rate 5 would be 0.8 seconds.
    EXPECT_FLOAT_EQ(length, 4.0f);

    // The frame crosses as a token that resolves to the reader's packed DIB
    // until the next frame is asked for.
    LONG token = 0;
    ASSERT_EQ(avi_->GetFrame(0, &token), S_OK);
    ASSERT_NE(token, 0);
    auto* dib = static_cast<BITMAPINFOHEADER*>(orvo::ResolvePointer(uint32_t(token)));
    ASSERT_NE(dib, nullptr);
    EXPECT_EQ(dib->biWidth, 33);
    // A DIB stored top-down has a negative height, so only the magnitude is checked.
    EXPECT_EQ(std::abs(dib->biHeight), 20);
    LONG next = 0;
    ASSERT_EQ(avi_->GetFrame(3, &next), S_OK);
    EXPECT_NE(next, 0);
    // Asking for frame 3 has ended the life of the token for frame 0.
    EXPECT_EQ(orvo::ResolvePointer(uint32_t(token)), nullptr);

    LONG past = -1;
    EXPECT_EQ(avi_->GetFrame(4, &past), S_OK);  // past the end: no DIB, no error
    EXPECT_EQ(past, 0);
    EXPECT_EQ(avi_->Close(), S_OK);
    // Close ends the life of the last token too, so a caller must be done with the DIB before
    // closing.
    EXPECT_EQ(orvo::ResolvePointer(uint32_t(next)), nullptr);
}

TEST_F(VAviFileTest, AMissingOrBrokenFileIsAnErrorAndLeavesTheObjectClosed) {
    Bstr missing(Wide((dir_ / "none.avi").string()));
    EXPECT_TRUE(FAILED(avi_->Load(missing.b)));
    VARIANT_BOOL valid = VARIANT_TRUE;
    ASSERT_EQ(avi_->get_Valid(&valid), S_OK);
    EXPECT_EQ(valid, VARIANT_FALSE);
    // The -1 shows that a failing GetFrame still writes 0 to its output. The null output below is
    // answered with E_POINTER although no file is loaded.
    LONG token = -1;
    EXPECT_TRUE(FAILED(avi_->GetFrame(0, &token)));
    EXPECT_EQ(token, 0);
    EXPECT_EQ(avi_->GetFrame(0, nullptr), E_POINTER);
}

}  // namespace
