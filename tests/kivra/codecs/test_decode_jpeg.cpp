// Encapsulated JPEG frames against DCMTK: inputs encoded with dcmcjpeg, our
// decode compared sample for sample with dcmdjpeg's (exact for lossless, within
// 1 for lossy).
#include <gtest/gtest.h>
#include <map>
#include "tests/kivra/support/decode_support.h"

using namespace decodetest;

namespace {

// Native inputs made once: 8-bit gray, 12-bit, 16-bit signed gray, 8-bit RGB.
const std::map<std::string, std::string>& Inputs() {
    // The lambda runs once, on the first call, and later tests share its files. An input whose
    // command fails is left out of the map, so only the tests that need it fail, at their lookup.
    static const std::map<std::string, std::string> inputs = [] {
        std::map<std::string, std::string> m;
        const std::string gray8 = Temp("in_gray8.dcm"), gray12 = Temp("in_gray12.dcm");
        const std::string gray16 = Temp("in_gray16.dcm"), rgb8 = Temp("in_rgb8.dcm");
        if (Shell("dcmconv +te '" + Pydicom("image_dfl.dcm") + "' " + gray8)) m["gray8"] = gray8;
        if (Shell("cp '" + Pydicom("CT_small.dcm") + "' " + gray16)) m["gray16"] = gray16;
        // Only the header values change. The pixel words remain those of CT_small, now described
        // as 12-bit samples.
        if (Shell("cp '" + Pydicom("CT_small.dcm") + "' " + gray12 +
                  " && dcmodify -nb -m BitsStored=12 -m HighBit=11 " + gray12))
            m["gray12"] = gray12;
        if (Shell("dcmconv +te '" + Pydicom("SC_rgb_jpeg_dcmd.dcm") + "' " + rgb8)) m["rgb8"] = rgb8;
        return m;
    }();
    return inputs;
}

// The tolerance is the largest difference allowed for a sample, so 0 demands identical output.
struct Case {
    const char* input;
    const char* options;  // dcmcjpeg options
    int tolerance;
};

// GoogleTest prints parameters with this operator. Without it the raw bytes would be shown,
// pointers included, and those can change between runs.
std::ostream& operator<<(std::ostream& o, const Case& c) { return o << c.input << " " << c.options; }

class JpegAgainstDcmtk : public ::testing::TestWithParam<Case> {};

TEST_P(JpegAgainstDcmtk, DecodesAsDcmdjpegDoes) {
    std::string missing;
    // The tool check has to come before the first use of Inputs(), which would otherwise keep an
    // empty or partial map for the rest of the run.
    if (!HaveTools({"dcmcjpeg", "dcmdjpeg", "dcmconv", "dcmodify", "dcmdump"}, &missing)) GTEST_SKIP() << missing;
    const Case& c = GetParam();
    auto it = Inputs().find(c.input);
    ASSERT_NE(it, Inputs().end()) << "input " << c.input << " could not be made";
    // Input and options together name the files, with other characters turned into underscores:
    // "gray8" with "+el +sv 1" becomes gray8_el__sv_1. Each case thus writes its own files and
    // needs no shell quoting.
    std::string tag = std::string(c.input) + c.options;
    for (char& ch : tag)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
    const std::string encoded = Temp("jpg_" + tag + ".dcm"), reference = Temp("ref_" + tag + ".dcm");
    ASSERT_TRUE(Shell("dcmcjpeg " + std::string(c.options) + " " + it->second + " " + encoded));
    // The +px option stores colour by pixel, so the reference has interleaved samples whatever the
    // planar setting of the source.
    ASSERT_TRUE(Shell("dcmdjpeg +px " + encoded + " " + reference));
    std::string reason;
    const Samples ours = DecodeFile(encoded, 1, &reason);
    ASSERT_FALSE(ours.data.empty()) << reason;
    const Samples ref = Reference(reference);
    size_t at = 0;
    const int diff = MaxDifference(ours, ref, &at);
    // A negative result means that the sizes or depths differ, so this comes before the tolerance
    // check, which a negative number would pass.
    ASSERT_GE(diff, 0) << "layout differs: ours " << ours.width << "x" << ours.height << "x" << ours.bits << ", DCMTK "
                       << ref.width << "x" << ref.height << "x" << ref.bits;
    EXPECT_LE(diff, c.tolerance) << "first difference at sample byte " << at;
}

// Options +sv and +pt set the predictor and the point transform. A transform such as +pt 3 loses
// low bits during encoding, yet the tolerance stays 0, because both decoders start from the same
// encoded file and must restore the same values.
INSTANTIATE_TEST_SUITE_P(
    LosslessPredictors, JpegAgainstDcmtk,
    ::testing::Values(Case{"gray8", "+el +sv 1", 0}, Case{"gray8", "+el +sv 2", 0}, Case{"gray8", "+el +sv 3", 0},
                      Case{"gray8", "+el +sv 4", 0}, Case{"gray8", "+el +sv 5", 0}, Case{"gray8", "+el +sv 6", 0},
                      Case{"gray8", "+el +sv 7", 0}, Case{"gray16", "+el +sv 1", 0}, Case{"gray16", "+el +sv 2", 0},
                      Case{"gray16", "+el +sv 3", 0}, Case{"gray16", "+el +sv 4", 0}, Case{"gray16", "+el +sv 5", 0},
                      Case{"gray16", "+el +sv 6", 0}, Case{"gray16", "+el +sv 7", 0}, Case{"gray12", "+el +sv 4", 0},
                      Case{"gray12", "+e1", 0}, Case{"gray16", "+e1 +pt 3", 0}, Case{"gray8", "+el +sv 5 +pt 2", 0},
                      Case{"rgb8", "+el +sv 1", 0}, Case{"rgb8", "+el +sv 6", 0}, Case{"rgb8", "+e1", 0}));

// These cover baseline (+eb), progressive (+ep) and extended sequential (+ee) coding, with +cr
// keeping RGB instead of YCbCr. The tolerance of 1 leaves room for different rounding in the
// inverse transform.
INSTANTIATE_TEST_SUITE_P(Lossy, JpegAgainstDcmtk,
                         ::testing::Values(Case{"gray8", "+eb", 1}, Case{"rgb8", "+eb", 1}, Case{"rgb8", "+eb +cr", 1},
                                           Case{"gray8", "+ep", 1}, Case{"rgb8", "+ep", 1}, Case{"gray12", "+ee", 1},
                                           Case{"gray8", "+ee", 1}));

// pydicom's shipped JPEG files (lossy and lossless, YBR and RGB forms).
// A string, not a pointer: the printed value names the test and must not change between runs.
class ShippedJpeg : public ::testing::TestWithParam<std::pair<std::string, int>> {};

// Nothing is encoded here, so dcmcjpeg is not required, and a missing file skips only its own
// case.
TEST_P(ShippedJpeg, DecodesAsDcmdjpegDoes) {
    std::string missing;
    if (!HaveTools({"dcmdjpeg", "dcmdump"}, &missing)) GTEST_SKIP() << missing;
    const std::string file = Pydicom(GetParam().first);
    if (file.empty()) GTEST_SKIP() << GetParam().first << " is not installed";
    const std::string reference = Temp(std::string("ref_") + GetParam().first);
    ASSERT_TRUE(Shell("dcmdjpeg +px '" + file + "' " + reference));
    std::string reason;
    const Samples ours = DecodeFile(file, 1, &reason);
    ASSERT_FALSE(ours.data.empty()) << reason;
    size_t at = 0;
    const int diff = MaxDifference(ours, Reference(reference), &at);
    ASSERT_GE(diff, 0) << "layout differs";
    // The second member of the parameter is the tolerance. It is 0 for SC_rgb_jpeg_gdcm.dcm, which
    // must match exactly, and 1 for the other files.
    EXPECT_LE(diff, GetParam().second) << "first difference at sample byte " << at;
}

INSTANTIATE_TEST_SUITE_P(
    Pydicom, ShippedJpeg,
    ::testing::Values(std::make_pair("JPGExtended.dcm", 1), std::make_pair("JPEG-lossy.dcm", 1),
                      std::make_pair("SC_rgb_jpeg_dcmtk.dcm", 1), std::make_pair("SC_rgb_dcmtk_+eb+cr.dcm", 1),
                      std::make_pair("SC_rgb_dcmtk_+eb+cy+n1.dcm", 1), std::make_pair("SC_rgb_dcmtk_+eb+cy+n2.dcm", 1),
                      std::make_pair("SC_rgb_dcmtk_+eb+cy+np.dcm", 1), std::make_pair("SC_rgb_dcmtk_+eb+cy+s2.dcm", 1),
                      std::make_pair("SC_rgb_dcmtk_+eb+cy+s4.dcm", 1), std::make_pair("SC_rgb_jpeg_gdcm.dcm", 0),
                      std::make_pair("SC_rgb_jpeg_lossy_gdcm.dcm", 1), std::make_pair("SC_rgb_small_odd_jpeg.dcm", 1),
                      std::make_pair("SC_jpeg_no_color_transform.dcm", 1)));

}  // namespace
