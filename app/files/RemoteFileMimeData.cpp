// A dragged remote file, copied on demand.
#include "app/files/RemoteFileMimeData.h"

#include <QEventLoop>
#include <QPointer>
#include <QTimer>

namespace Ombry {
namespace {

// Offers a dragged remote file as a URI list and puts off the copy until the data is read.
// retrieveData calls fetch, which waits for the model's callback in a nested event loop and keeps
// the finished result for later reads.
const QString uriList = QStringLiteral("text/uri-list");

}  // namespace

RemoteFileMimeData::RemoteFileMimeData(std::shared_ptr<OmbryLibrary::FilesModel> model,
                                       OmbryLibrary::FileRow row)
    : model_(model), row_(std::move(row)) {}

QStringList RemoteFileMimeData::formats() const {
    return {uriList};
}

bool RemoteFileMimeData::hasFormat(const QString& mimeType) const {
    return mimeType == uriList;
}

std::optional<QUrl> RemoteFileMimeData::fetch() const {
    if (fetched_) return *fetched_;
    // This strong reference keeps the model alive while the nested loop processes events.
    const auto model = model_.lock();
    if (!model) return std::nullopt;
    QEventLoop loop;
    // The outer optional is empty until the callback runs; the inner one is empty if the copy
    // failed. It is shared because the callback may come after fetch has timed out and returned.
    auto result = std::make_shared<std::optional<std::optional<std::string>>>();
    model->previewURL(
        row_, [result, running = QPointer<QEventLoop>(&loop)](std::optional<std::string> path) {
            *result = std::move(path);
            if (running) running->quit();
        });
    // A callback that ran inside previewURL has already called quit, which has no effect before
    // exec, so entering the loop then would wait for the full limit.
    if (!result->has_value()) {
        QTimer::singleShot(fetchLimit, &loop, &QEventLoop::quit);
        loop.exec();
    }
    if (!result->has_value()) return std::nullopt;  // still copying: no data this time
    // A failure is remembered like a success, but a timeout is not, so a later call asks the model
    // again.
    fetched_ = result->value()
                   ? std::optional(QUrl::fromLocalFile(QString::fromStdString(*result->value())))
                   : std::nullopt;
    return *fetched_;
}

QVariant RemoteFileMimeData::retrieveData(const QString& mimeType, QMetaType type) const {
    if (mimeType != uriList) return QMimeData::retrieveData(mimeType, type);
    const auto url = fetch();
    if (!url) return {};
    return QVariant(QList<QVariant>{QVariant(*url)});
}

}  // namespace Ombry
