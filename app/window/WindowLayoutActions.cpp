// The window's layout commands that reach beyond one tab.
#include "app/window/WindowLayoutActions.h"

#include <QApplication>
#include <QMessageBox>
#include <algorithm>
#include <map>
#include <system_error>

#include "OmbryLibrary/layout/LayoutLibrary.h"
#include "app/arrange/ArrangeModeView.h"
#include "app/menu/MainMenu.h"
#include "app/pane/PaneMenu.h"
#include "app/pane/PaneTitleBar.h"
#include "app/pane/PaneView.h"
#include "app/session/PaneEffects.h"
#include "app/settings/AppConfiguration.h"
#include "app/tabgroup/TabGroupWindow.h"
#include "app/tabs/LayoutCommands.h"
#include "app/tabs/TabContentView.h"
#include "app/widgets/AccessibilityAnnouncer.h"
#include "app/window/LayoutToolbar.h"
#include "app/window/LayoutsPanel.h"
#include "app/window/SaveLayoutSheet.h"
#include "app/window/SavedLayouts.h"
#include "app/window/TerminalWindow.h"
#include "app/window/TerminalWindowPanes.h"
#include "app/window/TerminalWindowRegistry.h"

namespace Ombry::WindowLayoutActions {
namespace {

using OmbryLibrary::LayoutLibrary;
using Action = std::function<void(TerminalWindow&, int tag)>;

// Relies on a pane being a direct child of its tab view; under any other parent the pane counts as
// being in no tab.
TabContentView* tabOf(PaneView* pane) {
    return pane ? qobject_cast<TabContentView*>(pane->parentWidget()) : nullptr;
}

TerminalWindow* windowOf(TabContentView* tab) {
    return tab ? TerminalWindow::showing(*tab) : nullptr;
}

// The prompts of the pane's window; the application's when no window holds the pane.
LayoutPrompts promptsOf(const PaneView* pane) {
    const TerminalWindow* window = windowOfPane(pane);
    return window ? window->layoutPrompts : LayoutPrompts();
}

// Beep, toast on the pane, and the same text spoken at it.
void refuse(PaneView* pane, const char* text) {
    // The pane must not be null: the toast goes straight to it. Only the beep depends on its
    // window, and it falls back to default prompts.
    promptsOf(pane).beep();
    pane->showToast(QString::fromUtf8(text));
    announceForAccessibility(QString::fromUtf8(text), pane);
}

// A window made from another's pane goes to the registry that keeps that one.
void addToRegistryOf(const TerminalWindow* source, TerminalWindow* window) {
    // With no source window, or one without a registry, the new window stays unregistered.
    if (auto* windows = source ? source->registry() : nullptr) windows->addWindow(window);
}

// Null for any other action, which tells validate that the item carries no check mark.
const char* titleBarMode(std::string_view action) {
    if (action == "setTitleBarsAutomatic:") return "auto";
    if (action == "setTitleBarsAlways:") return "always";
    if (action == "setTitleBarsNever:") return "never";
    return nullptr;
}

// Any word but these two, "auto" included, means automatic.
PaneTitleBar::VisibilityMode modeOf(std::string_view word) {
    if (word == "always") return PaneTitleBar::VisibilityMode::always;
    if (word == "never") return PaneTitleBar::VisibilityMode::never;
    return PaneTitleBar::VisibilityMode::automatic;
}

// The registry's saved-layouts panel beside the window; nothing in a build without it.
void showSavedLayouts(TerminalWindow& window) {
    auto* windows = window.registry();
    if (auto* panel = windows ? windows->layoutsPanel() : nullptr) panel->show(&window);
}

// Built on first use and shared by answers, actions and perform, so an entry added here is at once
// recognised, listed and runnable. The transparent comparator lets a string_view be looked up
// without building a string. Entries that act on a pane take the one focused at the time of the
// call.
const std::map<std::string, Action, std::less<>>& windowActions() {
    static const std::map<std::string, Action, std::less<>> table = {
        {"movePaneToNewTabAction:",
         [](TerminalWindow& w, int) { movePaneToNewTab(w.content()->focused(), nullptr, &w); }},
        {"movePaneToNewWindowAction:",
         [](TerminalWindow& w, int) { movePaneToNewWindow(w.content()->focused()); }},
        {"renamePane:", [](TerminalWindow& w, int) { PaneMenu::rename(w.content()->focused()); }},
        {"setTitleBarsAutomatic:", [](TerminalWindow& w, int) { setTitleBarMode(w, "auto"); }},
        {"setTitleBarsAlways:", [](TerminalWindow& w, int) { setTitleBarMode(w, "always"); }},
        {"setTitleBarsNever:", [](TerminalWindow& w, int) { setTitleBarMode(w, "never"); }},
        {"saveCurrentLayout:", [](TerminalWindow& w, int) { presentSaveLayoutSheet(w); }},
        {"showSavedLayouts:", [](TerminalWindow& w, int) { showSavedLayouts(w); }},
        {"openSavedLayout:", [](TerminalWindow& w, int tag) { openSavedLayout(w, tag); }},
        {"showLayoutPopover:", [](TerminalWindow& w, int) { LayoutToolbar::togglePopover(w); }},
        {"arrangePanes:", [](TerminalWindow& w, int) { ArrangeModeView::toggle(*w.content(), w.displayAccessibility()); }},
    };
    return table;
}

}  // namespace

void presentSaveLayoutSheet(TerminalWindow& window) {
    auto* sheet = new SaveLayoutSheet(startingSpec(*window.content()));
    // The sheet's answer can arrive after the window has gone. The guarded pointer then reads
    // null, and writeSavedLayout still saves, without a window to report on.
    QPointer<TerminalWindow> weak(&window);
    sheet->present(window, [weak](const std::optional<OmbryLibrary::LayoutSpec>& spec) {
        writeSavedLayout(weak, spec);
    });
}

void showErrorModally(QWidget* parent, const QString& text) {
    QMessageBox::warning(parent, QStringLiteral("Ombry"), text);
}

bool answers(std::string_view action) {
    return windowActions().contains(action);
}

std::set<std::string> actions() {
    std::set<std::string> names;
    for (const auto& [name, action] : windowActions()) names.insert(name);
    return names;
}

MenuItemState validate(TerminalWindow&, std::string_view action) {
    MenuItemState state;
    // Modes are compared rather than words, so the mark shows the mode in force. Actions that set
    // no title bar mode keep the default state.
    if (const char* mode = titleBarMode(action))
        state.checked = PaneTitleBar::visibilityMode() == modeOf(mode);
    return state;
}

void perform(TerminalWindow& window, std::string_view action, int tag) {
    const auto found = windowActions().find(action);
    // An unknown action, or a window without content, does nothing; the table's entries rely on
    // this check when they use the content.
    if (found != windowActions().end() && window.content()) found->second(window, tag);
}

TerminalWindow* windowOfTab(TabContentView* tab) {
    return windowOf(tab);
}

TerminalWindow* windowOfPane(const PaneView* pane) {
    auto* tab = pane ? qobject_cast<TabContentView*>(pane->parentWidget()) : nullptr;
    return tab ? windowOf(tab) : nullptr;
}

void installPaneMenuActions(PaneEffects& effects) {
    // Runs first, so the two hooks set below replace whatever it may have put in them.
    LayoutCommands::installPaneMenuActions(effects);
    auto& hooks = effects.layoutActions;
    // No host or caller is passed, so the new tab joins the window the pane is in.
    hooks.moveToNewTab = [](PaneView& pane) { movePaneToNewTab(&pane, nullptr); };
    hooks.moveToNewWindow = [](PaneView& pane) { movePaneToNewWindow(&pane); };
}

// Moves a pane out of a tab that holds at least two into a new tab. Host is the window that should
// receive it, and caller is a last resort for a pane whose tab no window shows.
void movePaneToNewTab(PaneView* pane, TerminalWindow* host, TerminalWindow* caller) {
    TabContentView* source = tabOf(pane);
    if (!source) return;
    if (source->panes().size() < 2) return refuse(pane, aloneInTabText);
    TerminalWindow* sourceWindow = windowOf(source);
    const QSize size = source->size();
    // The old tab's size is handed on only when a window shows that tab.
    auto* window = TerminalWindow::make(source->services(), *source->workspace(), pane,
                                        sourceWindow ? std::optional(size) : std::nullopt);
    // Recorded in the tab it left; an editor split and its origin stay together.
    if (!source->layoutChanges().recorded(
            window != nullptr, pane->displayName() + QStringLiteral(" moved to a new tab.")))
        return refuse(pane, editorSplitText);
    // The host wins, then the window the pane came from, then the caller. The registry is chosen
    // the other way round: with host H and source S, the tab joins H and takes H's prompts but is
    // registered where S is. With none of the three, the window opens by itself, unregistered and
    // with its own prompts.
    TerminalWindow* receiver = host ? host : sourceWindow ? sourceWindow : caller;
    if (receiver) window->layoutPrompts = receiver->layoutPrompts;
    addToRegistryOf(sourceWindow ? sourceWindow : receiver, window);
    // Joined to the receiver before being shown, so that it comes up as a tab there.
    if (receiver) receiver->addTabbedWindow(window, TabbedWindow::Order::above);
    window->makeKeyAndOrderFront();
    window->content()->focus(pane, true);
}

// Takes a share of each side, cut to whole pixels, and raises it to the minimum for that side. If
// the width share were 0.5 and the minimum 400, a tab 1000 wide would give 500 and one 600 wide
// would give 400.
QSize newWindowSize(QSize tabSize) {
    return {std::max(int(newWindowWidthShare * tabSize.width()), newWindowMinimumWidth),
            std::max(int(newWindowHeightShare * tabSize.height()), newWindowMinimumHeight)};
}

void movePaneToNewWindow(PaneView* pane, std::optional<QPoint> topLeft) {
    TabContentView* source = tabOf(pane);
    TerminalWindow* sourceWindow = windowOf(source);
    // Checked after both lookups because windowOf accepts a null tab.
    if (!source || !sourceWindow) return;
    const QString name = pane->displayName();
    // A pane alone in its tab needs no new window. If the window has other tabs, the whole tab
    // moves out; if it is the only tab, a given position just moves the group there, and without
    // one there is nothing to do, so the request is refused.
    if (source->panes().size() == 1) {
        if (sourceWindow->tabbedWindows().size() > 1) {
            sourceWindow->moveTabToNewWindow();
            // The group is asked for after the move, so the one repositioned is the group the tab
            // is in now.
            if (topLeft) sourceWindow->tabGroup()->move(*topLeft);
            announceForAccessibility(name + QStringLiteral(" moved to a new window."), pane);
        } else if (!topLeft) {
            refuse(pane, aloneInWindowText);
        } else if (auto* group = sourceWindow->tabGroup()) {
            group->move(*topLeft);
        }
        return;
    }
    // The size and the corner are taken from the source before the new window is made from its
    // pane. A source without a group counts as being at 0, 0.
    const QSize size = newWindowSize(source->size());
    const QPoint sourceCorner =
        sourceWindow->tabGroup() ? sourceWindow->tabGroup()->pos() : QPoint();
    auto* window = TerminalWindow::make(source->services(), *source->workspace(), pane, size);
    // A null window is reported as false, and the lines below rely on that leading to the refusal,
    // since they use the window unchecked.
    if (!source->layoutChanges().recorded(window != nullptr,
                                          name + QStringLiteral(" moved to a new window.")))
        return refuse(pane, editorSplitText);
    window->layoutPrompts = sourceWindow->layoutPrompts;
    addToRegistryOf(sourceWindow, window);
    // A window of its own: shown in a new group, never tabbed into an existing one.
    window->makeKeyAndOrderFront();
    // Comes after showing, which is what gives the window its group. Without a given position, a
    // source at 100, 80 puts the new window at 100 + newWindowOffset, 80 + newWindowOffset.
    window->tabGroup()->move(
        topLeft.value_or(sourceCorner + QPoint(newWindowOffset, newWindowOffset)));
    window->content()->focus(pane, true);
}

void setTitleBarMode(TerminalWindow& window, const std::string& mode) {
    // The configuration mirrors the mode into the user defaults only once the file holds it: a
    // failed write leaves the mode in force as it was.
    if (TabContentView* tab = window.content())
        if (AppConfiguration* configuration = tab->services().configuration())
            configuration->setValue(AppConfiguration::ConfigurationValue::choice(mode),
                                    OmbryLibrary::ConfigurationKey::paneTitleBar, true);
    // The mode is shared rather than kept per window, so the chrome is redrawn in the terminal
    // windows of all the workspace's shown tabs. This happens whether or not a value was written
    // above.
    if (TermMux::Workspace* workspace = window.workspace())
        TerminalWindowPanes(*workspace).refreshPaneChrome();
}

// Lies beside the configuration file, so it follows wherever that file is kept.
std::filesystem::path layoutsFolder() {
    return AppConfiguration::fileURL().parent_path() / "layouts";
}

// Builds the spec the save sheet starts from. The name is the focused pane's custom name, else its
// display name, else empty when no pane has focus; the layout tree keeps its shape while each pane
// view in it is turned into a pane spec.
OmbryLibrary::LayoutSpec startingSpec(TabContentView& tab) {
    PaneView* focused = tab.focused();
    QString name;
    if (focused) {
        const auto& given = focused->model().customName;
        name = given ? QString::fromStdString(*given) : focused->displayName();
    }
    auto root = tab.layoutSnapshot().map(
        [](PaneView* pane) { return SavedLayouts::capturePaneSpec(*pane); });
    return OmbryLibrary::LayoutSpec(name.toStdString(), std::nullopt,
                                    OmbryLibrary::LayoutSpec::OpenTarget::newTab, std::move(root));
}

// Tells whose layout a save would overwrite. The file name is derived from the layout's name, so
// two names can meet in one file: if "Work" and "work" did, saving "Work" over a stored "work"
// would return "work". Null means no question is needed, either because there is no file or
// because it holds a layout of the same name.
std::optional<std::string> replacedLayoutName(const std::filesystem::path& folder,
                                              const OmbryLibrary::LayoutSpec& spec) {
    const auto file = folder / LayoutLibrary::fileName(spec.name);
    std::error_code error;
    // symlink_status does not follow links, so a link whose target is gone still counts as a file
    // in the way. The error code keeps a failed lookup from throwing.
    if (!std::filesystem::exists(std::filesystem::symlink_status(file, error))) return std::nullopt;
    for (const auto& entry : LayoutLibrary(folder).load().entries)
        if (entry.url == file)
            return entry.spec.name == spec.name ? std::nullopt : std::optional(entry.spec.name);
    // The file is there but cannot be read: it would be lost all the same.
    return file.filename().string();
}

// Saves the spec, asking first if another layout would be lost. The window may be null: default
// prompts then apply, the toast is dropped and the announcement has no widget to speak at.
void writeSavedLayout(QPointer<TerminalWindow> window,
                      const std::optional<OmbryLibrary::LayoutSpec>& spec,
                      const ErrorAlert& alert) {
    if (!spec) return;
    const QString name = QString::fromStdString(spec->name);
    QWidget* parent = window ? window->content() : nullptr;
    const auto folder = layoutsFolder();
    const LayoutPrompts prompts = window ? window->layoutPrompts : LayoutPrompts();
    // The question comes up only when there is another layout to lose. Declining returns before
    // anything is written.
    if (const auto other = replacedLayoutName(folder, *spec);
        other &&
        !prompts.question(
            parent,
            QStringLiteral("Replace \u201C") + QString::fromStdString(*other) +
                QStringLiteral("\u201D?"),
            QStringLiteral("\u201C") + name +
                QStringLiteral("\u201D is saved in the same file, which now holds \u201C") +
                QString::fromStdString(*other) + QStringLiteral("\u201D."),
            QStringLiteral("Replace")))
        return;
    // A failed save shows the exception's text and returns, so success is not reported by toast or
    // speech.
    try {
        LayoutLibrary(folder).save(*spec);
    } catch (const std::exception& failure) {
        alert(parent, QString::fromUtf8(failure.what()));
        return;
    }
    // The pointer is tested again because the window may have closed since the start, for instance
    // while the question was up.
    if (window && window->content()->focused())
        window->content()->focused()->showToast(QStringLiteral("Layout \u201C") + name +
                                                QStringLiteral("\u201D saved"));
    announceForAccessibility(QStringLiteral("Layout ") + name + QStringLiteral(" saved."),
                             window ? window->content() : nullptr);
}

void openSavedLayout(TerminalWindow& window, int shortcut) {
    // The library is made anew on each call, so the shortcut is looked up in the folder as it is
    // now rather than in a list kept from earlier.
    if (auto layout = LayoutLibrary(layoutsFolder()).layout(shortcut)) {
        SavedLayouts::open(*layout, &window, std::nullopt, nullptr, window.layoutPrompts);
        return;
    }
    window.layoutPrompts.beep();
    // With no focused pane the beep is the only sign that the shortcut has no layout. Otherwise
    // the toast ends with that shortcut's label from the main menu.
    if (PaneView* pane = window.content()->focused())
        pane->showToast(QString::fromUtf8(noLayoutText) +
                        MainMenu::shortcutLabelOf("openSavedLayout:", shortcut));
}

}  // namespace Ombry::WindowLayoutActions
