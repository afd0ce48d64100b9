/*
 * Small helpers shared by several controls: raising errors with their standard texts, turning OLE
 * colours into Qt ones, comparing property names and keeping widgets opaque.
 */
#include "platform/forms/CommonControlsInternal.h"

#include <QEvent>
#include <QWidget>

namespace orvo::forms {

// The cases need no break because Raise does not return.
void RaiseControlError(long number, const String& source) {
    switch (number) {
    case errInvalidPropertyValue: Raise(number, source, u"Invalid property value");
    case errIndexOutOfBounds: Raise(number, source, u"Index out of bounds");
    case errElementNotFound: Raise(number, source, u"Element not found");
    case errKeyNotUnique: Raise(number, source, u"Key is not unique in collection");
    case errInvalidKey: Raise(number, source, u"Invalid key");
    default: Raise(number, source);
    }
}

void KeepOpaque(QWidget& widget, const QEvent& e) {
    if (e.type() == QEvent::Polish || e.type() == QEvent::StyleChange) widget.setAttribute(Qt::WA_OpaquePaintEvent);
}

QColor QColorOf(OLE_COLOR color) {
    const uint32_t bgr = TranslateColor(color);
    // Red is the low byte: 0x0000FF becomes QColor(255, 0, 0).
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

// Folds just the letters A to Z; other characters must match exactly.
bool SameName(const String& a, const char16_t* b) {
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i) {
        char16_t x = a[i], y = b[i];
        if (x >= u'A' && x <= u'Z') x = char16_t(x - u'A' + u'a');
        if (y >= u'A' && y <= u'Z') y = char16_t(y - u'A' + u'a');
        if (x != y) return false;
    }
    // Both must end together, so "Cent" does not match "Center".
    return i == a.size() && !b[i];
}

}  // namespace orvo::forms
