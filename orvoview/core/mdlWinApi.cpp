/*
 * Moves the three components of a colour by one step, turns the step round or doubles it near the
 * ends of the scale, then clamps and repacks them.
 */
#include "orvoview/core/mdlWinApi.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace orvoview {

int32_t ShadeColor(int32_t colour, int32_t amount, bool lighten) {
    // The components are read from the hexadecimal text, as the colour was always split.
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%06X", uint32_t(colour));
    // Blue comes first in the text: 0x00C08040 gives "C08040", so b is 192, g 128 and r 64.
    const std::string hex = buffer;
    long b = std::stol(hex.substr(0, 2), nullptr, 16);
    long g = std::stol(hex.substr(2, 2), nullptr, 16);
    long r = std::stol(hex.substr(hex.size() - 2), nullptr, 16);
    const long step = lighten ? amount : -long(amount);
    b += step, g += step, r += step;
    if (lighten) {
        if (b > 260 || g > 260 || r > 260) {
            // Twice the amount undoes the step and goes as far the other way: 250 lightened by 20
            // is 270 here and ends at 230.
            b -= 2L * amount, g -= 2L * amount, r -= 2L * amount;
        } else if (b <= 5L * amount && g <= 5L * amount && r <= 5L * amount) {
            b += amount, g += amount, r += amount;
        }
    } else if (b < 0 && g < 0 && r < 0) {
        b += 2L * amount, g += 2L * amount, r += 2L * amount;
    }
    auto clamp = [](long v) { return std::clamp(v, 0L, 255L); };
    return int32_t(clamp(r) | clamp(g) << 8 | clamp(b) << 16);
}

}  // namespace orvoview
