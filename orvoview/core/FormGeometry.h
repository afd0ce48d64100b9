// What window placement needs of a form: its name, window handle, state
// and twips rectangle. The forms runtime's forms provide it; tests fake it.
#pragma once

#include <optional>

#include "platform/forms/core/Err.h"
#include "platform/win32/wintypes.h"

namespace orvoview {

using orvo::forms::String;

class FormGeometry {
public:
    virtual ~FormGeometry() = default;
    virtual String Name() const = 0;
    virtual HWND hWnd() const = 0;
    // 0 normal, 1 minimised, 2 maximised.
    virtual int WindowState() const = 0;
    virtual void SetWindowState(int state) = 0;
    // Twips.
    virtual double Left() const = 0;
    virtual double Top() const = 0;
    virtual double Width() const = 0;
    virtual double Height() const = 0;
    virtual void SetLeft(double left) = 0;
    virtual void SetTop(double top) = 0;
    virtual void SetWidth(double width) = 0;
    virtual void SetHeight(double height) = 0;
    // Without a width and height the size stays.
    virtual void Move(double left, double top, std::optional<double> width = {}, std::optional<double> height = {}) = 0;
};

}  // namespace orvoview
