// Test DIBs built by hand (independently of the library's own layout code),
// with sentinel bytes in the row padding, and round trips through PNM files
// for ImageMagick and DCMTK oracles.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/win32/wintypes.h"

namespace dibtest {

// A mix of ones and zeros, so that overwriting padding with 0x00 or 0xFF is noticed.
constexpr uint8_t kPad = 0xA5;

// A packed DIB in a vector: 40-byte header, gray colour table for <= 8 bits,
// rows padded to 4 bytes, bottom-up unless topDown.
class TestDib {
public:
    // Lays out header, table and rows in one zeroed block. For 5 x 4 at 8 bits the stride is 8 and
    // the table has 256 entries, which gives 40 + 1024 + 32 = 1096 bytes.
    TestDib(int width, int height, int bits, bool topDown = false)
        : w_(width), h_(height), bits_(bits), topDown_(topDown) {
        stride_ = ((width * bits + 31) / 32) * 4;
        colours_ = bits <= 8 ? (1 << bits) : 0;
        block_.assign(40 + 4 * size_t(colours_) + size_t(stride_) * height, 0);
        auto& h = info()->bmiHeader;
        h.biSize = 40;
        h.biWidth = width;
        // A negative height is how a DIB header says that the first row in memory is the top one.
        h.biHeight = topDown ? -height : height;
        h.biPlanes = 1;
        h.biBitCount = WORD(bits);
        h.biCompression = BI_RGB;
        h.biSizeImage = DWORD(stride_ * height);
        for (int i = 0; i < colours_; ++i) {
            // An even ramp from black to white: 4 bits step by 255 / 15 = 17, and 1 bit gives 0
            // and 255. The test on colours_ keeps the divisor from being zero.
            BYTE v = BYTE(colours_ > 1 ? i * 255 / (colours_ - 1) : 0);
            table()[i] = RGBQUAD{v, v, v, 0};
        }
        // Comes last because it needs the stride and the zeroed block. Pixels stay 0; only the
        // padding gets the sentinel.
        FillPadding();
    }

    // The pointers returned here and below point into block_, which keeps its size after
    // construction. Their offsets come from the constructor's values, so a test may change header
    // fields such as biClrUsed without moving the table or the pixels.
    BITMAPINFO* info() { return reinterpret_cast<BITMAPINFO*>(block_.data()); }
    RGBQUAD* table() { return reinterpret_cast<RGBQUAD*>(block_.data() + 40); }
    BYTE* bits() { return block_.data() + 40 + 4 * size_t(colours_); }
    int width() const { return w_; }
    int height() const { return h_; }
    int stride() const { return stride_; }
    int bitCount() const { return bits_; }
    const std::vector<uint8_t>& block() const { return block_; }

    // Image row y counted from the top.
    BYTE* row(int y) { return bits() + size_t(stride_) * (topDown_ ? y : h_ - 1 - y); }

    // Pixel value: index/nibble/bit, 16-bit sample, 0xRRGGBB for 24, word for 32.
    uint32_t Get(int x, int y) {
        BYTE* r = row(y);
        switch (bits_) {
        // The leftmost pixel is the highest bit: x = 0 reads bit 7 and x = 7 reads bit 0.
        case 1: return (r[x / 8] >> (7 - x % 8)) & 1;
        // Even columns sit in the high nibble, so a byte 0x12 holds 1 and then 2.
        case 4: return (x % 2) ? (r[x / 2] & 15) : (r[x / 2] >> 4);
        case 8: return r[x];
        case 16: return uint32_t(r[2 * x]) | (uint32_t(r[2 * x + 1]) << 8);
        // The bytes are stored as blue, green, red and are put together as 0xRRGGBB, which is the
        // reverse of COLORREF's order.
        case 24: return uint32_t(r[3 * x]) | (uint32_t(r[3 * x + 1]) << 8) | (uint32_t(r[3 * x + 2]) << 16);
        case 32: {
            uint32_t v;
            std::memcpy(&v, r + 4 * x, 4);
            return v;
        }
        }
        return 0;
    }
    // Writes only the bits of this pixel: neighbours that share its byte survive, and excess high
    // bits of v are cut off. There is no range check, so x and y must lie inside the image.
    void Set(int x, int y, uint32_t v) {
        BYTE* r = row(y);
        switch (bits_) {
        // For x = 2 this clears mask 0x20 and puts the new bit in at shift 5.
        case 1: r[x / 8] = BYTE((r[x / 8] & ~(0x80 >> (x % 8))) | ((v & 1) << (7 - x % 8))); break;
        case 4:
            r[x / 2] = (x % 2) ? BYTE((r[x / 2] & 0xF0) | (v & 15)) : BYTE((r[x / 2] & 0x0F) | ((v & 15) << 4));
            break;
        case 8: r[x] = BYTE(v); break;
        case 16:
            r[2 * x] = BYTE(v);
            r[2 * x + 1] = BYTE(v >> 8);
            break;
        case 24:
            r[3 * x] = BYTE(v);
            r[3 * x + 1] = BYTE(v >> 8);
            r[3 * x + 2] = BYTE(v >> 16);
            break;
        case 32: std::memcpy(r + 4 * x, &v, 4); break;
        }
    }
    template <class Fn>
    void Fill(Fn&& fn) {
        // Visits pixels from the top row down, left to right. Set leaves padding alone, so the
        // sentinels survive a fill.
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x) Set(x, y, uint32_t(fn(x, y)));
    }

    // Padding bytes (and padding bits of the last byte of sub-byte rows).
    void FillPadding() {
        int used = (w_ * bits_ + 7) / 8;
        for (int y = 0; y < h_; ++y) {
            BYTE* r = row(y);
            for (int i = used; i < stride_; ++i) r[i] = kPad;
            int rest = (w_ * bits_) % 8;
            // Three 4-bit pixels use 12 bits, so used = 2 and rest = 4. The high nibble of the
            // second byte is a pixel and is kept; the low nibble becomes 5, the low half of kPad.
            if (rest) r[used - 1] = BYTE((r[used - 1] & (0xFF00 >> rest)) | (kPad & (0xFF >> rest)));
        }
    }
    // Uses the same arithmetic as FillPadding, and the two must change together. Call it after an
    // operation to see whether it wrote beyond the last pixel of a row.
    bool PaddingIntact() {
        int used = (w_ * bits_ + 7) / 8;
        for (int y = 0; y < h_; ++y) {
            BYTE* r = row(y);
            for (int i = used; i < stride_; ++i)
                if (r[i] != kPad) return false;
            int rest = (w_ * bits_) % 8;
            if (rest && (r[used - 1] & (0xFF >> rest)) != (kPad & (0xFF >> rest))) return false;
        }
        return true;
    }

private:
    int w_, h_, bits_;
    bool topDown_;
    int stride_ = 0;
    int colours_ = 0;
    std::vector<uint8_t> block_;
};

// ---- Oracle tools ---------------------------------------------------------

inline bool HaveTool(const char* path) { return std::filesystem::exists(path); }

// A folder for oracle files, removed when the test program ends.
inline std::string TempDir() {
    struct Folder {
        // The process id keeps test programs that run at the same time out of each other's
        // folders.
        std::filesystem::path path =
            std::filesystem::temp_directory_path() / ("kivra_image_test_" + std::to_string(::getpid()));
        ~Folder() {
            // With an error code remove_all reports a failed deletion there instead of throwing a
            // filesystem error out of a destructor.
            std::error_code ec;
            std::filesystem::remove_all(path, ec);
        }
    };
    static Folder folder;
    // Done on each call, so the folder comes back if a test removed it; an existing one is no
    // error.
    std::filesystem::create_directories(folder.path);
    return folder.path.string();
}

// Returns the status from std::system, 0 when the command succeeded. The text goes to the shell as
// it is, so callers quote their paths, and the redirection covers only the last command of a
// compound line.
inline int Run(const std::string& cmd) { return std::system((cmd + " >/dev/null 2>&1").c_str()); }

// A binary PGM (8-bit) or PPM (24-bit, from 0xRRGGBB values) of the DIB.
inline void WritePnm(TestDib& d, const std::string& path) {
    std::ofstream f(path, std::ios::binary);
    // 32-bit images are written as colour too, without their top byte.
    bool colour = d.bitCount() == 24 || d.bitCount() == 32;
    f << (colour ? "P6\n" : "P5\n") << d.width() << " " << d.height() << "\n255\n";
    for (int y = 0; y < d.height(); ++y)
        for (int x = 0; x < d.width(); ++x) {
            // Get counts rows from the top, the order a PNM file needs, so bottom-up and top-down
            // DIBs give the same file.
            uint32_t v = d.Get(x, y);
            if (colour) {
                char rgb[3] = {char(v >> 16), char(v >> 8), char(v)};
                f.write(rgb, 3);
            } else {
                // The low byte of the stored value is written without a look at the colour table.
                char g = char(v);
                f.write(&g, 1);
            }
        }
}

struct Pnm {
    int width = 0, height = 0, channels = 0;
    std::vector<uint8_t> data;
    // 0xRRGGBB for colour, the gray value otherwise.
    uint32_t At(int x, int y) const {
        // Samples are interleaved: with width 4 and 3 channels, pixel (1, 2) starts at (2 * 4 + 1)
        // * 3 = 27.
        size_t i = (size_t(y) * width + x) * channels;
        if (channels == 1) return data[i];
        return (uint32_t(data[i]) << 16) | (uint32_t(data[i + 1]) << 8) | data[i + 2];
    }
};

// Returns false for a file that won't open, a header it can't parse, a sample maximum other than
// 255 or too few pixel bytes. A header with comment lines also fails. After a false result out may
// be partly filled.
inline bool ReadPnm(const std::string& path, Pnm* out) {
    std::ifstream f(path, std::ios::binary);
    std::string magic;
    int maxval = 0;
    if (!(f >> magic >> out->width >> out->height >> maxval)) return false;
    if ((magic != "P5" && magic != "P6") || maxval != 255) return false;
    // Exactly one whitespace byte separates the header from the pixels. Skipping more would
    // swallow pixels whose values look like whitespace.
    f.get();
    out->channels = magic == "P6" ? 3 : 1;
    out->data.resize(size_t(out->width) * out->height * out->channels);
    f.read(reinterpret_cast<char*>(out->data.data()), std::streamsize(out->data.size()));
    return bool(f);
}

inline const char* kConvert = "/usr/bin/convert";

}  // namespace dibtest
