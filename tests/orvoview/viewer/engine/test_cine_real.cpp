// Cine and nuclear-medicine frames on the real imaging control (Kivra
// through COM, offscreen) with DCMTK-made files: frame times read from real
// attributes, a multi-frame file played on a fake clock (each frame decoded
// once, a broken frame leaving the previous one shown), and a 128-frame NM
// file grouped by its vector, its windows checked against pydicom.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "viewer_support.h"
#include "cine_support.h"
#include "orvoview/core/mdlDatabaseClassInterface.h"
#include "orvoview/viewer/engine/NMFrames.h"
#include "orvoview/viewer/engine/OleCell.h"
#include "orvoview/viewer/engine/RateCombo.h"
#include "orvoview/viewer/engine/ViewerCine.h"
#include "orvoview/viewer/engine/frmView.h"
#include "platform/com/objbase.h"
#include "platform/forms/core/Conversion.h"
#include "platform/forms/core/Strings.h"
#include "platform/win32/winbase.h"
#include "platform/win32/wingdi.h"
#include "platform/win32/winreg.h"
#include "support/FakeViewerControls.h"
#include "support/HostedDecoder.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using namespace viewer_test;
using orvoview::clsImages;
using orvoview::viewer::frmView;
using orvoview::viewer::MakeHostedCell;
using orvoview::viewer::OleCell;
using orvoview::viewer::ViewerParts;

// Only looked up, to skip the pydicom comparison where the package is not installed. The script
// itself runs under /usr/bin/python3.
const fs::path kPydicom = "/usr/lib/python3/dist-packages/pydicom";

// The decoder of a nuclear-medicine exam: its modality decides the mode.
struct NMDecoder : orvo_test::HostedDecoder {
    // The same answer for every image, whatever the file says, so a file of another SOP class can
    // also be opened as part of a nuclear-medicine exam.
    String GetModality2(const orvoview::clsImage&) override { return u"NM"; }
};

// Fills in what the exam data would say about the file. `nof` is that claim, not what the file
// holds, and a test may make the two differ. Window and series number are left to the caller.
void Record(orvoview::clsImage& img, const fs::path& file, int32_t nof, int32_t bits = 8) {
    img.SetID(1);
    img.SetLargeID(1);
    img.NOF = nof;
    img.SetLargeFT(orvoview::kFtDicom);
    img.BitCount = int16_t(bits);
    img.FileName = orvo::forms::FromUtf8(file.string());
}

// Gives each test its own registry and log folder below a temporary one, then registers the real
// control there. The registry has to be switched before the registration, or the control would be
// entered in the registry used until then.
class RealCine : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(temp.Path() / "registry");
        fs::create_directories(temp.Path() / "log");
        ::setenv("ORVO_REGISTRY_DIR", (temp.Path() / "registry").c_str(), 1);
        // The new folder counts only once the registry is read again; TearDown does the same after
        // removing the variable.
        orvo::ReloadRegistry();
        orvoview::SetLogFolder((temp.Path() / "log").string());
        CoInitialize(nullptr);
        bool kivra = false;
#ifdef KIVRA_LIBRARY
        if (void* lib = dlopen(KIVRA_LIBRARY, RTLD_NOW | RTLD_LOCAL)) {
            // The control is entered by calling its registration function directly, so no
            // installed copy is needed. A missing function or a failed call leaves `kivra` false
            // and the test is skipped.
            auto reg = reinterpret_cast<HRESULT (*)()>(dlsym(lib, "DllRegisterServer"));
            kivra = reg && reg() == S_OK;
        }
#endif
        if (!kivra) GTEST_SKIP() << "libkivra.so is not built in this build folder";
    }
    void TearDown() override {
        // The log leaves the temporary folder before `temp` is destroyed, which happens after
        // TearDown.
        orvoview::SetLogFolder("");
        ::unsetenv("ORVO_REGISTRY_DIR");
        orvo::ReloadRegistry();
    }

    // A file from a dump2dcm text and its pixel bytes.
    fs::path Write(const std::string& name, const std::string& header, const std::vector<uint8_t>& pixels,
                   const char* vr = "OB") {
        // Three files share the name: the pixel bytes, the text that describes the header and the
        // finished DICOM file. A name used twice within a test would overwrite the earlier file.
        const fs::path raw = temp.Path() / (name + ".raw"), dump = temp.Path() / (name + ".dump"),
                       dcm = temp.Path() / (name + ".dcm");
        // Both streams are temporaries that close at the end of their statement, so the bytes are
        // on disk before dump2dcm starts. In the dump, "=" before a path makes dump2dcm take the
        // element's value from that file.
        std::ofstream(raw, std::ios::binary).write(reinterpret_cast<const char*>(pixels.data()), pixels.size());
        std::ofstream(dump) << header << "(7fe0,0010) " << vr << " =" << raw.string() << "\n";
        const std::string cmd = "dump2dcm -q +E +te " + dump.string() + " " + dcm.string() + " 2>&1";
        EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
        return dcm;
    }
    // `extra` takes further dump lines, such as a frame time. Each must end in a line break,
    // because Write puts the pixel data line straight after it.
    static std::string Header8(int frames, int size, const std::string& extra = {}) {
        std::ostringstream h;
        h << "(0008,0016) UI =SecondaryCaptureImageStorage\n(0008,0018) UI [1.2.3.4.5.6." << frames << "]\n"
          << "(0008,0060) CS [OT]\n(0028,0002) US 1\n(0028,0004) CS [MONOCHROME2]\n(0028,0008) IS [" << frames
          << "]\n(0028,0010) US " << size << "\n(0028,0011) US " << size
          << "\n(0028,0100) US 8\n(0028,0101) US 8\n(0028,0102) US 7\n(0028,0103) US 0\n"
          << extra;
        return h.str();
    }
    // Frame f of an 8-bit multi-frame: a ramp that differs per frame.
    static std::vector<uint8_t> Frames8(int frames, int size) {
        // A pixel is its row plus 20 for each frame before it, so row 5 of the third frame is 45.
        // Ten frames of 64 rows reach at most 63 + 180 = 243 and do not wrap.
        std::vector<uint8_t> px;
        for (int f = 0; f < frames; ++f)
            for (int i = 0; i < size * size; ++i) px.push_back(uint8_t((i / size + f * 20) & 0xFF));
        return px;
    }
    // Counts lines, not occurrences, by plain text search: "frame 1" would also find "frame 10".
    int LogLines(const std::string& needle) {
        std::ifstream log(orvoview::LogFilePath());
        std::string line;
        int n = 0;
        while (std::getline(log, line)) n += line.find(needle) != std::string::npos;
        return n;
    }

    // A member, so the folder exists before SetUp uses it and is still there in TearDown.
    orvo_test::TempDir temp{"orvo-cine-real"};
};

// The same rule as in the test with fake attributes, but here the values pass through a written
// file and the control's own reading of it.
TEST_F(RealCine, FrameTimeFromRealAttributes) {
    struct Case {
        const char* name;
        std::string extra;
        int32_t expected;
    };
    // An expected 0 is the default handed in, so it means no usable time. In the vector case the
    // pointer (0028,0009) names (0018,1065), which therefore wins over the 99 in (0018,1063).
    const std::vector<Case> cases = {
        {"Frame Time 0.04", "(0018,1063) DS [0.04]\n", 40},
        {"Frame Time 33.3", "(0018,1063) DS [33.3]\n", 33},
        {"the vector 0\\40\\40", "(0018,1063) DS [99]\n(0018,1065) DS [0\\40\\40]\n(0028,0009) AT (0018,1065)\n", 40},
        {"no frame time", "", 0},
        {"Frame Time 0", "(0018,1063) DS [0]\n", 0},
        {"Frame Time negative", "(0018,1063) DS [-40]\n", 0},
    };
    auto decoder = orvo_test::MakeDecoder();
    int k = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The running number gives each case its own file name.
        const fs::path f = Write("speed" + std::to_string(k++), Header8(3, 16, c.extra), Frames8(3, 16));
        orvoview::clsImage img;
        Record(img, f, 3);
        // Loading puts the file into the decoder's view, and GetSpeedMS reads the attributes from
        // there, so it must come first.
        ASSERT_TRUE(decoder->LoadImage(img));
        EXPECT_EQ(orvoview::viewer::clsRealTimePlay::GetSpeedMS(img, decoder->View(), 0), c.expected);
        // The file is still loaded and keeps its frame time; only the record changes. This shows
        // that the record's count decides whether the time is looked at.
        img.NOF = 1;  // a single image: the default
        EXPECT_EQ(orvoview::viewer::clsRealTimePlay::GetSpeedMS(img, decoder->View(), 5), 5);
    }
    decoder->View().Clear();
}

// A window on one real cell with fake slider, timer, rate list and clock,
// opened on one file.
struct CineWindow {
    // Tests fill this by position, so the order of the fields matters: {128, 16, 4000, 2000, 0,
    // true} sets frames, bits, window width, window centre, series and the nuclear-medicine flag.
    struct File {
        int32_t nof = 1, bits = 8, ww = 0, wc = 0, series = 0;
        bool nm = false;  // a nuclear-medicine exam
    };
    // The view is given plain pointers to the cell, decoder, slider, timer, list and clock. It is
    // declared after them, so it is destroyed before them.
    std::unique_ptr<OleCell> cell = MakeHostedCell();
    std::unique_ptr<orvoview::viewer::IImageDecoder> decoder;
    cine_test::NotifyingSlider slider;
    orvo_test::FakeTimer timer;
    cine_test::ListCombo rate;
    cine_test::HandClock clock;
    std::unique_ptr<frmView> view;
    clsImages exam;

    CineWindow(const fs::path& file, const File& f) {
        if (f.nm) decoder = std::make_unique<NMDecoder>();
        else decoder = orvo_test::MakeDecoder();
        ViewerParts parts;
        parts.cells.push_back(cell.get());
        parts.decoder = decoder.get();
        // Further cells the view asks for are real hosted controls too, not fakes.
        parts.makeScratch = [] { return std::unique_ptr<orvoview::viewer::ICell>(MakeHostedCell()); };
        parts.slider = &slider;
        parts.cineTimer = &timer;
        parts.rate = &rate;
        parts.clock = &clock;
        // The list is filled before the view exists and before onClick is set, so filling it
        // cannot call into a view that is not there.
        orvoview::viewer::FillRateCombo(rate);
        view = std::make_unique<frmView>(parts);
        // The handlers use `view`, so they are set after it is made, but before ShowMe, so that
        // changes made while the file opens already reach the cine code.
        slider.onChange = [this] { view->Cine().Slider1_Change(); };
        rate.onClick = [this] { view->Cine().cmbRate_Click(); };
        orvoview::clsImage record;
        Record(record, file, f.nof, f.bits);
        // This is the file's window as the exam data gives it, which the 90 % rule compares a
        // group's range with.
        record.WindowWidth = f.ww;
        record.WindowCenter = f.wc;
        record.SeriesNumber = f.series;
        exam.Add(record);
        orvoview::clsExam header;
        view->ShowMe(exam, 1, false, u"", u"", u"", 0, -2, nullptr, false, 0, u"", 0, header, false);
    }
};

TEST_F(RealCine, TenFramesOnAFakeClockAreEachDecodedOnceAndTheRegionStays) {
    const fs::path f = Write("mf10", Header8(10, 64, "(0018,1063) DS [40]\n"), Frames8(10, 64));
    // Outlives the window on purpose: the handles are checked after the window is gone.
    std::set<uint32_t> bitmaps;
    {
        CineWindow w(f, {10});
        frmView& view = *w.view;
        ASSERT_TRUE(view.MultiFrame());
        ASSERT_EQ(w.slider.max, 10);
        EXPECT_EQ(orvoview::viewer::RateComboText(w.rate), u"25");  // 40 ms from the file
        // Set before playing, so the check after the loop shows whether the change of frames left
        // the region alone.
        w.cell->SetRoi({8, 8, 40, 30});
        ASSERT_TRUE(view.Cine().Play());
        std::vector<int32_t> loans;
        std::vector<uint32_t> firstCycle;
        for (int cycle = 0; cycle < 2; ++cycle) {
            for (int t = 0; t < 10; ++t) {
                // The fake timer does not run by itself. The test calls the tick and moves the
                // clock by one 40 ms frame time after it, so each tick asks for the next frame.
                view.Cine().Timer1_Timer();
                // The number of the cached frame that the cell is showing.
                loans.push_back(view.Cache().LoanOf(*w.cell));
                // Without a frame on loan, item 1 stands in so that the loop can go on; the
                // comparison of `loans` then reports the failure.
                const uint32_t h = uint32_t(view.Cache().Item(loans.back() > 0 ? loans.back() : 1).hBitmap);
                // The first cycle records each frame's bitmap handle. The second must find the
                // same handle in the same place, since a frame decoded again would get a new one.
                if (cycle == 0) firstCycle.push_back(h);
                else EXPECT_EQ(h, firstCycle[size_t(t)]) << "frame " << t + 1 << " decoded again";
                bitmaps.insert(h);
                w.clock.now += 40;
            }
        }
        EXPECT_EQ(loans, (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
        EXPECT_EQ(bitmaps.size(), 10u);
        const auto roi = w.cell->GetRoi();
        EXPECT_EQ(std::vector<int32_t>({roi.Left, roi.Top, roi.Right, roi.Bottom}),
                  std::vector<int32_t>({8, 8, 40, 30}));
        // The cell kept the file's attributes through every frame.
        const orvoview::viewer::AttrValue frames = w.cell->GetAttributeValue(0x00280008, 0);
        // The control may give the attribute as a number or as text, so both are accepted;
        // anything else becomes 0 and fails.
        const double* number = std::get_if<double>(&frames);
        const String* text = std::get_if<String>(&frames);
        EXPECT_EQ(number ? *number : text ? orvo::forms::Val(*text) : 0, 10);
        // Slower ticks skip frames and keep the movie's speed.
        w.clock.now += 3 * 40;
        view.Cine().Timer1_Timer();
        // After 20 ticks the clock stands at 800 ms, the start of a third cycle at frame 1.
        // Another 120 ms are three frame times, so frame 4 comes next and 2 and 3 are passed over.
        EXPECT_EQ(view.Cache().LoanOf(*w.cell), 4);
        view.cmdClose_Click();
        EXPECT_FALSE(w.cell->IsImage());
    }
    // GetObjectType gives 0 for a handle that is no longer a GDI object, so a bitmap the cache did
    // not free is named here.
    for (uint32_t b : bitmaps) EXPECT_EQ(GetObjectType(HGDIOBJ(uintptr_t(b))), 0u) << "bitmap left " << b;
}

// The exam data and the header both promise ten frames, but the file ends inside the eighth.
// Playing must keep its pace and hold the last good frame during the time of the lost ones.
TEST_F(RealCine, LastFramesCutOffAreSkipped) {
    const fs::path f = Write("mfcut", Header8(10, 64, "(0018,1063) DS [40]\n"), Frames8(10, 64));
    // A frame is 64 * 64 = 4096 bytes, and the pixel data lies at the end of the file. Cutting
    // 10240 bytes takes away two and a half frames, so half of frame 8 is left.
    fs::resize_file(f, fs::file_size(f) - 64 * 64 * 5 / 2);  // frames 8 to 10 lost
    CineWindow w(f, {10});
    frmView& view = *w.view;
    ASSERT_TRUE(view.MultiFrame());
    ASSERT_TRUE(view.Cine().Play());
    std::vector<int32_t> loans;
    for (int t = 0; t < 20; ++t) {
        view.Cine().Timer1_Timer();
        loans.push_back(view.Cache().LoanOf(*w.cell));
        w.clock.now += 40;
    }
    // Frame 7 stays for the ticks of 8, 9 and 10, and the next cycle starts on time at 1.
    EXPECT_EQ(loans, (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 7, 7, 7, 1, 2, 3, 4, 5, 6, 7, 7, 7, 7}));
    // Two cycles ask for each lost frame twice, yet there is one log line each, so a movie left
    // running does not fill the log.
    for (const char* lost : {"frame 8", "frame 9", "frame 10"}) EXPECT_EQ(LogLines(lost), 1) << lost;
    // The slider still scrubs through what can be shown.
    w.view->Cine().Stop();
    // SetValue calls onChange, which runs Slider1_Change as a user's move would. Frame 9 is lost,
    // so the second move leaves frame 3 in the cell.
    w.slider.SetValue(3);
    EXPECT_EQ(view.Cache().LoanOf(*w.cell), 3);
    w.slider.SetValue(9);
    EXPECT_EQ(view.Cache().LoanOf(*w.cell), 3);
    EXPECT_TRUE(w.cell->IsImage());
    view.cmdClose_Click();
}

// In this mode each frame becomes an image of its own, so frames that cannot be read are left out
// of the list instead of being passed over while playing.
TEST_F(RealCine, NuclearMedicineFramesCutOffLeaveTheView) {
    std::vector<uint8_t> px;
    for (int f = 0; f < 8; ++f)
        for (int i = 0; i < 16 * 16; ++i) px.push_back(uint8_t(f * 10 + i % 7)), px.push_back(0);
    const std::string header =
        "(0008,0016) UI =NuclearMedicineImageStorage\n(0008,0018) UI [1.2.3.4.8]\n(0008,0060) CS [NM]\n"
        "(0028,0002) US 1\n(0028,0004) CS [MONOCHROME2]\n(0028,0008) IS [8]\n(0028,0009) AT (0054,0080)\n"
        "(0028,0010) US 16\n(0028,0011) US 16\n(0028,0100) US 16\n(0028,0101) US 16\n(0028,0102) US 15\n"
        "(0028,0103) US 0\n(0054,0080) US 1\\2\\3\\4\\1\\2\\3\\4\n";
    const fs::path f = Write("nmcut", header, px, "OW");
    // A 16-bit frame takes 16 * 16 * 2 = 512 bytes. Cutting 768 leaves half of frame 7 and nothing
    // of frame 8, so six whole frames remain.
    fs::resize_file(f, fs::file_size(f) - 16 * 16 * 2 * 3 / 2);  // frames 7 and 8 lost
    // The exam data also claims more frames than the file declares.
    CineWindow w(f, {12, 16, 0, 0, 0, true});
    frmView& view = *w.view;
    ASSERT_TRUE(view.NM());
    // Three counts disagree here: 12 in the exam data, 8 in the header and 6 that can be decoded.
    // The images and the cache must both follow the last.
    ASSERT_EQ(view.Images().Count(), 6);
    ASSERT_EQ(view.Cache().Count(), 6);
    std::vector<int32_t> groups;
    for (const auto& img : view.Images()) groups.push_back(img->SeriesNumber);
    // The vector runs 1 to 4 twice. The second run loses its last two frames, so group 2 keeps
    // only frames 5 and 6.
    EXPECT_EQ(groups, (std::vector<int32_t>{1, 1, 1, 1, 2, 2}));
    EXPECT_EQ(view.Images().Item(6)->CurrentFrame, 6);
    for (int32_t i = 1; i <= 6; ++i) EXPECT_NE(view.Cache().Item(i).hBitmap, 0);
    view.cmdClose_Click();
}

// Here the damaged frame lies in the middle, with good frames after it, so playing must go on past
// it.
TEST_F(RealCine, ABrokenFrameLeavesThePreviousFrameShownAndIsLoggedOnce) {
    const fs::path plain = Write("mfj", Header8(10, 64, "(0018,1063) DS [40]\n"), Frames8(10, 64));
    const fs::path jpeg = temp.Path() / "mfj-jpeg.dcm";
    // Compression gives every frame a JPEG stream of its own, so one can be broken without harming
    // the others.
    ASSERT_EQ(std::system(("dcmcjpeg " + plain.string() + " " + jpeg.string()).c_str()), 0);
    {
        // Frame 5's stream loses its start-of-image marker.
        std::fstream io(jpeg, std::ios::in | std::ios::out | std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(io)), {});
        size_t at = 0;
        // Each search starts three bytes after the last hit, so after five rounds `at` is the
        // start of the fifth stream.
        for (int n = 0; n < 5; ++n) at = bytes.find("\xFF\xD8\xFF", n ? at + 3 : 0);
        ASSERT_NE(at, std::string::npos);
        io.seekp(std::streamoff(at));
        // The three bytes are overwritten in place, so the file's length and the positions of the
        // other frames stay as they were.
        io.write("\0\0\0", 3);
    }
    CineWindow w(jpeg, {10});
    frmView& view = *w.view;
    ASSERT_TRUE(view.MultiFrame());
    ASSERT_TRUE(view.Cine().Play());
    std::vector<int32_t> loans;
    for (int t = 0; t < 20; ++t) {
        view.Cine().Timer1_Timer();
        loans.push_back(view.Cache().LoanOf(*w.cell));
        EXPECT_TRUE(w.cell->IsImage());
        w.clock.now += 40;
    }
    // Frame 4 is held for the tick of frame 5, then 6 comes on time, and the second cycle repeats
    // this.
    EXPECT_EQ(loans, (std::vector<int32_t>{1, 2, 3, 4, 4, 6, 7, 8, 9, 10, 1, 2, 3, 4, 4, 6, 7, 8, 9, 10}));
    EXPECT_EQ(LogLines("frame 5"), 1);
    view.cmdClose_Click();
}

// The NM file: 128 frames of 64 x 64, 16 bits; the vector restarts at 1 after 64 frames.
TEST_F(RealCine, NuclearMedicineFramesGroupedByTheVectorWithWindowsFromPydicom) {
    const int frames = 128, size = 64;
    std::vector<uint8_t> px;
    for (int f = 0; f < frames; ++f)
        for (int i = 0; i < size * size; ++i) {
            // Group 1 spans about 0..700, group 2 about 100..3900.
            const int v = f < 64 ? (i * 7 + f * 3) % 701 : 100 + (i * 13 + f * 5) % 3801;
            px.push_back(uint8_t(v & 0xFF));
            px.push_back(uint8_t(v >> 8));
        }
    std::string vector;
    for (int r = 0; r < 2; ++r)
        for (int i = 1; i <= 64; ++i) vector += (vector.empty() ? "" : "\\") + std::to_string(i);
    // Only the SOP class and the vector line differ between the three files below; frame time,
    // size and window stay the same.
    auto header = [&](const std::string& sop, const std::string& vectorLine) {
        std::ostringstream h;
        h << "(0008,0016) UI =" << sop << "\n(0008,0018) UI [1.2.3.4.9]\n(0008,0060) CS [NM]\n"
          << "(0018,1063) DS [100]\n(0028,0002) US 1\n(0028,0004) CS [MONOCHROME2]\n(0028,0008) IS [128]\n"
          << "(0028,0009) AT (0054,0080)\n(0028,0010) US 64\n(0028,0011) US 64\n(0028,0100) US 16\n"
          << "(0028,0101) US 16\n(0028,0102) US 15\n(0028,0103) US 0\n(0028,1050) DS [2000]\n(0028,1051) DS [4000]\n"
          << vectorLine;
        return h.str();
    };
    const fs::path nm = Write("nm", header("NuclearMedicineImageStorage", "(0054,0080) US " + vector + "\n"), px, "OW");

    // pydicom's minimum and maximum per group of 64 frames.
    if (!fs::exists(kPydicom)) GTEST_SKIP() << "pydicom is not installed";
    // Reads the pixels as little-endian unsigned 16-bit values and prints one line per group of 64
    // frames, the lowest value and then the highest.
    const std::string script =
        "import sys, struct, pydicom\n"
        "d = pydicom.dcmread(sys.argv[1])\n"
        "n = d.Rows * d.Columns\n"
        "v = struct.unpack('<%dH' % (n * int(d.NumberOfFrames)), d.PixelData)\n"
        "for g in range(2):\n"
        "    s = v[g * 64 * n:(g + 1) * 64 * n]\n"
        "    print(min(s), max(s))\n";
    const fs::path py = temp.Path() / "minmax.py", out = temp.Path() / "minmax.txt";
    std::ofstream(py) << script;
    ASSERT_EQ(std::system(("/usr/bin/python3 " + py.string() + " " + nm.string() + " > " + out.string()).c_str()), 0);
    std::ifstream result(out);
    float lo[2], hi[2];
    for (int g = 0; g < 2; ++g) result >> lo[g] >> hi[g];
    // The stream has failed if one of the four numbers is missing, so broken script output stops
    // the test here.
    ASSERT_TRUE(result);

    std::set<uint32_t> bitmaps, dibs;
    {
        CineWindow w(nm, {128, 16, 4000, 2000, 0, true});
        frmView& view = *w.view;
        ASSERT_TRUE(view.NM());
        ASSERT_EQ(view.Images().Count(), 128);
        // The 100 ms come from the file's frame time.
        EXPECT_EQ(view.Cine().RealTime().Speed, 100);
        for (int g = 0; g < 2; ++g) {
            SCOPED_TRACE(g + 1);
            const orvoview::viewer::NMWindow expected = orvoview::viewer::NMGroupWindow(lo[g], hi[g], 4000, 2000);
            // The first and last frame of each group (1 and 64, then 65 and 128), so a group
            // border off by one shows.
            for (int f : {g * 64 + 1, g * 64 + 64}) {
                const orvoview::clsImage& r = *view.Images().Item(f);
                EXPECT_EQ(r.SeriesNumber, g + 1);
                EXPECT_EQ(r.TempWW, orvo::forms::RoundHalfEven(expected.width));
                EXPECT_EQ(r.TempWC, orvo::forms::RoundHalfEven(expected.center));
                EXPECT_EQ(r.WindowWidth, r.TempWW);
            }
        }
        // Guards the test data: a wider group 1 would take the file's window too, and the test
        // could no longer tell the two outcomes apart.
        EXPECT_LT(hi[0] - lo[0], 3600) << "group 1 keeps its own range";
        EXPECT_EQ(view.Images().Item(100)->TempWW, 4000) << "group 2 is wider than 90 % of the file's window";
        // Every frame is in the cache, with a 64 x 64 thumbnail.
        for (int32_t i = 1; i <= 128; ++i) {
            ASSERT_NE(view.Cache().Item(i).hBitmap, 0) << i;
            bitmaps.insert(uint32_t(view.Cache().Item(i).hBitmap));
            const uint32_t dib = view.Images().Item(i)->Dib;
            ASSERT_NE(dib, 0u) << i;
            dibs.insert(dib);
            if (i == 1) {
                // The thumbnail is a global memory block that starts with its bitmap header. It
                // must be locked to be read, and the height is taken without its sign because a
                // top-down bitmap has a negative one.
                auto* bih = static_cast<BITMAPINFOHEADER*>(GlobalLock(dib));
                ASSERT_NE(bih, nullptr);
                EXPECT_EQ(bih->biWidth, 64);
                EXPECT_EQ(std::abs(bih->biHeight), 64);
                GlobalUnlock(dib);
            }
        }
        // The mode set-up and the series album's switch: the file's own rate, 10 fps and 100 ms.
        w.rate.SetListIndex(0);
        view.Cine().ConfigureRateList();
        EXPECT_EQ(orvoview::viewer::RateComboText(w.rate), u"10");
        EXPECT_EQ(w.timer.interval, 100);
        w.rate.SetListIndex(0);
        view.Cine().ShowNMSeries(1);
        EXPECT_EQ(orvoview::viewer::RateComboText(w.rate), u"10");
        EXPECT_EQ(w.timer.interval, 100);
        EXPECT_TRUE(w.slider.enabled);
        EXPECT_EQ(w.slider.max, 128);
        // Collected a second time, so that handles made since the first round are checked for
        // release as well.
        for (int32_t i = 1; i <= 128; ++i) bitmaps.insert(uint32_t(view.Cache().Item(i).hBitmap));
        for (const auto& img : view.Images()) dibs.insert(img->Dib);
        view.cmdClose_Click();
    }
    for (uint32_t b : bitmaps) EXPECT_EQ(GetObjectType(HGDIOBJ(uintptr_t(b))), 0u) << "bitmap left " << b;
    // GlobalSize gives 0 for a block that has been freed.
    for (uint32_t d : dibs) EXPECT_EQ(GlobalSize(d), 0u) << "thumbnail left " << d;

    // A short vector and another SOP class: one window for the whole file.
    const fs::path shortVector =
        Write("nm-short", header("NuclearMedicineImageStorage", "(0054,0080) US 1\\2\\3\n"), px, "OW");
    // This file has the complete vector, so only its SOP class can keep it from being grouped.
    const fs::path otherClass =
        Write("nm-sc", header("SecondaryCaptureImageStorage", "(0054,0080) US " + vector + "\n"), px, "OW");
    for (const fs::path& f : {shortVector, otherClass}) {
        SCOPED_TRACE(f.filename().string());
        // Series 7 in the exam data tells the two outcomes apart: grouping writes its own number 1
        // over it, while the other class leaves it at 7.
        CineWindow w(f, {128, 16, 4000, 2000, 7, true});
        frmView& view = *w.view;
        ASSERT_EQ(view.Images().Count(), 128);
        const bool nmClass = f == shortVector;
        // Both sides of the border at frame 64 and both ends of the file: with no second group,
        // all four must have the same window.
        for (int32_t i : {1, 64, 65, 128}) {
            const orvoview::clsImage& r = *view.Images().Item(i);
            EXPECT_EQ(r.SeriesNumber, nmClass ? 1 : 7);
            EXPECT_EQ(r.TempWW, 4000);  // one group 0..3900 is wider than 90 %; the other class takes the file's
            EXPECT_EQ(r.TempWC, 2000);
            // Thumbnails come with the nuclear-medicine grouping, even with a single group; the
            // other class gets cached frames but no thumbnails.
            EXPECT_EQ(r.Dib != 0, nmClass);
            EXPECT_NE(view.Cache().Item(i).hBitmap, 0);
        }
        view.cmdClose_Click();
    }
}

}  // namespace
