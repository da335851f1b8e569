// What the clipboard holds for a paste, read once: file paths, an image as PNG, text, or nothing
// usable. Linux has no paste permission, so reading is never denied; a clipboard owner that
// never answers costs Qt's clipboard timeout and reads as nothing. Main thread only.
#pragma once

#include <QByteArray>
#include <QClipboard>
#include <QList>
#include <QString>
#include <QUrl>
#include <cstddef>

class QMimeData;

namespace Ombry {

struct ClipboardContent {
    enum class Kind { empty, text, fileURLs, image };

    // File URLs beyond this are left out.
    static constexpr qsizetype maximumFileURLs = 64;

    Kind kind = Kind::empty;
    QString text;
    QList<QUrl> fileURLs;
    QByteArray png;

    // First match wins: local file URLs (the first maximumFileURLs), non-empty text, PNG data,
    // any other image Qt reads (converted to PNG).
    static ClipboardContent read(const QMimeData* data);
    static ClipboardContent read(QClipboard::Mode mode = QClipboard::Clipboard);
};

}  // namespace Ombry
