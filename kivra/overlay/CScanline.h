// One horizontal run of image pixels: the interiors of objects are lists of runs.
#pragma once

#include <cstdint>

class CScanline {
public:
    CScanline() = default;
    CScanline(int32_t x0, int32_t y0, int32_t len) : x(x0), y(y0), length(len) {}
    CScanline(const CScanline&) = default;
    CScanline& operator=(const CScanline&) = default;
    virtual ~CScanline() = default;

    int32_t x = 0;       // first pixel
    int32_t y = 0;       // image row
    int32_t length = 0;  // pixels in the run
};
