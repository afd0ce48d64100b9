// The `Screen` object and `DoEvents`. Twips per pixel come from the screen's
// logical dpi (1440 / dpi: 15 at 96 dpi, 12 at 120 dpi).
#pragma once

#include "platform/forms/Colors.h"
#include "platform/forms/core/Err.h"

namespace orvo::forms {

class Form;
class Control;

class ScreenObject {
public:
    float TwipsPerPixelX() const;
    float TwipsPerPixelY() const;
    float Width() const;  // twips, the primary screen
    float Height() const;
    // The application-wide pointer; 0 (default) lets each form and control show its own.
    int MousePointer() const { return mousePointer_; }
    void MousePointer(int pointer);
    Form* ActiveForm() const;
    Control* ActiveControl() const;
    // Tests and a program that knows better can fix the dpi (0: the screen's).
    void SetLogicalDpiForTesting(int dpi) { dpiOverride_ = dpi; }

private:
    int mousePointer_ = 0;
    int dpiOverride_ = 0;
};

ScreenObject& Screen();

// Lets pending events (input, paint, timers) run, re-entrantly; returns the
// number of loaded forms, as the runtime's DoEvents does.
int DoEvents();

// Pixels <-> twips with the screen's ratio; pixel results rounded half to even.
int TwipsToPixelsX(double twips);
int TwipsToPixelsY(double twips);
double PixelsToTwipsX(int pixels);
double PixelsToTwipsY(int pixels);

// MousePointer values the program uses.
enum MousePointerConstants {
    vbDefault = 0,
    vbArrow = 1,
    vbCrosshair = 2,
    vbIbeam = 3,
    vbSizePointer = 5,
    vbSizeNESW = 6,
    vbSizeNS = 7,
    vbSizeNWSE = 8,
    vbSizeWE = 9,
    vbUpArrow = 10,
    vbHourglass = 11,
    vbNoDrop = 12,
    vbArrowHourglass = 13,
    vbArrowQuestion = 14,
    vbSizeAll = 15,
    vbCustom = 99
};

}  // namespace orvo::forms
