// The painter of one history row: the outcome mark, the command (one line, elided in the
// middle), the host badge for another host, the folder (elided at the start), the duration and
// the relative age.
#pragma once

#include <QStyledItemDelegate>

namespace OmbryLibrary {
class LibraryView;
}

namespace Ombry {

class LibraryHistoryRowView final : public QStyledItemDelegate {
    Q_OBJECT
  public:
    static constexpr int height = 32;
    static constexpr int ageWidth = 64;

    explicit LibraryHistoryRowView(const OmbryLibrary::LibraryView& view) : view_(view) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override;

  private:
    const OmbryLibrary::LibraryView& view_;
};

}  // namespace Ombry
