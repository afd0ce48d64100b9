// Qt-side helpers shared by the common, 3-D and media controls. Not for form code.
#pragma once

#include <QColor>
#include <QImage>

#include "platform/forms/Colors.h"
#include "platform/forms/Value.h"
#include "platform/forms/core/Err.h"

class QEvent;
class QWidget;

namespace orvo::forms {

// Errors of the common controls' collections and properties.
// errInvalidPropertyValue is in core/Err.h.
enum CommonControlError : long {
    errIndexOutOfBounds = 35600,
    errElementNotFound = 35601,
    errKeyNotUnique = 35602,
    errInvalidKey = 35603,
};
[[noreturn]] void RaiseControlError(long number, const String& source);

QColor QColorOf(OLE_COLOR color);
// Property names compare as the runtime compares them: without regard to case.
bool SameName(const String& a, const char16_t* b);
// For a widget that paints every pixel of itself, from its event(): it is
// opaque again after the style's polish, which makes sliders and scroll bars
// transparent, so that nothing under it is drawn again when it repaints.
void KeepOpaque(QWidget& widget, const QEvent& e);
}  // namespace orvo::forms
