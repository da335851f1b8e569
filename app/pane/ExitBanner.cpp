// The exit banner's construction, layout and actions.
#include "app/pane/ExitBanner.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <algorithm>

namespace Ombry {

ExitBanner::ExitBanner(int status, QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("ExitBanner"));
    setAutoFillBackground(true);
    // The selector names this object, so the background and rounded corners do not spread to the
    // label and buttons.
    setStyleSheet(
        QStringLiteral("#ExitBanner { background: palette(window); border-radius: 8px; }"));
    row_ = new QBoxLayout(QBoxLayout::LeftToRight, this);
    row_->setSpacing(10);
    row_->setContentsMargins(12, 8, 8, 8);
    label_ = new QLabel(
        status == 0 ? tr("The shell exited.") : tr("The shell exited with status %1.").arg(status),
        this);
    QFont font = label_->font();
    font.setPointSize(12);
    font.setWeight(QFont::Medium);
    label_->setFont(font);
    label_->setWordWrap(true);
    restart_ = new QPushButton(tr("Restart"), this);
    restart_->setDefault(true);
    close_ = new QPushButton(tr("Close"), this);
    // The buttons have a layout of their own, so they stay side by side when sizeWithin turns the
    // outer row vertical.
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->addWidget(restart_);
    buttons->addWidget(close_);
    row_->addWidget(label_, 1);
    row_->addLayout(buttons);
    // Return belongs to the banner only while the keyboard is in it: in another pane, a find bar
    // or a palette of the same window it does their own work.
    auto* returnKey = new QShortcut(Qt::Key_Return, this);
    returnKey->setContext(Qt::WidgetWithChildrenShortcut);
    connect(returnKey, &QShortcut::activated, restart_, &QPushButton::click);
    // The callback is looked up at each click, so the host may set it after construction; while it
    // is unset the button does nothing.
    connect(restart_, &QPushButton::clicked, this, [this] {
        if (onRestart) onRestart();
    });
    connect(close_, &QPushButton::clicked, this, [this] {
        if (onClose) onClose();
    });
}

QString ExitBanner::message() const {
    return label_->text();
}

// The spacing counts twice: once between message and buttons, once between the buttons, so both
// layouts must keep the same value. With margins of 12 and 8, a 200-pixel text, no label margin
// and buttons of 80 and 60, the sum is 20 + 200 + 20 + 140 + 2 = 382.
int ExitBanner::oneRowWidth() const {
    const QMargins margins = row_->contentsMargins();
    return margins.left() + margins.right() +
           label_->fontMetrics().horizontalAdvance(label_->text()) + 2 * label_->margin() +
           2 * row_->spacing() + restart_->sizeHint().width() + close_->sizeHint().width() + 2;
}

// Changes the layout as well as measuring it, so call it again whenever the available width
// changes. If one row needs 382, a width of 500 gives a row 382 wide, while 300 stacks the buttons
// under the message and uses all 300. The result is at least 1 wide, even for a zero or negative
// width.
QSize ExitBanner::sizeWithin(int width) {
    const bool oneRow = oneRowWidth() <= width;
    row_->setDirection(oneRow ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    row_->invalidate();
    const int wanted = oneRow ? oneRowWidth() : width;
    const int used = std::max(1, std::min(wanted, width));
    return {used, hasHeightForWidth() ? heightForWidth(used) : sizeHint().height()};
}

}  // namespace Ombry
