// JPEG-LS and JPEG 2000 frames against real decoders: DCMTK's dcmdjpls and
// GDCM's gdcmconv make the native reference of each input, and pydicom's
// lossless files must give exactly the samples of their uncompressed original.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "kivra/codecs/DC3DecodeError.h"
#include "kivra/codecs/DC3FrameCodecs.h"
#include "kivra/dicom/DC3ListofAttributes.h"
#include "kivra/dicom/DC3PixelData.h"
#include "kivra/dicom/DC3Reader.h"
#include "kivra/dicom/DC3Tags.h"
#include "kivra/dicom/DC3Writer.h"
#include "platform/win32/windows.h"
#include "tests/kivra/support/decode_support.h"

using namespace decodetest;

namespace {

using Case = ReferenceCase;

// One fixture serves both tables below. The RLE inputs are expanded with dcmdrle into an
// intermediate "$1".n file first, and that file is what the encoder is given.
class LsAnd2000 : public ::testing::TestWithParam<Case> {};

TEST_P(LsAnd2000, MatchesTheReferenceDecoderExactly) {
    std::string missing;
    // The list covers both suites, so a JPEG 2000 case is skipped too when only a DCMTK tool is
    // absent. A machine without the tools reports skips with the reason, not failures.
    if (!HaveTools({"dcmcjpls", "dcmdjpls", "dcmdrle", "dcmdump", "gdcmconv"}, &missing)) GTEST_SKIP() << missing;
    ExpectReferenceSamples(GetParam());
}

// Gray 8 and 16 bits, colour in each interleave mode, near-lossless, a second frame.
INSTANTIATE_TEST_SUITE_P(JpegLs, LsAnd2000,
                         ::testing::Values(Case{"MR_small_jpeg_ls_lossless.dcm", "", "dcmdjpls", 1},
                                           Case{"CT_small.dcm", "dcmcjpls", "dcmdjpls", 1},
                                           Case{"image_dfl.dcm", "dcmcjpls +en +md 3", "dcmdjpls", 1},
                                           Case{"image_dfl.dcm", "dcmcjpls", "dcmdjpls", 1},
                                           Case{"SC_rgb_small_odd.dcm", "dcmcjpls +il", "dcmdjpls", 1},
                                           Case{"SC_rgb_small_odd.dcm", "dcmcjpls +is", "dcmdjpls", 1},
                                           Case{"SC_rgb_small_odd.dcm", "dcmcjpls +in", "dcmdjpls", 1},
                                           Case{"SC_rgb_small_odd.dcm", "dcmcjpls +en +in", "dcmdjpls", 1},
                                           Case{"SC_rgb_rle_2frame.dcm",
                                                "sh -c 'dcmdrle \"$0\" \"$1\".n && dcmcjpls \"$1\".n \"$1\"'",
                                                "dcmdjpls", 2}));

// Lossless and lossy (irreversible) codestreams, colour through the reversible
// transform, signed data whose codestream disagrees with the data set, a second frame.
INSTANTIATE_TEST_SUITE_P(Jpeg2000, LsAnd2000,
                         ::testing::Values(Case{"MR_small_jp2klossless.dcm", "", "gdcmconv --raw", 1},
                                           Case{"693_J2KI.dcm", "", "gdcmconv --raw", 1},
                                           Case{"GDCMJ2K_TextGBR.dcm", "", "gdcmconv --raw", 1},
                                           Case{"J2K_pixelrep_mismatch.dcm", "", "gdcmconv --raw", 1},
                                           Case{"JPEG2000.dcm", "", "gdcmconv --raw", 1},
                                           Case{"CT_small.dcm", "gdcmconv --j2k", "gdcmconv --raw", 1},
                                           Case{"CT_small.dcm", "gdcmconv --j2k --lossy -q 30", "gdcmconv --raw", 1},
                                           Case{"SC_rgb_rle_2frame.dcm",
                                                "sh -c 'dcmdrle \"$0\" \"$1\".n && gdcmconv --j2k \"$1\".n \"$1\"'",
                                                "gdcmconv --raw", 2},
                                           Case{"SC_rgb_rle_2frame.dcm",
                                                "sh -c 'dcmdrle \"$0\" \"$1\".n && gdcmconv --j2k --lossy -q 40 "
                                                "\"$1\".n \"$1\"'",
                                                "gdcmconv --raw", 1}));

// Needs no outside decoder: the uncompressed file goes through the same DecodeFile as the
// compressed ones, and its samples are the expectation.
TEST(LosslessFiles, GiveTheSamplesOfTheUncompressedOriginal) {
    const std::string original = Pydicom("MR_small.dcm");
    if (original.empty()) GTEST_SKIP() << "pydicom's files are not installed";
    std::string reason;
    const Samples expected = DecodeFile(original, 1, &reason);
    ASSERT_FALSE(expected.data.empty()) << reason;
    for (const char* name : {"MR_small_jpeg_ls_lossless.dcm", "MR_small_jp2klossless.dcm"}) {
        const Samples ours = DecodeFile(Pydicom(name), 1, &reason);
        ASSERT_FALSE(ours.data.empty()) << name << ": " << reason;
        // Both codings are reversible, so the tolerance is zero; a difference of one in a single
        // sample is a failure.
        EXPECT_EQ(MaxDifference(ours, expected), 0) << name;
    }
}

// Each JPEG 2000 resolution level halves the picture. 400 reaches 100 after two halvings, but 512
// goes 256, 128, 64 and misses it, so dropping levels alone cannot give the 100 x 100 asserted
// here for both files.
TEST(Jpeg2000, ASmallTargetSkipsResolutionLevelsAndKeepsThePicture) {
    // Signed 16-bit gray (512 x 512) and colour through the reversible transform (400 x 400).
    for (const char* name : {"693_J2KI.dcm", "GDCMJ2K_TextGBR.dcm"}) {
        SCOPED_TRACE(name);
        const std::string file = Pydicom(name);
        if (file.empty()) GTEST_SKIP() << "pydicom's files are not installed";
        std::string reason;
        const Samples full = DecodeFile(file, 1, &reason);
        ASSERT_FALSE(full.data.empty()) << reason;
        const Samples small = DecodeFile(file, 1, &reason, 100, 100);
        ASSERT_FALSE(small.data.empty()) << reason;
        EXPECT_EQ(small.width, 100);
        EXPECT_EQ(small.height, 100);
        // The sample format must survive the reduction: the statistics below take their step and
        // channel count from the full picture and apply them to the small one as well.
        EXPECT_EQ(small.bits, full.bits);
        // The same picture: each channel's mean agrees within 2 % of the full picture's range.
        const int channels = full.bits == 24 ? 3 : 1;
        // Gives mean, lowest and highest value of one channel of interleaved samples. In a 24-bit
        // picture channel 1 is read at bytes 1, 4, 7 and so on; in 16-bit gray the single channel
        // is read at bytes 0, 2, 4.
        const auto stats = [&](const Samples& s, int channel) {
            double sum = 0;
            // The starting limits lie outside the 16-bit range on the far side, so the first
            // sample replaces both.
            int lo = 1 << 20, hi = -(1 << 20), n = 0;
            const size_t step = full.bits == 16 ? 2 : 1;
            for (size_t i = step * size_t(channel); i + step <= s.data.size(); i += step * size_t(channels), ++n) {
                // 16-bit samples are put together low byte first and read as signed: FF FF counts
                // as -1, where 65535 would pull the mean far off.
                const int v = step == 2 ? int16_t(uint16_t(s.data[i] | (s.data[i + 1] << 8))) : s.data[i];
                sum += v;
                lo = std::min(lo, v);
                hi = std::max(hi, v);
            }
            // The count is held to at least one, so an empty picture gives a mean of 0 instead of
            // a division by zero.
            return std::make_tuple(sum / std::max(1, n), lo, hi);
        };
        for (int c = 0; c < channels; ++c) {
            const auto [fullMean, lo, hi] = stats(full, c);
            const auto [smallMean, slo, shi] = stats(small, c);
            // The two sizes share no pixels to compare one by one, so the means stand in for them.
            // For a channel running from 0 to 255 the allowed difference is 5.1.
            EXPECT_NEAR(smallMean, fullMean, 0.02 * (hi - lo)) << "channel " << c;
        }
    }
}

// High-Throughput JPEG 2000 frames, made by OpenJPH's encoder from a file's
// native samples and stored with our writer under each HTJ2K syntax: the
// lossless ones give the samples back exactly.
TEST(HighThroughputJpeg2000, LosslessFramesGiveTheOriginalSamples) {
    std::string missing;
    if (!HaveTools({"ojph_compress"}, &missing)) GTEST_SKIP() << missing;
    // The raw file handed to the encoder has no header, so size, sign and depth must be spelled
    // out here and agree with the file's own attributes.
    struct Source {
        const char* file;
        const char* options;  // the encoder's description of the raw samples
    } sources[] = {{"MR_small.dcm", "-dims '{64,64}' -num_comps 1 -signed true -bit_depth 16 -downsamp '{1,1}'"},
                   {"CT_small.dcm", "-dims '{128,128}' -num_comps 1 -signed true -bit_depth 16 -downsamp '{1,1}'"}};
    for (const Source& source : sources) {
        const std::string file = Pydicom(source.file);
        if (file.empty()) GTEST_SKIP() << "pydicom's files are not installed";
        std::string reason;
        // These samples serve twice: as the encoder's input and as the expected result at the end.
        const Samples original = DecodeFile(file, 1, &reason);
        ASSERT_FALSE(original.data.empty()) << reason;
        const std::string raw = Temp(std::string("ht_") + source.file + ".yuv");
        const std::string stream = Temp(std::string("ht_") + source.file + ".j2c");
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the encoder opens the file.
        std::ofstream(raw, std::ios::binary)
            .write(reinterpret_cast<const char*>(original.data.data()), std::streamsize(original.data.size()));
        // The reversible transform is what makes an exact comparison possible; the irreversible
        // one would round the samples.
        ASSERT_TRUE(Shell("ojph_compress -i '" + raw + "' -o '" + stream + "' -reversible true " + source.options));
        std::ifstream in(stream, std::ios::binary);
        // The extra parentheses around the first argument keep this from being parsed as a
        // function declaration.
        const std::vector<uint8_t> codestream((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Catches an encoder that reported success but left no usable output, before the bytes are
        // wrapped in a data set.
        ASSERT_GT(codestream.size(), 100u);
        // The same codestream is stored under each of the three syntaxes. The last also permits
        // lossy data, but must still give these reversible samples back exactly.
        for (const char* uid : {"1.2.840.10008.1.2.4.201", "1.2.840.10008.1.2.4.202", "1.2.840.10008.1.2.4.203"}) {
            SCOPED_TRACE(std::string(source.file) + " as " + uid);
            DC3ListofAttributes ds;
            // Read afresh for each syntax, because the Pixel Data is replaced below. The other
            // attributes, such as Rows and Columns, stay those of the source file and still
            // describe the frame.
            ASSERT_TRUE(ReadDicomFile(file.c_str(), &ds));
            ds.ReplaceAttribute(
                new DC3EncapsulatedFrame(dc3tag::PixelData, uint32_t(codestream.size()), codestream.data()));
            const std::string out = Temp(std::string("ht_") + uid + "_" + source.file);
            ASSERT_TRUE(SaveDataSet(out.c_str(), uid, &ds, nullptr));
            const Samples ours = DecodeFile(out, 1, &reason);
            ASSERT_FALSE(ours.data.empty()) << reason;
            EXPECT_EQ(MaxDifference(ours, original), 0);
        }
    }
}

// The codestream of a file's first fragment.
std::vector<uint8_t> Codestream(const std::string& file, std::initializer_list<uint8_t> start) {
    std::ifstream in(file, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Takes the first place where the start bytes occur and keeps everything from there to the end
    // of the file, so whatever follows the codestream comes along. Without a match the result is
    // empty, which the size checks in the test below catch.
    const auto at = std::search(bytes.begin(), bytes.end(), start.begin(), start.end());
    return at == bytes.end() ? std::vector<uint8_t>() : std::vector<uint8_t>(at, bytes.end());
}

TEST(LsAnd2000Damaged, StreamsThatAreNotTheFrameFailWithAReason) {
    const std::string ls = Pydicom("MR_small_jpeg_ls_lossless.dcm"), j2k = Pydicom("MR_small_jp2klossless.dcm");
    if (ls.empty() || j2k.empty()) GTEST_SKIP() << "pydicom's files are not installed";
    // FF D8 FF is the JPEG start-of-image marker with the next marker's first byte; FF 4F FF 51 is
    // the JPEG 2000 start of codestream followed by its size marker. The longer patterns make a
    // chance match earlier in the file less likely.
    const std::vector<uint8_t> lsStream = Codestream(ls, {0xFF, 0xD8, 0xFF});
    const std::vector<uint8_t> j2kStream = Codestream(j2k, {0xFF, 0x4F, 0xFF, 0x51});
    // Guarantees that the cuts at 40 and 60 bytes below fall inside the streams; cut() does not
    // check its length against the vector.
    ASSERT_GT(lsStream.size(), 200u);
    ASSERT_GT(j2kStream.size(), 200u);
    FrameLayout mr;  // MR_small: 64 x 64, 16-bit gray
    mr.rows = mr.columns = 64;
    using Decode = HBITMAP (*)(const uint8_t*, size_t, const FrameLayout&);
    // One call expected to fail: the stream and the layout claimed for it, with a piece of text
    // the error must contain.
    struct Bad {
        const char* what;
        Decode decode;
        std::vector<uint8_t> bytes;
        FrameLayout layout;
        const char* reason;
    };
    // Two layouts that contradict an intact stream: one column too many, and three samples where
    // the stream has one component. The error must then name the attributes that disagree.
    FrameLayout wider = mr, colour = mr;
    wider.columns = 65;
    colour.samples = 3;
    colour.bitCount = 24;
    const auto cut = [](const std::vector<uint8_t>& v, size_t n) {
        return std::vector<uint8_t>(v.begin(), v.begin() + n);
    };
    // A fixed pattern keeps failures repeatable. It begins 7, 138, 13, so it opens with neither
    // format's FF marker byte.
    std::vector<uint8_t> noise(4096);
    for (size_t i = 0; i < noise.size(); ++i) noise[i] = uint8_t(i * 131 + 7);
    // Changes every third byte from one third of the way in and leaves the beginning alone, so the
    // decoder gets past the start of the stream. XOR with a nonzero value changes each byte it
    // touches.
    std::vector<uint8_t> scrambled = j2kStream;
    for (size_t i = scrambled.size() / 3; i < scrambled.size(); i += 3) scrambled[i] ^= 0x5A;
    // For each format the cases go from no bytes at all, through noise and cuts, to whole streams
    // with a layout that does not fit.
    const Bad cases[] = {
        {"JPEG-LS, empty", DecodeJpegLsFrame, {}, mr, "empty"},
        {"JPEG-LS, noise", DecodeJpegLsFrame, noise, mr, "JPEG-LS"},
        {"JPEG-LS, header only", DecodeJpegLsFrame, cut(lsStream, 40), mr, "JPEG-LS"},
        {"JPEG-LS, cut in the scan", DecodeJpegLsFrame, cut(lsStream, lsStream.size() / 2), mr, "JPEG-LS"},
        {"JPEG-LS, other width", DecodeJpegLsFrame, lsStream, wider, "Rows and Columns"},
        {"JPEG-LS, other components", DecodeJpegLsFrame, lsStream, colour, "Samples per Pixel"},
        {"JPEG 2000, empty", DecodeJpeg2000Frame, {}, mr, "codestream"},
        {"JPEG 2000, noise", DecodeJpeg2000Frame, noise, mr, "codestream"},
        {"JPEG 2000, header only", DecodeJpeg2000Frame, cut(j2kStream, 60), mr, "JPEG 2000"},
        {"JPEG 2000, other width", DecodeJpeg2000Frame, j2kStream, wider, "Rows and Columns"},
        {"JPEG 2000, other components", DecodeJpeg2000Frame, j2kStream, colour, "Samples per Pixel"},
    };
    for (const Bad& c : cases) {
        // Clears the message of the previous case, which could otherwise satisfy the search for
        // this one's reason.
        DC3ClearDecodeError();
        HBITMAP bm = c.decode(c.bytes.data(), c.bytes.size(), c.layout);
        EXPECT_EQ(bm, HBITMAP(0)) << c.what;
        // Reached with a bitmap only when the expectation above has failed; the handle is still
        // released.
        if (bm) DeleteObject(bm);
        EXPECT_NE(std::string(DC3GetDecodeError()).find(c.reason), std::string::npos)
            << c.what << ": " << DC3GetDecodeError();
    }
    // Damage the decoder may get through shows something or fails; it never reads past the bytes.
    for (const std::vector<uint8_t>& bytes : {cut(j2kStream, j2kStream.size() / 2), scrambled}) {
        // Neither a picture nor a failure is asserted for these two streams: the call only has to
        // return.
        DC3ClearDecodeError();
        std::vector<uint8_t> exact(bytes);  // a buffer of exactly these bytes, for the sanitizers
        if (HBITMAP bm = DecodeJpeg2000Frame(exact.data(), exact.size(), mr)) DeleteObject(bm);
    }
}

}  // namespace
