// Helpers of the image file tests: a known picture, packed DIBs made from it,
// and ImageMagick as the oracle for what a file holds.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/win32/wintypes.h"

namespace imagetest {

// 8-bit RGBA pixels, rows from the top.
struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    const uint8_t* At(int x, int y) const { return rgba.data() + (size_t(y) * width + x) * 4; }
    uint8_t* At(int x, int y) { return rgba.data() + (size_t(y) * width + x) * 4; }
};

// A small picture of at most 'colours' distinct colours (odd sizes on purpose).
Picture Known(int width, int height, int colours, bool gray = false);
// A smooth gradient (gray: 5-step levels), for lossy formats.
Picture Smooth(int width, int height, bool gray);
// Writes it as a PAM (with alpha when asked) that ImageMagick converts from.
std::string WritePam(const Picture& p, const std::string& name, bool alpha = false);

bool HaveMagick();
// ImageMagick's own decode of a file (first frame), RGBA; ok false on failure.
Picture MagickDecode(const std::string& file, bool* ok, const std::string& options = "");
// 16-bit gray samples as ImageMagick reads them.
std::vector<uint16_t> MagickGray16(const std::string& file, bool* ok);
// convert <source> <options> <target>; true when it worked.
bool Convert(const std::string& source, const std::string& options, const std::string& target);

// The picture of a packed DIB (colours through the table; 16-bit as gray high bytes).
Picture FromDib(HGLOBAL dib);
// Bit count, width, height and biClrUsed of a packed DIB.
struct DibInfo {
    int bits = 0, width = 0, height = 0;
    DWORD clrUsed = 0;
};
DibInfo InfoOf(HGLOBAL dib);
// Packed DIB of the picture: 24/32-bit direct, 8/4/1-bit through a table made of its
// colours (gray ramp when gray), 16-bit from 'gray16'. Bottom-up unless topDown.
HGLOBAL MakeDib(const Picture& p, int bits, bool grayRamp = false, const std::vector<uint16_t>* gray16 = nullptr,
                bool topDown = false);
std::vector<uint16_t> Gray16Of(HGLOBAL dib);

// Largest channel difference (alpha too when withAlpha) and peak signal-to-noise ratio.
int MaxDiff(const Picture& a, const Picture& b, bool withAlpha = false);
double Psnr(const Picture& a, const Picture& b);

std::string Temp(const std::string& name);
// ImageFileLoad and ImageFileSave of a file with the given flags; Save also
// checks that the request gives the caller's name back.
HGLOBAL Load(const std::string& file, DWORD flags = 0);
bool Save(HGLOBAL dib, const std::string& file, DWORD flags = 0);
std::vector<uint8_t> ReadBytes(const std::string& file);
void WriteBytes(const std::string& file, const std::vector<uint8_t>& bytes);

}  // namespace imagetest
