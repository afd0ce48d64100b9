// The clipboard on QClipboard. CF_DIB travels as an image (for other
// programs) and as the raw packed DIB ("application/x-orvo-dib", exact for
// ours); registered formats as "application/x-orvo-<name>"; text as text.
// Handles given to SetClipboardData belong to the clipboard; handles from
// GetClipboardData too, valid until the clipboard changes.
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include "platform/win32/casefold.h"
#include "platform/win32/dib_stride.h"
#include "platform/win32/gdi_internal.h"
#include "platform/win32/qtapp.h"
#include "platform/win32/window_internal.h"

namespace orvo {
namespace {

// Ids from here up are registered formats and have an entry in names; lower ids are the predefined
// CF_ values.
constexpr UINT kFirstRegistered = 0xC000;
const QString kPrefix = QStringLiteral("application/x-orvo-");

// The one clipboard state of the process. Handles in pending are owned here until publish or
// EmptyClipboard frees them, those in handedOut until dropHandedOut does.
struct ClipState {
    bool open = false;
    HWND openBy = 0;
    HWND owner = 0;
    // True from EmptyClipboard until CloseClipboard has acted on it. Meanwhile the system
    // clipboard still holds the old contents, so readers must treat them as gone and publish must
    // not carry them over.
    bool emptied = false;
    std::vector<std::pair<UINT, HANDLE>> pending;  // set since EmptyClipboard, in order
    std::map<UINT, HANDLE> handedOut;              // made for GetClipboardData
    std::map<std::u16string, UINT> byName;         // folded name -> format
    std::map<UINT, std::u16string> names;
    bool watching = false;
};

ClipState& clip() {
    static ClipState s;
    return s;
}

// Null when there is no GUI application to ask, so each caller tests the result before using it.
QClipboard* board() {
    if (!EnsureGuiApplication()) return nullptr;
    return QGuiApplication::clipboard();
}

// The format decides which call frees a handle: bitmaps and palettes are GDI objects, enhanced
// metafiles have their own call, and the rest is global memory.
void freeHandle(UINT format, HANDLE h) {
    if (!h) return;
    if (format == CF_BITMAP || format == CF_PALETTE) DeleteObject(h);
    else if (format == CF_ENHMETAFILE) DeleteEnhMetaFile(h);
    else GlobalFree(h);
}

// Handles a caller still keeps from GetClipboardData are dead after this.
void dropHandedOut() {
    for (auto& [f, h] : clip().handedOut) freeHandle(f, h);
    clip().handedOut.clear();
}

// Connects once for the process. The flag is set only when a clipboard was there, so a failed
// attempt is repeated at the next OpenClipboard.
void watch() {
    auto& s = clip();
    if (s.watching) return;
    if (QClipboard* b = board()) {
        s.watching = true;
        // Another program took the clipboard: what we handed out is stale.
        QObject::connect(b, &QClipboard::dataChanged, b, [] { dropHandedOut(); });
    }
}

// Takes a deep copy of the whole block, which lets publish free the handle afterwards. A block
// that cannot be locked gives an empty array.
QByteArray globalBytes(HANDLE h) {
    SIZE_T n = GlobalSize(h);
    const void* p = GlobalLock(h);
    if (!p) return {};
    QByteArray out(static_cast<const char*>(p), qsizetype(n));
    GlobalUnlock(h);
    return out;
}

// The block is moveable, so the handle is not a pointer and has to be locked for the copy.
// Ownership goes to the caller.
HGLOBAL globalFrom(const void* data, size_t n) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, n);
    if (!h) return 0;
    if (void* p = GlobalLock(h)) {
        if (n) std::memcpy(p, data, n);
        GlobalUnlock(h);
    }
    return h;
}

std::u16string formatName(UINT f) {
    auto it = clip().names.find(f);
    return it == clip().names.end() ? std::u16string() : it->second;
}

// Gives the private type a format travels under; available() parses it back. CF_UNICODETEXT (13)
// becomes "application/x-orvo-cf13", and a format registered as "Foo" becomes
// "application/x-orvo-Foo".
QString mimeOf(UINT f) {
    if (f == CF_DIB) return kPrefix + QStringLiteral("dib");
    if (f >= kFirstRegistered) return kPrefix + QString::fromStdU16String(formatName(f));
    return kPrefix + QStringLiteral("cf%1").arg(f);
}

// A packed DIB (header, colours or masks, pixels) to an image, through a DIB
// section so the GDI's own conversion is used. Null for anything malformed.
QImage imageFromPackedDib(const QByteArray& dib) {
    if (dib.size() < qsizetype(sizeof(BITMAPINFOHEADER))) return {};
    BITMAPINFOHEADER h;
    std::memcpy(&h, dib.constData(), sizeof h);
    // A negative height means rows stored top-down, so both signs pass. The bounds keep abs()
    // defined and the size sums small: at most 262140 bytes a row times 65535 rows, well inside a
    // 64-bit size_t.
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biSize > size_t(dib.size()) || h.biWidth <= 0 || h.biHeight == 0 ||
        h.biWidth > 65535 || h.biHeight > 65535 || h.biHeight < -65535 || h.biPlanes != 1)
        return {};
    if (h.biCompression != BI_RGB && h.biCompression != BI_BITFIELDS) return {};
    WORD bpp = h.biBitCount;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return {};
    // A zero biClrUsed means the full table: 2, 16 or 256 colours for 1, 4 or 8 bits. Larger
    // counts are cut to that, which also keeps the copy into info within its 256 entries.
    size_t colours = bpp <= 8 ? (h.biClrUsed ? std::min<size_t>(h.biClrUsed, size_t(1) << bpp) : size_t(1) << bpp) : 0;
    size_t masks = h.biCompression == BI_BITFIELDS ? 3 : 0;
    // V4/V5 headers hold the masks inside themselves.
    size_t maskOffset = h.biSize == sizeof(BITMAPINFOHEADER) ? sizeof(BITMAPINFOHEADER) : 40;
    // Pixels start after header, masks and colours. A 100 by 50 image of 8 bits with a 40-byte
    // header and a full table has tableEnd 40 + 1024 = 1064 and needs 1064 + 5000 = 6064 bytes.
    size_t tableEnd = h.biSize + (h.biSize == sizeof(BITMAPINFOHEADER) ? masks * 4 : 0) + colours * 4;
    // Above 8 bits the colours are only a hint for palette displays, but they still lie before the
    // pixels and must be stepped over.
    if (bpp > 8 && h.biClrUsed) tableEnd += size_t(std::min<DWORD>(h.biClrUsed, 256)) * 4;
    size_t stride = size_t(orvo::DibRowStride(h.biWidth, bpp));
    size_t rows = size_t(std::abs(h.biHeight));
    // The first test has to come first: with tableEnd past the end, the unsigned subtraction in
    // the second would wrap to a huge number.
    if (tableEnd > size_t(dib.size()) || stride * rows > size_t(dib.size()) - tableEnd) return {};
    // Room for the plain header, 256 colours and three masks. The zero fill makes colours the
    // source does not give black.
    std::vector<uint8_t> info(sizeof(BITMAPINFOHEADER) + 256 * 4 + 12, 0);
    BITMAPINFOHEADER ih = h;
    // Whatever header the source had, the copy claims the 40-byte one, because masks or colours
    // are placed directly behind it.
    ih.biSize = sizeof(BITMAPINFOHEADER);
    std::memcpy(info.data(), &ih, sizeof ih);
    if (masks) std::memcpy(info.data() + sizeof ih, dib.constData() + maskOffset, 12);
    if (colours) std::memcpy(info.data() + sizeof ih, dib.constData() + h.biSize, colours * 4);
    void* bits = nullptr;
    HBITMAP bm = CreateDIBSection(0, reinterpret_cast<BITMAPINFO*>(info.data()), DIB_RGB_COLORS, &bits, 0, 0);
    if (!bm || !bits) return {};
    // The sign of the height was kept in the header, so the section has the source's row order and
    // the rows can be copied as one block.
    std::memcpy(bits, dib.constData() + tableEnd, stride * rows);
    QImage img = ImageFromBitmap(bm);
    DeleteObject(bm);
    return img;
}

// An image to a 24-bit bottom-up packed DIB, the form every reader takes.
QByteArray packedDibFromImage(const QImage& src) {
    // This format has one 32-bit QRgb for each pixel, which the scan line cast below relies on.
    QImage img = src.convertToFormat(QImage::Format_RGB32);
    if (img.isNull()) return {};
    size_t stride = size_t(orvo::DibRowStride(img.width(), 24));
    BITMAPINFOHEADER h{};
    h.biSize = sizeof h;
    h.biWidth = img.width();
    h.biHeight = img.height();
    h.biPlanes = 1;
    h.biBitCount = 24;
    h.biCompression = BI_RGB;
    h.biSizeImage = DWORD(stride * size_t(img.height()));
    h.biXPelsPerMeter = h.biYPelsPerMeter = 3780;
    // The zero fill also covers the padding at the end of each row: a width of 3 has 9 colour
    // bytes and 3 of padding.
    QByteArray out(qsizetype(sizeof h + h.biSizeImage), '\0');
    std::memcpy(out.data(), &h, sizeof h);
    auto* px = reinterpret_cast<uint8_t*>(out.data()) + sizeof h;
    for (int y = 0; y < img.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(img.constScanLine(img.height() - 1 - y));
        uint8_t* d = px + size_t(y) * stride;
        for (int x = 0; x < img.width(); ++x) {
            // A 24-bit DIB stores blue, green, red.
            d[x * 3] = uint8_t(qBlue(line[x]));
            d[x * 3 + 1] = uint8_t(qGreen(line[x]));
            d[x * 3 + 2] = uint8_t(qRed(line[x]));
        }
    }
    return out;
}

// Puts what was set since EmptyClipboard on the system clipboard.
void publish() {
    auto& s = clip();
    QClipboard* b = board();
    if (!b) return;
    auto* mime = new QMimeData;
    // setMimeData replaces everything, so data set without an EmptyClipboard before it is added to
    // a copy of the old formats.
    if (!s.emptied)
        if (const QMimeData* old = b->mimeData())
            for (const QString& f : old->formats()) mime->setData(f, old->data(f));
    // Order matters where formats share a slot: CF_TEXT and CF_UNICODETEXT both end in setText,
    // and the one set last stays.
    for (auto& [f, h] : s.pending) {
        if (f == CF_BITMAP) {
            QImage img = ImageFromBitmap(h);
            if (!img.isNull()) {
                // The bitmap goes out twice, as an image for other programs and as a packed DIB so
                // that a later request for CF_DIB finds one ready.
                mime->setImageData(img);
                mime->setData(mimeOf(CF_DIB), packedDibFromImage(img));
            }
            continue;
        }
        QByteArray bytes = globalBytes(h);
        if (f == CF_TEXT || f == CF_OEMTEXT) {
            mime->setText(QString::fromStdU16String(
                WideFromAnsi(bytes.constData(), int(qstrnlen(bytes.constData(), uint(bytes.size()))))));
        } else if (f == CF_UNICODETEXT) {
            auto* p = reinterpret_cast<const char16_t*>(bytes.constData());
            // The text ends at its terminator or at the end of the block, whichever comes first,
            // so an unterminated block is not read past its end.
            size_t n = 0, max = size_t(bytes.size()) / 2;
            while (n < max && p[n]) ++n;
            mime->setText(QString::fromUtf16(p, qsizetype(n)));
        } else if (f == CF_DIB) {
            mime->setData(mimeOf(CF_DIB), bytes);
            // A DIB that does not parse still travels as raw bytes; only the image for other
            // programs is left out.
            QImage img = imageFromPackedDib(bytes);
            if (!img.isNull()) mime->setImageData(img);
        } else {
            mime->setData(mimeOf(f), bytes);
        }
    }
    // The bytes were copied above and the handles belong to the clipboard, so they are freed here.
    for (auto& [f, h] : s.pending) freeHandle(f, h);
    s.pending.clear();
    s.emptied = false;
    dropHandedOut();
    // The clipboard takes ownership of mime and discards the previous data, which is why the old
    // formats had to be copied first.
    b->setMimeData(mime);
}

// Lists each format once: pending ones in the order they were set, then our private types, then
// those that can be made from an image or text. EnumClipboardFormats walks this order.
std::vector<UINT> available() {
    auto& s = clip();
    std::vector<UINT> out;
    auto add = [&](UINT f) {
        if (std::find(out.begin(), out.end(), f) == out.end()) out.push_back(f);
    };
    for (auto& [f, h] : s.pending) add(f);
    // After EmptyClipboard the system's contents no longer count, though they are still there
    // until the close.
    if (s.emptied) return out;
    QClipboard* b = board();
    const QMimeData* m = b ? b->mimeData() : nullptr;
    if (!m) return out;
    for (const QString& name : m->formats()) {
        if (!name.startsWith(kPrefix)) continue;
        // Undoes mimeOf: "cf13" gives 13. Other names are registered on sight, so a format from
        // another process gets an id in this one.
        QString rest = name.mid(kPrefix.size());
        if (rest == QLatin1String("dib")) add(CF_DIB);
        else if (rest.startsWith(QLatin1String("cf")) && rest.mid(2).toUInt()) add(rest.mid(2).toUInt());
        else if (UINT f = RegisterClipboardFormatW(rest.toStdU16String().c_str())) add(f);
    }
    if (m->hasImage()) {
        add(CF_DIB);
        add(CF_BITMAP);
    }
    if (m->hasText()) {
        add(CF_UNICODETEXT);
        add(CF_TEXT);
        add(CF_OEMTEXT);
    }
    return out;
}

// Makes a new handle from the system clipboard's contents, or 0 when they cannot supply the
// format. GetClipboardData stores the result and so owns it.
HANDLE render(UINT f) {
    QClipboard* b = board();
    const QMimeData* m = b ? b->mimeData() : nullptr;
    if (!m) return 0;
    if (f == CF_DIB) {
        // The raw DIB comes first because it is exact; converting the image would turn it into 24
        // bits.
        QByteArray bytes = m->data(mimeOf(CF_DIB));
        if (bytes.isEmpty() && m->hasImage()) bytes = packedDibFromImage(qvariant_cast<QImage>(m->imageData()));
        return bytes.isEmpty() ? 0 : globalFrom(bytes.constData(), size_t(bytes.size()));
    }
    if (f == CF_BITMAP) {
        QImage img =
            m->hasImage() ? qvariant_cast<QImage>(m->imageData()) : imageFromPackedDib(m->data(mimeOf(CF_DIB)));
        return img.isNull() ? 0 : BitmapFromImage(img);
    }
    if (f == CF_UNICODETEXT && m->hasText()) {
        std::u16string t = m->text().toStdU16String();
        // The size includes the terminator: "Hi" takes (2 + 1) * 2 = 6 bytes.
        return globalFrom(t.c_str(), (t.size() + 1) * 2);
    }
    if ((f == CF_TEXT || f == CF_OEMTEXT) && m->hasText()) {
        std::string t = AnsiFromWide(m->text().toStdU16String());
        return globalFrom(t.c_str(), t.size() + 1);
    }
    QString name = mimeOf(f);
    if (!m->hasFormat(name)) return 0;
    QByteArray bytes = m->data(name);
    return globalFrom(bytes.constData(), size_t(bytes.size()));
}

bool requireOpen() {
    if (clip().open) return true;
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return false;
}

}  // namespace
}  // namespace orvo

using namespace orvo;

BOOL OpenClipboard(HWND owner) {
    auto& s = clip();
    if (owner && !GetWindowObject(owner)) return FALSE;
    // The window that has the clipboard open may open it again; another one, or a null owner in
    // its place, is refused until CloseClipboard.
    if (s.open && s.openBy != owner) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (!board()) return FALSE;
    // Watching starts before anything can be handed out, so a change by another program always
    // finds the handles to drop.
    watch();
    s.open = true;
    s.openBy = owner;
    return TRUE;
}

BOOL CloseClipboard() {
    auto& s = clip();
    if (!requireOpen()) return FALSE;
    // An open and close that only read leave the system clipboard untouched. Emptied with nothing
    // set clears it, and anything set goes through publish.
    if (s.emptied || !s.pending.empty()) {
        if (s.emptied && s.pending.empty()) {
            if (QClipboard* b = board()) b->clear();
            s.emptied = false;
            dropHandedOut();
        } else {
            publish();
        }
    }
    s.open = false;
    s.openBy = 0;
    return TRUE;
}

BOOL EmptyClipboard() {
    auto& s = clip();
    if (!requireOpen()) return FALSE;
    // Kept before owner is overwritten, since the old owner is told only after the state has
    // changed.
    HWND previous = s.owner;
    for (auto& [f, h] : s.pending) freeHandle(f, h);
    s.pending.clear();
    dropHandedOut();
    s.emptied = true;
    s.owner = s.openBy;
    // The message goes out last, so a handler that calls back in finds the clipboard already
    // emptied. A window that took it from itself, or no longer exists, gets none.
    if (previous && previous != s.owner && FindWindowObject(previous))
        SendMessageInternal(previous, WM_DESTROYCLIPBOARD, 0, 0, true);
    return TRUE;
}

HANDLE SetClipboardData(UINT format, HANDLE mem) {
    auto& s = clip();
    if (!requireOpen()) return 0;
    if (!format || !mem) {
        // Delayed rendering (a null handle) is not offered.
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    bool gdiHandle = format == CF_BITMAP || format == CF_PALETTE || format == CF_ENHMETAFILE;
    // Global memory of size 0 counts as a bad handle; GDI handles have no such size to test.
    if (!gdiHandle && !GlobalSize(mem)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    for (auto it = s.pending.begin(); it != s.pending.end(); ++it) {
        if (it->first == format) {
            // Setting the same handle again must not free it, or the entry added below would hold
            // a dead handle.
            if (it->second != mem) freeHandle(format, it->second);
            // Replacing a format moves it to the end of the order. The loop has to stop here, as
            // erase invalidates the iterator.
            s.pending.erase(it);
            break;
        }
    }
    s.pending.emplace_back(format, mem);
    return mem;
}

HANDLE GetClipboardData(UINT format) {
    auto& s = clip();
    if (!requireOpen()) return 0;
    // Data set in this session is returned as the very handle that was given, before it is
    // published.
    for (auto& [f, h] : s.pending)
        if (f == format) return h;
    if (s.emptied) return 0;
    // Repeated requests get the same handle until the contents change, so callers do not pile up
    // copies.
    if (auto it = s.handedOut.find(format); it != s.handedOut.end()) return it->second;
    HANDLE h = render(format);
    if (h) s.handedOut[format] = h;
    return h;
}

BOOL IsClipboardFormatAvailable(UINT format) {
    auto v = available();
    return std::find(v.begin(), v.end(), format) != v.end();
}

UINT EnumClipboardFormats(UINT format) {
    if (!requireOpen()) return 0;
    auto v = available();
    // The end of the list and a failure both return 0; a last error of 0 tells the caller it was
    // the end.
    SetLastError(0);
    if (format == 0) return v.empty() ? 0 : v.front();
    auto it = std::find(v.begin(), v.end(), format);
    // The list is built anew at each call, so a format that has vanished since the last one ends
    // the walk.
    if (it == v.end() || ++it == v.end()) return 0;
    return *it;
}

int CountClipboardFormats() { return int(available().size()); }

UINT RegisterClipboardFormatW(LPCWSTR name) {
    if (!name || !*name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    auto& s = clip();
    // Names match without regard to case, while names keeps the first spelling, which mimeOf and
    // GetClipboardFormatNameA then use.
    std::u16string key = FoldCase(name);
    if (auto it = s.byName.find(key); it != s.byName.end()) return it->second;
    // Ids run from 0xC000 to 0xFFFE. Entries are never removed, so the count is also the next free
    // offset.
    if (s.names.size() >= 0x3FFF) return 0;
    UINT f = kFirstRegistered + UINT(s.names.size());
    s.byName[key] = f;
    s.names[f] = name;
    return f;
}

UINT RegisterClipboardFormatA(LPCSTR name) {
    if (!name || !*name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::u16string w = WideFromAnsi(name);
    return RegisterClipboardFormatW(w.c_str());
}

int GetClipboardFormatNameA(UINT format, LPSTR buffer, int size) {
    std::u16string n = formatName(format);
    if (n.empty() || !buffer || size <= 0) return 0;
    std::string a = AnsiFromWide(n);
    // Leaves room for the terminator: "Hello" into a buffer of 4 stores "Hel" and returns 3.
    size_t k = std::min(a.size(), size_t(size) - 1);
    std::memcpy(buffer, a.data(), k);
    buffer[k] = 0;
    return int(k);
}

// A window destroyed since it took the clipboard reads as no owner.
HWND GetClipboardOwner() { return FindWindowObject(clip().owner) ? clip().owner : 0; }
HWND GetOpenClipboardWindow() { return clip().open && FindWindowObject(clip().openBy) ? clip().openBy : 0; }
