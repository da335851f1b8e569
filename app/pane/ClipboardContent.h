// What the clipboard holds for a paste: file paths, an image as PNG, text, or nothing usable.
// Linux has no paste permission, so reading is never denied. request() never blocks the event
// loop: under X11 another program's clipboard is read over a connection of its own on a worker
// thread, each answer of its owner awaited at most answerLimit, so an owner that never answers
// costs the paste, not the application; this application's own clipboard, and the clipboard of
// other platforms, are read through Qt at once.
#pragma once

#include <QByteArray>
#include <QClipboard>
#include <QList>
#include <QString>
#include <QUrl>
#include <chrono>
#include <cstddef>
#include <functional>

class QMimeData;
class QObject;

namespace Ombry {

struct ClipboardContent {
    // unanswered: the clipboard's owner did not answer in time; tooLarge: the content is
    // larger than maximumBytes.
    enum class Kind { empty, text, fileURLs, image, unanswered, tooLarge };

    // File URLs beyond this are left out.
    static constexpr qsizetype maximumFileURLs = 64;
    static constexpr std::chrono::milliseconds answerLimit{2000};
    static constexpr std::size_t maximumBytes = std::size_t(256) << 20;
    static constexpr const char* unansweredSentence = "The clipboard did not answer.";
    static constexpr const char* tooLargeSentence = "The clipboard content is too large to paste.";

    Kind kind = Kind::empty;
    QString text;
    QList<QUrl> fileURLs;
    QByteArray png;

    // First match wins: local file URLs (the first maximumFileURLs), non-empty text, PNG data,
    // any other image Qt reads (converted to PNG).
    static ClipboardContent read(const QMimeData* data);
    // Reads the clipboard (or the selection) and hands the content to `done` on the main thread,
    // unless `receiver` is gone by then. Main thread only.
    static void request(QClipboard::Mode mode, QObject* receiver,
                        std::function<void(const ClipboardContent&)> done);
};

}  // namespace Ombry
