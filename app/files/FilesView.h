// The content of the Files panel: a header (enclosing folder, the shown folder's title, a busy
// indicator, the follow toggle and the menu of the folder's kind), then the file list (or, when
// there is an error and no row, an empty state with the error), and the transfers list while the
// queue holds items. The row context menu holds the file actions. Main thread only.
#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "OmbryLibrary/files/FilesModel.h"

class QLabel;
class QMenu;
class QProgressBar;
class QStackedWidget;
class QToolButton;

namespace Ombry {

class FileListView;
class PaneView;
class TransfersView;

class FilesView final : public QWidget {
    Q_OBJECT
  public:
    static constexpr int minimumWidth = 280;
    static constexpr int minimumHeight = 300;

    struct Actions {
        std::function<PaneView*()> focusedPane;
        std::function<void(std::vector<OmbryLibrary::FileRow>)> quickLook;
        std::function<void()> chooseUpload;
        // "Show in File Manager" of the header, the rows and the finished downloads.
        std::function<void(const std::string& path, bool isFile)> showInFileManager;
    };

    FilesView(std::shared_ptr<OmbryLibrary::FilesModel> model, Actions actions,
              QWidget* parent = nullptr);

    // Shows the model as it is now.
    void refresh();
    // The visible rows whose path is selected, in list order.
    std::vector<OmbryLibrary::FileRow> selectedRows() const;
    // The header menu for the shown folder's kind.
    QMenu* headerMenu();
    // A new context menu for a row (the caller owns it).
    QMenu* contextMenu(const OmbryLibrary::FileRow& row);
    // Takes dropped local paths into the folder shown at the drop.
    void takeDrop(std::vector<std::string> paths);

    QToolButton* upButton() const { return up_; }
    QLabel* titleField() const { return title_; }
    QProgressBar* busyIndicator() const { return busy_; }
    QToolButton* followToggle() const { return follow_; }
    QToolButton* menuButton() const { return menuButton_; }
    FileListView* list() const { return list_; }
    QWidget* emptyState() const { return empty_; }
    QLabel* emptyText() const { return emptyText_; }
    QLabel* errorOverlay() const { return overlay_; }
    TransfersView* transfers() const { return transfers_; }
    QWidget* transfersSection() const { return transfersSection_; }

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void buildHeaderMenu();
    void placeOverlay();
    void insertPath(const OmbryLibrary::FileRow& row);

    std::shared_ptr<OmbryLibrary::FilesModel> model_;
    Actions actions_;
    QToolButton* up_;
    QLabel* title_;
    QProgressBar* busy_;
    QToolButton* follow_;
    QToolButton* menuButton_;
    QMenu* menu_;
    QStackedWidget* content_;
    FileListView* list_;
    QWidget* empty_;
    QLabel* emptyText_;
    QLabel* overlay_;
    QWidget* transfersSection_;
    TransfersView* transfers_;
};

}  // namespace Ombry
