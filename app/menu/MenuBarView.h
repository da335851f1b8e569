// The menu bar of one tab-group window, built from the main menu model. Actions stay enabled
// while the menus are closed, so their shortcuts always reach the dispatcher, which checks them
// when they run; opening a menu shows each item's current state (enabled, check mark, title).
// Items nothing in this build answers are disabled. Hidden items become actions of the window,
// so their shortcuts work although they are never shown. A menu opened with the mouse gives the
// keyboard back to the widget that had it when it closes (Escape, a click elsewhere): the bar
// keeps no keyboard navigation a person did not start with the keyboard.
#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/menu/MenuModel.h"

class QAction;
class QMenu;
class QMainWindow;
class QMenuBar;
class QWidget;

namespace Ombry {

class TabGroupWindow;

class MenuBarView final : public QObject {
    Q_OBJECT
  public:
    // Submenus that features build themselves and fill when they open (the focused pane's
    // colours, the tabs it can move to), by the identifier of the model item they stand for.
    using PlacedMenus = std::map<std::string, std::function<QMenu*(QWidget* parent)>>;

    // The bar of a window; a tab-group window is also where its actions start the responder
    // chain. A placed menu is shown in place of its item, under the item's title.
    MenuBarView(std::shared_ptr<Menu> bar, QMainWindow* window, PlacedMenus placed = {});

    QMenuBar* menuBar() const { return menuBar_; }
    // The action showing a model item in this bar; null when none.
    QAction* actionFor(const MenuItem& item) const;
    // Takes the model's key equivalents again (after a remap).
    void refreshShortcuts();
    // Sets each item of a menu to its state now (what opening the menu does).
    void validate(QMenu* menu);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    struct Entry {
        QPointer<QAction> action;
        std::shared_ptr<MenuItem> item;
        QMenu* menu;  // null for a hidden item
    };
    void fill(QMenu* menu, const Menu& model);
    void restoreEnabled(QMenu* menu);
    // After a top menu closed: the keyboard back where it was before the mouse opened it.
    void giveBackKeyboard();

    std::shared_ptr<Menu> bar_;
    PlacedMenus placed_;
    QPointer<QMainWindow> window_;
    TabGroupWindow* context() const;
    QMenuBar* menuBar_;
    std::vector<Entry> entries_;
    // A press on the bar opened its menus, and the widget that had the keyboard then.
    bool mouseOpened_ = false;
    QPointer<QWidget> keyboardBeforeMouse_;
};

}  // namespace Ombry
