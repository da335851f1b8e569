// The tabbed window: tab bar, stack, selection, and its tabs told when it comes in front.
#include "app/tabgroup/TabGroupWindow.h"

#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QMenuBar>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "app/tabgroup/TabbedWindow.h"
#include "app/widgets/LiteralTitle.h"

namespace Ombry {

TabGroupWindow::TabGroupWindow(QSize contentSize, const TabGroupDressing& dressing) {
    setAttribute(Qt::WA_DeleteOnClose, false);
    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    bar_ = new QWidget(central);
    auto* barColumn = new QVBoxLayout(bar_);
    barColumn->setContentsMargins(0, 0, 0, 0);
    barColumn->setSpacing(0);
    auto* barRow = new QHBoxLayout();
    barRow->setContentsMargins(0, 0, 0, 0);
    barColumn->addLayout(barRow);
    tabBar_ = new QTabBar(bar_);
    tabBar_->setTabsClosable(true);
    tabBar_->setMovable(true);
    tabBar_->setExpanding(false);
    tabBar_->setDocumentMode(true);
    tabBar_->setFocusPolicy(Qt::NoFocus);
    // The bar's bottom rule runs under the new-tab button too, to the window's right edge.
    tabBar_->setDrawBase(false);
    newTabButton_ = new QToolButton(bar_);
    newTabButton_->setObjectName(QStringLiteral("newTab"));
    newTabButton_->setText(QStringLiteral("+"));
    newTabButton_->setAutoRaise(true);
    newTabButton_->setFocusPolicy(Qt::NoFocus);
    newTabButton_->setToolTip(tr("New Tab"));
    // The bar shows the window's black background: the button's text is light on it at rest.
    newTabButton_->setStyleSheet(QStringLiteral(
        "QToolButton { color: #e6e6e6; border: none; padding: 0 9px; font-size: 15px; }"
        "QToolButton:hover { background: #4a4a4a; }"
        "QToolButton:pressed { background: #6a6a6a; }"));
    barRow->addWidget(tabBar_, 1);
    barRow->addWidget(newTabButton_);
    auto* rule = new QFrame(bar_);
    rule->setFixedHeight(1);
    rule->setStyleSheet(QStringLiteral("background: #a0a0a0;"));
    barColumn->addWidget(rule);
    column->addWidget(bar_);
    stack_ = new QStackedWidget(central);
    column->addWidget(stack_, 1);
    setCentralWidget(central);
    int toolbarHeight = 0;
    if (dressing.fillToolbar) {
        auto* toolbar = new QToolBar(this);
        toolbar->setObjectName(QStringLiteral("ombry.window"));
        toolbar->setMovable(false);
        toolbar->setFloatable(false);
        toolbar->toggleViewAction()->setEnabled(false);  // the user does not customise it
        toolbar->setContextMenuPolicy(Qt::PreventContextMenu);
        toolbar->setToolButtonStyle(Qt::ToolButtonIconOnly);
        dressing.fillToolbar(*this, *toolbar);
        // At the menu bar's trailing end, as a compact toolbar: a band of its own under the
        // menu bar held one button and empty space.
        menuBar()->setCornerWidget(toolbar, Qt::TopRightCorner);
        toolbarHeight = menuBar()->sizeHint().height();
    }
    setStyleSheet(QStringLiteral("QMainWindow { background: black; }"));
    // The bar shows from the second tab on; a window starts with one tab and its content size.
    bar_->hide();
    // The menu bar with the toolbar sits above the content, which keeps the size asked for.
    resize(contentSize.width(), contentSize.height() + toolbarHeight);

    connect(tabBar_, &QTabBar::currentChanged, this, [this](int index) {
        if (index >= 0 && index < windows_.size())
            stack_->setCurrentWidget(windows_[index]->contentWidget());
        refreshFromSelection();
        tellTabs();
    });
    connect(tabBar_, &QTabBar::tabCloseRequested, this, [this](int index) {
        if (index >= 0 && index < windows_.size()) windows_[index]->performClose();
    });
    connect(tabBar_, &QTabBar::tabMoved, this, [this](int from, int to) {
        windows_.move(from, to);
        tellTabs();
    });
    connect(newTabButton_, &QToolButton::clicked, this, [this] {
        if (onNewTab) onNewTab(selectedWindow());
    });
    if (dressing.onCreated) dressing.onCreated(this);
}

TabGroupWindow::~TabGroupWindow() {
    retired_ = true;
    for (auto* window : windows_) window->group_ = nullptr;
}

TabbedWindow* TabGroupWindow::selectedWindow() const {
    int index = tabBar_->currentIndex();
    return index >= 0 && index < windows_.size() ? windows_[index] : nullptr;
}

void TabGroupWindow::select(TabbedWindow* window) {
    int index = windows_.indexOf(window);
    if (index >= 0) tabBar_->setCurrentIndex(index);
}

void TabGroupWindow::insert(TabbedWindow* window, int index) {
    index = std::clamp(index, 0, int(windows_.size()));
    window->group_ = this;
    windows_.insert(index, window);
    if (window->contentWidget()) stack_->addWidget(window->contentWidget());
    tabBar_->insertTab(index, literalTitle(window->title()));
    if (windows_.size() == 1) refreshFromSelection();
    if (window->sheet_) window->sheet_->setParent(this, Qt::Sheet);
    tellTabs();
    // Only a group just made (in front, first of the groups) gets its first tab here: an
    // empty one is gone.
    if (windows_.size() == 1) window->tabGroupRaised();
}

void TabGroupWindow::remove(TabbedWindow* window) {
    int index = windows_.indexOf(window);
    if (index < 0) return;
    windows_.removeAt(index);
    window->group_ = nullptr;
    window->tabGroupChanged();
    if (window->contentWidget()) {
        stack_->removeWidget(window->contentWidget());
        window->contentWidget()->setParent(nullptr);
    }
    tabBar_->removeTab(index);
    if (windows_.isEmpty()) {
        hide();
        retired_ = true;
        deleteLater();
        return;
    }
    refreshFromSelection();
    tellTabs();
}

void TabGroupWindow::tellTabs() {
    // A copy: a tab may change the group while it is told.
    const auto tabs = windows_;
    for (auto* window : tabs) window->tabGroupChanged();
}

void TabGroupWindow::refreshTab(TabbedWindow* window) {
    int index = windows_.indexOf(window);
    if (index >= 0) tabBar_->setTabText(index, literalTitle(window->title()));
    if (window == selectedWindow()) setWindowTitle(window->title());
}

void TabGroupWindow::refreshFromSelection() {
    TabbedWindow* selected = selectedWindow();
    if (!selected) return;
    setWindowTitle(selected->title());
    stack_->setCurrentWidget(selected->contentWidget());
    bar_->setVisible(windows_.size() > 1);
    const bool floating = selected->level() == TabbedWindow::floatingLevel;
    if (floating != bool(windowFlags() & Qt::WindowStaysOnTopHint)) {
        const bool shown = isVisible();
        setWindowFlag(Qt::WindowStaysOnTopHint, floating);
        if (shown) show();
    }
    for (auto* window : windows_)
        if (window->sheet_) window->sheet_->setVisible(window == selected);
}

bool TabGroupWindow::isKey() const {
    return isListed() && isActiveWindow();
}

bool TabGroupWindow::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate) {
        const auto tabs = windows_;
        for (auto* window : tabs) window->tabGroupRaised();
    }
    return QMainWindow::event(event);
}

void TabGroupWindow::closeEvent(QCloseEvent* event) {
    // The window's close button closes every tab, each through its close protocol, after one
    // question for all of them; a tab that refuses keeps the window open.
    const auto tabs = windows_;
    if (!TabbedWindow::confirmClosingTogether(tabs)) {
        event->ignore();
        return;
    }
    for (auto* window : tabs) window->performClose();
    if (!windows_.isEmpty())
        event->ignore();
    else
        event->accept();
}

}  // namespace Ombry
