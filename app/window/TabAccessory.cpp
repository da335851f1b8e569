/*
 * Builds the small widget a tab carries from two optional parts, a painted dot and a styled text
 * label, laid in a row with the dot first. make() decides which parts exist and the two helpers
 * above it build one label each.
 */
#include "app/window/TabAccessory.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPalette>
#include <QPixmap>

namespace Ombry {
namespace {

QLabel* attentionDot() {
    QPixmap pixmap(TabAccessory::dotSize, TabAccessory::dotSize);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QGuiApplication::palette().color(QPalette::Highlight));
    painter.drawEllipse(0, 0, TabAccessory::dotSize, TabAccessory::dotSize);
    // Ended by hand, because the painter would otherwise stay active on the pixmap while the label
    // takes it.
    painter.end();
    auto* dot = new QLabel;
    dot->setPixmap(pixmap);
    dot->setObjectName(QStringLiteral("attentionDot"));
    dot->setAccessibleDescription(QStringLiteral("Needs attention"));
    return dot;
}

QLabel* badgeLabel(const QString& text, const std::optional<QColor>& color) {
    auto* label = new QLabel(text);
    label->setObjectName(QStringLiteral("environmentBadge"));
    // With no colour the style sheet gets #a0a0a4, 3px and 9pt. The HexRgb form drops any alpha.
    const QColor background = color ? *color : QColor(Qt::gray);
    label->setStyleSheet(QStringLiteral("QLabel { color: white; background-color: %1; "
                                        "border-radius: %2px; font-weight: bold; "
                                        "font-size: %3pt; padding: 0px 3px; }")
                             .arg(background.name(QColor::HexRgb))
                             .arg(TabAccessory::badgeCornerRadius)
                             .arg(TabAccessory::badgePointSize));
    return label;
}

}  // namespace

QWidget* TabAccessory::make(const std::optional<QString>& badge, const std::optional<QColor>& color,
                            bool needsAttention) {
    if (!badge && !needsAttention) return nullptr;
    // Has no parent yet, so the caller must place or delete it. The layout makes the dot and badge
    // its children.
    auto* stack = new QWidget;
    stack->setObjectName(QStringLiteral("tabAccessory"));
    auto* layout = new QHBoxLayout(stack);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    if (needsAttention) layout->addWidget(attentionDot());
    if (badge) layout->addWidget(badgeLabel(*badge, color));
    return stack;
}

}  // namespace Ombry
