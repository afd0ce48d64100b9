/*
 * Keeps a grey-level window in two forms, as values (Low, High, width, center) and as the columns
 * X1 and X2 of its edges on a bar, and converts between them. Callers set values through
 * SetLowHigh or SetWidthCenter, which place the edges; mouse drags move the edges, and
 * EdgesToWindow turns them back into values through the same SetLowHigh, with its notcountx1x2
 * flag set so that the dragged columns stay put. CalcInnerArea supplies the bounds both
 * conversions rely on, so it has to run before them.
 */
#include "orvoview/controls/GrayLevelWindow.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "orvoview/controls/OutlookLayout.h"

namespace orvoview {
namespace {

// A 32-bit result, or nothing where the runtime would raise an overflow.
std::optional<int32_t> Fits32(double v) {
    // Checked before the cast, since converting an out-of-range double to int32_t is undefined.
    if (!std::isfinite(v) || v > INT32_MAX || v < INT32_MIN) return std::nullopt;
    return int32_t(v);
}

}  // namespace

void GrayLevelWindow::CalcInnerArea() {
    // Border 5 on a control 200 wide gives Inset 2 and an inner area from column 3 to 197.
    Inset = Border == 0 ? 0 : (Border == 5 || Border == 10) ? 2 : 1;
    InnerLeft = Inset + 1;
    InnerRight = RoundHalfEven(controlWidth() - Inset - 1);
}

void GrayLevelWindow::SetLowHigh(int32_t nLow, int32_t nHigh, bool notcountx1x2, bool sendEvent) {
    Low = std::max(nLow, WindowMin);
    High = std::min(nHigh, WindowMax);
    if (!notcountx1x2) {
        if (Low == WindowMin && High == WindowMax) {
            X1 = InnerLeft;
            X2 = InnerRight;
        } else {
            const int64_t span = int64_t(InnerRight) - InnerLeft;
            const int64_t range = int64_t(WindowMax) - WindowMin;
            // A zero range cannot be mapped: the edges keep their places.
            if (range != 0) {
                // The product is a 32-bit one: a step that would overflow leaves its edge.
                auto map = [&](int32_t v) -> std::optional<int32_t> {
                    // With columns 3 to 197 and values 0 to 255, value 51 gives 51 * 194 / 255 + 3
                    // = 41.8, so column 42.
                    auto product = Fits32(double((int64_t(v) - WindowMin) * span));
                    if (!product || !Fits32(double(int64_t(v) - WindowMin))) return std::nullopt;
                    return Fits32(std::nearbyint(double(*product) / double(range) + InnerLeft));
                };
                if (auto x = map(nLow)) X1 = std::max(InnerLeft, *x);
                if (auto x = map(nHigh)) X2 = std::min(InnerRight, *x);
            }
            // Values just inside the limits can round to both end columns; the window then counts
            // as the full range.
            if (X1 == InnerLeft && X2 == InnerRight) {
                Low = WindowMin;
                High = WindowMax;
            }
        }
    }
    WindowCenter = float((double(High) + Low) / 2);
    WindowWidth = float(double(High) - Low);
    // The full range 0 to 255 has center 127.5 and difference 255, but is reported as 256 levels
    // wide.
    if (WindowCenter > 127 && WindowCenter < 129 && WindowWidth == 255) WindowWidth = 256;
    paint();
    if (sendEvent) newWindow(WindowWidth, WindowCenter);
}

void GrayLevelWindow::SetWidthCenter(float width, float center, bool notcountx1x2, bool sendEvent) {
    const int32_t nHigh = RoundHalfEven(double(width) / 2 + center);
    const int32_t nLow = RoundHalfEven(double(center) - double(width) / 2);
    // For a nonzero width the event is held back: SetLowHigh derives width and center from
    // rounded, clamped edges, and the exact values are put back before listeners hear of them.
    SetLowHigh(nLow, nHigh, notcountx1x2, width == 0 ? sendEvent : false);
    if (width != 0) {
        WindowWidth = width;
        WindowCenter = center;
        if (sendEvent) newWindow(WindowWidth, WindowCenter);
    }
}

void GrayLevelWindow::EdgesToWindow(int32_t c, int32_t d) {
    const int64_t span = int64_t(InnerRight) - InnerLeft;
    // A bar without an inner area has no mapping from columns to values.
    if (span <= 0) return;
    // The edges stay at least two columns apart; the right one gives way.
    if (d - c < 2) d = c + 2;
    X1 = c;
    X2 = d;
    if (X1 == InnerLeft && X2 == InnerRight) return SetLowHigh(WindowMin, WindowMax, true, true);
    const double range = double(WindowMax) - WindowMin;
    // The inverse of the mapping in SetLowHigh: column 42 gives 39 * 255 / 194 = 51.3, so value 51
    // again.
    const auto nLow = Fits32(std::nearbyint((X1 - InnerLeft) * range / double(span) + WindowMin));
    const auto nHigh = Fits32(std::nearbyint((X2 - InnerLeft) * range / double(span) + WindowMin));
    SetLowHigh(nLow.value_or(Low), nHigh.value_or(High), true, true);
}

void GrayLevelWindow::Collapse(int32_t& c, int32_t& d) const {
    // Edges at 40 and 43 have their middle at 41.5, which rounds up to 42 and gives 41 and 43.
    const int32_t m = int32_t(std::floor((double(X1) + X2) / 2 + 0.5));
    c = m - 1;
    d = m + 1;
}

void GrayLevelWindow::MouseDown(int16_t button, double x) {
    if (!Enabled) return;
    DragLeftEdge = DragRightEdge = DragWindow = false;
    if (button != 1) return;
    // Shape 9 is set by MouseMove near an edge, so the last move decides whether a press grabs an
    // edge or the whole window.
    if (pointer() == 9) {
        if (std::abs(x - X2) > std::abs(x - X1)) DragLeftEdge = true;
        else DragRightEdge = true;
    } else if (X1 < x && x < X2) {
        DragWindow = true;
        DragLastX = RoundHalfEven(x);
    }
}

void GrayLevelWindow::MouseMove(double x) {
    if (!Enabled) return;
    double pointerX = x;
    const bool hasArea = InnerRight - InnerLeft > 0;
    if (DragLeftEdge && hasArea) {
        int32_t c, d;
        if (x + 1 >= X2) {
            Collapse(c, d);
        } else {
            c = x < InnerLeft ? InnerLeft : x >= InnerRight - 2 ? InnerRight - 2 : int32_t(std::floor(x + 0.5));
            // The other edge mirrors the move to keep the middle: from 40 and 100, dragging the
            // left edge to 50 brings the right one to 90.
            d = std::min(X1 + X2 - c, InnerRight);
        }
        if (c != X1 || d != X2) EdgesToWindow(c, d);
    } else if (DragRightEdge && hasArea) {
        int32_t c, d;
        if (x + 1 <= X1) {
            Collapse(c, d);
        } else {
            d = x < Inset + 2 ? Inset + 2 : x > InnerRight ? InnerRight : int32_t(std::floor(x + 0.5));
            c = std::max(X1 + X2 - d, InnerLeft);
        }
        if (c != X1 || d != X2) EdgesToWindow(c, d);
    } else if (DragWindow && hasArea) {
        int32_t c = RoundHalfEven(x + X1 - DragLastX);
        int32_t d = RoundHalfEven(x + X2 - DragLastX);
        // At either end the window stops with its width unchanged.
        if (c < InnerLeft) c = InnerLeft, d = InnerLeft + (X2 - X1);
        if (d > InnerRight) d = InnerRight, c = InnerRight - (X2 - X1);
        if (c == X1 && d == X2) {
            // DragLastX stays as it was, so moves too small to shift a column add up until one
            // does.
            pointerX = DragLastX;
        } else {
            DragLastX = RoundHalfEven(x);
            EdgesToWindow(c, d);
        }
    }
    const bool nearEdge = std::abs(pointerX - X1) < 2 || std::abs(pointerX - X2) < 2;
    const int shape = pointer();
    if (nearEdge) {
        if (shape == 0) setPointer(9);
    } else if (shape == 9) {
        setPointer(0);
    }
}

}  // namespace orvoview
