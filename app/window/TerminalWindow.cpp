// The terminal window: factories, title, close handling and the window's commands.
#include "app/window/TerminalWindow.h"

#include <QAction>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include "TermView/view/TerminalSurfaceView.h"
#include "app/entry/AppDelegate.h"
#include "app/pane/PaneView.h"
#include "app/profile/AppValidationProfile.h"
#include "app/tabgroup/TabGroupWindow.h"
#include "app/tabs/TabContentView.h"

namespace Ombry {

TerminalWindow::TerminalWindow(TabContentView* content, QSize size)
    : TabbedWindow(content, size), content_(content) {}

TerminalWindow* TerminalWindow::make(TabContentView* content, QSize size) {
    auto* window = new TerminalWindow(content, size);
    window->setTitle(windowTitle(QString()));
    QPointer<TerminalWindow> weak(window);
    content->onTitleChange = [weak](const QString& title) {
        if (weak) weak->setTitle(windowTitle(title));
    };
    content->onEmpty = [weak] {
        // Not explicit: the tab's last pane went away.
        if (weak)
            QTimer::singleShot(0, weak, [weak] {
                if (weak) weak->close();
            });
    };
    window->installActions();
    return window;
}

TerminalWindow* TerminalWindow::make(PaneView* pane, std::optional<QSize> size) {
    auto* content = new TabContentView(pane, size.value_or(QSize(defaultWidth, defaultHeight)));
    auto* window = make(content, content->size());
    window->setTitle(windowTitle(pane->title()));
    return window;
}

QString TerminalWindow::windowTitle(const QString& title) {
    QString text = title.isEmpty() ? QStringLiteral("Ombry") : title;
    if (AppValidationProfile::active()) text.prepend(QStringLiteral("[Isolated QA] "));
    return text;
}

QList<TerminalWindow*> TerminalWindow::allTerminalWindows() {
    QList<TerminalWindow*> out;
    for (auto* window : TabGroupWindow::orderedWindows())
        if (auto* terminal = qobject_cast<TerminalWindow*>(window)) out.append(terminal);
    return out;
}

TerminalWindow* TerminalWindow::keyTerminalWindow() {
    return qobject_cast<TerminalWindow*>(TabGroupWindow::keyWindow());
}

std::optional<std::string> TerminalWindow::inheritedDirectory() const {
    PaneView* pane = content_->focused();
    if (!pane || pane->session().remote()) return std::nullopt;
    return pane->session().currentDirectory();
}

void TerminalWindow::addTabbedWindow(TabbedWindow* window, Order order) {
    window->setLevel(level());
    TabbedWindow::addTabbedWindow(window, order);
}

void TerminalWindow::newWindowForTab() {
    PaneLaunchRequest request;
    request.directory = inheritedDirectory();
    TabContentView* tab = nullptr;
    try {
        tab = TabContentView::makeWithFirstPane(request, {defaultWidth, defaultHeight});
    } catch (const std::exception& error) {
        QMessageBox::critical(nullptr, QStringLiteral("Ombry"), QString::fromUtf8(error.what()));
        return;
    }
    auto* window = make(tab);
    if (auto* delegate = AppDelegate::shared()) delegate->addWindow(window);
    window->setLevel(level());
    TabbedWindow::addTabbedWindow(window, Order::above);
    window->makeKeyAndOrderFront();
    tab->focus(tab->focused(), true);
    if (!tab->focused()->launchWarning.isEmpty())
        window->showSheetMessage(tab->focused()->launchWarning);
}

void TerminalWindow::toggleAlwaysOnTop() {
    const int next = level() == floatingLevel ? normalLevel : floatingLevel;
    for (auto* window : tabbedWindows()) window->setLevel(next);
}

void TerminalWindow::splitRight() {
    content_->splitFocusedPane(LayoutAxis::horizontal);
}
void TerminalWindow::splitDown() {
    content_->splitFocusedPane(LayoutAxis::vertical);
}
void TerminalWindow::closePane() {
    content_->closePane(content_->focused());
}
void TerminalWindow::toggleZoom() {
    content_->toggleZoom();
}
void TerminalWindow::equalizePanes() {
    content_->equalize();
}

void TerminalWindow::focusNeighbor(SplitDirection direction) {
    if (auto* pane = content_->neighborPane(content_->focused(), direction))
        content_->focus(pane, true);
}

void TerminalWindow::showSheetMessage(const QString& text) {
    auto* box =
        new QMessageBox(QMessageBox::Warning, QStringLiteral("Ombry"), text, QMessageBox::Ok);
    box->setAttribute(Qt::WA_DeleteOnClose);
    attachSheet(box);
    QObject::connect(box, &QMessageBox::finished, this, [this] { attachSheet(nullptr); });
    box->open();
}

bool TerminalWindow::shouldClose() {
    explicitTabClose_ = true;
    return true;
}

void TerminalWindow::willClose() {
    // The closed-tab memory is not part of this build; an explicit close is only consumed.
    explicitTabClose_ = false;
    for (auto* pane : content_->tree().panes())
        if (pane->parentWidget() == content_) pane->session().terminate();
    if (auto* delegate = AppDelegate::shared()) delegate->removeWindow(this);
    deleteLater();
}

namespace {

void scrollFocusedPane(TabContentView* content, TermView::TerminalSurfaceView::ScrollJump jump) {
    PaneView* pane = content ? content->focused() : nullptr;
    if (auto* surface =
            pane ? qobject_cast<TermView::TerminalSurfaceView*>(pane->surface()) : nullptr)
        surface->scrollTo(jump);
}

}  // namespace

void TerminalWindow::perform(WindowCommand command) {
    switch (command) {
        case WindowCommand::newWindow:
            if (auto* delegate = AppDelegate::shared()) delegate->openNewWindow();
            break;
        case WindowCommand::newTab:
            newWindowForTab();
            break;
        case WindowCommand::closeTab:
            performClose();
            break;
        case WindowCommand::splitRight:
            splitRight();
            break;
        case WindowCommand::splitDown:
            splitDown();
            break;
        case WindowCommand::closePane:
            closePane();
            break;
        case WindowCommand::focusLeft:
            focusNeighbor(SplitDirection::left);
            break;
        case WindowCommand::focusRight:
            focusNeighbor(SplitDirection::right);
            break;
        case WindowCommand::focusUp:
            focusNeighbor(SplitDirection::up);
            break;
        case WindowCommand::focusDown:
            focusNeighbor(SplitDirection::down);
            break;
        case WindowCommand::zoom:
            toggleZoom();
            break;
        case WindowCommand::equalize:
            equalizePanes();
            break;
        case WindowCommand::alwaysOnTop:
            toggleAlwaysOnTop();
            break;
        case WindowCommand::scrollPageUp:
            scrollFocusedPane(content_, TermView::TerminalSurfaceView::ScrollJump::pageUp);
            break;
        case WindowCommand::scrollPageDown:
            scrollFocusedPane(content_, TermView::TerminalSurfaceView::ScrollJump::pageDown);
            break;
        case WindowCommand::scrollToTop:
            scrollFocusedPane(content_, TermView::TerminalSurfaceView::ScrollJump::top);
            break;
        case WindowCommand::scrollToBottom:
            scrollFocusedPane(content_, TermView::TerminalSurfaceView::ScrollJump::bottom);
            break;
    }
}

void TerminalWindow::installActions() {
    for (const auto& shortcut : windowShortcuts()) {
        auto* item = new QAction(shortcut.title, content_);
        item->setShortcut(shortcut.keys);
        item->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        const auto command = shortcut.command;
        QObject::connect(item, &QAction::triggered, this, [this, command] { perform(command); });
        content_->addAction(item);
    }
}

}  // namespace Ombry
