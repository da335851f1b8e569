// The saved-command row.
#include "app/library/LibraryCommandRow.h"

#include <QApplication>
#include <QFontDatabase>
#include <QPainter>
#include <QPalette>

#include "OmbryLibrary/library/LibraryView.h"
#include "app/library/LibrarySymbols.h"
#include "app/menu/MenuKeys.h"

namespace Ombry {

namespace {

// Pixels within a row. The text column starts at 10 + 16 + 10 = 36 from the row's left edge:
// padding, star, spacing.
constexpr int horizontalPadding = 10;
constexpr int verticalPadding = 7;
constexpr int starSide = 16;
constexpr int spacing = 10;
// An unpinned star is drawn stronger in the selected row, where it has to stand out from the
// highlight.
constexpr double selectedStarOpacity = 0.8;
constexpr double starOpacity = 0.35;
// Characters kept from each end of a long template before eliding it to the row's width.
constexpr qsizetype elisionKeep = 512;

// The family is the system's fixed font, but the size follows the application font: at 11 points,
// a delta of -2 gives 9.
QFont rowMonospacedFont(int pointDelta) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(QApplication::font().pointSizeF() + pointDelta);
    return font;
}

}  // namespace

// The position is relative to the row's top-left corner and does not depend on the row's size. A
// caller has to translate it to the row, as paint() does; code that tests for a click on the star
// has to do the same to match what is drawn.
QRect LibraryCommandRow::starRect(QSize) {
    return {horizontalPadding, verticalPadding, starSide, starSide};
}

QString LibraryCommandRow::starHelp(bool favorite) {
    const QString key = shortcutLabel("b", MenuModifier::command);
    return favorite ? tr("Unpin from the top (%1)").arg(key) : tr("Pin to the top (%1)").arg(key);
}

QString LibraryCommandRow::badgeHelp(const QString& abbreviation) {
    return tr("Type “%1” then space at the prompt").arg(abbreviation);
}

// Every row has the same height; paint() places the title and template lines for it and does not
// adapt to another one.
QSize LibraryCommandRow::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    return {option.rect.width(), height};
}

// The right-hand items come first: each moves `right` inwards by its width and the spacing, and
// the title and template are then elided to what is left. Drawing the text earlier would let it
// run under the tags and the badge.
void LibraryCommandRow::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
    const auto row = static_cast<std::size_t>(index.row());
    // The view's list can be shorter than the model index suggests. An invalid index is caught as
    // well: its row of -1 becomes a huge unsigned number.
    if (row >= view_.commands().size()) return;
    const auto& command = view_.commands()[row];
    const bool selected = row == view_.selection();
    const QPalette& palette = option.palette;
    const QRect rect = option.rect;
    if (selected) LibrarySymbols::rowHighlight(*painter, rect, palette.color(QPalette::Highlight));

    QColor secondary = palette.color(QPalette::PlaceholderText);
    QColor starColor = command.isFavorite ? QColor(0xF5, 0xC5, 0x18) : secondary;
    if (!command.isFavorite) starColor.setAlphaF(selected ? selectedStarOpacity : starOpacity);
    LibrarySymbols::star(*painter, starRect(rect.size()).translated(rect.topLeft()),
                         command.isFavorite, starColor);

    // The font, pen, brush and antialiasing set below must not leak into whatever is painted next
    // with the same painter.
    painter->save();
    int right = rect.right() - horizontalPadding;
    const QFont caption = [] {
        QFont font = QApplication::font();
        font.setPointSizeF(font.pointSizeF() - 2);
        return font;
    }();
    // Tags, then the badge, from the right edge inwards.
    painter->setFont(caption);
    const QFontMetrics captionMetrics(caption);
    const int textTop = rect.top() + verticalPadding;
    // Counts down so that the tags read in order from left to right: of three tags the first two
    // are shown, tags[1] at the edge and tags[0] to its left. Testing before decrementing keeps
    // the unsigned index from wrapping, and without tags the body never runs.
    for (std::size_t i = std::min<std::size_t>(shownTags, command.tags.size()); i-- > 0;) {
        const QString tag = QString::fromStdString(command.tags[i]);
        const int w = captionMetrics.horizontalAdvance(tag);
        painter->setPen(secondary);
        painter->drawText(QRect(right - w, textTop, w, captionMetrics.height()), Qt::AlignLeft,
                          tag);
        // A tag 30 pixels wide with `right` at 300 leaves 260 for the next item.
        right -= w + spacing;
    }
    if (command.abbreviation) {
        const QFont badgeFont = rowMonospacedFont(-2);
        const QFontMetrics badgeMetrics(badgeFont);
        const QString text = QString::fromStdString(*command.abbreviation);
        // The 10 extra pixels leave 5 on each side of the centred text.
        const int w = badgeMetrics.horizontalAdvance(text) + 10;
        const QRect badge(right - w, textTop, w, badgeMetrics.height() + 2);
        painter->setRenderHint(QPainter::Antialiasing);
        QColor outline = secondary;
        outline.setAlphaF(0.6);
        painter->setPen(QPen(outline, 1));
        painter->setBrush(Qt::NoBrush);
        // The half-pixel inset centres the one-pixel pen on whole pixels; without it antialiasing
        // would smear the outline over two.
        painter->drawRoundedRect(QRectF(badge).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
        painter->setFont(badgeFont);
        painter->setPen(palette.color(QPalette::Text));
        painter->drawText(badge, Qt::AlignCenter, text);
        right = badge.left() - spacing;
    }

    const int left = rect.left() + horizontalPadding + starSide + spacing;
    // In a narrow row the tags and the badge can push `right` past the text's start: with left 36
    // and right 20 the width is 0, not -16.
    const int width = std::max(0, right - left);
    QFont title = QApplication::font();
    title.setWeight(QFont::Medium);
    painter->setFont(title);
    painter->setPen(palette.color(QPalette::Text));
    const QFontMetrics titleMetrics(title);
    painter->drawText(
        QRect(left, textTop, width, titleMetrics.height()), Qt::AlignLeft,
        titleMetrics.elidedText(QString::fromStdString(command.title), Qt::ElideRight, width));
    const QFont templateFont = rowMonospacedFont(-1);
    painter->setFont(templateFont);
    painter->setPen(secondary);
    const QFontMetrics templateMetrics(templateFont);
    // One line: a template with line breaks shows them as spaces.
    QString text = QString::fromStdString(command.commandTemplate);
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (text.size() > 2 * elisionKeep)
        text = text.left(elisionKeep) + QStringLiteral("…") + text.right(elisionKeep);
    // A template of 5,000 characters arrives here as 512 + 1 + 512 = 1,025, which bounds the
    // measuring done at each repaint. Eliding in the middle keeps both the command's start and its
    // last arguments visible.
    painter->drawText(
        QRect(left, textTop + titleMetrics.height() + 3, width, templateMetrics.height()),
        Qt::AlignLeft, templateMetrics.elidedText(text, Qt::ElideMiddle, width));
    painter->restore();
}

}  // namespace Ombry
