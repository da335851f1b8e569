// The data of a remote file dragged out of the Files panel: a file URL that is made only when
// the drop target asks for it, by copying the file through the model's preview copy (so within
// the preview limit). While the copy runs, events are processed; a copy that fails or takes
// longer than fetchLimit gives no data, and the model's error tells why.
#pragma once

#include <QMimeData>
#include <QUrl>
#include <chrono>
#include <memory>
#include <optional>

#include "OmbryLibrary/files/FilesModel.h"

namespace Ombry {

class RemoteFileMimeData final : public QMimeData {
    Q_OBJECT
  public:
    static constexpr std::chrono::seconds fetchLimit{300};

    RemoteFileMimeData(std::shared_ptr<OmbryLibrary::FilesModel> model, OmbryLibrary::FileRow row);

    QStringList formats() const override;
    bool hasFormat(const QString& mimeType) const override;
    // The local copy's URL; fetched on the first call.
    std::optional<QUrl> fetch() const;

  protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

  private:
    std::weak_ptr<OmbryLibrary::FilesModel> model_;
    OmbryLibrary::FileRow row_;
    mutable std::optional<std::optional<QUrl>> fetched_;
};

}  // namespace Ombry
