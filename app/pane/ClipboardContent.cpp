// Reading the clipboard's formats in the order a paste prefers them.
#include "app/pane/ClipboardContent.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

namespace Ombry {
namespace {

const QString pngType = QStringLiteral("image/png");

ClipboardContent localFiles(const QMimeData& data) {
    ClipboardContent content;
    for (const QUrl& url : data.urls()) {
        if (!url.isLocalFile()) continue;
        content.fileURLs.push_back(url);
        if (content.fileURLs.size() == ClipboardContent::maximumFileURLs) break;
    }
    if (!content.fileURLs.isEmpty()) content.kind = ClipboardContent::Kind::fileURLs;
    return content;
}

ClipboardContent image(const QMimeData& data) {
    ClipboardContent content;
    if (data.hasFormat(pngType)) {
        content.png = data.data(pngType);
    } else {
        const QImage picture = qvariant_cast<QImage>(data.imageData());
        QBuffer buffer(&content.png);
        if (picture.isNull() || !buffer.open(QIODevice::WriteOnly) || !picture.save(&buffer, "PNG"))
            content.png.clear();
    }
    if (!content.png.isEmpty()) content.kind = ClipboardContent::Kind::image;
    return content;
}

}  // namespace

ClipboardContent ClipboardContent::read(const QMimeData* data) {
    if (!data) return {};
    if (data->hasUrls()) {
        auto files = localFiles(*data);
        if (files.kind != Kind::empty) return files;
    }
    if (data->hasText()) {
        ClipboardContent content;
        content.text = data->text();
        if (!content.text.isEmpty()) content.kind = Kind::text;
        return content;
    }
    if (data->hasFormat(pngType) || data->hasImage()) return image(*data);
    return {};
}

ClipboardContent ClipboardContent::read(QClipboard::Mode mode) {
    return read(QGuiApplication::clipboard()->mimeData(mode));
}

}  // namespace Ombry
