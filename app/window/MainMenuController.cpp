// Installing the main menu and routing its shortcuts.
#include "app/window/MainMenuController.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>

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
#include "app/tabgroup/WorkspaceWindows.h"
#include "app/tabs/TabServices.h"
#include "app/window/PaneDragController.h"
#include "app/window/TerminalWindow.h"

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

MainMenuController::MainMenuController(TermMux::Workspace& workspace, TabServices& tabs)
    : workspace_(workspace), tabs_(tabs), openPanes_(workspace) {}

PaneDragStarter MainMenuController::paneDragStarter() {
    return [self = QPointer<MainMenuController>(this)](TabContentView& tab, PaneView& pane) {
        if (self && self->bar_)
            PaneDragController::start(tab, pane, self->paneDrags_, self->openPanes_);
    };
}

MainMenuController::~MainMenuController() {
    registrations_.reset();
    if (!bar_) return;
    if (qApp) qApp->removeEventFilter(this);
    tabs_.setOnGroupCreated(nullptr);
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
    configuration.installShortcutRemapper([self = QPointer<MainMenuController>(this), remapper,
                                           madeNot](const AppConfiguration::KeyBindings& bindings) {
        if (madeNot) std::rethrow_exception(madeNot);
        if (self && remapper->apply(bindings, reservedShortcuts())) self->refreshShortcuts();
    });

    refreshShortcuts();
    for (auto* group : WorkspaceWindows::groups(workspace_)) attach(group);
    tabs_.setOnGroupCreated([this](TabGroupWindow* window) { attach(window); });
    qApp->installEventFilter(this);
}

void MainMenuController::attach(TabGroupWindow* window) {
    if (!bar_ || viewOf(window)) return;
    // The tab bar's plus button is the New Tab row, sent to the window's selected tab.
    window->onNewTab = [window = QPointer<TabGroupWindow>(window)](TabbedWindow*) {
        if (window) MenuDispatcher::shared().send("newWindowForTab:", 0, window);
    };
    views_.emplace_back(new MenuBarView(bar_, window, PaneMenu::mainMenuPlacements(workspace_)));
}

MenuBarView* MainMenuController::viewOf(TabGroupWindow* window) const {
    for (const auto& view : views_)
        if (view && view->parent() == window) return view;
    return nullptr;
}

void MainMenuController::refreshShortcuts() {
    shortcutItems_.clear();
    for (const auto& item : allItems(*bar_)) {
        for (const auto& keys : itemKeySequences(*item))
            if (!shortcutItems_.contains(keys[0].toCombined()))
                shortcutItems_.insert(keys[0].toCombined(), item);
    }
    for (const auto& view : views_)
        if (view) view->refreshShortcuts();
    Q_EMIT shortcutsChanged();
}

// Whether something answers an item is asked when its key is pressed: the delegate registers
// its actions when it launches, after the bar may have been installed.
const MenuItem* MainMenuController::handledItemFor(const QKeyEvent& key) const {
    const auto found = shortcutItems_.constFind(key.keyCombination().toCombined());
    if (found == shortcutItems_.constEnd()) return nullptr;
    return MenuDispatcher::shared().hasHandler(**found) ? found->get() : nullptr;
}

bool MainMenuController::eventFilter(QObject* watched, QEvent* event) {
    if (probing_) return QObject::eventFilter(watched, event);
    // A terminal view claims every key for its program; the menu's own combinations go to the
    // bar instead (an ignored override lets the shortcut run).
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (handledItemFor(*key)) {
            key->ignore();
            return true;
        }
    }
    // A press that no shortcut took: in a window without the bar, the bar's item runs.
    if (event->type() == QEvent::KeyPress &&
        sendFromWindowWithoutBar(watched, *static_cast<QKeyEvent*>(event)))
        return true;
    return QObject::eventFilter(watched, event);
}

// The bar's actions are shortcuts of the windows that show it; another window of the
// application (a tool window, a window of its own) has none of them. A modal dialog keeps its
// keys (what it asks is answered first), and so does an open menu and a widget that claims the
// key for itself (a shortcut recorder): asked as Qt asks, by an override event. The chain starts
// at the focused widget and skips the terminal windows (none is the key window then); a key that
// nothing answers goes on to its widget, as before.
bool MainMenuController::sendFromWindowWithoutBar(QObject* receiver, const QKeyEvent& key) {
    const MenuItem* item = handledItemFor(key);
    if (!item) return false;
    auto* widget = qobject_cast<QWidget*>(receiver);
    if (!widget) return false;
    QWidget* window = widget->window();
    if (window->isModal() || window->windowType() == Qt::Popup) return false;
    if (auto* group = qobject_cast<TabGroupWindow*>(window); group && viewOf(group)) return false;
    QKeyEvent claim(QEvent::ShortcutOverride, key.key(), key.modifiers(), key.text(),
                    key.isAutoRepeat(), static_cast<quint16>(key.count()));
    claim.ignore();
    probing_ = true;
    QCoreApplication::sendEvent(widget, &claim);
    probing_ = false;
    return !claim.isAccepted() && MenuDispatcher::shared().send(*item, nullptr);
}

}  // namespace Ombry
