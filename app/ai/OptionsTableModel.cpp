// The options table's cells.
#include "app/ai/OptionsTableModel.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFont>
#include <QFontDatabase>
#include <algorithm>
#include <numeric>

namespace Ombry {

// Shows a filtered view over a fixed list of entries. The list is set at construction, and the
// rows are a separate list of indices into it, so filtering swaps indices and never copies
// entries. That index list starts as 0, 1, 2 and so on, which shows everything until show is
// called. A view asks for the counts, then data maps each row through the indices to its entry and
// picks text, font and colour by column.
OptionsTableModel::OptionsTableModel(std::vector<Entry> all,
                                     std::set<std::string, std::less<>> used, QObject* parent)
    : QAbstractTableModel(parent), all_(std::move(all)), used_(std::move(used)) {
    shown_.resize(all_.size());
    std::iota(shown_.begin(), shown_.end(), std::size_t{0});
}

QColor OptionsTableModel::accentColor() {
    return QColor(10, 132, 255);
}

QColor OptionsTableModel::labelColor() {
    return QColor(236, 236, 236);
}

// Each index must be below the size of the full list, because shownEntry looks it up unchecked.
// The reset around the change tells attached views to drop their old rows and selection.
void OptionsTableModel::show(const std::vector<std::size_t>& indices) {
    beginResetModel();
    shown_ = indices;
    endResetModel();
}

// One matching name is enough: an entry with the flags -v and --verbose counts as used when the
// set holds just --verbose.
bool OptionsTableModel::isUsed(const Entry& entry) const {
    return std::any_of(entry.flags.begin(), entry.flags.end(),
                       [&](const std::string& flag) { return used_.contains(flag); });
}

QString OptionsTableModel::flagText(const Entry& entry) const {
    const QString header = QString::fromStdString(entry.header);
    return isUsed(entry) ? QString::fromUtf8(usedMark) + header : header;
}

int OptionsTableModel::rowCount(const QModelIndex& parent) const {
    // A cell has no children in a flat table, so a valid parent gets zero.
    return parent.isValid() ? 0 : static_cast<int>(shown_.size());
}

int OptionsTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : columnCount_;
}

QVariant OptionsTableModel::data(const QModelIndex& index, int role) const {
    // Must come before shownEntry, which does no bounds check.
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount()) return {};
    const Entry& entry = shownEntry(index.row());
    const bool flag = index.column() == flagColumn;
    // Stays false in the description column, so the accent colour marks the option cell alone.
    const bool used = flag && isUsed(entry);
    switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            return flag ? flagText(entry) : QString::fromStdString(entry.details);
        case Qt::FontRole: {
            QFont font =
                flag ? QFontDatabase::systemFont(QFontDatabase::FixedFont) : QApplication::font();
            font.setPointSize(12);
            if (flag) font.setWeight(used ? QFont::Bold : QFont::Medium);
            return font;
        }
        case Qt::ForegroundRole:
            return used ? accentColor() : labelColor();
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(Qt::AlignLeft | Qt::AlignTop);
        default:
            return {};
    }
}

QVariant OptionsTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    return section == flagColumn ? QCoreApplication::translate("OptionsPanel", "Option")
                                 : QCoreApplication::translate("OptionsPanel", "Meaning");
}

}  // namespace Ombry
