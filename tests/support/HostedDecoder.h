// A decoder over a hosted imaging control for runs where the program's
// imaging-control wrapper cannot make its hidden form: the control's own
// Load, and a 1x1 stand-in image for a file that does not load.
#pragma once

#include "orvoview/viewer/engine/OleCell.h"
#include "platform/win32/winbase.h"
#include "platform/win32/wingdi.h"

namespace orvo_test {

struct HostedDecoder : orvoview::viewer::IImageDecoder {
    std::unique_ptr<orvoview::viewer::OleCell> view = orvoview::viewer::MakeHostedCell();
    orvoview::viewer::ICell& View() override { return *view; }
    bool LoadImage(orvoview::clsImage& image) override { return LoadImageTo(*view, image, false); }
    bool LoadImageTo(orvoview::viewer::ICell& cell, orvoview::clsImage& image, bool) override {
        auto& ole = dynamic_cast<orvoview::viewer::OleCell&>(cell);
        try {
            ole.Control().Call(u"Load", {orvo::com::Variant(std::u16string_view(image.FileName))});
            return true;
        } catch (const orvo::forms::RuntimeError&) {
            ole.Clear();
            HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(BITMAPINFOHEADER) + 4);
            auto* h = static_cast<BITMAPINFOHEADER*>(GlobalLock(mem));
            h->biSize = sizeof(BITMAPINFOHEADER), h->biWidth = 1, h->biHeight = 1, h->biPlanes = 1, h->biBitCount = 24;
            GlobalUnlock(mem);
            ole.LoadDib(mem);
            return false;
        }
    }
    orvoview::String GetModality2(const orvoview::clsImage&) override { return u"CT"; }
};

inline std::unique_ptr<orvoview::viewer::IImageDecoder> MakeDecoder() {
    try {
        return std::make_unique<orvoview::viewer::VImageDecoder>();
    } catch (const orvo::forms::RuntimeError&) {
        return std::make_unique<HostedDecoder>();
    }
}

}  // namespace orvo_test
