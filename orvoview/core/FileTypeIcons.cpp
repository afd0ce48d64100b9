/*
 * Gives file names a small icon by type, looked up in the caller's IconList under the lower-case
 * extension and built from the desktop's icon theme only on a miss.
 */
#include "orvoview/core/FileTypeIcons.h"

#include <QApplication>
#include <QFileIconProvider>
#include <QIcon>
#include <QMimeDatabase>
#include <QPixmap>
#include <QStyle>

#include "platform/forms/core/Strings.h"
#include "platform/win32/qtapp.h"

namespace orvoview {

// Extensions name one type whatever their case (".PDF" and ".pdf").
String FileTypeKey(const String& fileName) {
    // "Plan.Old.PDF" gives "pdf", "README" gives "readme", and a name ending in a dot gives an
    // empty key.
    const size_t dot = fileName.rfind(u'.');
    return orvo::forms::LCase(dot == String::npos ? fileName : fileName.substr(dot + 1));
}

orvo::forms::Picture SmallFileIcon(const String& fileName) {
    if (!orvo::EnsureGuiApplication()) return {};
    const QString name = QString::fromUtf16(fileName.data(), qsizetype(fileName.size()));
    // The desktop's icon for the type, by name only: the file is never opened.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(name, QMimeDatabase::MatchExtension);
    QIcon icon = QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName()));
    // QFileIconProvider relies on the widget style, which needs a QApplication; under a plain
    // QGuiApplication the white square below is used instead.
    if (icon.isNull() && qobject_cast<QApplication*>(QCoreApplication::instance()))
        icon = QFileIconProvider().icon(QFileIconProvider::File);
    QPixmap picture = icon.isNull() ? QPixmap() : icon.pixmap(16, 16);
    // The blank square gives the list a real image to hold, so the type is found there next time.
    if (picture.isNull()) {
        picture = QPixmap(16, 16);
        picture.fill(Qt::white);
    }
    return orvo::forms::Picture::FromImage(picture.toImage());
}

long FileTypeIconIndex(const String& fileName, IconList& list) {
    const String key = FileTypeKey(fileName);
    if (const long index = list.Find(key)) return index;
    return list.Add(key, SmallFileIcon(fileName));
}

}  // namespace orvoview
