// Reading the clipboard's formats in the order a paste prefers them.
#include "app/pane/ClipboardContent.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QPointer>
#include <algorithm>
#include <memory>
#include <thread>
#include <vector>

#include "app/pane/X11SelectionReader.h"

namespace Ombry {
namespace {

const QString pngType = QStringLiteral("image/png");
const std::string uriListTarget = "text/uri-list";
// Text targets, preferred first; STRING is Latin-1, the others UTF-8.
const std::vector<std::string> textTargets{"UTF8_STRING", "text/plain;charset=utf-8", "STRING",
                                           "text/plain"};

bool offers(const std::vector<std::string>& offered, const std::string& target) {
    return std::find(offered.begin(), offered.end(), target) != offered.end();
}

// What a paste asks the owner for: the file list and the text when offered, else one image.
std::vector<std::string> chooseTargets(const std::vector<std::string>& offered) {
    // For an owner offering STRING, UTF8_STRING and image/png this gives UTF8_STRING alone: our
    // order of preference decides, not the owner's, and one text form is enough.
    std::vector<std::string> wanted;
    if (offers(offered, uriListTarget)) wanted.push_back(uriListTarget);
    for (const auto& text : textTargets) {
        if (!offers(offered, text)) continue;
        wanted.push_back(text);
        break;
    }
    // An image is requested only when there is neither a file list nor text, which spares
    // transferring one that read() would rank below them.
    if (!wanted.empty()) return wanted;
    if (offers(offered, pngType.toStdString())) return {pngType.toStdString()};
    // Without PNG, the first image type in the owner's own order is taken.
    for (const auto& target : offered)
        if (target.rfind("image/", 0) == 0) return {target};
    return {};
}

// The owner's answers as Qt's clipboard would have shown them.
void fill(QMimeData& data, const std::string& target, const std::string& bytes) {
    // The explicit length keeps zero bytes, which image data contains.
    const QByteArray raw(bytes.data(), qsizetype(bytes.size()));
    if (target == uriListTarget) {
        // Stored as raw data under its own type, from which QMimeData parses the URLs itself.
        data.setData(QString::fromStdString(target), raw);
    } else if (target == "STRING") {
        data.setText(QString::fromLatin1(raw));
    } else if (target.rfind("image/", 0) == 0) {
        // PNG bytes stay as they came, so image() can pass them on without decoding. Other formats
        // are decoded here and encoded as PNG there; bytes that cannot be decoded give a null
        // image and end as empty content.
        if (target == pngType.toStdString())
            data.setData(pngType, raw);
        else
            data.setImageData(QImage::fromData(raw));
    } else {
        data.setText(QString::fromUtf8(raw));
    }
}

ClipboardContent contentOf(const X11SelectionReader::Reply& reply) {
    using Status = X11SelectionReader::Reply::Status;
    ClipboardContent content;
    if (reply.status == Status::silent) {
        content.kind = ClipboardContent::Kind::unanswered;
        return content;
    }
    QMimeData data;
    for (const auto& [target, bytes] : reply.targets) fill(data, target, bytes);
    // Going through read() gives an X11 answer the same precedence as one from Qt. Too large is
    // reported only when nothing usable arrived, so a part that did fit is still pasted.
    content = ClipboardContent::read(&data);
    if (content.kind == ClipboardContent::Kind::empty && reply.status == Status::tooLarge)
        content.kind = ClipboardContent::Kind::tooLarge;
    return content;
}

// This application owns it (Qt answers from memory), or Qt reads without an X server.
bool readsThroughQt(QClipboard::Mode mode) {
    const QClipboard* clipboard = QGuiApplication::clipboard();
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return true;
    return mode == QClipboard::Selection ? clipboard->ownsSelection() : clipboard->ownsClipboard();
}

ClipboardContent localFiles(const QMimeData& data) {
    ClipboardContent content;
    for (const QUrl& url : data.urls()) {
        // Remote URLs are skipped and do not count towards the limit of 64. If none is local the
        // kind stays empty, and read() goes on to the text.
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
        // The buffer writes straight into content.png, so a failed save could leave part of an
        // image there; clearing it keeps the kind empty.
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

void ClipboardContent::request(QClipboard::Mode mode, QObject* receiver,
                               std::function<void(const ClipboardContent&)> done) {
    if (readsThroughQt(mode)) {
        // Here `done` runs before request() returns, so callers must be ready for the answer
        // during the call itself.
        done(read(QGuiApplication::clipboard()->mimeData(mode)));
        return;
    }
    // Made and read on the main thread only; the worker just carries it.
    auto target = std::make_shared<QPointer<QObject>>(receiver);
    const std::string selection = mode == QClipboard::Selection ? "PRIMARY" : "CLIPBOARD";
    // Detached, so nothing waits for it; everything it uses is moved or copied in, and only this
    // thread blocks while the owner is slow.
    std::thread([selection, target = std::move(target), done = std::move(done)]() mutable {
        auto reply = X11SelectionReader::read(selection, chooseTargets, answerLimit, maximumBytes);
        auto* application = QCoreApplication::instance();
        if (!application) return;
        // Posted to the application object, which lives on the main thread, since the receiver may
        // already be gone and must not be touched from the worker.
        QMetaObject::invokeMethod(
            application,
            [reply = std::move(reply), target = std::move(target), done = std::move(done)] {
                // Checked on the main thread right before the call, so the receiver cannot be
                // destroyed there in between.
                if (*target) done(contentOf(reply));
            },
            Qt::QueuedConnection);
    }).detach();
}

}  // namespace Ombry
