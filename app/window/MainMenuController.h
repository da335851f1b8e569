// The application's one main menu: built once at launch, handed to the configuration, which puts
// the user's key bindings on it through the shortcut remapper, then shown as the menu bar of
// every tab group the tab services' windows make, present and future. It also lets the menu's
// shortcuts through to the bar when a terminal view would otherwise take the keys for its
// program, and answers them in the application's windows that have no bar (the quick terminal's
// panel, Settings). It gives the dispatcher the actions the terminal window and its panes answer
// in the chain (the delegate gives its own when it launches) and the bar the pane menu's
// submenus. Main thread only.
#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <memory>
#include <vector>

#include "app/menu/MenuModel.h"
#include "app/window/PaneDragController.h"
#include "app/window/TerminalWindowPanes.h"

class QKeyEvent;

namespace Ombry {
namespace TesseltThemeImport {
class UndoTarget;
}

class AppConfiguration;
class MenuBarView;
class MenuRegistrations;
class MenuShortcutRemapper;
class TabGroupWindow;
class TabServices;

class MainMenuController final : public QObject {
    Q_OBJECT
  public:
    // The application's is made by its composition root; a test may make its own.
    // Its own targets find the panes of the workspace, which outlives it; once installed, it
    // hears of the tab groups the tab services' windows make until it goes.
    MainMenuController(TermMux::Workspace& workspace, TabServices& tabs);
    ~MainMenuController() override;

    // The shortcuts nothing may take: the quick terminal's global shortcut, and the Control+
    // Command combinations whose Linux keys the desktops keep (Ctrl+Alt+T, L and D).
    static const std::vector<KeyEquivalent>& reservedShortcuts();

    // Builds the bar, lets the configuration adopt it and installs it; once.
    void install(AppConfiguration& configuration);
    bool isInstalled() const { return bar_ != nullptr; }
    const std::shared_ptr<Menu>& bar() const { return bar_; }
    // The bar of one window; null when it has none.
    MenuBarView* viewOf(TabGroupWindow* window) const;
    // The pane drag a tab's chrome starts: one at a time across the windows, once the bar is
    // installed; nothing once this is gone.
    PaneDragStarter paneDragStarter();

  Q_SIGNALS:
    // Key equivalents changed (a remap).
    void shortcutsChanged();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void attach(TabGroupWindow* window);
    void refreshShortcuts();
    // The bar's item with the key's combination when something answers it now; null otherwise.
    const MenuItem* handledItemFor(const QKeyEvent& key) const;
    // Sends the bar's item for a key pressed in a window without a bar; false when none.
    bool sendFromWindowWithoutBar(QObject* receiver, const QKeyEvent& key);

    std::shared_ptr<Menu> bar_;
    TermMux::Workspace& workspace_;  // whose windows' groups get the bar
    TabServices& tabs_;              // that tell it of each new group
    // The bar's own targets, registered while it is installed.
    TerminalWindowPanes openPanes_;          // what the bar's own targets act on
    PaneDragController::Running paneDrags_;  // the tabs' pane drags, once installed
    std::unique_ptr<TesseltThemeImport::UndoTarget> undoColorImport_;
    std::unique_ptr<MenuRegistrations> registrations_;
    std::vector<QPointer<MenuBarView>> views_;
    // The bar's key combinations, as Qt's integers, and the item each stands for.
    QHash<int, std::shared_ptr<MenuItem>> shortcutItems_;
    bool probing_ = false;  // asking a widget whether it claims a key
};

}  // namespace Ombry
