/*
 * Makes test pictures, packs them into DIBs, and passes them through the image file code or
 * ImageMagick so that the results can be compared. Picture is the common form: MakeDib turns one
 * into a global memory block, while FromDib and MagickDecode lead back to one for MaxDiff and
 * Psnr. The DIB functions share LayoutOf, which works out table, stride and row order from the
 * header. Its pointers lead into the locked block, so they hold only between GlobalLock and
 * GlobalUnlock.
 */
#include "imagefile_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

#include "dicom_test_util.h"
#include "kivra/imagefile/ImageFile.h"
#include "platform/win32/winbase.h"

namespace imagetest {

Picture Known(int width, int height, int colours, bool gray) {
    // A small fixed palette of clearly distinct colours.
    std::vector<std::array<uint8_t, 3>> table;
    for (int i = 0; i < colours; ++i) {
        if (gray) {
            // Spreads the levels over the full range: four colours give 0, 85, 170 and 255. A
            // single colour is handled apart because the divisor would be zero.
            uint8_t g = uint8_t(colours == 1 ? 0 : i * 255 / (colours - 1));
            table.push_back({g, g, g});
        } else {
            // The multipliers are odd, so each channel runs through 256 different values before it
            // repeats and up to 256 table entries stay distinct.
            table.push_back(
                {uint8_t((i * 97 + 13) & 0xFF), uint8_t((i * 57 + 200) & 0xFF), uint8_t((i * 151 + 77) & 0xFF)});
        }
    }
    // Two colours become plain black and white, which a 1-bit format can hold exactly.
    if (colours == 2 && !gray) table = {{0, 0, 0}, {255, 255, 255}};
    Picture p;
    p.width = width;
    p.height = height;
    p.rgba.resize(size_t(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Mixes x and y so that neighbouring pixels differ and a flipped or shifted row shows
            // up. With 16 colours, x = 2 and y = 3 give 6 + 15 + 6 = 27, which is entry 11. The
            // count must be at least 1.
            const auto& c = table[size_t((x * 3 + y * 5 + (x * y) % 7) % colours)];
            uint8_t* o = p.At(x, y);
            o[0] = c[0], o[1] = c[1], o[2] = c[2], o[3] = 255;
        }
    }
    return p;
}

// The values are cut to 8 bits, so the picture is smooth only while it is small. Gray wraps once
// 2x + 3y passes 51; in colour, red wraps from x = 18 and green from y = 10.
Picture Smooth(int width, int height, bool gray) {
    Picture p;
    p.width = width;
    p.height = height;
    p.rgba.resize(size_t(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint8_t* o = p.At(x, y);
            if (gray) {
                o[0] = o[1] = o[2] = uint8_t(5 * (x * 2 + y * 3));
            } else {
                o[0] = uint8_t(40 + x * 12), o[1] = uint8_t(60 + y * 20), o[2] = uint8_t(150 - x * 4 - y * 3);
            }
            o[3] = 255;
        }
    }
    return p;
}

std::string Temp(const std::string& name) { return (dicomtest::TempDir() / name).string(); }

HGLOBAL Load(const std::string& file, DWORD flags) {
    ImageFileRequest r;
    ImageFileRequestInit(&r);
    r.name = file.c_str();
    r.flags = flags;
    return ImageFileLoad(&r);
}

// A changed name fails the test through EXPECT_EQ but leaves the return value alone, which tells
// only whether the save worked.
bool Save(HGLOBAL dib, const std::string& file, DWORD flags) {
    ImageFileRequest r;
    ImageFileRequestInit(&r);
    r.name = file.c_str();
    r.result = dib;
    r.flags = flags;
    BOOL ok = ImageFileSave(&r);
    EXPECT_EQ(r.name, file.c_str());  // the caller's name is given back
    return ok != 0;
}

// A file that can't be opened gives an empty vector, the same as an empty file.
std::vector<uint8_t> ReadBytes(const std::string& file) {
    std::ifstream f(file, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& file, const std::vector<uint8_t>& bytes) {
    std::ofstream f(file, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::string WritePam(const Picture& p, const std::string& name, bool alpha) {
    std::string path = Temp(name);
    std::ostringstream head;
    head << "P7\nWIDTH " << p.width << "\nHEIGHT " << p.height << "\nDEPTH " << (alpha ? 4 : 3)
         << "\nMAXVAL 255\nTUPLTYPE " << (alpha ? "RGB_ALPHA" : "RGB") << "\nENDHDR\n";
    std::string h = head.str();
    std::vector<uint8_t> bytes(h.begin(), h.end());
    for (size_t i = 0; i < p.rgba.size(); i += 4) {
        // Without alpha the fourth byte of each pixel is left out, to match DEPTH 3 in the header.
        bytes.insert(bytes.end(), p.rgba.begin() + long(i), p.rgba.begin() + long(i) + (alpha ? 4 : 3));
    }
    WriteBytes(path, bytes);
    return path;
}

bool HaveMagick() { return dicomtest::HaveTool("convert") && dicomtest::HaveTool("identify"); }

// The options go in unquoted so that the shell splits them into separate arguments; the two file
// names are quoted and stay whole.
bool Convert(const std::string& source, const std::string& options, const std::string& target) {
    int status = 0;
    dicomtest::RunCommand("convert '" + source + "' " + options + " '" + target + "' 2>/dev/null", &status);
    return status == 0;
}

namespace {
bool Size(const std::string& file, int* w, int* h) {
    int status = 0;
    std::string out = dicomtest::RunCommand("identify -format '%w %h' '" + file + "[0]' 2>/dev/null", &status);
    std::istringstream in(out);
    return status == 0 && (in >> *w >> *h);
}
}  // namespace

// Raw RGBA output carries no dimensions, so identify supplies them first. The byte count must then
// fit: 3 x 2 pixels need 24 bytes. Options that change the picture's size therefore end with ok
// false, and the picture is to be used only when ok is true.
Picture MagickDecode(const std::string& file, bool* ok, const std::string& options) {
    Picture p;
    *ok = Size(file, &p.width, &p.height);
    if (!*ok) return p;
    int status = 0;
    std::string raw =
        dicomtest::RunCommand("convert '" + file + "[0]' " + options + " -depth 8 rgba:- 2>/dev/null", &status);
    *ok = status == 0 && raw.size() == size_t(p.width) * p.height * 4;
    p.rgba.assign(raw.begin(), raw.end());
    return p;
}

std::vector<uint16_t> MagickGray16(const std::string& file, bool* ok) {
    int status = 0;
    std::string raw =
        dicomtest::RunCommand("convert '" + file + "[0]' -depth 16 -endian LSB gray:- 2>/dev/null", &status);
    *ok = status == 0;
    // The samples arrive low byte first and are copied as they stand, which suits a little-endian
    // host. An odd last byte is dropped.
    std::vector<uint16_t> v(raw.size() / 2);
    std::memcpy(v.data(), raw.data(), v.size() * 2);
    return v;
}

DibInfo InfoOf(HGLOBAL dib) {
    DibInfo i;
    auto* h = static_cast<BITMAPINFOHEADER*>(GlobalLock(dib));
    if (!h) return i;
    i.bits = h->biBitCount;
    i.width = h->biWidth;
    // The sign is kept, so a top-down DIB reports a negative height here, while FromDib gives the
    // absolute one.
    i.height = h->biHeight;
    i.clrUsed = h->biClrUsed;
    GlobalUnlock(dib);
    return i;
}

namespace {
struct Layout {
    BITMAPINFOHEADER* h;
    RGBQUAD* table;
    int colours;
    uint8_t* bits;
    int64_t stride;
    int height;
    bool topDown;
    // Takes y counted from the top. In a bottom-up DIB of height 10, row 0 is the tenth row in
    // memory.
    uint8_t* Row(int y) const { return bits + (topDown ? y : height - 1 - y) * stride; }
};
Layout LayoutOf(uint8_t* block) {
    Layout l{};
    l.h = reinterpret_cast<BITMAPINFOHEADER*>(block);
    int colours = 0;
    // A biClrUsed of zero stands for a full table, such as 16 entries at 4 bits. Above 8 bits no
    // table is counted.
    if (l.h->biBitCount <= 8) colours = l.h->biClrUsed ? int(l.h->biClrUsed) : 1 << l.h->biBitCount;
    // With BI_BITFIELDS three 4-byte colour masks lie between the header and what follows.
    uint8_t* p = block + l.h->biSize + (l.h->biCompression == BI_BITFIELDS ? 12 : 0);
    l.table = reinterpret_cast<RGBQUAD*>(p);
    l.colours = colours;
    l.bits = p + colours * 4;
    // Rows are padded to 4 bytes: 5 pixels at 24 bits are 120 bits, which round up to 16 bytes.
    l.stride = ((int64_t(l.h->biWidth) * l.h->biBitCount + 31) / 32) * 4;
    l.height = std::abs(l.h->biHeight);
    l.topDown = l.h->biHeight < 0;
    return l;
}
}  // namespace

Picture FromDib(HGLOBAL dib) {
    Picture p;
    auto* block = static_cast<uint8_t*>(GlobalLock(dib));
    if (!block) return p;
    Layout l = LayoutOf(block);
    int bits = l.h->biBitCount;
    p.width = l.h->biWidth;
    p.height = l.height;
    p.rgba.resize(size_t(p.width) * p.height * 4);
    for (int y = 0; y < p.height; ++y) {
        const uint8_t* row = l.Row(y);
        for (int x = 0; x < p.width; ++x) {
            uint8_t* o = p.At(x, y);
            o[3] = 255;
            if (bits <= 8) {
                // The leftmost pixel sits in the highest bits: at 4 bits an even x is the high
                // half of the byte, and at 1 bit x = 0 is bit 7.
                int index = bits == 8   ? row[x]
                            : bits == 4 ? (row[x / 2] >> ((x & 1) ? 0 : 4)) & 15
                                        : (row[x / 8] >> (7 - x % 8)) & 1;
                // An index beyond the table gives the odd colour red 3, green 2, blue 1, so a bad
                // index shows as a difference instead of reading past the table.
                RGBQUAD q = index < l.colours ? l.table[index] : RGBQUAD{1, 2, 3, 0};
                o[0] = q.rgbRed, o[1] = q.rgbGreen, o[2] = q.rgbBlue;
            } else if (bits == 16) {
                uint16_t v;
                std::memcpy(&v, row + x * 2, 2);
                o[0] = o[1] = o[2] = uint8_t(v >> 8);
            } else {
                const uint8_t* q = row + x * (bits / 8);
                o[0] = q[2], o[1] = q[1], o[2] = q[0];
                if (bits == 32) o[3] = q[3];
            }
        }
    }
    GlobalUnlock(dib);
    return p;
}

// The DIB must be a valid 16-bit one, since each sample is read as two bytes. Samples come out row
// by row from the top, the order MakeDib takes them in.
std::vector<uint16_t> Gray16Of(HGLOBAL dib) {
    std::vector<uint16_t> v;
    auto* block = static_cast<uint8_t*>(GlobalLock(dib));
    Layout l = LayoutOf(block);
    for (int y = 0; y < l.height; ++y) {
        for (int x = 0; x < l.h->biWidth; ++x) {
            uint16_t s;
            std::memcpy(&s, l.Row(y) + x * 2, 2);
            v.push_back(s);
        }
    }
    GlobalUnlock(dib);
    return v;
}

// Returns an unlocked block that belongs to the caller. Since the memory starts zeroed, biClrUsed
// stays 0 and the narrow pixels can be merged in with OR.
HGLOBAL MakeDib(const Picture& p, int bits, bool grayRamp, const std::vector<uint16_t>* gray16, bool topDown) {
    std::vector<RGBQUAD> table;
    std::map<uint32_t, int> index;
    if (bits <= 8) {
        int n = 1 << bits;
        if (grayRamp) {
            for (int i = 0; i < n; ++i) {
                // The step is exact for each depth: 255 at 1 bit, 17 at 4 bits and 1 at 8 bits.
                uint8_t g = uint8_t(i * (255 / (n - 1)));
                table.push_back({g, g, g, 0});
            }
        } else {
            for (size_t i = 0; i < p.rgba.size(); i += 4) {
                uint32_t key = p.rgba[i] | (p.rgba[i + 1] << 8) | (p.rgba[i + 2] << 16);
                if (!index.count(key) && int(table.size()) < n) {
                    index[key] = int(table.size());
                    table.push_back({p.rgba[i + 2], p.rgba[i + 1], p.rgba[i], 0});
                }
            }
            // Fills the table up to its full size, because LayoutOf takes a zero biClrUsed as 2 to
            // the power of bits and looks for the pixels behind that many entries.
            table.resize(size_t(n), RGBQUAD{0, 0, 0, 0});
        }
    }
    int64_t stride = ((int64_t(p.width) * bits + 31) / 32) * 4;
    size_t size = sizeof(BITMAPINFOHEADER) + table.size() * 4 + size_t(stride * p.height);
    HGLOBAL dib = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    auto* block = static_cast<uint8_t*>(GlobalLock(dib));
    auto* h = reinterpret_cast<BITMAPINFOHEADER*>(block);
    h->biSize = sizeof *h;
    h->biWidth = p.width;
    h->biHeight = topDown ? -p.height : p.height;
    h->biPlanes = 1;
    h->biBitCount = WORD(bits);
    h->biSizeImage = DWORD(stride * p.height);
    if (!table.empty()) std::memcpy(block + sizeof *h, table.data(), table.size() * 4);
    // Must come after the header fields are set, as the layout is computed from them.
    Layout l = LayoutOf(block);
    for (int y = 0; y < p.height; ++y) {
        uint8_t* row = l.Row(y);
        for (int x = 0; x < p.width; ++x) {
            const uint8_t* c = p.At(x, y);
            if (bits <= 8) {
                // The ramp uses the red channel alone: 128 at 4 bits gives 128 * 15 / 255 = 7.
                // Without a ramp, a colour that found no room in the table is drawn with entry 0.
                int v = grayRamp ? c[0] * ((1 << bits) - 1) / 255 : index[uint32_t(c[0] | (c[1] << 8) | (c[2] << 16))];
                if (bits == 8) row[x] = uint8_t(v);
                if (bits == 4) row[x / 2] |= uint8_t(v << ((x & 1) ? 0 : 4));
                if (bits == 1 && v) row[x / 8] |= uint8_t(0x80 >> (x % 8));
            } else if (bits == 16) {
                // Multiplying by 257 repeats the byte, so 0xAB becomes 0xABAB and FromDib gets
                // 0xAB back from the high byte.
                uint16_t s = gray16 ? (*gray16)[size_t(y) * p.width + x] : uint16_t(c[0] * 257);
                std::memcpy(row + x * 2, &s, 2);
            } else {
                uint8_t* q = row + x * (bits / 8);
                q[0] = c[2], q[1] = c[1], q[2] = c[0];
                if (bits == 32) q[3] = c[3];
            }
        }
    }
    GlobalUnlock(dib);
    return dib;
}

int MaxDiff(const Picture& a, const Picture& b, bool withAlpha) {
    // Lies far above 255, the largest real difference, so a size mismatch fails any sensible
    // limit.
    if (a.width != b.width || a.height != b.height) return 9999;
    int worst = 0;
    for (size_t i = 0; i < a.rgba.size(); ++i) {
        if (!withAlpha && i % 4 == 3) continue;
        worst = std::max(worst, std::abs(int(a.rgba[i]) - int(b.rgba[i])));
    }
    return worst;
}

// Compares the colour channels and leaves alpha out of both the sum and the count. Equal pictures
// give 99, since the formula would divide by zero; a mean squared error of 1 gives about 48.1 dB.
double Psnr(const Picture& a, const Picture& b) {
    if (a.width != b.width || a.height != b.height) return 0;
    double sum = 0;
    size_t n = 0;
    for (size_t i = 0; i < a.rgba.size(); ++i) {
        if (i % 4 == 3) continue;
        double d = double(a.rgba[i]) - double(b.rgba[i]);
        sum += d * d;
        ++n;
    }
    if (sum == 0) return 99;
    return 10 * std::log10(255.0 * 255.0 / (sum / double(n)));
}

}  // namespace imagetest
