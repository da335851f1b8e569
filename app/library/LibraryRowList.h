// The scrolling list of the commands and history tabs: a QListView of rows of one height over a
// model that only knows how many rows there are; the row's painter reads the library view's
// state by index. The selected row is kept centred; a click on a row reports its index and the
// point clicked, relative to the row. Rows answer their help and spoken texts through rowData.
#pragma once

#include <QAbstractListModel>
#include <QListView>
#include <QStyledItemDelegate>
#include <functional>

namespace Ombry {

class LibraryRowCount final : public QAbstractListModel {
    Q_OBJECT
  public:
    using QAbstractListModel::QAbstractListModel;
    void setCount(int count);
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // A row's help and spoken texts (Qt::ToolTipRole, Qt::AccessibleTextRole).
    std::function<QVariant(int row, int role)> rowData;

  private:
    int count_ = 0;
};

class LibraryRowList final : public QListView {
    Q_OBJECT
  public:
    static constexpr int rowSpacing = 2;
    static constexpr int padding = 8;

    LibraryRowList(QStyledItemDelegate* painter, int rowHeight, QWidget* parent);

    // Shows count rows with the selected one centred; repaints the rows.
    void showRows(int count, int selected);
    int rowHeight() const { return rowHeight_; }
    LibraryRowCount& rows() { return rows_; }

  Q_SIGNALS:
    void rowClicked(int row, QPoint inRow);
    void rowMenuRequested(int row, QPoint global);

  protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

  private:
    LibraryRowCount rows_;
    int rowHeight_;
    int selected_ = -1;
};

}  // namespace Ombry
