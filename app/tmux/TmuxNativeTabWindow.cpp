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
    auto* bar = new QHBoxLayout;
    bar->addStretch();
    readPaneButton_->setText(QStringLiteral("Read tmux Pane…"));
    readPaneButton_->setAccessibleName(readPaneButton_->text());
    readPaneButton_->setAutoRaise(true);
    bar->addWidget(readPaneButton_);
    layout->addLayout(bar);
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
    return false;
}

}  // namespace Ombry
