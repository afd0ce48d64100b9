// Paging through a 500-image album whose thumbnails are cached, against
// StretchDIBits (HALFTONE, as the cells draw) of the same DIBs into cells of
// the same size, in one run.
//   orvo-bench-album [--rounds n]  the benchmark, paging n times (5) through (needs the built Kivra; see below)
//   orvo-bench-album --show CD s [W H row...]
//                                 shows exam1 of a CD folder in an album for s seconds (screenshots),
//                                 in a window of W x H pixels, scrolled to each row in turn
// Kivra is registered from the path in ORVO_KIVRA (the built libkivra.so) into ORVO_REGISTRY_DIR.
#include <dlfcn.h>

#include <QApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "orvoview/controls/VAlbum.h"
#include "orvoview/exam/ProgramExamHost.h"
#include "orvoview/exam/VImageServices.h"
#include "orvoview/exam/clsIO.h"
#include "platform/com/objbase.h"
#include "platform/forms/ControlRef.h"
#include "platform/forms/Form.h"
#include "platform/forms/Screen.h"
#include "platform/forms/core/Strings.h"
#include "platform/win32/gdi_owner.h"
#include "platform/win32/qtapp.h"
#include "platform/win32/winbase.h"
#include "tools/fixtures/SmallFiles.h"

using namespace orvoview;
using namespace orvo::forms;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// A window holding one VAlbum, sized in pixels by the caller. FormDesign takes its measures in
// twips, 15 to a pixel at the 96 dpi main sets, hence the factor on each of them.
class frmAlbum : public Form {
public:
    // The album is 16 pixels narrower and 40 lower than the size asked for: with 620 x 480 it gets
    // 604 x 440 pixels, passed as 9060 x 6600 twips.
    frmAlbum(int w, int h)
        : Form(FormDesign{u"frmAlbum",
                          double(w * 15),
                          double(h * 15),
                          {{u"ScaleMode", vbPixels}, {u"Caption", u"VAlbum"}, {u"BackColor", long(0x706868)}},
                          {{u"VAlbum1", &Make<VAlbum>, -1, 0, 0, double((w - 16) * 15), double((h - 40) * 15), {}}}}) {}
    // The name has to match the one in the design above, since it is what ties this member to the
    // control.
    Ctl<VAlbum> VAlbum1{this, u"VAlbum1"};
};

// Loads the library and calls its DllRegisterServer. An unset variable, a library that does not
// load, a missing export or any result but S_OK gives false. The handle is never closed, so the
// library stays loaded for the rest of the run.
bool RegisterKivra() {
    const char* path = std::getenv("ORVO_KIVRA");
    if (!path) return false;
    void* lib = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    auto reg = lib ? reinterpret_cast<HRESULT (*)()>(dlsym(lib, "DllRegisterServer")) : nullptr;
    return reg && reg() == S_OK;
}

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Reads exam1.orv of the CD folder into a list, puts the album into a fixed state (selection,
// shown image, scroll position) and then pumps events until the time is up. It measures nothing.
int Show(const std::string& cd, int seconds, int width, int height, const std::vector<long>& rows) {
    VImageServices services;
    ProgramExamHost host(services);
    clsIO io(host);
    clsExam exam;
    auto list = std::make_shared<clsImages>();
    clsImages mm;
    io.ReadExam(FromUtf8(cd + "/exam1.orv"), exam, *list, mm);
    auto form = New<frmAlbum>(width, height);
    form->Show();
    VAlbum& album = *form->VAlbum1;
    PropertyBag design;  // as the exam window places it
    design.WriteProperty(u"AllowMultiSelect", true, false);
    design.WriteProperty(u"Readonly", true, false);
    design.WriteProperty(u"AllowPopupMenu", true, false);
    design.WriteProperty(u"BackColor", long(0x706868), long(vbButtonFace));
    album.ReadProperties(design);
    album.ImagesCollection(list);
    // Items count from 1, and the bound on Count lets an exam with fewer than five images through.
    for (int i = 3; i <= 5 && i <= list->Count(); ++i) list->Item(i)->Selected = true;
    album.Model().SelectOneImage(4);
    album.Model().SetShowImage({1});
    album.Refresh();
    // Pending events run before each scroll, so the album handles one position before it gets the
    // next. A row past the end is cut to the scroll bar's maximum.
    for (long r : rows) {
        DoEvents();
        album.VScroll1().Value(std::min<long>(r, album.VScroll1().Max()));
    }
    std::printf("%d images, %d series, grid %d x %d\n", list->Count(), list->CountSeries(), album.NumControlsX(),
                album.NumControlsY());
    // Output to a pipe or file is buffered in full, so without the flush the line would appear
    // only after the wait.
    std::fflush(stdout);
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    // The window paints only while events are pumped; the 20 ms sleep keeps the wait from taking a
    // whole processor.
    while (Clock::now() < end) {
        DoEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return 0;
}

// Writes 500 small JPEGs as thumbnails, pages through them once untimed so that their DIBs exist,
// then times the album and the plain StretchDIBits loop in alternate rounds over the same pages.
int Bench(int rounds) {
    // The process id keeps the folders of runs going on at the same time apart.
    const fs::path dir = fs::temp_directory_path() / ("orvo-bench-album-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const int kImages = 500;
    auto list = std::make_shared<clsImages>();
    for (int i = 1; i <= kImages; ++i) {
        const fs::path thumb = dir / ("m" + std::to_string(i) + ".jpg");
        const auto bytes = orvo::fixtures::GreyJpeg(112, 84, i);
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the album can read it.
        std::ofstream(thumb, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        clsImage img;
        img.SetID(i);
        // The series changes at every multiple of 40: images 1 to 39 are series 1, 40 to 79 series
        // 2, and image 500 falls in series 13.
        img.SeriesNumber = 1 + i / 40;
        img.ExamID = 1;
        img.Width = 512;
        img.Height = 512;
        img.Compress = int16_t(i % 3);
        img.Thumbnail = FromUtf8(thumb.string());
        list->Add(img);
    }
    auto form = New<frmAlbum>(620, 480);
    form->Show();
    VAlbum& album = *form->VAlbum1;
    album.ReadProperties(PropertyBag{});
    album.ImagesCollection(list);
    const int cols = album.NumControlsX(), rows = album.NumControlsY();
    // Rounded up, so a part-filled last page counts: a grid of 6 x 4 holds 24 images, and (500 +
    // 23) / 24 gives 21 pages.
    const long pages = (kImages + cols * rows - 1) / (cols * rows);
    // The scroll bar counts rows, not images. The last page may be cut to the maximum, and then
    // shows some images of the page before again.
    auto page = [&](long p) { return std::min<long>(p * rows, album.VScroll1().Max()); };
    for (long p = 0; p < pages; ++p) album.VScroll1().Value(page(p));  // every thumbnail made once
    DoEvents();

    // The peer: the same DIBs stretched into cells of the same size.
    OwnedDC dc(CreateCompatibleDC(0));
    // An off-screen 32-bit surface of the form's size. Locals are destroyed in reverse order, so
    // the selection goes before the bitmap and the bitmap before the DC; a bitmap cannot be
    // deleted while a DC holds it.
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = 620;
    bi.bmiHeader.biHeight = 480;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    GdiObject surface(CreateDIBSection(dc.Get(), &bi, DIB_RGB_COLORS, &bits, 0, 0));
    SelectedObject use(dc.Get(), surface.Get());
    SetStretchBltMode(dc.Get(), HALFTONE);  // the cells draw their thumbnails smoothly too
    const int tw = album.TWidth(), th = album.THeight();

    // Rounds of the album and of the peer take turns, so that both meet the
    // same load on a shared machine; the best round of each is shown too.
    double worst = 0, fillMs = 0, albumMs = 0, peerMs = 0;
    double bestAlbum = 1e300, bestPeer = 1e300;
    for (int r = 0; r < rounds; ++r) {
        // The album: each page filled from the cached DIBs and painted.
        const auto t0 = Clock::now();
        for (long p = 0; p < pages; ++p) {
            const auto s = Clock::now();
            album.VScroll1().Value(page(p));
            // Only the scroll is counted as filling. The painting done by DoEvents comes after
            // this reading, while the worst page below includes both.
            fillMs += Ms(Clock::now() - s);
            DoEvents();
            worst = std::max(worst, Ms(Clock::now() - s));
        }
        const double a = Ms(Clock::now() - t0);

        const auto t1 = Clock::now();
        for (long p = 0; p < pages; ++p) {
            // Derived from the same cut row as the album's page, so both sides draw the same
            // images. With 5 columns and 4 rows, page 2 starts at row 8, which is image 41.
            const long first = page(p) * cols + 1;
            for (int u = 0; u < cols * rows && first + u <= kImages; ++u) {
                const uint32_t dib = list->Item(int32_t(first + u))->Dib;
                auto* h = static_cast<const BITMAPINFO*>(GlobalLock(HGLOBAL(dib)));
                // An image without a DIB that can be locked is left out of the peer's work.
                if (!h) continue;
                // A packed DIB holds header, colour table and pixels in that order. At 8 bits with
                // biClrUsed zero the table has 1 << 8 = 256 entries of 4 bytes, so after a 40-byte
                // header the pixels start at byte 1064. Deeper images are taken to have no table.
                const int colours =
                    h->bmiHeader.biBitCount <= 8
                        ? (h->bmiHeader.biClrUsed ? int(h->bmiHeader.biClrUsed) : 1 << h->bmiHeader.biBitCount)
                        : 0;
                const uint8_t* px = reinterpret_cast<const uint8_t*>(h) + h->bmiHeader.biSize + colours * 4;
                // Cells are filled row by row with gaps of 8 pixels: with 5 columns, u = 7 lands
                // in column 2 of row 1. A negative biHeight marks a top-down DIB, so its absolute
                // value is the source height.
                StretchDIBits(dc.Get(), 8 + (u % cols) * (tw + 8), 8 + (u / cols) * (th + 8), tw, th, 0, 0,
                              h->bmiHeader.biWidth, std::abs(h->bmiHeader.biHeight), px, h, DIB_RGB_COLORS, SRCCOPY);
                GlobalUnlock(HGLOBAL(dib));
            }
        }
        const double b = Ms(Clock::now() - t1);
        albumMs += a;
        peerMs += b;
        bestAlbum = std::min(bestAlbum, a);
        bestPeer = std::min(bestPeer, b);
    }
    const long shown = pages * rounds;
    std::printf("album %d x %d, %ld pages of %d images, %d round(s)\n", cols, rows, pages, kImages, rounds);
    std::printf("album paging      %8.2f ms  (%.2f ms a page, worst %.2f ms)\n", albumMs, albumMs / shown, worst);
    std::printf("  of which filling %8.2f ms, painting %.2f ms\n", fillMs, albumMs - fillMs);
    std::printf("StretchDIBits     %8.2f ms  (%.2f ms a page)\n", peerMs, peerMs / shown);
    std::printf("ratio album/peer  %8.2f\n", peerMs > 0 ? albumMs / peerMs : 0.0);
    // With a single round the best equals the total, so this line would repeat the ratio above.
    if (rounds > 1)
        std::printf("ratio best rounds %8.2f  (album %.2f ms, peer %.2f ms a page)\n", bestAlbum / bestPeer,
                    bestAlbum / pages, bestPeer / pages);
    // The form lives until the function returns, so the album is given no collection before the
    // list's own reference is dropped.
    album.ImagesCollection(nullptr);
    list.reset();
    fs::remove_all(dir);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    orvo::EnsureGuiApplication();
    CoInitialize(nullptr);
    if (!RegisterKivra()) {
        std::fprintf(stderr, "set ORVO_KIVRA to the built libkivra.so (and ORVO_REGISTRY_DIR to a scratch folder)\n");
        return 2;
    }
    // At 96 dpi a pixel is 1440 / 96 = 15 twips, the factor frmAlbum uses, so this must come
    // before a form is made.
    Screen().SetLogicalDpiForTesting(96);
    if (argc >= 3 && std::string(argv[1]) == "--show") {
        std::vector<long> rows;
        // Rows start at the seventh argument, after the width and height, which count only as a
        // pair: with just one of them the window is 620 x 480.
        for (int a = 6; a < argc; ++a) rows.push_back(std::atol(argv[a]));
        return Show(argv[2], argc >= 4 ? std::atoi(argv[3]) : 5, argc >= 6 ? std::atoi(argv[4]) : 620,
                    argc >= 6 ? std::atoi(argv[5]) : 480, rows);
    }
    // A count of zero or one that is not a number becomes 1; without a count the default of 5
    // holds.
    const int rounds = argc >= 3 && std::string(argv[1]) == "--rounds" ? std::max(1, std::atoi(argv[2])) : 5;
    return Bench(rounds);
}
