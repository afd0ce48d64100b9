// Native and RLE frames against DCMTK: every decode is compared sample for
// sample with DCMTK's native samples of the same image (converted to explicit
// little endian by dcmconv, decompressed by dcmdrle or dcmdjpeg).
#include <gtest/gtest.h>
#include "tests/kivra/support/decode_support.h"

using namespace decodetest;

namespace {

using Case = ReferenceCase;

// ExpectReferenceSamples checks a case built from a pydicom file name, a command that prepares the
// input, a DCMTK command that makes the reference, and a frame number counted from 1. The second
// string is empty where the file already has the encoding under test.
class NativeAndRle : public ::testing::TestWithParam<Case> {};

TEST_P(NativeAndRle, MatchesDcmtkExactly) {
    std::string missing;
    // The list covers the commands named in all three suites, plus dcmdump. One missing tool
    // therefore skips every case, even one that needs only dcmconv. A new case that uses another
    // tool must add it here, or it will fail instead of skipping.
    if (!HaveTools({"dcmconv", "dcmdrle", "dcmcrle", "dcmdjpeg", "dcmcjpeg", "dcmdump"}, &missing))
        GTEST_SKIP() << missing;
    ExpectReferenceSamples(GetParam());
}

// The option +te writes explicit little endian and +tb big endian. The last three cases build
// inputs that are not in the file set: dcmdrle unpacks the RLE file into a native two-frame one in
// each byte order, so that frame 2 has to be found at its offset, and dcmconv turns CT_small into
// big endian.
INSTANTIATE_TEST_SUITE_P(
    Native, NativeAndRle,
    ::testing::Values(Case{"MR_small.dcm", "", "dcmconv +te", 1}, Case{"MR_small_implicit.dcm", "", "dcmconv +te", 1},
                      Case{"MR_small_bigendian.dcm", "", "dcmconv +te", 1},
                      Case{"MR_small_expb.dcm", "", "dcmconv +te", 1}, Case{"CT_small.dcm", "", "dcmconv +te", 1},
                      Case{"image_dfl.dcm", "", "dcmconv +te", 1}, Case{"SC_rgb_small_odd.dcm", "", "dcmconv +te", 1},
                      Case{"ExplVR_BigEnd.dcm", "", "dcmconv +te", 1},
                      Case{"SC_rgb_jpeg_dcmd.dcm", "", "dcmconv +te", 1},
                      Case{"SC_rgb_rle_2frame.dcm", "dcmdrle", "dcmconv +te", 2},
                      Case{"SC_rgb_rle_2frame.dcm", "dcmdrle +tb", "dcmconv +te", 2},
                      Case{"CT_small.dcm", "dcmconv +tb", "dcmconv +te", 1}));

// The first four cases read files that are already RLE, including both frames of the two-frame
// file. The last four are encoded here with dcmcrle. RLE is lossless, so an exact comparison still
// holds after the extra encoding step.
INSTANTIATE_TEST_SUITE_P(
    Rle, NativeAndRle,
    ::testing::Values(Case{"MR_small_RLE.dcm", "", "dcmdrle", 1}, Case{"SC_rgb_rle.dcm", "", "dcmdrle", 1},
                      Case{"SC_rgb_rle_2frame.dcm", "", "dcmdrle", 1}, Case{"SC_rgb_rle_2frame.dcm", "", "dcmdrle", 2},
                      Case{"CT_small.dcm", "dcmcrle", "dcmdrle", 1}, Case{"image_dfl.dcm", "dcmcrle", "dcmdrle", 1},
                      Case{"SC_rgb_small_odd.dcm", "dcmcrle", "dcmdrle", 1},
                      Case{"SC_rgb_jpeg_dcmd.dcm", "dcmcrle", "dcmdrle", 1}));

// Multi-frame JPEG with and without a Basic Offset Table, and several fragments per frame.
INSTANTIATE_TEST_SUITE_P(
    MultiFrameJpeg, NativeAndRle,
    ::testing::Values(Case{"SC_rgb_rle_2frame.dcm", "dcmdrle", "dcmconv +te", 1},
                      Case{"SC_rgb_rle_2frame.dcm", "sh -c 'dcmdrle \"$0\" \"$1\".n && dcmcjpeg +e1 \"$1\".n \"$1\"'",
                           "dcmdjpeg +px", 2},
                      Case{"SC_rgb_rle_2frame.dcm",
                           "sh -c 'dcmdrle \"$0\" \"$1\".n && dcmcjpeg +e1 -ot \"$1\".n \"$1\"'", "dcmdjpeg +px", 2},
                      Case{"SC_rgb_rle_2frame.dcm",
                           "sh -c 'dcmdrle \"$0\" \"$1\".n && dcmcjpeg +e1 +fs 4 \"$1\".n \"$1\"'", "dcmdjpeg +px", 1},
                      Case{"SC_rgb_rle_2frame.dcm",
                           "sh -c 'dcmdrle \"$0\" \"$1\".n && dcmcjpeg +e1 +fs 4 \"$1\".n \"$1\"'", "dcmdjpeg +px", 2},
                      Case{"SC_rgb_rle_2frame.dcm",
                           "sh -c 'dcmdrle \"$0\" \"$1\".n && dcmcjpeg +e1 +fs 4 -ot \"$1\".n \"$1\"'", "dcmdjpeg +px",
                           2},
                      Case{"CT_small.dcm", "dcmcjpeg +e1 +fs 4", "dcmdjpeg +px", 1}));

// Data the decoder cannot show correctly fails with a reason instead of a wrong picture.
// Strings, not pointers: the printed value names the test and must not change between runs.
class Refused : public ::testing::TestWithParam<std::pair<std::string, std::string>> {};

// The parameter holds a file name, with an optional "@frame" suffix, and a piece of text that the
// failure reason must contain. Without a suffix, frame 1 is asked for.
TEST_P(Refused, FailsWithReason) {
    std::string name = GetParam().first;
    int frame = 1;
    // For "SC_rgb_small_odd.dcm@2" the '@' is at index 20, so stoi reads "2" and resize leaves the
    // bare file name. The number has to be read first, because resize cuts it off.
    if (const size_t at = name.find('@'); at != std::string::npos) {
        frame = std::stoi(name.substr(at + 1));
        name.resize(at);
    }
    const std::string file = Pydicom(name);
    if (file.empty()) GTEST_SKIP() << name << " is not installed";
    std::string reason;
    const Samples ours = DecodeFile(file, frame, &reason);
    // Both checks are EXPECT, so a decode that wrongly succeeds still goes on to report what the
    // reason said.
    EXPECT_TRUE(ours.data.empty());
    EXPECT_NE(reason.find(GetParam().second), std::string::npos) << reason;
}

// The "@2" case uses a file whose frame 1 decodes in the Native suite, so its refusal must come
// from the frame number and not from the pixel data.
INSTANTIATE_TEST_SUITE_P(Pydicom, Refused,
                         ::testing::Values(std::make_pair("rtdose.dcm", "Bits Allocated"),
                                           std::make_pair("rtdose_rle.dcm", "Bits Allocated"),
                                           std::make_pair("MR_truncated.dcm", "shorter"),
                                           std::make_pair("SC_rgb_small_odd.dcm@2", "frame")));

// Native YBR_FULL_422 holds two bytes a pixel; DCMTK's renderer is the oracle.
TEST(NativeYbr, Full422DecodesToDcm2pnmColours) {
    std::string missing;
    if (!HaveTools({"dcm2pnm"}, &missing)) GTEST_SKIP() << missing;
    const std::string file = Pydicom("SC_ybr_full_422_uncompressed.dcm");
    if (file.empty()) GTEST_SKIP() << "file is not installed";
    const std::string ppm = Temp("ybr422.ppm");
    ASSERT_TRUE(Shell("dcm2pnm +op '" + file + "' " + ppm));
    std::FILE* f = std::fopen(ppm.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    int w = 0, h = 0, max = 0;
    // The format ends at the last %d on purpose. A trailing space there would also swallow leading
    // pixel bytes that happen to equal whitespace. The fgetc below takes the single separator that
    // ends a PPM header.
    ASSERT_EQ(std::fscanf(f, "P6 %d %d %d", &w, &h, &max), 3);
    std::fgetc(f);
    Samples ref;
    ref.width = w;
    ref.height = h;
    ref.bits = 24;
    // P6 stores three bytes a pixel here. The cast comes first so that the product is computed in
    // size_t and not in int.
    ref.data.resize(size_t(w) * h * 3);
    ASSERT_EQ(std::fread(ref.data.data(), 1, ref.data.size(), f), ref.data.size());
    std::fclose(f);
    std::string reason;
    const Samples ours = DecodeFile(file, 1, &reason);
    ASSERT_FALSE(ours.data.empty()) << reason;
    EXPECT_LE(MaxDifference(ours, ref), 2);  // the two YCbCr conversions round differently
    // A negative result would pass the upper bound above, so this line rejects it.
    EXPECT_GE(MaxDifference(ours, ref), 0);
}

}  // namespace
