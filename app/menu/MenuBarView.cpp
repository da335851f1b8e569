// Building a window's menu bar and keeping it in step with the model.
#include "app/menu/MenuBarView.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <utility>

#include "app/menu/MenuDispatcher.h"
#include "app/tabgroup/TabGroupWindow.h"
#include "app/widgets/LiteralTitle.h"

namespace Ombry {

namespace {
// A row's text: its title, then after a tab its shortcut as every label writes it
// ("Ctrl+Shift+Super+D"); the menu shows that column instead of Qt's own form ("Meta").
QString rowText(const QString& title, const MenuItem& item) {
    const QString shown = literalTitle(title);
    if (item.keyEquivalent.key.empty()) return shown;
    return shown + QLatin1Char('\t') +
           shortcutLabel(item.keyEquivalent.key, item.keyEquivalent.modifiers);
}

// The title part of a row's text.
QString titleOf(const QAction& action) {
    return action.text().section(QLatin1Char('\t'), 0, 0).replace(QStringLiteral("&&"),
                                                                      QStringLiteral("&"));
}
}  // namespace

MenuBarView::MenuBarView(std::shared_ptr<Menu> bar, QMainWindow* window, PlacedMenus placed)
    : QObject(window),
      bar_(std::move(bar)),
      placed_(std::move(placed)),
      window_(window),
      menuBar_(window->menuBar()) {
    for (const auto& top : bar_->items) {
        if (!top->submenu) continue;
        auto* menu = menuBar_->addMenu(literalTitle(top->submenu->title));
        fill(menu, *top->submenu);
        // Queued: the bar takes the keyboard (Escape) or gives it up (a click elsewhere, a
        // row chosen) only after the menu has hidden.
        QObject::connect(menu, &QMenu::aboutToHide, this, [this] {
            QTimer::singleShot(0, this, [this] { giveBackKeyboard(); });
        });
    }
    menuBar_->installEventFilter(this);
}

bool MenuBarView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == menuBar_ && event->type() == QEvent::MouseButtonPress && !mouseOpened_) {
        mouseOpened_ = true;
        QWidget* focused = QApplication::focusWidget();
        keyboardBeforeMouse_ = focused != menuBar_ ? focused : nullptr;
    }
    return QObject::eventFilter(watched, event);
}

void MenuBarView::giveBackKeyboard() {
    // Another menu of the bar is open (the pointer moved along the bar): it closes in turn.
    if (QApplication::activePopupWidget() || !std::exchange(mouseOpened_, false)) return;
    const QPointer<QWidget> before = std::exchange(keyboardBeforeMouse_, nullptr);
    // Only the bar's own keyboard navigation is undone: a row that gave the keyboard to a
    // field or another window keeps it there.
    if (!menuBar_->hasFocus()) return;
    if (before && before->isVisible() && before->window() == menuBar_->window())
        before->setFocus(Qt::MenuBarFocusReason);
    else
        menuBar_->clearFocus();
}

void MenuBarView::fill(QMenu* menu, const Menu& model) {
    QObject::connect(menu, &QMenu::aboutToShow, this, [this, menu] { validate(menu); });
    QObject::connect(menu, &QMenu::aboutToHide, this, [this, menu] { restoreEnabled(menu); });
    auto& dispatcher = MenuDispatcher::shared();
    for (const auto& item : model.items) {
        if (item->separator) {
            menu->addSeparator();
            continue;
        }
        const auto placed = item->identifier.empty() ? placed_.end() : placed_.find(item->identifier);
        if (placed != placed_.end()) {
            QMenu* made = placed->second(menu);
            made->setTitle(literalTitle(item->title));
            menu->addMenu(made);
            continue;
        }
        if (item->submenu) {
            auto* child = menu->addMenu(literalTitle(item->submenu->title));
            fill(child, *item->submenu);
            continue;
        }
        auto* action = new QAction(rowText(item->title, *item), this);
        action->setShortcuts(itemKeySequences(*item));
        action->setEnabled(dispatcher.hasHandler(*item));
        std::weak_ptr<MenuItem> weak = item;
        QObject::connect(action, &QAction::triggered, this, [this, weak] {
            if (auto shared = weak.lock()) MenuDispatcher::shared().send(*shared, context());
        });
        if (item->hidden) {
            window_->addAction(action);
            entries_.push_back({action, item, nullptr});
        } else {
            menu->addAction(action);
            entries_.push_back({action, item, menu});
        }
    }
}

TabGroupWindow* MenuBarView::context() const {
    return qobject_cast<TabGroupWindow*>(window_.data());
}

QAction* MenuBarView::actionFor(const MenuItem& item) const {
    for (const auto& entry : entries_)
        if (entry.item.get() == &item) return entry.action;
    return nullptr;
}

void MenuBarView::refreshShortcuts() {
    for (const auto& entry : entries_)
        if (entry.action) {
            entry.action->setShortcuts(itemKeySequences(*entry.item));
            entry.action->setText(rowText(titleOf(*entry.action), *entry.item));
        }
}

void MenuBarView::validate(QMenu* menu) {
    const auto& dispatcher = MenuDispatcher::shared();
    for (const auto& entry : entries_) {
        if (entry.menu != menu || !entry.action) continue;
        const auto state = dispatcher.validate(*entry.item, context());
        entry.action->setEnabled(state.enabled);
        entry.action->setCheckable(state.checked.has_value());
        if (state.checked) entry.action->setChecked(*state.checked);
        if (state.title) entry.action->setText(rowText(*state.title, *entry.item));
    }
}

void MenuBarView::restoreEnabled(QMenu* menu) {
    const auto& dispatcher = MenuDispatcher::shared();
    for (const auto& entry : entries_)
        if (entry.menu == menu && entry.action)
            entry.action->setEnabled(dispatcher.hasHandler(*entry.item));
}

}  // namespace Ombry
