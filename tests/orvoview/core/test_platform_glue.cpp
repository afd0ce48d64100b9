// The core services on the real platform: monitors of Qt's screens, forms,
// the clipboard and file-type icons (offscreen).
#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "orvoview/core/FileTypeIcons.h"
#include "orvoview/core/clsMonitors.h"
#include "orvoview/core/mdlFunction.h"
#include "orvoview/core/mdlMain.h"
#include "platform/forms/Screen.h"
#include "platform/win32/qtapp.h"
#include "platform/win32/winbase.h"
#include "platform/win32/winuser.h"

using namespace orvoview;
namespace forms = orvo::forms;

TEST(PlatformGlue, MonitorsOfTheScreensAndAFormCentredOnOne) {
    // Screens, forms and the clipboard need a running GUI application, so the test stops here if
    // none can be made.
    ASSERT_TRUE(orvo::EnsureGuiApplication());
    clsMonitors& list = Monitors();
    ASSERT_GE(list.Monitors.Count(), 1);
    // Monitors are numbered from 1, so the count asserted above is what makes Item(1) valid.
    const clsMonitor& first = list.Monitors.Item(1);
    EXPECT_GT(first.Width, 0);
    EXPECT_GT(first.Height, 0);

    auto form = forms::New<forms::Form>(forms::FormDesign{u"frmProbe", 3000, 2000, {}, {}});
    form->Load();
    FormAdapter adapter(*form);
    EXPECT_EQ(adapter.Name(), u"frmProbe");
    CenterForm(*form, nullptr, true);
    const double tpp = forms::Screen().TwipsPerPixelX();
    // Centred on the primary monitor's work area, whole twips apart from rounding.
    const double expectedLeft =
        tpp * first.Left + double((long(tpp * (first.WorkRight - first.WorkLeft)) - long(form->Width())) / 2);
    // Monitor bounds are in pixels and form sizes in twips, hence the factor tpp. With 15 twips
    // per pixel and a work area 1920 pixels wide starting at 0, a form of 3000 twips belongs at
    // (28800 - 3000) / 2 = 12900. One pixel of difference is allowed.
    EXPECT_NEAR(form->Left(), expectedLeft, tpp);
    auto viewer = forms::New<forms::Form>(forms::FormDesign{u"frmViewer", 1000, 1000, {}, {}});
    viewer->Load();
    FormAdapter viewerAdapter(*viewer);
    list.MaxFormOnCurrnetMonitor(viewerAdapter, adapter);
    EXPECT_NEAR(viewer->Width(), forms::Screen().Width(), tpp);
    viewer->Unload();
    form->Unload();
}

TEST(PlatformGlue, ADibGoesToTheClipboardAsCfDib) {
    ASSERT_TRUE(orvo::EnsureGuiApplication());
    // A 2 x 1 24-bit packed DIB: header, then one row padded to 8 bytes.
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = 2;
    header.biHeight = 1;
    header.biPlanes = 1;
    header.biBitCount = 24;
    // Pixels are stored blue, green, red: the first is pure red, the second pure green, and the
    // last two bytes are padding.
    const uint8_t row[8] = {0, 0, 255, 0, 255, 0, 0, 0};
    // The clipboard works with movable global memory, so the block is a handle that must be locked
    // to get a pointer.
    HGLOBAL dib = GlobalAlloc(GMEM_MOVEABLE, sizeof header + sizeof row);
    auto* p = static_cast<uint8_t*>(GlobalLock(dib));
    std::memcpy(p, &header, sizeof header);
    std::memcpy(p + sizeof header, row, sizeof row);
    GlobalUnlock(dib);
    // The clipboard takes over the block, so the test does not free it afterwards.
    ASSERT_TRUE(PutDibOnClipboard(0, dib));
    ASSERT_TRUE(OpenClipboard(0));
    // This handle still belongs to the clipboard: it is locked for reading and unlocked, but not
    // freed.
    HANDLE back = GetClipboardData(CF_DIB);
    ASSERT_NE(back, 0u);
    const auto* q = static_cast<const uint8_t*>(GlobalLock(back));
    ASSERT_NE(q, nullptr);
    BITMAPINFOHEADER got{};
    std::memcpy(&got, q, sizeof got);
    EXPECT_EQ(got.biWidth, 2);
    // A 24-bit DIB like this has no colour table, so pixels start right after the 40-byte header,
    // and red is the third byte, at offset 42.
    EXPECT_EQ(q[sizeof got + 2], 255);  // the first pixel's red
    GlobalUnlock(back);
    CloseClipboard();
    // No image: the clipboard is just emptied.
    ASSERT_TRUE(PutDibOnClipboard(0, 0));
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_DIB));
}

TEST(PlatformGlue, ImagesCopyThroughTheirWindowToEightBits) {
    ASSERT_TRUE(orvo::EnsureGuiApplication());
    struct Source : DibSource {
        long bits = 16;
        std::vector<std::string> calls;
        bool LoadImage() override { return calls.push_back("load"), true; }
        long ImageBitCount() override { return bits; }
        void SetWindowWidthCenter(long w, long c) override {
            calls.push_back("window " + std::to_string(w) + " " + std::to_string(c));
        }
        void Convert(long b) override { calls.push_back("convert " + std::to_string(b)); }
        // One 24-bit pixel takes 3 bytes, padded to a row of 4, which GMEM_ZEROINIT leaves black.
        HGLOBAL GetDib() override {
            calls.push_back("dib");
            BITMAPINFOHEADER h{};
            h.biSize = sizeof h, h.biWidth = 1, h.biHeight = 1, h.biPlanes = 1, h.biBitCount = 24;
            HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof h + 4);
            std::memcpy(GlobalLock(g), &h, sizeof h);
            GlobalUnlock(g);
            return g;
        }
    };
    Source grey;
    CopyImageToClipboard({false, 4, 1, 400, 40}, grey, 0);
    // A 16-bit image is windowed with the width and centre passed in, and only then reduced to 8
    // bits.
    EXPECT_EQ(grey.calls, (std::vector<std::string>{"load", "window 400 40", "convert 8", "dib"}));
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_DIB));
    Source colour;
    colour.bits = 24;
    CopyImageToClipboard({false, 1, 1, 400, 40}, colour, 0);
    // A 24-bit image is copied as it is, with no window and no conversion.
    EXPECT_EQ(colour.calls, (std::vector<std::string>{"load", "dib"}));
    Source multiFrame;
    CopyImageToClipboard({false, 4, 3, 0, 0}, multiFrame, 0);
    // Three frames instead of one: the copy is refused before the image is even loaded.
    EXPECT_TRUE(multiFrame.calls.empty());
    Source missing;
    CopyImageToClipboard({true, 0, 1, 0, 0}, missing, 0);
    EXPECT_TRUE(missing.calls.empty());
    // The colour copy had left a DIB there, so its absence shows that refused copies empty the
    // clipboard.
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_DIB));
}

TEST(PlatformGlue, OneIconPerExtension) {
    // An icon list in memory. Find answers 0 for an unknown key, so real indices start at 1.
    struct List : IconList {
        long Find(const String& key) override { return keys.count(key) ? keys[key] : 0; }
        long Add(const String& key, const orvo::forms::Picture& picture) override {
            EXPECT_FALSE(picture.IsEmpty());
            // The right side of an assignment is evaluated first, so size() does not yet count the
            // new key: the first icon gets 1, the second 2.
            return keys[key] = long(keys.size()) + 1;
        }
        std::map<String, long> keys;
    } list;
    // The folder, the base name and the case of the extension make no difference to the icon
    // chosen.
    const long first = FileTypeIconIndex(u"C:\\exam\\report.pdf", list);
    EXPECT_EQ(FileTypeIconIndex(u"other.pdf", list), first);
    EXPECT_EQ(FileTypeIconIndex(u"SCAN.PDF", list), first);
    EXPECT_NE(FileTypeIconIndex(u"movie.avi", list), first);
    EXPECT_EQ(list.keys.size(), 2u);
    // With no extension the whole name, in lower case, becomes the key.
    EXPECT_EQ(FileTypeKey(u"README"), u"readme");
}
