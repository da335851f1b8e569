/*
 * Turns one catalogue row into its texts, its size hint and its painted line. The text methods
 * answer an empty string for a part the row lacks, and accessibleText and paint leave such parts
 * out. paint works inwards from both ends: the badge moves the left edge, the tags move the right
 * edge, and title and subtitle share what remains. sizeHint and paint take the subtitle's font
 * from the same caption helper and must go on agreeing, or the lines no longer fit the row.
 */
#include "app/remote/HostRow.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>

#include "app/remote/RemotePanelStyle.h"

namespace Ombry {

namespace {

QFont smallCaption(const QFont& font) {
    return RemotePanelStyle::scaled(font, RemotePanelStyle::smallCaptionScale);
}

QFont caption(const QFont& font) {
    return RemotePanelStyle::scaled(font, RemotePanelStyle::captionScale);
}

}  // namespace

QString HostRow::badgeText() const {
    const auto& environment = row.profile.environment;
    const auto badge = environment.badge();
    // A badge needs both a name and a colour; paint relies on this when it dereferences the colour
    // without a test of its own.
    if (!badge || !environment.rgb()) return {};
    return QString::fromStdString(*badge);
}

QString HostRow::title() const {
    return QString::fromStdString(row.title());
}

QString HostRow::subtitle() const {
    return QString::fromStdString(row.subtitle());
}

QString HostRow::tagLine() const {
    QStringList tags;
    for (const auto& tag : row.profile.tags) tags << QString::fromStdString(tag);
    return tags.join(QStringLiteral(" \u00B7 "));
}

QString HostRow::accessibleText() const {
    QStringList parts;
    if (!badgeText().isEmpty()) parts << badgeText();
    parts << title();
    if (!subtitle().isEmpty()) parts << subtitle();
    if (!tagLine().isEmpty()) parts << tagLine();
    return parts.join(QStringLiteral(", "));
}

QSize HostRow::sizeHint(const QFont& font) const {
    int height = QFontMetrics(font).height();
    // With a title 16 pixels high and a caption of 13, the height is 16 + 1 + 13 + 8 = 38, or 24
    // without a subtitle. Badge and tags do not count.
    if (!row.subtitle().empty()) height += lineSpacing + QFontMetrics(caption(font)).height();
    return {200, height + 2 * verticalPadding};
}

void HostRow::paint(QPainter& painter, const QRect& rect, const QPalette& palette,
                    bool selected) const {
    // The painter is the caller's: its font, pen and render hint change below and are put back by
    // the restore at the end.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Kept before any font is set, so the badge's bold small font does not carry over to the tags
    // or the title.
    const QFont base = painter.font();
    const QColor text = palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
    QColor secondary = text;
    // Derived from the chosen text colour, so the dimmer lines follow the selection too.
    secondary.setAlphaF(0.65);
    QColor tertiary = text;
    tertiary.setAlphaF(0.45);
    int left = rect.left() + spacing / 2;
    int right = rect.right() - spacing / 2;

    if (const QString badge = badgeText(); !badge.isEmpty()) {
        QFont font = smallCaption(base);
        font.setBold(true);
        const QFontMetrics metrics(font);
        const QSize size(metrics.horizontalAdvance(badge) + 2 * badgePaddingX,
                         metrics.height() + 2 * badgePaddingY);
        const QRect box(QPoint(left, rect.center().y() - size.height() / 2), size);
        const auto rgb = *row.profile.environment.rgb();
        QPainterPath path;
        path.addRoundedRect(box, badgeRadius, badgeRadius);
        painter.fillPath(path,
                         QColor::fromRgbF(static_cast<float>(rgb[0]), static_cast<float>(rgb[1]),
                                          static_cast<float>(rgb[2])));
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(box, Qt::AlignCenter, badge);
        // QRect::right is the last pixel inside the box: a badge 30 wide at 4 ends at 33, and the
        // title starts at 41.
        left = box.right() + spacing;
    }
    if (const QString tags = tagLine(); !tags.isEmpty()) {
        const QFont font = smallCaption(base);
        const QFontMetrics metrics(font);
        // Tags get at most half of the space left by the badge: of 300 pixels no more than 150, so
        // long tags are elided before they crowd out the title.
        const int width = std::min(metrics.horizontalAdvance(tags), (right - left) / 2);
        const QRect box(right - width, rect.top(), width, rect.height());
        painter.setFont(font);
        painter.setPen(tertiary);
        painter.drawText(box, Qt::AlignVCenter | Qt::AlignRight,
                         metrics.elidedText(tags, Qt::ElideRight, width));
        right = box.left() - spacing;
    }
    const QString subtitleText = subtitle();
    const QFontMetrics titleMetrics(base);
    const QFont subtitleFont = caption(base);
    const QFontMetrics subtitleMetrics(subtitleFont);
    const int block = titleMetrics.height() +
                      (subtitleText.isEmpty() ? 0 : lineSpacing + subtitleMetrics.height());
    // Centres title and subtitle as one block. In a row 38 high starting at 0, a block of 30 gives
    // 18 - 15 = 3; the title starts there and the subtitle at 3 + 16 + 1 = 20.
    int top = rect.center().y() - block / 2;
    // In a very narrow row the edges can cross; the clamp keeps the width from going negative.
    const int width = std::max(0, right - left);
    painter.setFont(base);
    painter.setPen(text);
    painter.drawText(QRect(left, top, width, titleMetrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     titleMetrics.elidedText(title(), Qt::ElideRight, width));
    if (!subtitleText.isEmpty()) {
        top += titleMetrics.height() + lineSpacing;
        painter.setFont(subtitleFont);
        painter.setPen(secondary);
        painter.drawText(QRect(left, top, width, subtitleMetrics.height()),
                         Qt::AlignLeft | Qt::AlignVCenter,
                         subtitleMetrics.elidedText(subtitleText, Qt::ElideMiddle, width));
    }
    painter.restore();
}

}  // namespace Ombry
