// Installing the main menu and routing its shortcuts.
#include "app/window/MainMenuController.h"

#include <QApplication>
#include <QKeyEvent>

#include "app/menu/MainMenu.h"
#include "app/menu/MenuBarView.h"
#include "app/menu/MenuDispatcher.h"
#include "app/menu/MenuRegistrations.h"
#include "app/menu/MenuShortcutRemapper.h"
#include "app/pane/PaneMenu.h"
#include "app/pane/PaneView.h"
#include "app/profile/AppValidationProfile.h"
#include "app/settings/AppConfiguration.h"
#include "app/settings/TesseltThemeImport.h"
#include "app/tabgroup/TabGroupWindow.h"
#include "app/window/PaneDragController.h"
#include "app/window/TerminalWindow.h"
#include "app/window/WindowLayoutActions.h"

namespace Ombry {

const std::vector<KeyEquivalent>& MainMenuController::reservedShortcuts() {
    constexpr auto cmd = MenuModifier::command;
    constexpr auto ctrl = MenuModifier::control;
    static const std::vector<KeyEquivalent> reserved = {
        {"t", ctrl | MenuModifier::shift | cmd},
        {"t", ctrl | cmd},
        {"l", ctrl | cmd},
        {"d", ctrl | cmd},
    };
    return reserved;
}

MainMenuController::MainMenuController() = default;

MainMenuController::~MainMenuController() {
    registrations_.reset();
    if (!bar_) return;
    if (qApp) qApp->removeEventFilter(this);
    TabGroupWindow::onCreated = nullptr;
    for (const auto& view : views_) {
        if (!view) continue;
        if (auto* window = qobject_cast<TabGroupWindow*>(view->parent()))
            window->setMenuBar(nullptr);
        delete view.data();
    }
}

void MainMenuController::install(AppConfiguration& configuration) {
    if (bar_) return;
    bar_ = MainMenu::make(AppValidationProfile::active() != nullptr);
    auto& dispatcher = MenuDispatcher::shared();
    WindowLayoutActions::installPaneMenuActions();
    PaneDragController::install();
    dispatcher.registerChainActions(TerminalWindow::menuActions());
    dispatcher.registerChainActions(PaneView::menuActions());
    undoColorImport_ = std::make_unique<TesseltThemeImport::UndoTarget>(openPanes_);
    registrations_ = std::make_unique<MenuRegistrations>(dispatcher);
    registrations_->add(TesseltThemeImport::UndoTarget::name, *undoColorImport_);

    std::shared_ptr<MenuShortcutRemapper> remapper;
    std::exception_ptr madeNot;
    try {
        remapper = std::make_shared<MenuShortcutRemapper>(bar_);
    } catch (const MenuShortcutRemapper::Failure&) {
        madeNot = std::current_exception();
    }
    // A remapper that could not be made fails its first apply, so the configuration reports it
    // and keeps none; the bar is installed all the same.
    // The configuration may outlive the bar: a remap after it went changes nothing.
    configuration.installShortcutRemapper(
        [self = QPointer<MainMenuController>(this), remapper,
         madeNot](const AppConfiguration::KeyBindings& bindings) {
            if (madeNot) std::rethrow_exception(madeNot);
            if (self && remapper->apply(bindings, reservedShortcuts())) self->refreshShortcuts();
        });

    refreshShortcuts();
    for (auto* group : TabGroupWindow::orderedGroups()) attach(group);
    TabGroupWindow::onCreated = [this](TabGroupWindow* window) { attach(window); };
    qApp->installEventFilter(this);
}

void MainMenuController::attach(TabGroupWindow* window) {
    if (!bar_ || viewOf(window)) return;
    views_.emplace_back(new MenuBarView(bar_, window, PaneMenu::mainMenuPlacements()));
}

MenuBarView* MainMenuController::viewOf(TabGroupWindow* window) const {
    for (const auto& view : views_)
        if (view && view->parent() == window) return view;
    return nullptr;
}

void MainMenuController::refreshShortcuts() {
    shortcutKeys_.clear();
    for (const auto& item : allItems(*bar_)) {
        if (!MenuDispatcher::shared().hasHandler(*item)) continue;
        for (const auto& keys : linuxKeySequences(item->keyEquivalent))
            shortcutKeys_.insert(keys[0].toCombined());
    }
    for (const auto& view : views_)
        if (view) view->refreshShortcuts();
    Q_EMIT shortcutsChanged();
}

bool MainMenuController::eventFilter(QObject* watched, QEvent* event) {
    // A terminal view claims every key for its program; the menu's own combinations go to the
    // bar instead (an ignored override lets the shortcut run).
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (shortcutKeys_.contains(key->keyCombination().toCombined())) {
            key->ignore();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace Ombry
