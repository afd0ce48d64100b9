// Scanline flood fill over an image DIB: the 4-connected area around a seed
// whose pixels match the seed within a tolerance, one matching rule per pixel
// format. The filled runs are kept in the order found.
#pragma once

#include <cstdint>
#include <vector>

#include "kivra/overlay/CScanline.h"
#include "platform/win32/wintypes.h"

class CFill {
public:
    // Neither header nor bits are owned; image row y (top-down) is DIB row
    // height - y - 1 for the usual bottom-up DIB.
    CFill(const BITMAPINFOHEADER* header, const void* bits, int32_t tolerance);
    virtual ~CFill() = default;
    CFill(const CFill&) = delete;
    CFill& operator=(const CFill&) = delete;

    // Number of pixels filled from (x, y); 0 when the seed itself does not match.
    virtual int32_t Fill(int32_t x, int32_t y);
    // The pixel x of a row slot (0 current, 1 neighbour) is not filled yet and matches.
    virtual bool Matches(int slot, int32_t x) = 0;
    virtual void SetReference(int32_t x, int32_t y) = 0;

    const std::vector<CScanline>& GetRuns() const { return runs_; }

protected:
    const uint8_t* PixelRow(int32_t y) const;
    const uint8_t* Pixels(int slot) const { return slots_[slot].pixels; }
    bool InMask(int slot, int32_t x) const { return (slots_[slot].mask[x >> 3] & (0x80 >> (x & 7))) != 0; }

    const BITMAPINFOHEADER* header_;
    int32_t tolerance_;

private:
    struct RowSlot {
        uint8_t* mask = nullptr;
        const uint8_t* pixels = nullptr;
    };
    struct Segment {
        int32_t left, row, right, direction;  // left and right exclusive
    };
    void SetRow(int slot, int32_t y);
    void Mark(int slot, int32_t x) { slots_[slot].mask[x >> 3] |= uint8_t(0x80 >> (x & 7)); }
    // Fills the run through x of row slot 0: its exclusive ends.
    void FillRun(int32_t x, int32_t row, int32_t& left, int32_t& right, int32_t& count);
    bool AnyMatch(int32_t row, int32_t from, int32_t to);

    std::vector<CScanline> runs_;
    std::vector<uint8_t> mask_;
    int32_t width_ = 0, height_ = 0;
    int32_t maskStride_ = 0, pixelStride_ = 0;
    const uint8_t* bits_;
    RowSlot slots_[2];
};

// 8-bit gray: |reference - value| < tolerance.
class CFillGray : public CFill {
public:
    using CFill::CFill;
    bool Matches(int slot, int32_t x) override;
    void SetReference(int32_t x, int32_t y) override;

private:
    int32_t reference_ = 0;
};

// 16-bit values, signed or unsigned: |reference - value| < tolerance.
class CFillGray16 : public CFill {
public:
    CFillGray16(const BITMAPINFOHEADER* header, const void* bits, int32_t tolerance, bool isSigned)
        : CFill(header, bits, tolerance), signed_(isSigned) {}
    bool Matches(int slot, int32_t x) override;
    void SetReference(int32_t x, int32_t y) override;

private:
    int32_t Value(const uint8_t* row, int32_t x) const;
    bool signed_;
    int32_t reference_ = 0;
};

// 8-bit palette: each of red, green, blue of the colour entry within the tolerance.
class CFillPalette : public CFill {
public:
    CFillPalette(const BITMAPINFOHEADER* header, const void* bits, int32_t tolerance, const RGBQUAD* colours)
        : CFill(header, bits, tolerance),
          colours_(colours),
          count_(header && header->biClrUsed > 0 && header->biClrUsed < 256 ? int32_t(header->biClrUsed) : 256) {}
    bool Matches(int slot, int32_t x) override;
    void SetReference(int32_t x, int32_t y) override;

private:
    const RGBQUAD* colours_;
    int32_t count_;  // entries in the colour table
    RGBQUAD reference_{};
};

// 24-bit blue, green, red: each channel within the tolerance.
class CFillBGR : public CFill {
public:
    using CFill::CFill;
    bool Matches(int slot, int32_t x) override;
    void SetReference(int32_t x, int32_t y) override;

protected:
    virtual int BytesPerPixel() const { return 3; }
    uint8_t reference_[3] = {0, 0, 0};
};

// 32-bit blue, green, red, alpha: alpha ignored.
class CFillBGRA : public CFillBGR {
public:
    using CFillBGR::CFillBGR;

protected:
    int BytesPerPixel() const override { return 4; }
};

// Traces the filled runs' outline into its corner points (image coordinates);
// the number of points appended.
int32_t BuildOutline(const std::vector<CScanline>& runs, std::vector<POINT>& points);
