// The clipboard: a packed DIB and a private format round trip through
// QClipboard, as our programs and other programs see them.
#include "window_util.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <cstring>

using namespace wintest;

namespace {

class Clipboard : public WindowTest {
protected:
    // Copies n bytes into a new movable block. The caller owns it until SetClipboardData accepts
    // it; after that the clipboard does.
    static HGLOBAL Global(const void* data, size_t n) {
        HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, n);
        std::memcpy(GlobalLock(h), data, n);
        GlobalUnlock(h);
        return h;
    }
    // Copies the whole block out, so the result stays usable after the clipboard is closed. Its
    // length is GlobalSize, not a length read from the data.
    static std::vector<uint8_t> Bytes(HANDLE h) {
        const auto* p = static_cast<const uint8_t*>(GlobalLock(h));
        std::vector<uint8_t> v(p, p + GlobalSize(h));
        GlobalUnlock(h);
        return v;
    }
    // A 2x2 24-bit bottom-up DIB: bottom row red, green; top row blue, white.
    static std::vector<uint8_t> SmallDib() {
        BITMAPINFOHEADER h{};
        h.biSize = sizeof h;
        h.biWidth = 2;
        h.biHeight = 2;
        h.biPlanes = 1;
        h.biBitCount = 24;
        h.biSizeImage = 16;
        // A row is 2 * 3 = 6 bytes, padded to a multiple of four: 8. Two rows make the 16 bytes
        // after the header.
        std::vector<uint8_t> v(sizeof h + 16, 0);
        std::memcpy(v.data(), &h, sizeof h);
        // Pixels are in B, G, R order, so 0, 0, 255 is red. The two zeros that end each row are
        // padding.
        const uint8_t px[16] = {0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 255, 255, 255, 0, 0};
        std::memcpy(v.data() + sizeof h, px, 16);
        return v;
    }
};

TEST_F(Clipboard, DibGoesOutAsAnImageAndComesBackByteForByte) {
    HWND w = Top();
    auto dib = SmallDib();
    ASSERT_TRUE(OpenClipboard(w));
    ASSERT_TRUE(EmptyClipboard());
    HGLOBAL h = Global(dib.data(), dib.size());
    EXPECT_EQ(SetClipboardData(CF_DIB, h), h);  // the clipboard owns it now
    ASSERT_TRUE(CloseClipboard());

    // Another program sees a picture.
    QImage img = QGuiApplication::clipboard()->image();
    // QImage counts rows from the top, so the red and green row that the DIB stores first is y = 1
    // here.
    ASSERT_EQ(img.size(), QSize(2, 2));
    EXPECT_EQ(QColor(img.pixel(0, 1)), QColor(255, 0, 0));
    EXPECT_EQ(QColor(img.pixel(1, 1)), QColor(0, 255, 0));
    EXPECT_EQ(QColor(img.pixel(0, 0)), QColor(0, 0, 255));

    // Asking for a format needs no open clipboard; fetching the data below does.
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_DIB));
    ASSERT_TRUE(OpenClipboard(w));
    HANDLE back = GetClipboardData(CF_DIB);
    ASSERT_NE(back, 0u);
    EXPECT_EQ(Bytes(back), dib);
    std::vector<UINT> formats;
    // Zero starts the enumeration, the last format found continues it, and a zero result ends it.
    for (UINT f = EnumClipboardFormats(0); f; f = EnumClipboardFormats(f)) formats.push_back(f);
    EXPECT_NE(std::find(formats.begin(), formats.end(), UINT(CF_DIB)), formats.end());
    CloseClipboard();
}

TEST_F(Clipboard, AnImageFromAnotherProgramBecomesA24BitDib) {
    QImage img(3, 2, QImage::Format_RGB32);
    img.fill(QColor(10, 20, 30));
    img.setPixel(2, 0, qRgb(200, 100, 50));
    QGuiApplication::clipboard()->setImage(img);
    // No window is named here: reading needs no owner, unlike the tests that empty the clipboard
    // and fill it.
    ASSERT_TRUE(OpenClipboard(0));
    HANDLE h = GetClipboardData(CF_DIB);
    ASSERT_NE(h, 0u);
    auto v = Bytes(h);
    ASSERT_GE(v.size(), sizeof(BITMAPINFOHEADER) + 16);
    BITMAPINFOHEADER bi;
    std::memcpy(&bi, v.data(), sizeof bi);
    EXPECT_EQ(bi.biWidth, 3);
    EXPECT_EQ(bi.biHeight, 2);
    EXPECT_EQ(bi.biBitCount, 24);
    // Top row is stored last; its third pixel in B, G, R order.
    const uint8_t* top = v.data() + sizeof bi + 12;
    // A row is 3 * 3 = 9 bytes, padded to 12, so the top row begins 12 bytes after the header and
    // its third pixel at byte 2 * 3 = 6.
    EXPECT_EQ(top[6], 50);
    EXPECT_EQ(top[7], 100);
    EXPECT_EQ(top[8], 200);
    EXPECT_EQ(GetClipboardData(CF_DIB), h);  // the same handle until the clipboard changes
    CloseClipboard();
}

TEST_F(Clipboard, RegisteredFormatTravelsAsPrivateMimeType) {
    UINT f = RegisterClipboardFormatA("Pelk32WB");
    // Registered formats have numbers from 0xC000 up, which keeps them apart from the predefined
    // ones such as CF_DIB.
    ASSERT_GE(f, 0xC000u);
    EXPECT_EQ(RegisterClipboardFormatA("pelk32wb"), f);  // names compare without case
    EXPECT_NE(RegisterClipboardFormatA("Other"), f);
    EXPECT_EQ(RegisterClipboardFormatA(""), 0u);
    // Zeros inside the data catch code that treats it as a string. sizeof counts the final zero
    // too, so 19 bytes travel.
    const char payload[] = "objects\0with\0nulls";
    HWND w = Top();
    ASSERT_TRUE(OpenClipboard(w));
    EmptyClipboard();
    SetClipboardData(f, Global(payload, sizeof payload));
    CloseClipboard();
    const QMimeData* m = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->data(QStringLiteral("application/x-orvo-Pelk32WB")), QByteArray(payload, sizeof payload));
    EXPECT_TRUE(IsClipboardFormatAvailable(f));
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_DIB));
    ASSERT_TRUE(OpenClipboard(w));
    HANDLE h = GetClipboardData(f);
    ASSERT_NE(h, 0u);
    auto v = Bytes(h);
    // Compares the payload's own length only, so a block that was rounded up would still match.
    EXPECT_EQ(std::memcmp(v.data(), payload, sizeof payload), 0);
    CloseClipboard();
}

TEST_F(Clipboard, CallsOutsideAnOpenClipboardFail) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 4);
    // Cleared first, so that the error checked below can only come from SetClipboardData.
    SetLastError(0);
    EXPECT_EQ(SetClipboardData(CF_DIB, h), 0u);
    EXPECT_EQ(GetLastError(), ERROR_CLIPBOARD_NOT_OPEN);
    EXPECT_EQ(GetClipboardData(CF_DIB), 0u);
    EXPECT_FALSE(EmptyClipboard());
    EXPECT_FALSE(CloseClipboard());
    GlobalFree(h);  // never taken, still the caller's
    HWND a = Top(), b = Top();
    ASSERT_TRUE(OpenClipboard(a));
    EXPECT_FALSE(OpenClipboard(b));  // one opener at a time
    EXPECT_EQ(GetOpenClipboardWindow(), a);
    CloseClipboard();
    // A handle whose window is destroyed cannot open the clipboard, even though the clipboard is
    // free at this point.
    HWND gone = Top();
    DestroyWindow(gone);
    EXPECT_FALSE(OpenClipboard(gone));
}

TEST_F(Clipboard, TextComesInBothForms) {
    QGuiApplication::clipboard()->setText(QStringLiteral("µm"));
    ASSERT_TRUE(OpenClipboard(0));
    HANDLE wide = GetClipboardData(CF_UNICODETEXT);
    HANDLE ansi = GetClipboardData(CF_TEXT);
    ASSERT_NE(wide, 0u);
    ASSERT_NE(ansi, 0u);
    // Both handles were fetched before either was read: asking for the second form must not spoil
    // the first.
    EXPECT_EQ(std::u16string(static_cast<const char16_t*>(GlobalLock(wide))), u"µm");
    GlobalUnlock(wide);
    // The micro sign is the single byte B5 in this code page. The escape ends there because m is
    // not a hex digit.
    EXPECT_STREQ(static_cast<const char*>(GlobalLock(ansi)), "\xB5m");  // Windows-1252
    GlobalUnlock(ansi);
    CloseClipboard();
}

}  // namespace
