// The Files panel's list: one row per visible entry with its icon, name, git badge and size,
// several rows selectable, rows identified by their path. Space asks for a preview of the
// selection, a double-click opens a row, rows drag out as files (a remote file as data copied on
// demand; a remote folder does not drag), and file URLs dropped from elsewhere are handed on
// as local paths. Main thread only.
#pragma once

#include <QFileIconProvider>
#include <QTreeWidget>
#include <functional>
#include <memory>
#include <vector>

#include "OmbryLibrary/files/FilesModel.h"

namespace Ombry {

class FileListView final : public QTreeWidget {
    Q_OBJECT
  public:
    enum Column { nameColumn, badgeColumn, sizeColumn, columnCount };
    static constexpr int pathRole = Qt::UserRole;

    explicit FileListView(std::shared_ptr<OmbryLibrary::FilesModel> model,
                          QWidget* parent = nullptr);

    // Rebuilds the rows when the visible rows, their badges or the kind of folder changed, and
    // shows the model's selection.
    void refresh();
    // The visible row of a path.
    std::optional<OmbryLibrary::FileRow> rowAt(const QString& path) const;
    QTreeWidgetItem* itemOf(const std::string& path) const;

    std::function<void()> onSpace;
    std::function<void(const OmbryLibrary::FileRow&)> onOpen;
    std::function<void(const OmbryLibrary::FileRow&, QPoint global)> onContextMenu;
    // Local paths of the files dropped from elsewhere.
    std::function<void(std::vector<std::string> paths)> onDrop;

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QList<QTreeWidgetItem*>& items) const override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    void selectionFromView();
    bool acceptsDrop(const QDropEvent& event) const;

    std::shared_ptr<OmbryLibrary::FilesModel> model_;
    // The desktop's icons of the local rows.
    QFileIconProvider desktopIcons_;
    std::vector<OmbryLibrary::FileRow> shownRows_;
    OmbryLibrary::GitStatusBadges::BadgeMap shownBadges_;
    bool shownRemote_ = false;
    bool applyingSelection_ = false;
};

// The local paths of a drop's file URLs, in order.
std::vector<std::string> droppedFilePaths(const QMimeData& data);

}  // namespace Ombry
