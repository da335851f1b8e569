// The painter of one saved-command row: the favourite star, the title over the template (on one
// line, elided in the middle), the abbreviation badge and the first two tags.
#pragma once

#include <QStyledItemDelegate>

namespace OmbryLibrary {
class LibraryView;
}

namespace Ombry {

class LibraryCommandRow final : public QStyledItemDelegate {
    Q_OBJECT
  public:
    static constexpr int height = 46;
    static constexpr int shownTags = 2;

    explicit LibraryCommandRow(const OmbryLibrary::LibraryView& view) : view_(view) {}

    // Where the star lies in a row of that size.
    static QRect starRect(QSize row);
    // "Unpin from the top (Ctrl+Shift+B)" or "Pin to the top (Ctrl+Shift+B)".
    static QString starHelp(bool favorite);
    // "Type “abbr” then space at the prompt".
    static QString badgeHelp(const QString& abbreviation);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override;

  private:
    const OmbryLibrary::LibraryView& view_;
};

}  // namespace Ombry
