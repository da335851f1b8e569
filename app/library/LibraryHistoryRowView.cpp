// The history row.
#include "app/library/LibraryHistoryRowView.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFontDatabase>
#include <QPainter>

#include "OmbryLibrary/history/HistoryEntry.h"
#include "OmbryLibrary/library/LibraryHistoryRow.h"
#include "OmbryLibrary/library/LibraryView.h"
#include "app/library/LibrarySymbols.h"

namespace Ombry {

namespace {

namespace Row = OmbryLibrary::LibraryHistoryRow;

// Paints one history row straight from the library view: the model index supplies the row number,
// and the entry itself is read from historyItems(). Age, duration, folder and host badge are laid
// out from the right edge inwards, each moving the running edge `right` to the left by its width
// and a gap. The command is drawn last and gets what remains between the outcome mark and that
// edge, so the order of the blocks in paint is the layout.
constexpr int horizontalPadding = 10;
constexpr int markSide = 14;
constexpr int spacing = 10;
constexpr int folderWidth = 150;
constexpr qsizetype elisionKeep = 512;
const QColor succeededColor(0x34, 0xC7, 0x59);
const QColor failedColor(0xFF, 0x45, 0x3A);
const QColor hostColor(0xAF, 0x52, 0xDE);
constexpr double hostOpacity = 0.35;

// The size is relative to the application font, not to the font passed in, so the fixed-pitch
// command font and the captions keep the same relation to each other.
QFont sized(QFont font, int delta) {
    font.setPointSizeF(QApplication::font().pointSizeF() + delta);
    return font;
}

QString oneLine(const std::string& text) {
    QString line = QString::fromStdString(text);
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    // Bounds the text before the font metrics measure it. A command of 5000 characters becomes its
    // first 512, an ellipsis and its last 512, 1025 in all; the row elides in the middle as well,
    // so both ends stay available to it.
    if (line.size() > 2 * elisionKeep)
        line = line.left(elisionKeep) + QStringLiteral("…") + line.right(elisionKeep);
    return line;
}

}  // namespace

QSize LibraryHistoryRowView::sizeHint(const QStyleOptionViewItem& option,
                                      const QModelIndex&) const {
    return {option.rect.width(), height};
}

void LibraryHistoryRowView::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
    const auto row = static_cast<std::size_t>(index.row());
    // A paint can ask for a row the view no longer has. A negative row turns into a huge unsigned
    // number and is turned away by the same test.
    if (row >= view_.historyItems().size()) return;
    const auto& entry = view_.historyItems()[row];
    const QPalette& palette = option.palette;
    const QRect rect = option.rect;
    if (row == view_.selection())
        LibrarySymbols::rowHighlight(*painter, rect, palette.color(QPalette::Highlight));
    const QColor secondary = palette.color(QPalette::PlaceholderText);
    QColor tertiary = secondary;
    tertiary.setAlphaF(0.6);

    // Centred on the row: with the row's top at 0 and a height of 32, center().y() is 15, so the
    // mark starts at 8 and ends at 21.
    const QRect mark(rect.left() + horizontalPadding, rect.center().y() - markSide / 2, markSide,
                     markSide);
    switch (Row::outcome(entry)) {
        case Row::Outcome::unknown:
            LibrarySymbols::dottedCircle(*painter, mark, secondary);
            break;
        case Row::Outcome::succeeded:
            LibrarySymbols::checkCircle(*painter, mark, succeededColor, false);
            break;
        case Row::Outcome::failed:
            LibrarySymbols::crossCircle(*painter, mark, failedColor);
            break;
    }

    // The painter is shared with the other rows, so the font, pen, brush and antialiasing set from
    // here on are undone by the restore at the end.
    painter->save();
    const QFont caption = sized(QApplication::font(), -2);
    const QFontMetrics captionMetrics(caption);
    int right = rect.right() - horizontalPadding;
    painter->setFont(caption);
    // fromUnix takes seconds, hence the division; it puts the current time on the scale that
    // startedAt is compared on.
    const double now = OmbryLibrary::HistoryEntry::fromUnix(
        static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0);
    painter->setPen(tertiary);
    painter->drawText(QRect(right - ageWidth, rect.top(), ageWidth, rect.height()),
                      Qt::AlignRight | Qt::AlignVCenter,
                      QString::fromStdString(Row::ageText(entry.startedAt, now)));
    // The age takes its full 64 pixels whatever its text, so the columns to its left start at the
    // same place in each row. The optional parts below take room only when they are present.
    right -= ageWidth + spacing;
    painter->setPen(secondary);
    if (entry.duration) {
        const QString text = QString::fromStdString(Row::durationText(*entry.duration));
        const int w = captionMetrics.horizontalAdvance(text);
        painter->drawText(QRect(right - w, rect.top(), w, rect.height()), Qt::AlignVCenter, text);
        right -= w + spacing;
    }
    if (entry.cwd) {
        const QString folder = QString::fromStdString(
            Row::abbreviatedPath(*entry.cwd, QDir::homePath().toStdString()));
        // The width is measured after eliding, so a short folder takes just its own width and a
        // long one stops at folderWidth with the end of its path visible.
        const QString shown = captionMetrics.elidedText(folder, Qt::ElideLeft, folderWidth);
        const int w = captionMetrics.horizontalAdvance(shown);
        painter->drawText(QRect(right - w, rect.top(), w, rect.height()), Qt::AlignVCenter, shown);
        right -= w + spacing;
    }
    if (const auto host = Row::hostBadge(entry, view_.context().localHost)) {
        QFont badgeFont = sized(QApplication::font(), -3);
        badgeFont.setWeight(QFont::Medium);
        const QFontMetrics badgeMetrics(badgeFont);
        const QString text = QString::fromStdString(*host);
        const int w = badgeMetrics.horizontalAdvance(text) + 10;
        const int h = badgeMetrics.height() + 2;
        const QRect badge(right - w, rect.center().y() - h / 2, w, h);
        QColor fill = hostColor;
        fill.setAlphaF(hostOpacity);
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(fill);
        painter->drawRoundedRect(badge, h / 2.0, h / 2.0);
        painter->setFont(badgeFont);
        painter->setPen(palette.color(QPalette::Text));
        painter->drawText(badge, Qt::AlignCenter, text);
        right = badge.left() - spacing;
    }
    const int left = mark.right() + spacing;
    const QFont commandFont = sized(QFontDatabase::systemFont(QFontDatabase::FixedFont), -1);
    const QFontMetrics commandMetrics(commandFont);
    painter->setFont(commandFont);
    painter->setPen(palette.color(QPalette::Text));
    // In a 660 pixel row at 0 with no optional parts, right is 649 - 74 = 575 and left is 33,
    // which leaves 542. In a very narrow row right falls below left, and the width stays at zero.
    const int width = std::max(0, right - left);
    painter->drawText(QRect(left, rect.top(), width, rect.height()), Qt::AlignVCenter,
                      commandMetrics.elidedText(oneLine(entry.command), Qt::ElideMiddle, width));
    painter->restore();
}

}  // namespace Ombry
