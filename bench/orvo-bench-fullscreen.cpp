// Full-screen cine in a real imaging control on the real clock with the 10 ms
// tick: a 30-frame 512 x 512 8-bit multi-frame, native and JPEG lossless
// (dcmcjpeg), at Frame Time 33.3 and 16.7, three loops each. Prints the frames
// shown per second against the file's rate (targets: >= 0.98 once cached, >= 0.9
// while decoding native), the decode time per frame while playing, and, taken
// back to back as DCMTK's is, against DCMTK's load + getOutputData in the same
// run (target <= 1.5). Then the magnifying glass: time
// per mouse move (pan and both repaints) at 256 and 1024 px against one plain
// repaint of the source, the full-screen image (and a 1:1 cell for the CT),
// the two timed in alternating blocks.
// The cine's control is sized in screen pixels and paints clipped to its client
// area; the glass and its source are the full-screen form's, shown, and repaint
// as the program does (Refresh, then Qt putting the windows on the screen).
// Not a test: run by hand with the path of libkivra.so.
#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmimgle/dcmimage.h>
#include <dcmtk/dcmjpeg/djdecode.h>
#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "BenchPaintHost.h"
#include "BenchStats.h"
#include "orvoview/viewer/engine/OleCell.h"
#include "orvoview/viewer/fullscreen/FullScreenCine.h"
#include "orvoview/viewer/fullscreen/MagnifierOleControl.h"
#include "platform/com/objbase.h"
#include "platform/forms/ControlRef.h"
#include "platform/forms/Form.h"
#include "platform/forms/OleControl.h"
#include "platform/forms/Screen.h"
#include "platform/forms/core/Strings.h"
#include "platform/win32/windows.h"
#include "platform/win32/winreg.h"
#include "support/FakeViewerControls.h"
#include "support/HostedDecoder.h"
#include "tools/fixtures/PhantomSeries.h"

namespace {

namespace fs = std::filesystem;
using namespace orvoview::viewer;
using Clock = std::chrono::steady_clock;
double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

struct RealClock : IClock {
    Clock::time_point start = Clock::now();
    uint32_t Milliseconds() override {
        return uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
    }
};

// A synchronous paint of the control into the host's memory DC, clipped to
// the control's client area as a real WM_PAINT's DC is (unclipped, a
// magnified image would draw over the whole of the host's bitmap).
void Paint(OleCell& cell, BenchPaintHost& host) {
    HWND w = cell.Control().ControlWindow();
    RECT client{};
    GetClientRect(w, &client);
    const int saved = SaveDC(host.mem);
    IntersectClipRect(host.mem, 0, 0, client.right, client.bottom);
    SendMessageW(w, WM_PAINT, WPARAM(host.mem), 0);
    RestoreDC(host.mem, saved);
    GdiFlush();
}

// Gives the control a client area of width x height screen pixels (the
// hosted cells' form measures in twips; the control's border is outside).
void SizeInPixels(OleCell& cell, int width, int height) {
    const float tx = orvo::forms::Screen().TwipsPerPixelX(), ty = orvo::forms::Screen().TwipsPerPixelY();
    cell.Control().Move(0, 0, float(width) * tx, float(height) * ty);
    RECT c{};
    GetClientRect(cell.Control().ControlWindow(), &c);
    cell.Control().Move(0, 0, float(2 * width - c.right) * tx, float(2 * height - c.bottom) * ty);
}

struct NotifyingSlider : orvo_test::FakeSlider {
    std::function<void()> onChange;
    void SetValue(int32_t v) override {
        const bool changed = v != value;
        value = v;
        if (changed && onChange) onChange();
    }
};

// The full-screen form's cine parts on a 512 x 512 image control showing the file.
struct CineRig {
    explicit CineRig(const fs::path& file) {
        record.SetLargeFT(orvoview::kFtDicom);
        record.FileName = orvo::forms::FromUtf8(file.string());
        record.NOF = 30;
        SizeInPixels(*image, 512, 512);
        slider.onChange = [this] {
            const bool cold = !cache.Item(slider.value).hBitmap;
            const auto t0 = Clock::now();
            cine.ShowSliderFrame();
            Paint(*image, host);
            if (cold) decodeMs += Ms(t0, Clock::now()), ++decodes;
        };
    }
    void Begin() {
        decoder->LoadImageTo(*image, record, false);
        decoder->LoadImage(record);
        cine.Begin(record, 30);
        slider.value = 0;
        slider.SetValue(1);
    }
    ~CineRig() {
        cine.End();
        image->Clear();
    }
    orvoview::clsImage record;
    std::unique_ptr<OleCell> image = MakeHostedCell();
    BenchPaintHost host{512};
    std::unique_ptr<IImageDecoder> decoder = orvo_test::MakeDecoder();
    clsCacheColl cache{[] { return std::unique_ptr<ICell>(MakeHostedCell()); }};
    NotifyingSlider slider;
    orvo_test::FakeTimer timer;
    RealClock clock;
    FullScreenCine cine{{image.get(), decoder.get(), &cache, &slider, &timer, &clock}};
    double decodeMs = 0;  // frames decoded and shown, and their time
    int decodes = 0;
};

// Frames shown per second in each of three loops, and the mean decode time of a
// frame while playing (each after the 10 ms tick's sleep).
void Cine(const fs::path& file, const char* label) {
    CineRig r(file);
    r.Begin();
    r.cine.SetPlayState(0, 1);
    const int32_t one = r.cine.FrameTimeMs();
    const uint32_t start = r.clock.Milliseconds();
    std::vector<std::set<int32_t>> loops(3);
    for (;;) {
        const uint32_t t = r.clock.Milliseconds() - start;
        const uint32_t loop = t / uint32_t(30 * one);
        if (loop >= 3) break;
        r.cine.FireTimer();
        loops[loop].insert(r.cine.Frame());
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::printf("   %s, %d ms per frame: frames shown per loop %zu, %zu, %zu of 30 (ratios %.2f %.2f %.2f)\n", label,
                one, loops[0].size(), loops[1].size(), loops[2].size(), loops[0].size() / 30.0, loops[1].size() / 30.0,
                loops[2].size() / 30.0);
    std::printf("      decode + show per frame while playing %.3f ms over %d frames\n",
                r.decodes ? r.decodeMs / r.decodes : 0, r.decodes);
}

// Per frame with the frames taken back to back, as DCMTK's figure is: opening
// the file, then each frame decoded, handed to the cache, shown and painted.
double OursPerFrame(const fs::path& file) {
    CineRig r(file);
    const auto t0 = Clock::now();
    r.Begin();
    for (int32_t f = 2; f <= 30; ++f) r.slider.SetValue(f);
    return Ms(t0, Clock::now()) / 30;
}

double DcmtkPerFrame(const fs::path& file) {
    const auto t0 = Clock::now();
    DicomImage image(file.c_str(), CIF_UsePartialAccessToPixelData, 0, 0);
    int frames = 0;
    for (unsigned long f = 0; f < image.getFrameCount(); ++f)
        if (image.getOutputData(8, f)) ++frames;
    return frames ? Ms(t0, Clock::now()) / frames : 0;
}

// The full-screen form's image and glass as it designs them: a borderless
// form measuring in pixels, the glass above the image.
struct GlassForm : orvo::forms::Form {
    static orvo::forms::FormDesign Design() {
        using namespace orvo::forms;
        FormDesign d{u"frmGlassBench", 9600, 7200, {{u"BorderStyle", 0L}, {u"ScaleMode", 3L}, {u"BackColor", 0L}}, {}};
        d.controls.push_back({u"VImage1",
                              &Make<OleControl>,
                              -1,
                              0,
                              0,
                              640,
                              480,
                              {{u"ProgID", u"Kivra.ImageCtrl"}, {u"BackColor", 0L}},
                              {}});
        d.controls.push_back({u"MagnGlass",
                              &Make<OleControl>,
                              -1,
                              0,
                              0,
                              256,
                              256,
                              {{u"ProgID", u"Kivra.ImageCtrl"}, {u"Visible", false}, {u"ScrollBars", false}},
                              {}});
        return d;
    }
    GlassForm() : Form(Design()) {}
    orvo::forms::Ctl<orvo::forms::OleControl> VImage1{this, u"VImage1"};
    orvo::forms::Ctl<orvo::forms::OleControl> MagnGlass{this, u"MagnGlass"};
};

// What the program's message loop does between two mouse moves: Qt's pending
// paints of the form, put on the screen.
void ShowOnScreen() {
    MSG m;
    while (PeekMessageW(&m, 0, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
}

// The form fills a width x height screen and its image the form, showing the
// whole image fitted, as the full-screen form does.
void Glass(const fs::path& file, const char* label, int width, int height) {
    auto form = orvo::forms::New<GlassForm>();
    form->Load();
    form->Move(0, 0, float(width) * orvo::forms::Screen().TwipsPerPixelX(),
               float(height) * orvo::forms::Screen().TwipsPerPixelY());
    form->Show();
    form->VImage1->Move(0, 0, form->ScaleWidth(), form->ScaleHeight());
    OleCell source(form->VImage1.Get()), glass(form->MagnGlass.Get());
    OleMagnifierControl src(form->VImage1.Get(), source), lens(form->MagnGlass.Get(), glass);
    source.Control().Call(u"Load", {orvo::com::Variant(std::u16string_view(orvo::forms::FromUtf8(file.string())))});
    orvoview::clsImage record;
    record.SetLargeFT(orvoview::kFtDicom);
    record.FileName = orvo::forms::FromUtf8(file.string());
    ShowOnScreen();
    // Plain repaints (the glass hidden) and moves alternate in short blocks,
    // until the plain ones add up to kPlainMs: on busy cores a preemption costs
    // several milliseconds, and one long block of each, a few of them all in
    // all, put one in one block and none in the other.
    constexpr int kMinBlocks = 10, kPlains = 10, kMoves = 20;
    constexpr double kPlainMs = 300;
    for (int size : {256, 1024}) {
        clsMagnGlass g;
        g.Width = g.Height = size;
        g.InitView(&lens, &src, true);
        g.LoadView(record);
        std::vector<double> plains, moves;
        double plainMs = 0;
        for (int b = 0, i = 0; b < kMinBlocks || plainMs < kPlainMs; ++b) {
            for (int k = 0; k < kPlains; ++k) {
                const auto t0 = Clock::now();
                source.Refresh();
                ShowOnScreen();
                plains.push_back(Ms(t0, Clock::now()));
                plainMs += plains.back();
            }
            g.ShowView();
            ShowOnScreen();
            for (int k = 0; k < kMoves; ++k, ++i) {
                int32_t x = 100 + i * 3 % 300, y = 100 + i * 2 % 200;
                const auto t0 = Clock::now();
                g.MovePan(x, y, false);  // moves the glass and refreshes both
                ShowOnScreen();
                moves.push_back(Ms(t0, Clock::now()));
            }
            g.HideView();
            ShowOnScreen();
        }
        const double move = Mean(moves), plain = Mean(plains);
        std::printf(
            "   %s in %dx%d, glass %d px: %.3f ms per move, plain repaint %.3f ms (medians %.3f, %.3f), ratio %.2f "
            "(target <= 3); per move target < 16.7 ms\n",
            label, width, height, size, move, plain, Median(moves), Median(plains), plain > 0 ? move / plain : 0);
    }
    form->Unload();
}

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const fs::path dir = fs::temp_directory_path() / ("orvo-bench-fullscreen-" + std::to_string(getpid()));
    fs::create_directories(dir / "registry");
    setenv("ORVO_REGISTRY_DIR", (dir / "registry").c_str(), 1);
    orvo::ReloadRegistry();
    CoInitialize(nullptr);
    DJDecoderRegistration::registerCodecs();
    const char* kivra = argc > 1 ? argv[1] : "lib/libkivra.so";
    void* lib = dlopen(kivra, RTLD_NOW | RTLD_LOCAL);
    auto reg = lib ? reinterpret_cast<HRESULT (*)()>(dlsym(lib, "DllRegisterServer")) : nullptr;
    if (!reg || reg() != S_OK) {
        std::fprintf(stderr, "usage: orvo-bench-fullscreen [path of libkivra.so] (cannot register %s)\n", kivra);
        return 2;
    }
    orvo::fixtures::PhantomSpec spec;
    spec.Modality = "US";
    spec.Rows = spec.Columns = 512;
    spec.BitsAllocated = 8;
    spec.Frames = 30;
    const fs::path native = orvo::fixtures::WritePhantomSeries(spec, dir.string(), "cine").at(0).Path;
    std::printf("1. Full-screen cine, 30 frames 512x512 8-bit, 10 ms tick, three loops\n");
    for (const char* ft : {"33.3", "16.7"}) {
        const fs::path n = dir / (std::string("native-") + ft + ".dcm"), j = dir / (std::string("jpll-") + ft + ".dcm");
        fs::copy_file(native, n, fs::copy_options::overwrite_existing);
        if (std::system(
                ("dcmodify -nb -m '(0018,1063)=" + std::string(ft) + "' '" + n.string() + "' >/dev/null").c_str()) ||
            std::system(("dcmcjpeg +e1 '" + n.string() + "' '" + j.string() + "' >/dev/null").c_str()))
            return 1;
        Cine(n, ("native, Frame Time " + std::string(ft)).c_str());
        Cine(j, ("JPEG lossless, Frame Time " + std::string(ft)).c_str());
        const double on = OursPerFrame(n), oj = OursPerFrame(j), dn = DcmtkPerFrame(n), dj = DcmtkPerFrame(j);
        std::printf(
            "      back to back, per frame: native %.3f ms against DCMTK's load + getOutputData %.3f ms "
            "(ratio %.2f), JPEG lossless %.3f against %.3f (ratio %.2f) (target <= 1.5)\n",
            on, dn, dn > 0 ? on / dn : 0, oj, dj, dj > 0 ? oj / dj : 0);
    }
    std::printf("2. Magnifying glass, time per mouse move (pan, glass and source repaint)\n");
    // The full-screen image on a 1280 x 1024 screen, and a viewer cell showing the CT at 1:1.
    Glass(native, "512x512 8-bit", 1280, 1024);
    Glass(native, "512x512 8-bit", 512, 512);
    orvo::fixtures::PhantomSpec ct;
    ct.Slices = 1;
    ct.Rows = 2048, ct.Columns = 2560;
    const fs::path big = orvo::fixtures::WritePhantomSeries(ct, dir.string(), "mg").at(0).Path;
    if (std::system(("dcmodify -nb -m '(0008,0060)=MG' '" + big.string() + "' >/dev/null").c_str()) == 0)
        Glass(big, "2560x2048 16-bit MG", 1280, 1024);
    fs::remove_all(dir);
    return 0;
}
