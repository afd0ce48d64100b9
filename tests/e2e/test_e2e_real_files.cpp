// Real-world DICOM variety through the program's own windows: a CD whose
// exams reference pydicom's test images (every file dcmdump reads that holds
// a picture) and variants DCMTK (and GDCM) make of one of them (JPEG lossless,
// RLE, big-endian, deflated, JPEG-LS, JPEG 2000, truncated). Each exam is opened from the list, its
// viewer stepped with the wheel through every image on a 1 x 1 grid, cine
// played, full screen opened and closed. Every image DCMTK renders must show,
// and look like DCMTK's rendering at the file's window (else over the pixels'
// range); files DCMTK cannot render either may end as the program's own
// no-picture outcome with its load error. Nothing may crash or hang.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <QApplication>
#include <QImage>
#include <QTimer>
#include <QWheelEvent>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <tuple>

#include "e2e_support.h"
#include "E2eWindows.h"
#include "WalkSteps.h"
#include "orvoview/controls/VAlbum.h"
#include "orvoview/core/mdlSettings.h"
#include "orvoview/viewer/engine/clsView.h"
#include "orvoview/viewer/form/frmViewer.h"
#include "platform/forms/FlatScrollBar.h"
#include "platform/forms/Slider.h"
#include "platform/forms/Timer.h"
#include "platform/win32/window_internal.h"
#include "platform/win32/winuser.h"
#include "resources/Pictures.h"
#include "tools/fixtures/ByteWriter.h"

namespace e2e {
namespace {

using orvo::forms::OleControl;
using orvo::forms::SSCommand;
using orvo::forms::SSRibbon;
using orvoview::viewer::frmViewer;
using walk::CellDoubleClick;
using walk::CellMouse;
using walk::Click;
using walk::Grab;
using walk::Key;
using walk::Number;
using walk::OpenFullScreen;
using walk::Position;
using walk::Program;
using walk::Shots;
using walk::ViewOpenedBy;
using walk::WaitFor;

const fs::path kPydicomFiles = "/usr/lib/python3/dist-packages/pydicom/data/test_files";

bool Have(const char* tool) { return Shell(std::string("command -v ") + tool).status == 0; }

// What dcmdump says of one file.
struct DicomFile {
    std::string name;  // as findings name it: the source file or the variant
    fs::path path;
    std::string modality, sopClass, transferSyntax;
    int rows = 0, columns = 0, bits = 0, samples = 1, frames = 1;
    int windowWidth = 0, windowCenter = 0;
};

// The first value of an element as dcmdump prints it: "[text]" or a bare number.
std::map<std::string, std::string> DumpValues(const std::string& dump) {
    std::map<std::string, std::string> values;
    std::istringstream in(dump);
    std::string line;
    while (std::getline(in, line)) {
        if (line.size() < 15 || line[0] != '(') continue;  // nested items are indented
        const std::string tag = line.substr(1, 9);
        if (values.count(tag)) continue;
        std::string rest = line.substr(12);
        rest = rest.substr(std::min(rest.size(), size_t(3)));  // the VR
        std::string value;
        if (!rest.empty() && rest[0] == '[') value = rest.substr(1, rest.find(']') - 1);
        else value = rest.substr(0, rest.find(' '));
        values[tag] = value;
    }
    return values;
}

int Int(const std::map<std::string, std::string>& v, const std::string& tag) {
    auto it = v.find(tag);
    if (it == v.end()) return 0;
    const std::string first = it->second.substr(0, it->second.find('\\'));
    char* end = nullptr;
    const double d = std::strtod(first.c_str(), &end);
    return end == first.c_str() || !std::isfinite(d) || std::fabs(d) > 1e9 ? 0 : int(std::lround(d));
}

// A picture dcmdump reads; nullopt for anything else.
std::optional<DicomFile> Describe(const fs::path& file, const std::string& name) {
    std::string command = "dcmdump -q -Un";
    for (const char* tag : {"0002,0010", "0008,0016", "0008,0060", "0028,0002", "0028,0008", "0028,0010", "0028,0011",
                            "0028,0100", "0028,1050", "0028,1051", "7fe0,0010"})
        command += std::string(" +P ") + tag;
    const ShellResult dump = Shell(command + " " + Quoted(file.string()), true);
    if (dump.status != 0) return std::nullopt;
    const auto v = DumpValues(dump.output);
    DicomFile d;
    d.name = name;
    d.path = file;
    d.rows = Int(v, "0028,0010");
    d.columns = Int(v, "0028,0011");
    if (d.rows <= 0 || d.columns <= 0 || !v.count("7fe0,0010")) return std::nullopt;
    d.bits = Int(v, "0028,0100");
    d.samples = std::max(1, Int(v, "0028,0002"));
    d.frames = std::max(1, Int(v, "0028,0008"));
    d.windowCenter = Int(v, "0028,1050");
    d.windowWidth = Int(v, "0028,1051");
    if (auto it = v.find("0008,0060"); it != v.end()) d.modality = it->second;
    if (auto it = v.find("0008,0016"); it != v.end()) d.sopClass = it->second;
    if (auto it = v.find("0002,0010"); it != v.end()) d.transferSyntax = it->second;
    return d;
}

// Pictures the toolkit refuses with a reason (the user gets the load error
// and the no-picture image): gray samples of 32 bits, which the 16-bit display
// form cannot hold.
std::string KnownGap(const DicomFile& d) {
    if (d.samples == 1 && d.bits == 32) return "32-bit gray";
    return "";
}

// The exam a file goes to: the common modalities their own, the rest together.
std::string Group(const DicomFile& d) {
    for (const char* m : {"CT", "MR", "NM", "US"})
        if (d.modality == m) return m;
    return "OT";
}

// DCMTK's rendering of a frame, at the window given (none: its own
// choice); a null image when DCMTK cannot render the file.
QImage Dcmtk(const DicomFile& d, const fs::path& out, std::optional<std::pair<double, double>> window, int frame = 1) {
    for (const char* tool : {"dcmj2pnm", "dcml2pnm"}) {
        std::string command = std::string(tool) + " -q +F " + std::to_string(frame);
        if (!window && d.samples == 1) command += " +Wm";
        if (window) {
            char w[96];
            std::snprintf(w, sizeof w, " +Ww %.3f %.3f", window->first, window->second);
            command += w;
        }
        fs::remove(out);
        if (Shell(command + " " + Quoted(d.path.string()) + " " + Quoted(out.string())).status != 0) continue;
        QImage image;
        if (image.load(QString::fromStdString(out.string()))) return image.convertToFormat(QImage::Format_RGB32);
    }
    return {};
}

// Block medians of the grey levels over an n x n grid of a rectangle (thin
// overlay text and edge blending do not move a median).
using Channel = int (*)(QRgb);
int Grey(QRgb p) { return qGray(p); }
int Redness(QRgb p) { return std::max(0, qRed(p) - (qGreen(p) + qBlue(p)) / 2); }

std::vector<double> Blocks(const QImage& image, QRectF r, int n, Channel channel = Grey) {
    std::vector<double> out;
    for (int by = 0; by < n; ++by)
        for (int bx = 0; bx < n; ++bx) {
            const double bw = r.width() / n, bh = r.height() / n;
            const double x0 = r.left() + bw * (bx + 0.25), y0 = r.top() + bh * (by + 0.25);
            // The middle half of the block.
            const int xa = int(std::floor(x0)), ya = int(std::floor(y0));
            const int xb = std::max(xa, int(std::ceil(x0 + bw / 2)) - 1);
            const int yb = std::max(ya, int(std::ceil(y0 + bh / 2)) - 1);
            std::vector<int> grey;
            for (int y = ya; y <= yb; ++y)
                for (int x = xa; x <= xb; ++x)
                    if (image.valid(x, y)) grey.push_back(channel(image.pixel(x, y)));
            if (grey.empty()) {
                out.push_back(0);
                continue;
            }
            std::nth_element(grey.begin(), grey.begin() + long(grey.size() / 2), grey.end());
            out.push_back(grey[grey.size() / 2]);
        }
    return out;
}

struct Likeness {
    bool like = false;
    std::string why;
};

// Whether the cell shows what DCMTK shows: the correlation of block medians
// (an upside-down, inverted, garbled or black picture falls well below it),
// or for flat pictures the same level.
Likeness Compare(const std::vector<double>& shown, const std::vector<double>& expected) {
    const auto stats = [](const std::vector<double>& v) {
        double mean = 0, var = 0;
        for (double x : v) mean += x;
        mean /= double(v.size());
        for (double x : v) var += (x - mean) * (x - mean);
        return std::pair(mean, std::sqrt(var / double(v.size())));
    };
    const auto [ms, ss] = stats(shown);
    const auto [me, se] = stats(expected);
    char why[160];
    if (se < 4 || ss < 4) {
        std::snprintf(why, sizeof why, "flat: mean %.0f (sd %.1f) shown, %.0f (sd %.1f) by DCMTK", ms, ss, me, se);
        return {se < 4 && ss < 4 && std::fabs(ms - me) < 40, why};
    }
    double cov = 0;
    for (size_t i = 0; i < shown.size(); ++i) cov += (shown[i] - ms) * (expected[i] - me);
    const double r = cov / double(shown.size()) / (ss * se);
    std::snprintf(why, sizeof why, "correlation %.2f with DCMTK", r);
    return {r > 0.9, why};
}

QWidget* ClientOf(OleControl& c) { return orvo::ClientWidgetOf(c.ControlWindow()); }

// One wheel notch over the cell, as the mouse gives it (negative: towards the user).
void Wheel(OleControl& c, int delta) {
    QWidget* w = ClientOf(c);
    ASSERT_NE(w, nullptr);
    const QPoint at(w->width() / 2, w->height() / 2);
    CellMouse(c, QEvent::MouseMove, at, Qt::NoButton);
    QWheelEvent e(QPointF(at), QPointF(w->mapToGlobal(at)), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(w, &e);
    Settle(2);
}

// The event loop still turns: a posted call runs.
bool Responsive() {
    bool ran = false;
    QTimer::singleShot(0, [&] { ran = true; });
    return WaitFor([&] { return ran; });
}

// The program's own picture for an image it cannot show.
QImage NoPictureImage() {
    const orvo::resources::Picture p = orvo::resources::FindPicture("nopic.bmp");
    QImage image;
    if (p) image.loadFromData(p.data, int(p.size));
    return image.convertToFormat(QImage::Format_RGB32);
}

struct Outcome {
    bool picture = false;  // the file's own picture, not the no-picture one
    std::string text;      // what was seen, for the log
    std::string fault;     // empty: as it should be
};

// What an imaging control shows of a file, against DCMTK's rendering of it:
// the picture, the program's no-picture outcome
// (only right when DCMTK cannot render the file either), or a fault.
// `frames`: how many of the file's frames the control may be showing (a cine that plays as it opens).
Outcome Look(OleControl& control, const DicomFile& d, const fs::path& work, const QImage& noPicture, int frames = 1) {
    Outcome o;
    QWidget* client = ClientOf(control);
    const QImage shot = client ? client->grab().toImage().convertToFormat(QImage::Format_RGB32) : QImage();
    const bool isImage = Number(control.Get(u"IsImage")) != 0;
    const double iw = Number(control.Get(u"ImageWidth")), ih = Number(control.Get(u"ImageHeight"));
    const double z = Number(control.Get(u"ZoomEffective"));
    // Where the picture lies in the control: centred at the effective zoom.
    const QRectF placed(shot.width() / 2.0 - iw * z / 2, shot.height() / 2.0 - ih * z / 2, iw * z, ih * z);
    const QRectF shown = placed & QRectF(shot.rect());
    const bool drawn = isImage && !shot.isNull() && iw > 0 && ih > 0 && z > 0 && !shown.isEmpty();
    // The part of the picture the control shows, in the picture's pixels.
    const QRectF source(drawn ? (shown.left() - placed.left()) / z : 0, drawn ? (shown.top() - placed.top()) / z : 0,
                        drawn ? shown.width() / z : 0, drawn ? shown.height() / z : 0);
    const auto like = [&](const QImage& expected, Channel channel) {
        const int n = std::max(1, std::min({16, int(source.width()), int(source.height())}));
        return Compare(Blocks(shot, shown, n, channel), Blocks(expected, source, n, channel));
    };
    // The no-picture image: its size where the file's is another, else its
    // red cross (whatever window the cell puts on it).
    const bool noPictureSize = int(iw) == noPicture.width() && int(ih) == noPicture.height();
    const bool none = !drawn || (noPictureSize && (d.columns != noPicture.width() || d.rows != noPicture.height() ||
                                                   like(noPicture, Redness).like));

    // The oracle at the file's own window; a file without one at the window the
    // cell shows (paging keeps the window of the image before; 1-bit samples
    // show as 0 and 255, another scale than DCMTK's), else DCMTK's window over
    // the pixels' range: a picture the program windows black shows up unlike it.
    std::optional<std::pair<double, double>> window;
    if (d.samples == 1 && d.windowWidth > 0) window = std::pair(double(d.windowCenter), double(d.windowWidth));
    const double cellWidth = Number(control.Get(u"WindowWidth"));
    if (d.samples == 1 && d.bits > 1 && !window && cellWidth > 0)
        window = std::pair(Number(control.Get(u"WindowCenter")), cellWidth);
    static int n = 0;
    const QImage dcmtk = Dcmtk(d, work / ("dcmtk-" + std::to_string(++n) + ".pnm"), window);
    o.text = dcmtk.isNull() ? "DCMTK renders nothing" : "DCMTK renders";
    if (none) {
        o.text += "; no picture";
        if (!dcmtk.isNull() && !KnownGap(d).empty()) o.text += " (" + KnownGap(d) + ", not supported)";
        else if (!dcmtk.isNull()) o.fault = "DCMTK renders it, the program shows no picture";
        return o;
    }
    o.picture = true;
    o.text += "; shown " + std::to_string(int(iw)) + "x" + std::to_string(int(ih));
    if (dcmtk.isNull()) return o;  // nothing to compare with: a picture is fine
    if (int(iw) != dcmtk.width() || int(ih) != dcmtk.height()) {
        o.fault = "shown " + std::to_string(int(iw)) + "x" + std::to_string(int(ih)) + ", DCMTK " +
                  std::to_string(dcmtk.width()) + "x" + std::to_string(dcmtk.height());
        return o;
    }
    Likeness l = like(dcmtk, Grey);
    for (int frame = 2; frame <= frames && !l.like; ++frame) {
        const QImage other = Dcmtk(d, work / ("dcmtk-" + std::to_string(++n) + ".pnm"), window, frame);
        if (!other.isNull() && other.size() == dcmtk.size()) l = like(other, Grey);
        if (l.like) l.why += " (frame " + std::to_string(frame) + ")";
    }
    o.text += ", " + l.why;
    if (!l.like) o.fault = "unlike DCMTK's picture, " + l.why;
    return o;
}

// The album's cell that shows image `at`, the album scrolled to it as the user scrolls.
OleControl* AlbumCell(orvoview::VAlbum& album, int32_t at) {
    const auto find = [&]() -> OleControl* {
        for (int n = 1; n <= album.CellsMade(); ++n)
            if (OleControl* c = album.vImg(n); c && c->Visible() && album.Model().TagOf(n) == at) return c;
        return nullptr;
    };
    if (OleControl* c = find()) return c;
    orvo::forms::FlatScrollBar& bar = album.VScroll1();
    for (int value = std::min(bar.Min(), bar.Max()); value <= std::max(bar.Min(), bar.Max()); ++value) {
        bar.Value(value);
        album.VScroll1_Change();
        Settle(2);
        if (OleControl* c = find()) return c;
    }
    return nullptr;
}

// What the program and the test write to the settings (grids, tools) stays
// in this test: reads fall through to the registry, writes are kept here, so
// later tests in the process find the store as it was.
class TestSettings : public orvoview::SettingsStore {
public:
    TestSettings() { orvoview::SetSettingsStore(this); }
    ~TestSettings() override { orvoview::SetSettingsStore(nullptr); }
    TestSettings(const TestSettings&) = delete;
    TestSettings& operator=(const TestSettings&) = delete;
    std::optional<orvoview::SettingValue> Get(int store, const orvoview::String& section,
                                              const orvoview::String& key) override {
        const auto it = values_.find({store, section, key});
        return it != values_.end() ? it->second : orvoview::RegistrySettings().Get(store, section, key);
    }
    void Set(int store, const orvoview::String& section, const orvoview::String& key,
             const orvoview::SettingValue& value) override {
        values_[{store, section, key}] = value;
    }

private:
    std::map<std::tuple<int, orvoview::String, orvoview::String>, orvoview::SettingValue> values_;
};

class RealFiles : public ::testing::Test {
protected:
    void SetUp() override {
        if (!ServersRegistered()) GTEST_SKIP() << "Kivra is not built";
        for (const char* tool : {"dcmdump", "dcmj2pnm", "dcmcjpeg", "dcmcrle", "dcmconv"})
            if (!Have(tool)) GTEST_SKIP() << tool << " is not installed";
        if (!fs::is_directory(kPydicomFiles)) GTEST_SKIP() << "pydicom's test files are not installed";
        f = std::make_unique<RunFolders>(Scratch() / "realfiles");
        work = f->root / "made";
        fs::create_directories(work);
    }

    // Every picture of pydicom's files, then DCMTK's variants of one of them.
    std::vector<DicomFile> Inputs() {
        std::vector<fs::path> paths;
        for (const auto& e : fs::directory_iterator(kPydicomFiles))
            if (e.is_regular_file()) paths.push_back(e.path());
        std::vector<DicomFile> files;
        // More files to try by hand (large or unusual pictures not shipped here).
        if (const char* extra = std::getenv("ORVO_REALFILES_EXTRA"); extra && fs::is_directory(extra))
            for (const auto& e : fs::directory_iterator(extra))
                if (e.is_regular_file()) paths.push_back(e.path());
        std::sort(paths.begin(), paths.end());
        for (const fs::path& p : paths)
            if (auto d = Describe(p, p.filename().string())) files.push_back(*d);
        const fs::path base = kPydicomFiles / "MR_small.dcm";
        const struct {
            const char* name;
            std::string command;
        } variants[] = {
            {"jpeg-lossless", "dcmcjpeg +el"}, {"jpeg-lossless-sv1", "dcmcjpeg"}, {"rle", "dcmcrle"},
            {"big-endian", "dcmconv +tb"},     {"deflated", "dcmconv +td"},       {"jpeg-ls", "dcmcjpls"},
            {"jpeg-2000", "gdcmconv --j2k"},
        };
        for (const auto& v : variants) {
            const fs::path out = work / (std::string(v.name) + ".dcm");
            const ShellResult made = Shell(v.command + " " + Quoted(base.string()) + " " + Quoted(out.string()), true);
            EXPECT_EQ(made.status, 0) << v.command << ": " << made.output;
            if (auto d = Describe(out, std::string("MR_small.dcm as ") + v.name)) files.push_back(*d);
            else ADD_FAILURE() << "dcmdump cannot read " << v.name;
        }
        // Half a file, as a damaged CD gives it: dcmdump may still read its
        // header; the picture's outcome is whatever DCMTK makes of it.
        const std::string whole = ReadAll(base);
        const fs::path half = work / "truncated.dcm";
        fx::WriteFile(half.string(), whole.substr(0, whole.size() / 2));
        DicomFile t;
        if (auto d = Describe(half, "MR_small.dcm truncated")) t = *d;
        t.name = "MR_small.dcm truncated";
        t.path = half;
        t.modality = "MR";
        if (t.rows <= 0 || t.columns <= 0) t.rows = t.columns = 64, t.bits = 16;
        files.push_back(t);
        return files;
    }

    std::unique_ptr<RunFolders> f;
    fs::path work;
    Shots shots;
};

struct Exam {
    std::string group, file;
    std::vector<size_t> images;  // indexes into the inputs, in exam order
};

TEST_F(RealFiles, EveryPictureDcmtkRendersShowsInTheViewerAndNothingBreaks) {
    const std::vector<DicomFile> inputs = Inputs();
    ASSERT_GT(inputs.size(), 20u) << "pydicom's test files";

    // ---- the CD: one exam per group, each file copied under the group's folder.
    std::map<std::string, Exam> exams;
    std::map<std::string, size_t> byCdName;  // "F007.dcm" -> input
    for (size_t i = 0; i < inputs.size(); ++i) {
        Exam& e = exams[Group(inputs[i])];
        e.group = Group(inputs[i]);
        e.images.push_back(i);
    }
    std::vector<fx::IndexEntry> entries;
    int examNo = 0;
    for (auto& [group, e] : exams) {
        ++examNo;
        fx::OrvPatient p;
        p.Code = "RF" + std::to_string(examNo);
        p.Name = "Real^Files " + group;
        p.BirthDate = fx::OleDate(1960, 5, 4);
        fx::OrvExam x;
        x.PatientName = p.Name;
        x.ExamNumber = "RF-" + std::to_string(examNo);
        x.ExamDate = fx::OleDate(2024, 1, 2, 9, 30);
        x.ExamType = group;
        fx::OrvWriter w(3, "OrvoCD", "2.25.4242" + std::to_string(examNo));
        w.Patient(p).Exam(x).FileType(4);
        fs::create_directories(f->cd / group);
        int n = 0;
        for (size_t i : e.images) {
            const DicomFile& d = inputs[i];
            char name[32];
            std::snprintf(name, sizeof name, "F%03zu.dcm", i + 1);
            fs::copy_file(d.path, f->cd / group / name);
            byCdName[name] = i;
            fx::OrvImageHeader h;
            h.ImageNumber = ++n;
            h.SeriesNumber = 1;
            h.NOF = d.frames;
            h.WindowWidth = d.windowWidth;
            h.WindowCenter = d.windowCenter;
            h.Code = d.name;
            h.Width = int16_t(std::clamp(d.columns, 0, 32767));
            h.Height = int16_t(std::clamp(d.rows, 0, 32767));
            h.BitCount = int16_t(d.samples == 3 ? 24 : d.bits);
            w.ImageHeader(h);
            if (!d.sopClass.empty() && d.sopClass.find('\\') == std::string::npos) w.SopClass(d.sopClass);
            w.ReferencedImage(group + "\\" + name);
        }
        e.file = "exam" + std::to_string(examNo) + ".orv";
        ASSERT_TRUE(w.End().Save((f->cd / e.file).string()));
        fx::IndexEntry entry = EntryFor(f->cd.string(), e.file);
        entry.ImageNo = int32_t(e.images.size());
        entries.push_back(entry);
    }
    WriteIndex(f->cd.string(), entries);
    // Kept for a long run of the random user by hand (ORVO_MONKEY_CD_DIR).
    if (const char* keep = std::getenv("ORVO_KEEP_REAL_CD"); keep && *keep)
        fs::copy(f->cd, keep, fs::copy_options::recursive | fs::copy_options::overwrite_existing);

    // ---- the program on it, a 1 x 1 grid for every modality.
    TestSettings settings;
    Program program(*f);
    ASSERT_NE(program.viewers, nullptr);
    for (const char* m : {"", "CT", "MR", "NM", "US", "OT", "SC", "SEG", "RTDOSE"}) {
        const orvoview::String prefix = orvo::forms::FromUtf8(m);
        orvoview::SettingsSet(orvoview::kStoreUser, orvoview::viewer::kViewSection, prefix + u"NumViewsX", 1.0);
        orvoview::SettingsSet(orvoview::kStoreUser, orvoview::viewer::kViewSection, prefix + u"NumViewsY", 1.0);
    }
    ASSERT_EQ(program.w.Rows().size(), exams.size()) << "every exam passes its CRC check";
    const QImage noPicture = NoPictureImage();
    ASSERT_FALSE(noPicture.isNull()) << "the program's no-picture image";

    std::vector<std::string> findings, outcomes;
    std::set<size_t> seen, unshown;
    for (auto& [group, e] : exams) {
        SCOPED_TRACE("exam " + group);
        orvoview::frmExam& exam = program.Open(f->cd / e.file);
        ASSERT_TRUE(exam.Loaded()) << group;
        ASSERT_TRUE(Responsive());
        shots.Keep(Grab(exam), "album-" + group);
        const int32_t count = exam.mImages().Count();
        EXPECT_EQ(count, int32_t(e.images.size())) << "every referenced file is an image of the exam";
        const auto fileOf = [&](const orvoview::clsImage& image) -> const DicomFile* {
            const auto found = byCdName.find(fs::path(orvo::forms::ToUtf8(image.FileName)).filename().string());
            if (found == byCdName.end()) return nullptr;
            seen.insert(found->second);
            return &inputs[found->second];
        };
        const auto inputOf = [&](int32_t position) { return fileOf(*exam.mImages().Item(position)); };
        // The viewer on exam image `at` as the user opens it: the thumbnail clicked, then View; 1 x 1.
        const auto viewOn = [&](int32_t at) -> frmViewer* {
            OleControl* thumb = AlbumCell(*exam.VAlbum1, at);
            if (!thumb) return nullptr;
            walk::CellClick(*thumb, QPoint(thumb->Widget()->width() / 2, thumb->Widget()->height() / 2));
            frmViewer* v = ViewOpenedBy(exam, *program.viewers);
            if (v && v->Commands().mViewNumX * v->Commands().mViewNumY != 1) {
                Click(v->Get<SSRibbon>(u"pbMain", 0));
                Settle();
            }
            return v;
        };
        const auto close = [&](frmViewer& v) {
            Click(v.Get<SSCommand>(u"cmdClose"));
            return WaitFor([&] { return program.viewers->OpenWindows().empty(); });
        };
        // The viewer's cine: the slider moves on, and stops again.
        const auto play = [&](frmViewer& v, int want) {
            auto& slider = v.Get<orvo::forms::Slider>(u"Slider1");
            std::set<long> values;
            Click(v.Get<SSRibbon>(u"pbMain", 39));
            const bool moved = WaitFor([&] {
                values.insert(slider.Value());
                return values.size() >= size_t(want);
            });
            Click(v.Get<SSRibbon>(u"pbMain", 39));
            EXPECT_TRUE(WaitFor([&] { return !v.Get<orvo::forms::Timer>(u"Timer1").Enabled(); })) << "cine stops";
            return moved;
        };
        // Single-frame images make the stack; each multi-frame file is a viewer of its own.
        int32_t firstSingle = 0;
        std::vector<int32_t> multiFrame;
        for (int32_t at = 1; at <= count; ++at)
            if (const DicomFile* file = inputOf(at); file && file->frames > 1) multiFrame.push_back(at);
            else if (!firstSingle) firstSingle = at;

        if (firstSingle) {
            frmViewer* opened = viewOn(firstSingle);
            ASSERT_NE(opened, nullptr) << "View opens the viewer";
            frmViewer& v = *opened;
            ASSERT_EQ(v.Commands().mViewNumX * v.Commands().mViewNumY, 1) << "the grid is 1 x 1";
            OleControl& cell = v.CellControl(1);
            const int32_t stack = v.Commands().Images().Count();
            // The stack tool: the wheel steps through the images.
            Click(v.Get<SSRibbon>(u"pbMain", 40));
            ASSERT_TRUE(v.Get<SSRibbon>(u"pbMain", 40).Value()) << "the stack tool is down";
            // Back to the first image, then forward through all.
            for (int guard = 0; guard < stack && Position(v, 1) > 1; ++guard) {
                const int32_t at = Position(v, 1);
                Wheel(cell, 120);
                WaitFor([&] { return Position(v, 1) != at; });
            }
            std::set<int32_t> positions;
            for (int step = 0; step <= stack; ++step) {
                ASSERT_TRUE(Responsive());
                const int32_t at = Position(v, 1);
                if (at < 1 || at > stack || !positions.insert(at).second) break;
                const DicomFile* file = fileOf(*v.Commands().Images().Item(at));
                if (!file) {
                    ADD_FAILURE() << "image " << at << " is no file of the CD";
                    break;
                }
                Settle(3);
                shots.Keep(Grab(v), group + "-" + std::to_string(at));
                const Outcome o = Look(cell, *file, work, noPicture);
                if (!o.picture) unshown.insert(size_t(file - inputs.data()));
                outcomes.push_back(file->name + ": " + o.text);
                if (!o.fault.empty()) findings.push_back(file->name + ": " + o.fault);
                if (at == stack) break;
                Wheel(cell, -120);
                WaitFor([&] { return Position(v, 1) != at; });
            }
            EXPECT_EQ(int32_t(positions.size()), stack) << "the wheel steps through every image";
            if (stack > 1) {
                EXPECT_TRUE(play(v, std::min(stack, 3))) << "the stack plays";
            }
            ASSERT_TRUE(close(v));
        }
        for (int32_t at : multiFrame) {
            const DicomFile* file = inputOf(at);
            frmViewer* opened = viewOn(at);
            ASSERT_NE(opened, nullptr) << "View opens the viewer on " << file->name;
            frmViewer& v = *opened;
            Settle(3);
            shots.Keep(Grab(v), group + "-frames-" + std::to_string(at));
            const Outcome o = Look(v.CellControl(1), *file, work, noPicture);
            if (!o.picture) unshown.insert(size_t(file - inputs.data()));
            outcomes.push_back(file->name + " (" + std::to_string(file->frames) + " frames): " + o.text);
            if (!o.fault.empty()) findings.push_back(file->name + ": " + o.fault);
            if (o.picture && !play(v, std::min(file->frames, 3)))
                findings.push_back(file->name + ": the viewer's cine does not step its frames");
            ASSERT_TRUE(close(v));
        }

        // ---- full screen from the album: the first image, and every
        // multi-frame one, whose cine plays as it opens; Esc closes it.
        std::vector<int32_t> fullScreen{1};
        for (int32_t at = 2; at <= count; ++at)
            if (const DicomFile* file = inputOf(at); file && file->frames > 1) fullScreen.push_back(at);
        for (int32_t at : fullScreen) {
            const DicomFile* file = inputOf(at);
            OleControl* thumb = AlbumCell(*exam.VAlbum1, at);
            if (!file || !thumb) {
                ADD_FAILURE() << "image " << at << " is not in the album";
                continue;
            }
            CellDoubleClick(*thumb);
            orvoview::viewer::frmFullScreen* full = nullptr;
            if (!WaitFor([&] { return (full = OpenFullScreen()) != nullptr; })) {
                findings.push_back(file->name + ": no full screen from the album");
                continue;
            }
            Settle(5);
            shots.Keep(Grab(*full), "full-screen-" + group + "-" + std::to_string(at));
            const Outcome o = Look(*full->VImage1, *file, work, noPicture, std::min(file->frames, 8));
            if (!o.fault.empty()) findings.push_back(file->name + " in full screen: " + o.fault);
            if (file->frames > 1 && o.picture) {
                std::set<size_t> pictures;
                const size_t want = size_t(std::min(file->frames, 3));
                if (!WaitFor([&] {
                        const QImage g = Grab(*full->VImage1);
                        pictures.insert(qHashBits(g.constBits(), size_t(g.sizeInBytes())));
                        return pictures.size() >= want;
                    }))
                    findings.push_back(file->name + ": full-screen cine showed " + std::to_string(pictures.size()) +
                                       " pictures of " + std::to_string(file->frames) + " frames");
            }
            Key(*full, Qt::Key_Escape);
            EXPECT_TRUE(WaitFor([&] { return OpenFullScreen() == nullptr; })) << "Esc closes full screen";
            ASSERT_TRUE(Responsive());
        }
    }
    EXPECT_EQ(seen.size(), inputs.size()) << "every file was shown once";

    // The album's thumbnails tell the user of the files that cannot be
    // loaded in the program's own error box, once per exam opening (the rest
    // go to the log); no other box appears.
    size_t loadErrors = 0;
    for (const std::string& m : program.w.messages.shown) {
        EXPECT_EQ(m.rfind("Error|", 0), 0u) << m;
        loadErrors += m.find("Unable to load image") != std::string::npos;
    }
    EXPECT_EQ(loadErrors, program.w.messages.shown.size()) << "only load errors are reported";
    std::set<std::string> unshownExams;
    for (size_t i : unshown) unshownExams.insert(Group(inputs[i]));
    EXPECT_EQ(loadErrors, unshownExams.size()) << "one error box for each exam with files without a picture";
    std::string report;
    for (const std::string& o : outcomes) report += "  " + o + "\n";
    for (const std::string& m : program.w.messages.shown) report += "  message: " + m + "\n";
    std::printf("%s", report.c_str());
    std::string faults;
    for (const std::string& x : findings) faults += "  " + x + "\n";
    EXPECT_TRUE(findings.empty()) << findings.size() << " pictures DCMTK renders differ in the viewer:\n" << faults;
}

}  // namespace
}  // namespace e2e
