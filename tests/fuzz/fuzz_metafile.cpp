// Metafile parsing and playback: the input as an enhanced metafile played into
// a 32-bit DIB section, and as an old-style (possibly placeable) metafile read
// record by record.
#include "fuzz_support.h"
#include "kivra/overlay/CMetafile.h"
#include "platform/win32/qtapp.h"
#include "platform/win32/windows.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool gui = orvo::EnsureGuiApplication();
    (void)gui;
    if (size > (1u << 20)) return 0;
    if (HENHMETAFILE emf = SetEnhMetaFileBits(UINT(size), data)) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = 64;
        info.bmiHeader.biHeight = 48;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        HDC dc = CreateCompatibleDC(0);
        HBITMAP bmp = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, 0, 0);
        HGDIOBJ old = SelectObject(dc, bmp);
        const RECT frame{0, 0, 64, 48};
        PlayEnhMetaFile(dc, emf, &frame);
        SelectObject(dc, old);
        DeleteObject(bmp);
        DeleteDC(dc);
        DeleteEnhMetaFile(emf);
    }
    const std::string path = fuzz::WriteInput(data, size, ".wmf");
    if (!path.empty()) {
        CMetafile wmf(path.c_str());
        for (int32_t i = 0; i < wmf.GetObjectCount(); ++i) (void)wmf.GetObjectAt(i);
    }
    return 0;
}
