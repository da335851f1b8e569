/*
 * Builds the layout button into a tab group's toolbar and links it to the popover. A click goes to
 * whichever terminal window the group has selected at that moment, then through togglePopover(),
 * which looks the button up again to anchor on. The object name set while filling is the only link
 * between the two steps.
 */
#include "app/window/LayoutToolbar.h"

#include <QPainter>
#include <QPixmap>
#include <QToolBar>
#include <QToolButton>

#include "app/tabgroup/TabGroupWindow.h"
#include "app/window/LayoutPopover.h"
#include "app/window/TerminalWindow.h"

namespace Ombry {
namespace {

constexpr int iconSize = 16;

// Four panes in a square: the button's picture.
QIcon splitGridIcon(const QColor& colour) {
    QPixmap picture(iconSize, iconSize);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setPen(QPen(colour, 1.2));
    painter.drawRoundedRect(QRectF(1.5, 2.5, 13, 11), 2, 2);
    painter.drawLine(QPointF(8, 2.5), QPointF(8, 13.5));
    painter.drawLine(QPointF(1.5, 8), QPointF(14.5, 8));
    return QIcon(picture);
}

}  // namespace

void LayoutToolbar::fill(TabGroupWindow& group, QToolBar& toolbar) {
    auto* spacer = new QWidget(&toolbar);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The expanding spacer takes up the free width and so pushes the button to the trailing end.
    toolbar.addWidget(spacer);
    auto* button = new QToolButton(&toolbar);
    button->setObjectName(QString::fromLatin1(LayoutToolbar::itemIdentifier));
    button->setIcon(splitGridIcon(toolbar.palette().color(QPalette::ButtonText)));
    button->setText(QString::fromLatin1(LayoutToolbar::label));
    button->setToolTip(QString::fromUtf8(LayoutToolbar::toolTip));
    button->setAccessibleName(QString::fromLatin1(LayoutToolbar::label));
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    // The group is the connection's context, so the captured reference is not used after the group
    // is destroyed.
    QObject::connect(button, &QToolButton::clicked, &group, [&group] {
        if (auto* window = qobject_cast<TerminalWindow*>(group.selectedWindow()))
            LayoutToolbar::togglePopover(*window);
    });
    toolbar.addWidget(button);
}

QToolButton* LayoutToolbar::anchor(const TerminalWindow& window) {
    TabGroupWindow* group = window.tabGroup();
    if (!group) return nullptr;
    return group->findChild<QToolButton*>(QString::fromLatin1(itemIdentifier));
}

void LayoutToolbar::togglePopover(TerminalWindow& window) {
    QToolButton* button = anchor(window);
    // A hidden button has no useful position, so the popover gets none.
    LayoutPopover::toggle(window, button && button->isVisible() ? button : nullptr);
}

}  // namespace Ombry
