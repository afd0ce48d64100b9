// The AVI reader and the conversions between AVI, DICOM and ".mjpg", with
// ffmpeg making the source videos and ffprobe/dcmdump checking the results.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "tests/kivra/support/dicom_test_util.h"
#include "kivra/avi/AviConversion.h"
#include "kivra/avi/CAviReadFile.h"
#include "kivra/avi/CAviWriteFile.h"
#include "kivra/avi/CFrameProcessor.h"
#include "kivra/avi/CMultiframeWriter.h"
#include "kivra/dicom/DC3ListofAttributes.h"
#include "kivra/dicom/DC3StringAttribute.h"
#include "platform/win32/winbase.h"
#include "tests/kivra/support/imagefile_support.h"

using namespace imagetest;

namespace {

bool HaveFfmpeg() { return dicomtest::HaveTool("ffmpeg") && dicomtest::HaveTool("ffprobe"); }

// The codec text goes into the command as ffmpeg output options, so it can carry a pixel format
// too. A failed run is recorded by EXPECT_EQ, and the name is returned all the same.
std::string MakeAvi(const std::string& name, int n, const std::string& rate, const std::string& codec,
                    const std::string& size = "32x24") {
    std::string out = Temp(name);
    int status = 0;
    dicomtest::RunCommand("ffmpeg -v error -y -f lavfi -i testsrc=size=" + size + ":rate=" + rate + " -frames:v " +
                              std::to_string(n) + " " + codec + " '" + out + "' 2>&1",
                          &status);
    EXPECT_EQ(status, 0);
    return out;
}

// The extra text stands before the input name, where ffprobe takes options such as "-f mjpeg" that
// force the input format. With -count_frames the frames are really read, so nb_read_frames does
// not rest on what the header claims. Error text is merged into the result and so shows up in a
// failing test's message.
std::string Probe(const std::string& file, const std::string& extra = "") {
    return dicomtest::RunCommand("ffprobe -v error " + extra +
                                 " -select_streams v:0 -count_frames -show_entries "
                                 "stream=codec_name,width,height,r_frame_rate,nb_read_frames -of default=nw=1 '" +
                                 file + "' 2>&1");
}

// Overwrites four bytes in place and leaves the file length alone. The value is copied in the
// host's byte order, which matches the file's on a little-endian machine. The four bytes at the
// offset must lie inside the file.
void PatchLe32(const std::string& file, size_t at, uint32_t value) {
    std::vector<uint8_t> b = ReadBytes(file);
    std::memcpy(b.data() + at, &value, 4);
    WriteBytes(file, b);
}

// Offset of the first chunk with this id in the file's header area.
size_t Find(const std::vector<uint8_t>& b, const char* id) {
    // Compares raw bytes without walking the chunk structure, so the first match wins; without a
    // match the result is the size of the buffer.
    auto it = std::search(b.begin(), b.end(), id, id + 4);
    return size_t(it - b.begin());
}

// Brackets each test with AVIFileInit and AVIFileExit, which the AVIFile functions need around
// their use. A skip in SetUp keeps the test body from running.
class AviTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!HaveFfmpeg()) GTEST_SKIP() << "ffmpeg/ffprobe not installed";
        AVIFileInit();
    }
    void TearDown() override { AVIFileExit(); }
};

TEST_F(AviTest, ReaderReportsSizeRateLengthAndFrames) {
    std::string file = MakeAvi("ntsc.avi", 4, "30000/1001", "-c:v mjpeg");
    CAviReadFile avi;
    ASSERT_EQ(avi.OpenA(file.c_str()), 0);
    LONG w = 0, h = 0;
    float rate = 0, length = 0;
    avi.GetWidth(&w);
    avi.GetHeight(&h);
    avi.GetRate(&rate);
    avi.GetLength(&length);
    EXPECT_EQ(w, 32);
    EXPECT_EQ(h, 24);
    // 30000/1001 is 29.97003, so the tolerance separates it from a rate rounded to 30.
    EXPECT_NEAR(rate, 29.97, 0.005);
    EXPECT_EQ(length, 4.0f);
    EXPECT_TRUE(avi.IsValid());
    EXPECT_TRUE(avi.IsCompressed());  // "MJPG"
    const BITMAPINFOHEADER* frame = nullptr;
    EXPECT_EQ(avi.GetFrame(3, &frame), 0);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->biWidth, 32);
    EXPECT_EQ(avi.GetFrame(4, &frame), 0);  // past the end: no frame, success
    EXPECT_EQ(frame, nullptr);
    avi.Close();
    // After Close a frame request is an error, unlike the request past the end above, which
    // succeeds with a null frame. The size getters fall back to 0.
    EXPECT_EQ(avi.GetFrame(0, &frame), AVIERR_UNSUPPORTED);
    avi.GetWidth(&w);
    EXPECT_EQ(w, 0);

    // dwTotalFrames of 0xFFFFFFFF: the video stream's length.
    std::vector<uint8_t> bytes = ReadBytes(file);
    size_t avih = Find(bytes, "avih");
    // The chunk's data starts 8 bytes after its id, behind the id and the size. dwTotalFrames is
    // the fifth DWORD of the main header, 16 bytes further on.
    PatchLe32(file, avih + 8 + 16, 0xFFFFFFFFu);
    // The same reader object is opened again after Close, so nothing of the first opening may
    // linger in it.
    ASSERT_EQ(avi.OpenA(file.c_str()), 0);
    avi.GetLength(&length);
    EXPECT_EQ(length, 4.0f);
}

TEST_F(AviTest, AudioOnlyFileOpensButIsNotValid) {
    std::string file = Temp("audio.avi");
    int status = 0;
    dicomtest::RunCommand("ffmpeg -v error -y -f lavfi -i sine=duration=0.2 -c:a pcm_s16le '" + file + "'", &status);
    ASSERT_EQ(status, 0);
    CAviReadFile avi;
    ASSERT_EQ(avi.OpenA(file.c_str()), 0);
    EXPECT_FALSE(avi.IsValid());
    EXPECT_FALSE(avi.IsCompressed());
    // Starts as a non-null dummy so that the check below can see GetFrame clear it on failure. It
    // must not be dereferenced.
    const BITMAPINFOHEADER* frame = reinterpret_cast<const BITMAPINFOHEADER*>(1);
    EXPECT_EQ(avi.GetFrame(0, &frame), AVIERR_UNSUPPORTED);
    EXPECT_EQ(frame, nullptr);
    EXPECT_EQ(avi.OpenA(Temp("missing.avi").c_str()), AVIERR_FILEOPEN);
}

TEST_F(AviTest, HandlerDecidesCompressed) {
    // Our writer names uncompressed streams "DIB "; the test lower-cases it.
    HGLOBAL dib = MakeDib(Known(8, 6, 40), 24);
    auto* info = static_cast<BITMAPINFO*>(GlobalLock(dib));
    std::string file = Temp("dib.avi");
    {
        // The inner block destroys the writer before the file is opened for reading, so whatever
        // its destructor still has to finish is done by then.
        CAviWriteFile writer;
        ASSERT_EQ(writer.Open(file.c_str(), info, 10, 1), 0);
        // A 24-bit DIB has no colour table, so the pixels follow directly on the 40-byte header.
        ASSERT_EQ(writer.AddFrame(&info->bmiHeader, reinterpret_cast<BYTE*>(info) + 40), 0);
    }
    GlobalUnlock(dib);
    GlobalFree(dib);
    CAviReadFile avi;
    ASSERT_EQ(avi.OpenA(file.c_str()), 0);
    EXPECT_FALSE(avi.IsCompressed());
    avi.Close();
    std::vector<uint8_t> bytes = ReadBytes(file);
    // Past the chunk's id and size (8 bytes) comes the stream type (4 bytes), then the handler
    // code, hence 12.
    PatchLe32(file, Find(bytes, "strh") + 12, mmioFOURCC('d', 'i', 'b', ' '));
    ASSERT_EQ(avi.OpenA(file.c_str()), 0);
    EXPECT_FALSE(avi.IsCompressed());
    avi.Close();
    // ffmpeg's raw files name no handler; their format says plain DIB frames.
    std::string raw = MakeAvi("ffraw.avi", 2, "25", "-c:v rawvideo -pix_fmt bgr24");
    ASSERT_EQ(avi.OpenA(raw.c_str()), 0);
    EXPECT_FALSE(avi.IsCompressed());
}

// Frame time counts in milliseconds: 33.3 gives 1000 / 33.3 = 30.03. The vector 0, 0.04, 0.04 over
// three frames expects 37.5, which is 3 / 0.08, so such small values count as seconds. Without a
// frame count, without any timing, or with a frame time of 0, the expected rate is 25.
TEST(AviFrameRate, FromDicomTiming) {
    struct Case {
        const char* frames;
        const char* frameTime;
        const char* vector;
        float rate;
    } cases[] = {
        {"10", "33.3", nullptr, 1000.0f / 33.3f}, {"3", nullptr, "0\\0.04\\0.04", 37.5f},
        {"3", nullptr, "40\\40\\40\\40", 25.0f},  {nullptr, "33.3", nullptr, 25.0f},
        {"5", nullptr, nullptr, 25.0f},           {"5", "0", nullptr, 25.0f},  // no infinite rate
    };
    for (const auto& c : cases) {
        DC3ListofAttributes ds;
        if (c.frames) ds.ReplaceAttribute(new DC3IntegerString(DC3Tag(0x0028, 0x0008), c.frames));
        if (c.frameTime) ds.ReplaceAttribute(new DC3DecimalString(DC3Tag(0x0018, 0x1063), c.frameTime));
        if (c.vector) {
            std::vector<std::string> parts;
            std::string text = c.vector;
            for (size_t at = 0;;) {
                // For the last part slash is npos, and the huge length then makes substr take the
                // rest of the text.
                size_t slash = text.find('\\', at);
                parts.push_back(text.substr(at, slash - at));
                if (slash == std::string::npos) break;
                at = slash + 1;
            }
            // The pointers refer into the strings of parts, so they are collected only after parts
            // has stopped growing; a reallocation would leave them dangling.
            std::vector<const char*> values;
            for (const auto& p : parts) values.push_back(p.c_str());
            ds.ReplaceAttribute(new DC3DecimalString(DC3Tag(0x0018, 0x1065), uint32_t(values.size()), values.data()));
        }
        EXPECT_NEAR(DicomFrameRate(&ds), c.rate, 0.01)
            << (c.frameTime ? c.frameTime : "") << (c.vector ? c.vector : "");
    }
    // 1000 / 33.3 * 100 is about 3003.003 and truncates to 3003, the numerator of the 3003/100
    // rate used in the round trip below.
    EXPECT_EQ(int(1000.0f / 33.3f * 100), 3003);
}

// Progress callback that counts its calls through the user pointer; the non-zero result lets the
// conversion go on.
int CountFrames(void* user, int, int) {
    ++*static_cast<int*>(user);
    return 1;
}
// Returns 0 from frame 2 on, which asks the conversion to stop.
int StopAtTwo(void*, int frame, int) { return frame < 2; }

// Follows one video through both directions. The rate 3003/100 is chosen because its frame time,
// 1000 / 30.03, is exactly 33.3 ms, so it survives being stored as decimal text and comes back
// unchanged.
TEST_F(AviTest, AviToDicomToAviKeepsFramesAndRate) {
    std::string avi = MakeAvi("src.avi", 5, "3003/100", "-c:v rawvideo -pix_fmt bgr24");
    std::string dcm = Temp("video.dcm");
    DC3ListofAttributes ds;
    ds.ReplaceAttribute(new DC3PersonName(DC3Tag(0x0010, 0x0010), "Test^Video"));
    int calls = 0;
    ASSERT_EQ(
        ConvertAviToDicom(avi.c_str(), 0, -1, &ds, dcm.c_str(), "1.2.840.10008.1.2.4.50", CountFrames, &calls, nullptr),
        0);
    EXPECT_EQ(calls, 5);
    if (dicomtest::HaveTool("dcmdump")) {
        std::string dump = dicomtest::RunCommand("dcmdump -q '" + dcm + "' 2>&1");
        EXPECT_NE(dump.find("(0028,0008) IS [5]"), std::string::npos) << dump;
        EXPECT_NE(dump.find("(0018,1063) DS [33.3]"), std::string::npos) << dump;
        // The Frame Increment Pointer has to name the Frame Time attribute, which is how a DICOM
        // reader learns where the timing stands.
        EXPECT_NE(dump.find("(0028,0009) AT (0018,1063)"), std::string::npos) << dump;
    }
    std::string back = Temp("back.avi");
    ASSERT_EQ(ConvertDicomToAvi(dcm.c_str(), back.c_str(), nullptr, 0, nullptr, nullptr), 0);
    std::string probe = Probe(back);
    EXPECT_NE(probe.find("nb_read_frames=5"), std::string::npos) << probe;
    EXPECT_NE(probe.find("r_frame_rate=3003/100"), std::string::npos) << probe;
    EXPECT_NE(probe.find("width=32"), std::string::npos) << probe;
    // Frame 3 of the AVI is DCMTK's decode of the stored JPEG frame 3.
    if (dicomtest::HaveTool("dcmj2pnm")) {
        std::string ppm = Temp("frame3.ppm");
        int status = 0;
        dicomtest::RunCommand("dcmj2pnm +F 3 '" + dcm + "' '" + ppm + "' 2>&1", &status);
        ASSERT_EQ(status, 0);
        bool ok = false;
        Picture dcmtk = MagickDecode(ppm, &ok);
        ASSERT_TRUE(ok);
        // ffmpeg's select filter counts frames from 0, so n = 2 is the frame that dcmj2pnm calls
        // 3. The output is raw RGBA, four bytes a pixel, the layout of the Picture it is compared
        // with.
        std::string b = dicomtest::RunCommand("ffmpeg -v error -i '" + back +
                                              "' -vf 'select=eq(n\\,2)' -frames:v 1 -f rawvideo -pix_fmt rgba -");
        // Checked before the bytes are taken over, since an ffmpeg failure or another frame size
        // would give a different length.
        ASSERT_EQ(b.size(), dcmtk.rgba.size());
        Picture ours = dcmtk;
        ours.rgba.assign(b.begin(), b.end());
        // The stored frame is lossy JPEG and passes through two different decoders, whose rounding
        // may differ slightly, so a small difference is allowed.
        EXPECT_LE(MaxDiff(ours, dcmtk), 3);
    }
    // Stopping at frame 2 ends with E_ABORT.
    DC3ListofAttributes ds2;
    EXPECT_EQ(ConvertAviToDicom(avi.c_str(), 0, -1, &ds2, Temp("stopped.dcm").c_str(), "1.2.840.10008.1.2.4.50",
                                StopAtTwo, nullptr, nullptr),
              E_ABORT);
}

TEST_F(AviTest, FrameRanges) {
    std::string avi = MakeAvi("range.avi", 12, "25", "-c:v rawvideo -pix_fmt bgr24", "16x8");
    struct Case {
        // Both ends are zero-based and inclusive, and last = -1 means the final frame. With 12
        // frames, 3..-1 covers 3 to 11, which is 9 frames. A negative first counts as 0, so -4..1
        // gives 2; a last past the end is cut, so 0..100 gives 12. A last before the first still
        // gives one frame, as 10..5 shows.
        int first, last, frames;
    } cases[] = {{10, 5, 1}, {3, -1, 9}, {2, 4, 3}, {-4, 1, 2}, {0, 100, 12}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.first) + ".." + std::to_string(c.last));
        DC3ListofAttributes ds;
        std::string dcm = Temp("range.dcm");
        int calls = 0;
        ASSERT_EQ(ConvertAviToDicom(avi.c_str(), c.first, c.last, &ds, dcm.c_str(), "1.2.840.10008.1.2.4.70",
                                    CountFrames, &calls, nullptr),
                  0);
        EXPECT_EQ(calls, c.frames);
        // The converter also sets Number of Frames in the caller's data set, so it must agree with
        // the number of callback calls.
        EXPECT_EQ(ds.GetInt(DC3Tag(0x0028, 0x0008), 0), c.frames);
    }
    // A first frame past the end is a failure, not a success without a file.
    DC3ListofAttributes ds;
    std::string none = Temp("none.dcm");
    EXPECT_NE(
        ConvertAviToDicom(avi.c_str(), 50, -1, &ds, none.c_str(), "1.2.840.10008.1.2.4.70", nullptr, nullptr, nullptr),
        0);
    EXPECT_NE(ConvertAviToDicom(Temp("missing.avi").c_str(), 0, -1, &ds, none.c_str(), "1.2.840.10008.1.2.4.70",
                                nullptr, nullptr, nullptr),
              0);
}

TEST_F(AviTest, PegasusFramesAreCopiedAndMjpegOutputCopiesFragments) {
    // A PIMJ video (our writer encodes it) to lossless-UID DICOM: samples copied as they are.
    HGLOBAL dib = MakeDib(Smooth(24, 16, false), 24);
    auto* info = static_cast<BITMAPINFO*>(GlobalLock(dib));
    std::string avi = Temp("pimj.avi");
    {
        CAviWriteFile writer;
        // The name is accepted in lower case, but the code returned is in capitals.
        EXPECT_EQ(writer.SetCompressorName("pimj"), mmioFOURCC('P', 'I', 'M', 'J'));
        ASSERT_EQ(writer.Open(avi.c_str(), info, 25, 1), 0);
        for (int i = 0; i < 3; ++i) ASSERT_EQ(writer.AddFrame(&info->bmiHeader, reinterpret_cast<BYTE*>(info) + 40), 0);
    }
    GlobalUnlock(dib);
    GlobalFree(dib);
    CAviReadFile reader;
    ASSERT_EQ(reader.OpenA(avi.c_str()), 0);
    EXPECT_FALSE(reader.IsCompressed());
    LONG size = 0;
    // With a null buffer AVIStreamRead only reports the sample's size, so the vector can be sized
    // before the second call fetches the bytes. Position 1 is the second frame.
    ASSERT_EQ(AVIStreamRead(reader.Stream(), 1, 1, nullptr, 0, &size, nullptr), 0);
    std::vector<uint8_t> sample(static_cast<size_t>(size));
    ASSERT_EQ(AVIStreamRead(reader.Stream(), 1, 1, sample.data(), size, nullptr, nullptr), 0);
    reader.Close();
    DC3ListofAttributes ds;
    std::string dcm = Temp("pimj.dcm");
    ASSERT_EQ(
        ConvertAviToDicom(avi.c_str(), 0, -1, &ds, dcm.c_str(), "1.2.840.10008.1.2.4.70", nullptr, nullptr, nullptr),
        0);
    std::vector<uint8_t> file = ReadBytes(dcm);
    // Finding the whole AVI sample unbroken in the DICOM file shows that the frame was copied and
    // not decoded and encoded again.
    EXPECT_NE(std::search(file.begin(), file.end(), sample.begin(), sample.end()), file.end());

    // The same video to baseline JPEG, then to ".mjpg": the stored fragments back to back.
    DC3ListofAttributes ds2;
    ds2.ReplaceAttribute(new DC3PersonName(DC3Tag(0x0010, 0x0010), "Test"));
    std::string lossy = Temp("lossy.dcm");
    ASSERT_EQ(
        ConvertAviToDicom(avi.c_str(), 0, -1, &ds2, lossy.c_str(), "1.2.840.10008.1.2.4.50", nullptr, nullptr, nullptr),
        0);
    std::string mjpg = Temp("out.mjpg");
    ASSERT_EQ(ConvertDicomToMjpeg(lossy.c_str(), mjpg.c_str(), 90, nullptr, nullptr), 0);
    // The output is bare JPEG images with no container around them, so ffprobe is told the format
    // instead of having to detect it.
    std::string probe = Probe(mjpg, "-f mjpeg");
    EXPECT_NE(probe.find("nb_read_frames=3"), std::string::npos) << probe;
    EXPECT_NE(probe.find("width=24"), std::string::npos) << probe;
    EXPECT_EQ(ConvertDicomToMjpeg(Temp("missing.dcm").c_str(), mjpg.c_str(), 90, nullptr, nullptr), E_INVALIDARG);
}

TEST_F(AviTest, SixteenBitFramesBecomeTheAnnouncedEightBits) {
    // A 16-bit lossless multi-frame object: its AVI frames are 8-bit gray of the
    // announced size (they used to be written at twice that size).
    const int w = 12, h = 10, n = 3;
    std::vector<uint8_t> info(sizeof(BITMAPINFOHEADER), 0);
    auto* hd = reinterpret_cast<BITMAPINFOHEADER*>(info.data());
    hd->biSize = 40, hd->biWidth = w, hd->biHeight = h, hd->biPlanes = 1, hd->biBitCount = 16;
    // DIB rows are rounded up to 32 bits: (12 * 16 + 31) / 32 is 6 DWORDs, or 24 bytes a row and
    // 240 for ten rows. The rows carry no padding here, so the 120 words below are exactly the
    // pixels.
    hd->biSizeImage = DWORD(((w * 16 + 31) / 32) * 4 * h);
    DC3ListofAttributes ds;
    ds.ReplaceAttribute(new DC3PersonName(DC3Tag(0x0010, 0x0010), "Sixteen"));
    std::string dcm = Temp("sixteen.dcm");
    {
        // The writer keeps to this block, so that it is destroyed before the file is converted.
        CMultiframeWriter writer("1.2.840.10008.1.2.4.70", &ds, reinterpret_cast<BITMAPINFO*>(info.data()), n, 85.0f);
        ASSERT_EQ(writer.Begin(dcm.c_str(), nullptr), 0);
        std::vector<uint16_t> bits(size_t(hd->biSizeImage / 2));
        for (int f = 0; f < n; ++f) {
            // A positive height means the bottom row comes first. Frame 0 thus rises from 100 at
            // the bottom left to 100 + 119 * 20 = 2480 at the top right, the two pixels compared
            // further down. Each later frame is 300 higher.
            for (size_t i = 0; i < bits.size(); ++i) bits[i] = uint16_t(100 + i * 20 + f * 300);
            writer.AddFrame(bits.data());
        }
        ASSERT_EQ(writer.End(), 1);
    }
    std::string avi = Temp("sixteen.avi");
    ASSERT_EQ(ConvertDicomToAvi(dcm.c_str(), avi.c_str(), "", 0, nullptr, nullptr), 0);
    std::string probe = Probe(avi);
    EXPECT_NE(probe.find("nb_read_frames=3"), std::string::npos) << probe;
    std::string gray = dicomtest::RunCommand("ffmpeg -v error -i '" + avi + "' -f rawvideo -pix_fmt gray -");
    // 12 * 10 * 3 is 360 bytes, one per pixel; frames of twice the announced size would not add up
    // to this.
    ASSERT_EQ(gray.size(), size_t(w * h * n));
    // Rising values stay rising and span the range of the first frame.
    EXPECT_LT(uint8_t(gray[size_t(w * (h - 1))]), uint8_t(gray[size_t(w - 1)]));
    CAviReadFile reader;
    ASSERT_EQ(reader.OpenA(avi.c_str()), 0);
    const BITMAPINFOHEADER* frame = nullptr;
    ASSERT_EQ(reader.GetFrame(0, &frame), 0);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->biBitCount, 8);
}

}  // namespace

namespace {

// Writes one DICOM file several times with different compressor texts. No text, an empty one and
// "ask" all give uncompressed video, "mjpg" gives Motion JPEG, and an unknown code is refused with
// AVIERR_NOCOMPRESSOR.
TEST_F(AviTest, CompressorTextChoosesTheCodec) {
    std::string avi = MakeAvi("codec_src.avi", 2, "10", "-c:v rawvideo -pix_fmt bgr24", "16x16");
    DC3ListofAttributes ds;
    std::string dcm = Temp("codec.dcm");
    ASSERT_EQ(
        ConvertAviToDicom(avi.c_str(), 0, -1, &ds, dcm.c_str(), "1.2.840.10008.1.2.4.70", nullptr, nullptr, nullptr),
        0);
    struct {
        const char* compressor;
        HRESULT result;
        const char* codec;
    } cases[] = {{nullptr, 0, "rawvideo"},
                 {"", 0, "rawvideo"},
                 {"ask", 0, "rawvideo"},
                 {"mjpg", 0, "mjpeg"},
                 {"xq9z", AVIERR_NOCOMPRESSOR, nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.compressor ? c.compressor : "(null)");
        std::string out = Temp("codec_out.avi");
        EXPECT_EQ(ConvertDicomToAvi(dcm.c_str(), out.c_str(), c.compressor, 0, nullptr, nullptr), c.result);
        // A null codec marks the case that must fail, which leaves no video to probe.
        if (!c.codec) continue;
        std::string probe = Probe(out);
        EXPECT_NE(probe.find(std::string("codec_name=") + c.codec), std::string::npos) << probe;
        EXPECT_NE(probe.find("nb_read_frames=2"), std::string::npos) << probe;
        // 10 frames a second is stored as a frame time of 100 ms and has to come back as the same
        // rate with every codec.
        EXPECT_NE(probe.find("r_frame_rate=10/1"), std::string::npos) << probe;
    }
    EXPECT_EQ(ConvertDicomToAvi(Temp("missing.dcm").c_str(), Temp("x.avi").c_str(), nullptr, 0, nullptr, nullptr),
              E_INVALIDARG);
}

}  // namespace
