// The rows of the options panel's table: the shown entries of a manual page in two columns, the
// option line ("✓ " and bold in the accent colour when the line already uses it) and its
// description. Main thread only.
#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <set>
#include <string>
#include <vector>

#include "OmbryLibrary/ai/ManPage.h"

namespace Ombry {

class OptionsTableModel final : public QAbstractTableModel {
    Q_OBJECT
  public:
    using Entry = OmbryLibrary::ManPage::Entry;
    enum Column { flagColumn = 0, textColumn = 1, columnCount_ = 2 };
    static constexpr const char* usedMark = "\u2713 ";

    OptionsTableModel(std::vector<Entry> all, std::set<std::string, std::less<>> used,
                      QObject* parent = nullptr);

    static QColor accentColor();
    static QColor labelColor();

    // Shows the entries at these indices of all, in order.
    void show(const std::vector<std::size_t>& indices);
    const std::vector<Entry>& all() const { return all_; }
    const Entry& shownEntry(int row) const { return all_[shown_[static_cast<std::size_t>(row)]]; }
    bool isUsed(const Entry& entry) const;
    QString flagText(const Entry& entry) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  private:
    std::vector<Entry> all_;
    std::vector<std::size_t> shown_;
    std::set<std::string, std::less<>> used_;
};

}  // namespace Ombry
