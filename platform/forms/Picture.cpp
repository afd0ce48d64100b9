/*
 * Decodes image files, byte blocks and bitmap handles into one shared, unchanging block of pixels.
 * Load reads the file and hands its bytes to FromBytes, which decodes them and passes the result
 * to FromImage, where the stored form is fixed. Size, type and bitmap queries read that block and
 * give zero or null when there is none.
 */
#include "platform/forms/Picture.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>

#include <cmath>

#include "platform/forms/Screen.h"
#include "platform/win32/gdi_internal.h"
#include "platform/win32/qtapp.h"
#include "platform/win32/winnls.h"

namespace orvo::forms {

// Copies of a Picture point at one Data, and equality compares that pointer: the same file loaded
// twice gives two unequal pictures.
struct Picture::Data {
    QImage image;
    int type = vbPicTypeBitmap;
};

namespace {

int typeOfFormat(const QByteArray& format) {
    return format == "ico" || format == "cur" ? vbPicTypeIcon : vbPicTypeBitmap;
}

}  // namespace

Picture Picture::FromImage(const QImage& image, int type) {
    Picture p;
    if (image.isNull()) return p;
    auto d = std::make_shared<Data>();
    // Stored as 32 bits per pixel either way; alpha is kept where the source has it.
    d->image = image.hasAlphaChannel() ? image.convertToFormat(QImage::Format_ARGB32)
                                       : image.convertToFormat(QImage::Format_RGB32);
    d->type = type;
    p.d_ = std::move(d);
    return p;
}

Picture Picture::Load(const String& fileName) {
    if (fileName.empty()) return {};
    orvo::EnsureGuiApplication();
    std::string path = orvo::FileNameFromWide(fileName.c_str());
    QFile file(QString::fromStdString(path));
    // Tested apart from open so that a missing file and an unreadable one raise different errors.
    if (!file.exists()) Raise(errFileNotFound, fileName);
    if (!file.open(QIODevice::ReadOnly)) Raise(errPathFileAccess, fileName);
    QByteArray bytes = file.readAll();
    return FromBytes(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
}

Picture Picture::FromBytes(const uint8_t* data, size_t size) {
    orvo::EnsureGuiApplication();
    if (!data || size == 0) Raise(errInvalidPicture);
    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Asked before read(): once the image has been read, the reader can report an empty format,
    // and an icon would be typed as a bitmap.
    QByteArray format = reader.format();
    QImage image = reader.read();
    if (image.isNull()) Raise(errInvalidPicture, {}, u"Invalid picture");
    return FromImage(image, typeOfFormat(format));
}

Picture Picture::FromBitmap(HBITMAP bitmap) { return FromImage(orvo::ImageFromBitmap(bitmap)); }

int Picture::Type() const { return d_ ? d_->type : vbPicTypeNone; }
int Picture::PixelWidth() const { return d_ ? d_->image.width() : 0; }
int Picture::PixelHeight() const { return d_ ? d_->image.height() : 0; }

// HIMETRIC at the screen's resolution: pixels * twips per pixel * 2540 / 1440.
long Picture::Width() const { return long(std::lround(PixelWidth() * Screen().TwipsPerPixelX() * 2540.0 / 1440.0)); }
// At 15 twips per pixel, 100 pixels are 1500 twips, giving 2646.
long Picture::Height() const { return long(std::lround(PixelHeight() * Screen().TwipsPerPixelY() * 2540.0 / 1440.0)); }

HBITMAP Picture::CreateBitmap() const { return d_ ? orvo::BitmapFromImage(d_->image) : 0; }

const QImage* Picture::Image() const { return d_ ? &d_->image : nullptr; }

}  // namespace orvo::forms
