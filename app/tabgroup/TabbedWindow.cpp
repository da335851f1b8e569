// The window-like tab object: state, tabbing and the close protocol.
#include "app/tabgroup/TabbedWindow.h"

#include <QGuiApplication>
#include <QScreen>
#include <utility>

#include "app/tabgroup/TabGroupWindow.h"

namespace Ombry {

TabbedWindow::TabbedWindow(QWidget* content, QSize contentSize, TabGroupDressing groupDressing)
    : content_(content), contentSize_(contentSize), groupDressing_(std::move(groupDressing)) {}

TabbedWindow::~TabbedWindow() {
    // Leaves the group while the content is alive, as remove() takes it out of the stack. The
    // tabGroupChanged() call this causes no longer reaches a subclass override.
    if (group_) group_->remove(this);
    delete content_.data();
}

void TabbedWindow::setTitle(const QString& title) {
    if (title_ == title) return;
    title_ = title;
    if (group_) group_->refreshTab(this);
    Q_EMIT titleChanged(title);
}

void TabbedWindow::setLevel(int level) {
    if (level_ == level) return;
    level_ = level;
    // The group rereads the level of its selected tab, so a change on another tab shows once that
    // tab is selected.
    if (group_) group_->refreshFromSelection();
    Q_EMIT levelChanged(level);
}

QList<TabbedWindow*> TabbedWindow::tabbedWindows() const {
    if (group_) return group_->windows();
    return {const_cast<TabbedWindow*>(this)};
}

bool TabbedWindow::isKeyWindow() const {
    return group_ && group_->isKey() && group_->selectedWindow() == this;
}

bool TabbedWindow::isVisible() const {
    return group_ && group_->isVisible() && !group_->isMinimized() &&
           group_->selectedWindow() == this;
}

bool TabbedWindow::isMiniaturized() const {
    return group_ && group_->isMinimized();
}

void TabbedWindow::addTabbedWindow(TabbedWindow* window, Order order) {
    if (!window || window == this || closed_) return;
    if (!group_) makeKeyAndOrderFront();
    if (window->group_) window->group_->remove(window);
    // Looked up after the removal, which shifts positions when both share a group: with tabs A, B,
    // C, adding A above C finds C at 1 and inserts at 2.
    int index = group_->windows().indexOf(this) + (order == Order::above ? 1 : 0);
    group_->insert(window, index);
}

void TabbedWindow::makeKeyAndOrderFront() {
    orderFront();
    // Still null here when the window is closed, since orderFront() then returns early.
    if (group_) group_->activateWindow();
}

void TabbedWindow::orderFront() {
    if (closed_) return;
    if (!group_) {
        auto* group = new TabGroupWindow(contentSize_, groupDressing_);
        group->insert(this, 0);
        // Placed before it is mapped: a window moved after it is shown shows in the window
        // manager's place first and then jumps.
        if (centredWhenShown_) centerGroup();
    }
    centredWhenShown_ = false;
    group_->select(this);
    if (group_->isMinimized()) group_->showNormal();
    group_->show();
    group_->raise();
}

void TabbedWindow::center() {
    if (!group_) {
        centredWhenShown_ = true;
        return;
    }
    centerGroup();
}

void TabbedWindow::centerGroup() {
    QScreen* screen = group_->screen() ? group_->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    QRect frame = group_->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    group_->move(frame.topLeft());
}

void TabbedWindow::miniaturize() {
    if (group_) group_->showMinimized();
}

bool TabbedWindow::isFullScreen() const {
    return group_ && group_->windowState().testFlag(Qt::WindowFullScreen);
}

void TabbedWindow::toggleFullScreen() {
    if (group_) group_->setWindowState(group_->windowState() ^ Qt::WindowFullScreen);
}

void TabbedWindow::moveTabToNewWindow() {
    // A lone tab already has a window of its own, and removing it would retire that group.
    if (!group_ || group_->windows().size() < 2) return;
    group_->remove(this);
    makeKeyAndOrderFront();
}

void TabbedWindow::attachSheet(QWidget* sheet) {
    sheet_ = sheet;
    if (!sheet) return;
    // Reparenting hides a widget, so showing comes last. Without a group, insert() does the
    // reparenting later.
    if (group_) sheet->setParent(group_, Qt::Sheet);
    sheet->setWindowModality(Qt::WindowModal);
    if (isVisible()) sheet->show();
}

void TabbedWindow::performClose() {
    if (closed_ || closing_) return;
    if (!shouldClose()) return;
    close();
}

bool TabbedWindow::confirmClosingTogether(const QList<TabbedWindow*>& tabs) {
    // The first tab with an answer decides: for none, false, true the result is false and the
    // third is not asked.
    for (auto* tab : tabs)
        if (const auto answer = tab->askBeforeClosingWith(tabs)) return *answer;
    return true;
}

void TabbedWindow::close() {
    if (closed_ || closing_) return;
    // Set before willClose() and the sheet's closing, so a close() or performClose() they trigger
    // returns at once.
    closing_ = true;
    willClose();
    if (sheet_) sheet_->close();
    if (group_) group_->remove(this);
    // Set after remove(), so tabGroupChanged() still sees an open tab, and before the signal, so
    // its receivers see a closed one that orderFront() will not show again.
    closed_ = true;
    closing_ = false;
    Q_EMIT closed();
}

}  // namespace Ombry
