// Traces the border of a region of set pixels in an 8-bit mask (bottom-up DIB
// rows) as a chain of eight-direction moves: 0 east, 1 north-east, 2 north …
// 7 south-east, y growing downward.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/win32/wintypes.h"

class COutline {
public:
    // Neither the header nor the bits are owned; they must outlive the tracer.
    COutline(const BITMAPINFOHEADER* mask, const uint8_t* bits);
    virtual ~COutline() = default;

    virtual bool IsInside(uint8_t value) const { return value != 0; }

    // Bit 0 E, 1 NE, 2 N, 3 NW, 4 W, 5 SW, 6 S, 7 SE; neighbours beyond the mask are outside.
    uint8_t Neighbours(int x, int y) const;
    // 255 when flags is 0.
    static uint8_t NextDirection(uint8_t previous, uint8_t flags);
    // Moves of the closed outline from (x, y) back to it, or 0.
    int TraceOutline(int x, int y);

    const std::vector<uint8_t>& GetMoves() const { return moves_; }
    int GetMoveCount() const { return int(moves_.size()); }

private:
    bool Inside(int x, int y) const;

    std::vector<uint8_t> moves_;
    int maxX_ = -1;
    int maxY_ = -1;
    int stride_ = 0;
    const uint8_t* bits_;
};
