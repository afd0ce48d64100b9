// What the tool owner reads of a position mark to number the next one.
#pragma once

#include <cstdint>

class PositionMarkInfo {
public:
    virtual ~PositionMarkInfo() = default;
    virtual int32_t GetMarkStyle() = 0;
    virtual int32_t GetMarkNumber() = 0;
};
