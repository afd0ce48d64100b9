// Window, level and lookup-table members through IDispatch: the conversions
// between stored and modality values at CT_small's rescale, the default
// windows, the keep-marker, the range refusals and what the host reads back.
#include <cmath>
#include <set>

#include "kivra/image/CDrawImage.h"
#include "imagectrl_display_support.h"

using namespace imagectrl_test;

namespace {

const std::string kCt = kPydicom + "CT_small.dcm";

// Reads fltVal without looking at the variant's type, so GrayToDensity has to hand back a VT_R4.
// EXPECT does not stop the test: after a failed call the returned number means nothing, and the
// recorded failure is what counts.
float Gray2Dens(Control& c, LONG gray) {
    VARIANT r;
    VariantInit(&r);
    EXPECT_EQ(c.Call(u"GrayToDensity", DISPATCH_METHOD, {Var(gray)}, &r), S_OK);
    return r.fltVal;
}

// The reverse direction, read from lVal, so DensityToGray has to answer with a VT_I4. The fraction
// is already gone by then, which makes the cases below tests of the control's rounding.
LONG Dens2Gray(Control& c, float dens) {
    VARIANT r;
    VariantInit(&r);
    EXPECT_EQ(c.Call(u"DensityToGray", DISPATCH_METHOD, {VarF(dens)}, &r), S_OK);
    return r.lVal;
}

}  // namespace

// CT_small: slope 1, intercept -1024.
TEST(ImageCtrlVoi, GrayAndDensityConvertThroughTheRescale) {
    if (!std::filesystem::exists(kCt)) GTEST_SKIP() << "pydicom test files are missing";
    Control none;
    EXPECT_EQ(Gray2Dens(none, 1024), 0.0f);
    EXPECT_EQ(Dens2Gray(none, 55.0f), 0) << "no image: 0";
    EXPECT_EQ(none.Get(u"DensityMin"), 0.0);

    Control c;
    ASSERT_EQ(c.Load(kCt), S_OK) << c.lastError;
    EXPECT_EQ(Gray2Dens(c, 1024), 0.0f);
    EXPECT_EQ(Gray2Dens(c, 0), -1024.0f);
    // (-1000.5 + 1024) / 1 = 23.5 gives 23, so the fraction is cut off rather than rounded to 24.
    // The next case tells truncation from rounding down: a floor of -0.5 would give -1.
    EXPECT_EQ(Dens2Gray(c, -1000.5f), 23);
    EXPECT_EQ(Dens2Gray(c, -1024.5f), 0) << "-0.5 truncates towards zero";
    EXPECT_EQ(Dens2Gray(c, -1030.0f), -6);
    // Converting a float outside the range of LONG is undefined in C++, so the value has to be
    // clamped before the cast.
    EXPECT_EQ(Dens2Gray(c, 1e30f), 2147483647) << "saturates, never undefined";

    // The modality range against the stored words that pydicom reads.
    TempDir dir;
    const std::string raw = (dir.path / "ct.raw").string();
    // Writes through sys.stdout.buffer because the text layer of stdout refuses raw bytes. The
    // path sits in single quotes inside a double-quoted shell argument, so it must contain neither
    // kind of quote.
    ASSERT_EQ(std::system(("/usr/bin/python3 -c \"import pydicom,sys; sys.stdout.buffer.write(pydicom.dcmread('" + kCt +
                           "').PixelData)\" > '" + raw + "'")
                              .c_str()),
              0);
    std::ifstream in(raw, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    // Two bytes for each of 128 x 128 pixels. The assertion also guards the loop below, which
    // reads bytes[i + 1] and needs an even count.
    ASSERT_EQ(bytes.size(), 128u * 128u * 2u);
    // Both start values lie outside the 16-bit range, so the first word replaces them.
    int lo = 1 << 30, hi = -(1 << 30);
    for (size_t i = 0; i < bytes.size(); i += 2) {
        // Low byte first. The uint8_t casts stop a negative char from spreading its sign into the
        // high bits, and int16_t makes the word signed: bytes 18 FC form 0xFC18, which is -1000.
        const int v = int16_t(uint16_t(uint8_t(bytes[i])) | uint16_t(uint8_t(bytes[i + 1])) << 8);
        lo = std::min(lo, v), hi = std::max(hi, v);
    }
    // With slope 1 the smallest stored word gives the smallest density; a negative slope would
    // swap the two ends.
    EXPECT_EQ(c.Get(u"DensityMin"), lo - 1024.0);
    EXPECT_EQ(c.Get(u"DensityMax"), hi - 1024.0);
}

TEST(ImageCtrlVoi, DefaultWindowsOfImagesWithoutAttributes) {
    Control none;
    EXPECT_EQ(none.Get(u"WindowWidth"), 0.0);
    EXPECT_EQ(none.Get(u"WindowCenter"), 0.0);

    Control eight;
    ASSERT_EQ(eight.Method(u"NewImage", {Var(32), Var(16), Var(8)}), S_OK) << eight.lastError;
    // Width 256 around centre 128 covers the 8-bit values 0 to 255, whatever the pixels of the new
    // image hold.
    EXPECT_EQ(eight.Get(u"WindowWidth"), 256.0);
    EXPECT_EQ(eight.Get(u"WindowCenter"), 128.0);

    // 16 bits, stored range 0..4095: the window spans the range.
    Control deep;
    ASSERT_EQ(deep.Method(u"NewImage", {Var(32), Var(16), Var(16)}), S_OK) << deep.lastError;
    // The region covers just a corner, so the fill leaves the rest at 0 and the stored range keeps
    // its low end. The width is then 4095 - 0 + 1 = 4096 and the centre half of that, 2048.
    ASSERT_EQ(deep.Method(u"SetRoi", {Var(0), Var(0), Var(4), Var(4)}), S_OK);
    ASSERT_EQ(deep.Method(u"Fill", {Var(4095)}), S_OK) << deep.lastError;
    EXPECT_EQ(deep.Get(u"DensityMax"), 4095.0);
    EXPECT_EQ(deep.Get(u"WindowWidth"), 4096.0);
    EXPECT_EQ(deep.Get(u"WindowCenter"), 2048.0);
}

TEST(ImageCtrlVoi, WindowPutsKeepMarkerAndTheImageDefault) {
    if (!std::filesystem::exists(kCt)) GTEST_SKIP() << "pydicom test files are missing";
    Control c;
    ASSERT_EQ(c.Load(kCt), S_OK) << c.lastError;
    // The file's default window is the reference for the keep-marker, the reset and the reload
    // further down. A width of 0 is what a control without an image reports, hence the check that
    // follows.
    const double ww = c.Get(u"WindowWidth"), wc = c.Get(u"WindowCenter");
    ASSERT_GT(ww, 0.0);

    ASSERT_EQ(c.Put(u"WindowWidth", VarF(1e30f)), S_OK);
    EXPECT_EQ(c.Get(u"WindowWidth"), ww) << "1e30 keeps";
    ASSERT_EQ(c.Put(u"WindowCenter", VarF(40.0f)), S_OK);
    EXPECT_EQ(c.Get(u"WindowCenter"), 40.0);
    EXPECT_EQ(c.Get(u"WindowWidth"), ww);

    ASSERT_EQ(c.Method(u"SetWindowWidthCenter", {VarF(400.0f), VarF(0.0f)}), S_OK);
    EXPECT_EQ(c.Get(u"WindowWidth"), 400.0);
    EXPECT_EQ(c.Get(u"WindowCenter"), 0.0) << "a centre of 0 stays when the width is set";
    // The marker works for each value by itself: the width stays at 400 while the centre moves.
    ASSERT_EQ(c.Method(u"SetWindowWidthCenter", {VarF(1e30f), VarF(-600.0f)}), S_OK);
    EXPECT_EQ(c.Get(u"WindowWidth"), 400.0);
    EXPECT_EQ(c.Get(u"WindowCenter"), -600.0);

    // A pseudo-colour table, then (0, 0): the file's window and linear table come back.
    ASSERT_EQ(c.Put(u"LutType", Var(2)), S_OK);
    ASSERT_EQ(c.Put(u"LutParameter", VarF(6.0f)), S_OK);
    EXPECT_EQ(c.Get(u"LutType"), 2);
    EXPECT_EQ(c.Get(u"LutParameter"), 6.0);
    // Zero for both values asks for the default. The pair 400/0 above was taken literally, so a
    // centre of 0 has this meaning only together with a width of 0.
    ASSERT_EQ(c.Method(u"SetWindowWidthCenter", {VarF(0.0f), VarF(0.0f)}), S_OK);
    EXPECT_EQ(c.Get(u"WindowWidth"), ww);
    EXPECT_EQ(c.Get(u"WindowCenter"), wc);
    EXPECT_EQ(c.Get(u"LutType"), 0);
    EXPECT_EQ(c.Get(u"LutParameter"), 0.0);

    // Every load starts from the new image's defaults.
    ASSERT_EQ(c.Put(u"WindowWidth", VarF(10.0f)), S_OK);
    ASSERT_EQ(c.Load(kCt), S_OK);
    EXPECT_EQ(c.Get(u"WindowWidth"), ww);
}

TEST(ImageCtrlVoi, OutputRangeInversionVoiLutAndSharpness) {
    Control c;
    // There is no image yet, and still the range message comes back: the limits are checked before
    // the image matters.
    ASSERT_EQ(c.Method(u"OutputPixelRange", {Var(200), Var(100)}), DISP_E_EXCEPTION);
    EXPECT_EQ(c.lastError, "Invalid pixel value range, must be between 0 and 255");
    ASSERT_EQ(c.Method(u"NewImage", {Var(16), Var(16), Var(8)}), S_OK);
    kivra::CImageCtrl* ctrl = c.Object();
    struct Case {
        LONG lo, hi;
        bool ok;
    } cases[] = {{200, 100, false}, {-1, 10, false}, {0, 256, false}, {0, 0, true}, {0, 63, true}, {0, 255, true}};
    // The last accepted range, starting with the full range of a new image. The refused cases come
    // first, so they must leave 0..255 in place; equal limits such as 0..0 are accepted.
    int low = 0, high = 255;
    for (const Case& k : cases) {
        const HRESULT hr = c.Method(u"OutputPixelRange", {Var(k.lo), Var(k.hi)});
        EXPECT_EQ(hr, k.ok ? S_OK : DISP_E_EXCEPTION) << k.lo << ".." << k.hi;
        if (k.ok) low = k.lo, high = k.hi;
        EXPECT_EQ(ctrl->image->OutputLow(), low) << "a refusal keeps the range";
        EXPECT_EQ(ctrl->image->OutputHigh(), high);
    }

    // The -1 ahead of 1 turns inversion on, and so does the one ahead of 0. Each of those two
    // values therefore has to switch it off, not merely leave it off.
    for (SHORT v : {SHORT(-1), SHORT(1), SHORT(-1), SHORT(0)}) {
        ASSERT_EQ(c.Put(u"InvertedVoi", VarB(v)), S_OK);
        EXPECT_EQ(c.Get(u"InvertedVoi"), v == -1 ? -1 : 0) << "only -1 inverts; " << v;
    }

    EXPECT_EQ(c.Get(u"ActiveVoiLut"), 0);
    ASSERT_EQ(c.Put(u"ActiveVoiLut", Var(3)), S_OK) << "a number past the last: none in use";
    EXPECT_EQ(c.Get(u"ActiveVoiLut"), 0);

    ASSERT_EQ(c.Put(u"Sharpness", Var(5)), S_OK);
    EXPECT_EQ(c.Get(u"Sharpness"), 5);
    ASSERT_EQ(c.Put(u"Sharpness", Var(0)), S_OK);
    EXPECT_EQ(c.Get(u"Sharpness"), 0);

    Control none;
    EXPECT_EQ(none.Put(u"Sharpness", Var(5)), S_OK);
    EXPECT_EQ(none.Get(u"Sharpness"), 0);
    EXPECT_EQ(none.Get(u"LutType"), 0);
    EXPECT_EQ(none.Get(u"InvertedVoi"), 0);
}

// The window reaches the screen: a narrow window saturates, a wide one does not.
TEST(ImageCtrlVoi, WindowChangeShowsAtTheNextPaint) {
    if (!std::filesystem::exists(kCt)) GTEST_SKIP() << "pydicom test files are missing";
    Control c(128, 128);
    // The flat look has no client edge, so the client area keeps the full 128 x 128 pixels, the
    // size of the slice.
    ASSERT_EQ(c.Put(u"Appearance", Var(0)), S_OK);
    ASSERT_EQ(c.Load(kCt), S_OK) << c.lastError;
    ASSERT_EQ(c.Put(u"Stretch", VarB(0)), S_OK);
    // Every call takes a new shot and so sees the window set just before. It samples every second
    // pixel in both directions, 64 x 64 points, and counts the distinct colours.
    auto levels = [&] {
        Shot s(c, 128, 128);
        std::set<DWORD> l;
        for (int y = 0; y < 128; y += 2)
            for (int x = 0; x < 128; x += 2) l.insert(s.Rgb(x, y));
        return l.size();
    };
    ASSERT_EQ(c.Method(u"SetWindowWidthCenter", {VarF(1.0f), VarF(-2000.0f)}), S_OK);
    EXPECT_LE(levels(), 2u) << "everything above a window far below the data";
    // This window runs from about -1000 to 1000, wide enough to spread the slice over many grey
    // levels.
    ASSERT_EQ(c.Method(u"SetWindowWidthCenter", {VarF(2000.0f), VarF(0.0f)}), S_OK);
    EXPECT_GT(levels(), 50u);
}

// Two VOI LUTs in the file: each can be chosen, a third cannot; the window then
// counts in percent of the table, so 100/50 shows all of it.
TEST(ImageCtrlVoi, VoiLutChoiceFromTheFile) {
    TempDir dir;
    const std::string file = (dir.path / "voi.dcm").string();
    // Python run on the data set before it is saved. Each item describes 64 entries, first input
    // value 0, 8 bits. The first table rises from 0 to 252 in steps of 4, the second falls from
    // 255 to 3.
    const std::string extra = R"(
from pydicom.sequence import Sequence
items = []
for k in range(2):
    it = Dataset()
    it.add_new(0x00283002, 'US', [64, 0, 8])
    it.add_new(0x00283006, 'US', [4 * i if k == 0 else 255 - 4 * i for i in range(64)])
    items.append(it)
ds.VOILUTSequence = Sequence(items)
)";
    // A ramp in a 64 x 1 image: pixel x holds the value x and so shows entry x of the chosen
    // table.
    std::vector<uint16_t> words;
    for (int i = 0; i < 64; ++i) words.push_back(uint16_t(i));
    if (!WriteDicom16(file, 64, 1, words, 16, false, extra)) GTEST_SKIP() << "pydicom cannot write";
    Control c(64, 1);
    ASSERT_EQ(c.Put(u"Appearance", Var(0)), S_OK);
    ASSERT_EQ(c.Load(file), S_OK) << c.lastError;
    ASSERT_EQ(c.Put(u"Stretch", VarB(0)), S_OK);
    EXPECT_EQ(c.Get(u"ActiveVoiLut"), 0);
    ASSERT_EQ(c.Put(u"ActiveVoiLut", Var(3)), S_OK);
    EXPECT_EQ(c.Get(u"ActiveVoiLut"), 0) << "past the last table";
    // Tables count from 1 and 0 means none, so 2 picks the falling table.
    ASSERT_EQ(c.Put(u"ActiveVoiLut", Var(2)), S_OK);
    EXPECT_EQ(c.Get(u"ActiveVoiLut"), 2);
    ASSERT_EQ(c.Method(u"SetWindowWidthCenter", {VarF(100.0f), VarF(50.0f)}), S_OK);
    {
        // The low byte is the red channel, enough to compare greys. The block ends this shot
        // before the table changes and frees the name for the next one.
        Shot s(c, 64, 1);
        EXPECT_GT(s.Rgb(0, 0) & 0xFF, s.Rgb(63, 0) & 0xFF) << "the second table falls";
    }
    // The window is not set again after the switch, yet 100/50 must still show the whole table.
    // Its last entry is 252, so the limits 8 and 247 leave a little room at both ends.
    ASSERT_EQ(c.Put(u"ActiveVoiLut", Var(1)), S_OK);
    EXPECT_EQ(c.Get(u"ActiveVoiLut"), 1);
    Shot s(c, 64, 1);
    EXPECT_LT(s.Rgb(0, 0) & 0xFF, s.Rgb(63, 0) & 0xFF) << "the first table rises";
    EXPECT_LE(s.Rgb(0, 0) & 0xFF, 8u) << "the whole table: from its first entry";
    EXPECT_GE(s.Rgb(63, 0) & 0xFF, 247u) << "to its last";
    ASSERT_EQ(c.Put(u"ActiveVoiLut", Var(0)), S_OK);
    EXPECT_EQ(c.Get(u"ActiveVoiLut"), 0);
}

// Putting the window back to its default: without a data set the chosen
// table stays (only a data set has a table type of its own); with one, the
// data set's linear table comes back at the very next paint, not a colour
// table left on the display.
TEST(ImageCtrlVoi, DefaultWindowKeepsOrResetsTheTableAsTheDataSetSays) {
    struct Case {
        const char* what;
        LONG bits;
        bool resetFirst;
    };
    for (const Case k : {Case{"8 bits, window reset", 8, true}, Case{"16 bits, window read", 16, false},
                         Case{"16 bits, window reset", 16, true}}) {
        SCOPED_TRACE(k.what);
        Control c(64, 64);
        ASSERT_EQ(c.Method(u"NewImage", {Var(32), Var(16), Var(k.bits)}), S_OK) << c.lastError;
        ASSERT_EQ(c.Put(u"LutType", Var(2)), S_OK);
        ASSERT_EQ(c.Put(u"LutParameter", VarF(3.0f)), S_OK);
        if (k.resetFirst) {
            ASSERT_EQ(c.Method(u"SetWindowWidthCenter", {VarF(0.0f), VarF(0.0f)}), S_OK);
            // Made just for its paint, so that a reset applied while drawing has happened before
            // the table is read.
            Shot s(c, 64, 64);
        }
        // The width is read before the table on purpose: if working out the default window
        // disturbed the chosen table, the two checks below would show it.
        EXPECT_GT(c.Get(u"WindowWidth"), 0.0);
        EXPECT_EQ(c.Get(u"LutType"), 2);
        EXPECT_EQ(c.Get(u"LutParameter"), 3.0);
    }

    // Placed here so that the cases above, which need no file, run in any setup.
    if (!std::filesystem::exists(kCt)) GTEST_SKIP() << "pydicom test files are missing";
    Control c(128, 128);
    ASSERT_EQ(c.Put(u"Appearance", Var(0)), S_OK);
    ASSERT_EQ(c.Load(kCt), S_OK) << c.lastError;
    // Counts the sampled pixels whose red, green and blue differ, out of 64 x 64. Zero means a
    // purely grey picture.
    auto coloured = [&] {
        Shot s(c, 128, 128);
        int n = 0;
        for (int y = 0; y < 128; y += 2)
            for (int x = 0; x < 128; x += 2) {
                const DWORD v = s.Rgb(x, y);
                n += (v & 0xFF) != (v >> 8 & 0xFF) || (v >> 8 & 0xFF) != (v >> 16 & 0xFF);
            }
        return n;
    };
    // CT_small has no window of its own: a table chosen after the default
    // window stays (the viewer sets a record's 0/0 window, then its table).
    ASSERT_EQ(c.Method(u"SetWindowWidthCenter", {VarF(0.0f), VarF(0.0f)}), S_OK);
    ASSERT_EQ(c.Put(u"LutType", Var(2)), S_OK);
    ASSERT_EQ(c.Put(u"LutParameter", VarF(1.0f)), S_OK);  // "HOTIRON"
    // Also puts the colour table on the display. Without this paint, a grey picture after the
    // reset would prove nothing.
    ASSERT_GT(coloured(), 100);
    EXPECT_EQ(c.Get(u"LutType"), 2);
    ASSERT_EQ(c.Method(u"SetWindowWidthCenter", {VarF(0.0f), VarF(0.0f)}), S_OK);
    // Paints before any property is read, so a getter cannot be what brings the linear table back.
    EXPECT_EQ(coloured(), 0) << "the first paint after the reset is grey";
    EXPECT_EQ(c.Get(u"LutType"), 0);
}
