// The transfers list below the Files panel's file list: a "Transfers" header with "Clear
// Finished", then one row per item of the model's transfer queue with its direction, name, the
// controls of its state, a progress bar while it runs with a known size, and its status line.
// The list scrolls past maximumListHeight. The buttons act on the queue by the item's id. Rows
// are rebuilt when the items or their states change, and updated in place on progress.
// Main thread only.
#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "OmbryLibrary/files/FilesModel.h"

class QVBoxLayout;
class QScrollArea;

namespace Ombry {

class TransfersView final : public QWidget {
    Q_OBJECT
  public:
    static constexpr int maximumListHeight = 160;
    static constexpr int rowSpacing = 6;
    // Characters of the checksum the done line shows.
    static constexpr int checksumPrefixLength = 12;

    // Object names of the row parts, for tests and accessibility tools.
    struct Names {
        static constexpr const char* row = "transferRow";
        static constexpr const char* name = "transferName";
        static constexpr const char* status = "transferStatus";
        static constexpr const char* progress = "transferProgress";
        static constexpr const char* verifying = "transferVerifying";
        static constexpr const char* clearFinished = "clearFinished";
    };

    // A finished download's "Show in File Manager" calls showInFileManager (none: does nothing).
    TransfersView(std::shared_ptr<OmbryLibrary::FilesModel> model,
                  std::function<void(const std::string& path, bool isFile)> showInFileManager,
                  QWidget* parent = nullptr);

    // Shows the model's transferItems() as they are now.
    void refresh();
    // The status line of an item.
    static QString statusText(const OmbryLibrary::TransferItem& item);
    // The row widgets, in list order.
    QList<QWidget*> rows() const;
    QScrollArea* scrollArea() const { return scroll_; }

  private:
    QWidget* makeRow(const OmbryLibrary::TransferItem& item);
    void addControls(QWidget* row, QLayout* line, const OmbryLibrary::TransferItem& item);

    std::shared_ptr<OmbryLibrary::FilesModel> model_;
    std::function<void(const std::string& path, bool isFile)> showInFileManager_;
    QScrollArea* scroll_;
    QWidget* list_;
    QVBoxLayout* listLayout_;
    // What the rows were built for: ids and states, in order.
    std::vector<std::pair<VarekAICore::UUID, OmbryLibrary::TransferItem::State>> shown_;
};

}  // namespace Ombry
