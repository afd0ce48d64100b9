/*
 * Keeps a picture in a QImage and lends it to GDI code through one device context, made on first
 * request and pointed at the image again after each change of size.
 */
#include <QPainter>

#include "platform/forms/FormsInternal.h"
#include "platform/win32/gdi_internal.h"
#include "platform/win32/wingdi.h"

namespace orvo::forms {

DrawingSurface::~DrawingSurface() {
    if (dc_) DeleteDC(dc_);
}

bool DrawingSurface::Resize(QSize size, QColor fill) {
    size = size.expandedTo(QSize(1, 1));
    if (image_.size() == size) return false;
    QImage next(size, QImage::Format_RGB32);
    next.fill(fill);
    // Old pixels stay at the top left: growing shows fill around them, shrinking crops.
    if (!image_.isNull()) {
        QPainter p(&next);
        p.drawImage(0, 0, image_);
    }
    image_ = std::move(next);
    if (dc_) orvo::SetDCImage(dc_, &image_);
    return true;
}

void DrawingSurface::Clear(QColor fill) { image_.fill(fill); }

HDC DrawingSurface::DC(std::function<void()> changed) {
    if (!dc_) {
        if (image_.isNull()) Resize(QSize(1, 1), Qt::white);
        dc_ = orvo::CreateDCOnImage(&image_);
        // Only the first call's callback is installed; later calls just return the same DC.
        orvo::SetDCChangeHook(dc_, [changed = std::move(changed)](const RECT&) {
            if (changed) changed();
        });
    }
    return dc_;
}

}  // namespace orvo::forms
