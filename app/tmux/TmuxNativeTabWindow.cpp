/*
 * Stacks a button row above the window host and turns clicks and close requests into calls on
 * callbacks, which may be left empty. The host is only borrowed: it sits in the content widget
 * until releaseHost takes it out.
 */
#include "app/tmux/TmuxNativeTabWindow.h"

#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/tmux/TmuxNativeWindowHost.h"

namespace Ombry {

TmuxNativeTabWindow::TmuxNativeTabWindow(TmuxNativeWindowHost* host)
    : TabbedWindow(new QWidget, contentSize), host_(host), readPaneButton_(new QToolButton) {
    auto* layout = new QVBoxLayout(contentWidget());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The row draws its own background: the group behind it is black.
    auto* row = new QWidget;
    row->setAutoFillBackground(true);
    auto* bar = new QHBoxLayout(row);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->addStretch();
    readPaneButton_->setText(QStringLiteral("Read tmux Pane…"));
    readPaneButton_->setAccessibleName(readPaneButton_->text());
    readPaneButton_->setAutoRaise(true);
    bar->addWidget(readPaneButton_);
    layout->addWidget(row);
    // Adding the host makes the content widget its Qt parent, which would delete it too. The
    // stretch of 1 gives it the height the row leaves over.
    layout->addWidget(host, 1);
    setTitle(titleFor(host->tabID().rawValue));
    connect(readPaneButton_, &QToolButton::clicked, this, [this] {
        if (onReadPane) onReadPane(*this);
    });
}

QString TmuxNativeTabWindow::titleFor(std::uint32_t windowNumber) {
    return QStringLiteral("tmux \u00B7 %1").arg(windowNumber);
}

void TmuxNativeTabWindow::releaseHost() {
    if (!host_) return;
    host_->hide();
    host_->setParent(nullptr);
    host_.clear();
}

bool TmuxNativeTabWindow::shouldClose() {
    if (onCloseRequest) onCloseRequest(*this);
    // Refuses the close even when no callback is set.
    return false;
}

}  // namespace Ombry
