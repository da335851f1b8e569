// The terminal window: factories, title, close handling and the window's commands.
#include "app/window/TerminalWindow.h"

#include <QAction>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include "TermView/view/TerminalSurfaceView.h"
#include "app/menu/MenuDispatcher.h"
#include "app/menu/MenuModel.h"
#include "app/pane/OutputSecretWarning.h"
#include "app/pane/PaneView.h"
#include "app/profile/TerminalWindowTitle.h"
#include "app/remote/TailnetPanel.h"
#include "app/session/PaneEffects.h"
#include "app/settings/TesseltThemeImport.h"
#include "app/tabgroup/WorkspaceWindows.h"
#include "app/tabs/LayoutCommands.h"
#include "app/tabs/TabContentView.h"
#include "app/tabs/TabServices.h"
#include "app/window/CloseQuestion.h"
#include "app/window/LayoutToolbar.h"
#include "app/window/RecentClosedTab.h"
#include "app/window/TerminalWindowRegistry.h"
#include "app/window/WindowLayoutActions.h"
#include "app/window/WindowMenuActions.h"

using OmbryLibrary::LayoutAxis;
using TermMux::SplitDirection;

namespace Ombry {

namespace {
// Declared here because the constructor calls it, while its definition stands further down beside
// surfaceOf(), which it needs.
void installScrollKeys(TabContentView* content);
}  // namespace

TerminalWindow::TerminalWindow(TabContentView* content, QSize size)
    : TabbedWindow(content, size,
                   {content->services().groupCreatedWhileAlive(), LayoutToolbar::fill}),
      content_(content) {
    // The shortcuts belong to the content, not to the window, so they live exactly as long as the
    // tab's content does.
    installScrollKeys(content);
}

// Takes this window back as the tab's host, so the workspace keeps no pointer to a destroyed
// window. content_ is a plain pointer that does not notice deletion, so contentWidget() has to be
// asked before content_ is touched.
TerminalWindow::~TerminalWindow() {
    // The content is still here unless its group took it down first; its tab then closed.
    if (contentWidget())
        if (TermMux::Workspace* workspace = content_->workspace())
            workspace->setHost(content_->model(), nullptr);
}

// The last step of every factory: makes the window, registers it as the tab's host and connects
// the content's callbacks. The content was opened before these callbacks existed, so a title set
// by then is not heard here; the factories that take specs or a moving pane therefore set the
// title again themselves.
TerminalWindow* TerminalWindow::make(TabContentView* content, QSize size) {
    auto* window = new TerminalWindow(content, size);
    if (TermMux::Workspace* workspace = content->workspace())
        workspace->setHost(content->model(), window);
    window->setTitle(terminalWindowTitle(QString()));
    // The callbacks are stored in the content and may be called after the window has gone, so they
    // hold it weakly and check before each use.
    QPointer<TerminalWindow> weak(window);
    content->onTitleChange = [weak](const QString& title) {
        if (weak) weak->setTitle(terminalWindowTitle(title));
    };
    content->onHostTintChange = [weak] {
        if (weak) weak->refreshTabBadge();
    };
    // The close waits for the next turn of the event loop, so the content's own code that reported
    // the empty tab can return before its window starts to close. The window is also the timer's
    // context, so nothing fires if it is destroyed first.
    content->onEmpty = [weak] {
        // Not explicit: the tab's last pane went away.
        if (weak)
            QTimer::singleShot(0, weak, [weak] {
                if (weak) weak->close();
            });
    };
    return window;
}

// Catches nothing: an exception from open() passes to the caller before any window exists. The
// window takes the size the content ended up with, which need not be the one asked for.
TerminalWindow* TerminalWindow::make(TabServices& tabs, TermMux::Workspace& workspace,
                                     const TermMux::TabModel::SpawnShape& specs,
                                     std::optional<QSize> size) {
    auto* content = TabContentView::open(tabs, workspace, specs,
                                         size.value_or(QSize(defaultWidth, defaultHeight)));
    auto* window = make(content, content->size());
    if (const auto panes = content->panes(); !panes.empty())
        window->setTitle(terminalWindowTitle(panes.front()->title()));
    return window;
}

TerminalWindow* TerminalWindow::make(TabServices& tabs, TermMux::Workspace& workspace,
                                     PaneView* moving, std::optional<QSize> size) {
    auto* content = TabContentView::openAround(tabs, workspace, moving,
                                               size.value_or(QSize(defaultWidth, defaultHeight)));
    // A refused move returns before a window is made, so there is nothing to undo.
    if (!content) return nullptr;
    auto* window = make(content, content->size());
    window->setTitle(terminalWindowTitle(moving->title()));
    return window;
}

TerminalWindow* TerminalWindow::keyTerminalWindow(const TermMux::Workspace& workspace) {
    // The cast gives null both when there is no key window and when the key window is of another
    // kind.
    return qobject_cast<TerminalWindow*>(WorkspaceWindows::keyWindow(workspace));
}

TermMux::Workspace* TerminalWindow::workspace() const {
    return content_->workspace();
}

std::optional<std::string> TerminalWindow::inheritedDirectory() const {
    PaneView* pane = content_->focused();
    // A remote pane's directory is a path on another machine and would mean nothing to a program
    // started here.
    if (!pane || pane->session().remote()) return std::nullopt;
    return pane->session().currentDirectory();
}

// The level is copied before the window joins, so a tab added to a floating group floats as well.
void TerminalWindow::addTabbedWindow(TabbedWindow* window, Order order) {
    window->setLevel(level());
    TabbedWindow::addTabbedWindow(window, order);
}

void TerminalWindow::newWindowForTab() {
    PaneLaunchRequest request;
    request.directory = inheritedDirectory();
    addTab(request);
}

TerminalWindow* TerminalWindow::make(TabServices& tabs, TermMux::Workspace& workspace,
                                     const PaneLaunchRequest& request) {
    TabContentView* tab = nullptr;
    // Only the opening of the pane is guarded. The alert has no parent because no window exists at
    // this point, and it blocks until it is dismissed; the caller then gets null. Exceptions not
    // derived from std::exception still pass through.
    try {
        tab = TabContentView::open(tabs, workspace, request, {defaultWidth, defaultHeight});
    } catch (const std::exception& error) {
        QMessageBox::critical(nullptr, QStringLiteral("Ombry"), QString::fromUtf8(error.what()));
        return nullptr;
    }
    return make(tab);
}

// Order matters here. The new window gets the prompts, the registry and the level before it joins
// the group, and it is made key and its pane focused only after that. A launch warning comes last,
// so its sheet appears over a tab that is already in front. With no workspace left, or when the
// pane cannot be made, it returns null and this group stays as it was.
TerminalWindow* TerminalWindow::addTab(const PaneLaunchRequest& request) {
    TermMux::Workspace* workspace = content_->workspace();
    auto* window = workspace ? make(content_->services(), *workspace, request) : nullptr;
    if (!window) return nullptr;
    TabContentView* tab = window->content();
    window->layoutPrompts = layoutPrompts;
    if (auto* windows = registry()) windows->addWindow(window);
    window->setLevel(level());
    TabbedWindow::addTabbedWindow(window, Order::above);
    window->makeKeyAndOrderFront();
    tab->focus(tab->focused(), true);
    if (const auto& warning = tab->focused()->model().launchWarning; !warning.empty())
        window->showSheetMessage(QString::fromStdString(warning));
    return window;
}

void TerminalWindow::toggleAlwaysOnTop() {
    // The new level follows from this window alone and is then given to the whole group, so tabs
    // with differing levels end up equal. If this one floats and another does not, both become
    // normal.
    const int next = level() == floatingLevel ? normalLevel : floatingLevel;
    for (auto* window : tabbedWindows()) window->setLevel(next);
}

void TerminalWindow::splitRight() {
    // The axis is the direction in which the panes lie next to each other, so a split to the right
    // is horizontal and a split downwards is vertical.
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
    // At the edge of the layout there is no neighbour, and the focus stays where it is.
    if (auto* pane = content_->neighborPane(content_->focused(), direction))
        content_->focus(pane, true);
}

void TerminalWindow::showSheetMessage(const QString& text) {
    auto* box =
        new QMessageBox(QMessageBox::Warning, QStringLiteral("Ombry"), text, QMessageBox::Ok);
    // The box deletes itself when it closes, so the finished handler must detach it, or the window
    // would go on holding a sheet that no longer exists. The handler has this window as its
    // context and is dropped if the window goes first.
    box->setAttribute(Qt::WA_DeleteOnClose);
    attachSheet(box);
    QObject::connect(box, &QMessageBox::finished, this, [this] { attachSheet(nullptr); });
    box->open();
}

bool TerminalWindow::shouldClose() {
    // The exchange reads the agreement and clears it in one step, so a yes given for the whole
    // window covers one close only. With closeAgreed_ true the condition stops there and no
    // question is asked; with it false, confirm() decides, and a refusal returns before
    // explicitTabClose_ is set.
    if (!std::exchange(closeAgreed_, false) &&
        !CloseQuestion::confirm(TermMux::tallyPanes({&content_->model()}), userDefaults(),
                                CloseQuestion::Closing::tab, content_, layoutPrompts.question))
        return false;
    explicitTabClose_ = true;
    return true;
}

// Puts one question for all the terminal tabs together, counting their panes in a single tally;
// tabs of other kinds are left out. No value means that no question was needed, which differs from
// a yes: closeAgreed_ stays unset, and each tab's shouldClose() still makes its own check.
std::optional<bool> TerminalWindow::askBeforeClosingWith(const QList<TabbedWindow*>& tabs) {
    std::vector<TerminalWindow*> terminals;
    std::vector<const TermMux::TabModel*> models;
    for (auto* tab : tabs)
        if (auto* terminal = qobject_cast<TerminalWindow*>(tab)) {
            terminals.push_back(terminal);
            models.push_back(&terminal->content_->model());
        }
    const auto panes = TermMux::tallyPanes(models);
    if (!CloseQuestion::needed(panes, userDefaults())) return std::nullopt;
    const bool agreed = CloseQuestion::confirm(panes, userDefaults(), CloseQuestion::Closing::window,
                                               content_, layoutPrompts.question);
    // Marks each tab so that its own shouldClose() does not ask again. A refusal marks none.
    if (agreed)
        for (auto* terminal : terminals) terminal->closeAgreed_ = true;
    return agreed;
}

// Runs once the close is settled. The tab is recorded first, while its panes still run and the
// registry still keeps the window; then the panes end, and the window leaves the registry last.
void TerminalWindow::willClose() {
    // Only a close that went through shouldClose() is remembered. A tab that closes in another way
    // leaves the record as it was.
    if (auto* windows = registry(); windows && explicitTabClose_)
        if (auto* memory = windows->recentClosedTab()) memory->record(*this);
    explicitTabClose_ = false;
    for (auto* pane : content_->panes()) {
        // A pane that now sits under another widget is no longer this tab's to end, so its session
        // keeps running.
        if (pane->parentWidget() != content_) continue;
        // The share is revoked before the program ends, while the pane's session is still running.
        if (const auto effects = PaneEffects::of(*pane); effects && effects->revokeAgentShare)
            effects->revokeAgentShare(*pane);
        pane->session().terminate();
    }
    if (auto* windows = registry()) windows->removeWindow(this);
    // The window is still in use by the callers of this method, so its deletion waits for the
    // event loop. Code that keeps a pointer past this point needs a guarded one.
    deleteLater();
}

TerminalWindowRegistry* TerminalWindow::registry() const {
    // registryObject_ turns null by itself when the registry is destroyed, while registry_ would
    // keep the old address. For that reason the other methods go through this getter and do not
    // read registry_ directly.
    return registryObject_ ? registry_ : nullptr;
}

const OmbryDefaults::UserDefaults& TerminalWindow::userDefaults() const {
    const TerminalWindowRegistry* windows = registry();
    return windows ? windows->userDefaults() : AppDefaults::shared();
}

DisplayAccessibility TerminalWindow::displayAccessibility() const {
    const TerminalWindowRegistry* windows = registry();
    return windows ? windows->displayAccessibility() : DisplayAccessibility{};
}

void TerminalWindow::setRegistry(TerminalWindowRegistry* registry) {
    registry_ = registry;
    // The registry interface is not itself a QObject, so the cast finds the object to watch. A
    // registry that is no QObject gives null here, and registry() then answers as if none were
    // set.
    registryObject_ = dynamic_cast<QObject*>(registry);
    // Without a registry the chrome gets an empty starter, so no drag starter of a former registry
    // stays behind.
    content_->chrome().dragStarter = registry ? registry->paneDragStarter() : PaneDragStarter{};
}

namespace {

using WindowAction = std::function<void(TerminalWindow&, int tag)>;

// The registry's tailnet picker over the window; nothing in a build without it.
void showTailnet(TerminalWindow& window) {
    auto* windows = window.registry();
    if (auto* panel = windows ? windows->tailnetPanel() : nullptr) panel->show(&window);
}
using ThemeSource = TesseltThemeImport::Source;

// The focused pane's last output, hidden and left out of what agents read.
void excludeLastOutput(TerminalWindow& window) {
    if (TabContentView* tab = window.content(); tab && tab->focused())
        OutputSecretWarning::hideAndExcludeLastOutput(*tab->focused());
}

// The tab's tools (nothing without a tab content view).
void withTools(TerminalWindow& window, const std::function<void(TabTools&)>& use) {
    // A std::function can also hold a pointer to a member function, which is why the table may
    // pass &TabTools::showFind directly.
    if (TabContentView* tab = window.content()) use(tab->tools());
}

// The actions every terminal window answers, by menu action name.
const std::map<std::string, WindowAction, std::less<>>& windowActions() {
    // Built on the first call and shared by all windows, so the entries capture nothing and get
    // their window as an argument. The std::less<> comparator allows a search by string_view
    // without making a string. Names must match exactly, with the closing colon. An entry added
    // here is at once listed by menuActions(), answered by respondsTo() and run by perform(); only
    // a title, check mark or disabled state needs a branch in validate().
    static const std::map<std::string, WindowAction, std::less<>> table = {
        {"newWindowForTab:", [](TerminalWindow& w, int) { w.newWindowForTab(); }},
        {"toggleAlwaysOnTop:", [](TerminalWindow& w, int) { w.toggleAlwaysOnTop(); }},
        {"splitRight:", [](TerminalWindow& w, int) { w.splitRight(); }},
        {"splitDown:", [](TerminalWindow& w, int) { w.splitDown(); }},
        {"closePane:", [](TerminalWindow& w, int) { w.closePane(); }},
        {"performClose:", [](TerminalWindow& w, int) { w.performClose(); }},
        {"performMiniaturize:", [](TerminalWindow& w, int) { w.miniaturize(); }},
        {"toggleFullScreen:", [](TerminalWindow& w, int) { w.toggleFullScreen(); }},
        {"focusLeft:", [](TerminalWindow& w, int) { w.focusNeighbor(SplitDirection::left); }},
        {"focusRight:", [](TerminalWindow& w, int) { w.focusNeighbor(SplitDirection::right); }},
        {"focusUp:", [](TerminalWindow& w, int) { w.focusNeighbor(SplitDirection::up); }},
        {"focusDown:", [](TerminalWindow& w, int) { w.focusNeighbor(SplitDirection::down); }},
        {"toggleZoom:", [](TerminalWindow& w, int) { w.toggleZoom(); }},
        {"equalizePanes:", [](TerminalWindow& w, int) { w.equalizePanes(); }},
        {"biggerFont:", [](TerminalWindow& w, int) { w.adjustFontSize(1.0, false); }},
        {"smallerFont:", [](TerminalWindow& w, int) { w.adjustFontSize(-1.0, false); }},
        {"actualFontSize:", [](TerminalWindow& w, int) { w.adjustFontSize(0, true); }},
        {"toggleLastCommandOutput:", [](TerminalWindow& w, int) { w.toggleLastCommandOutput(); }},
        {"selectNextTab:", [](TerminalWindow& w, int) { w.selectNeighbourTab(1); }},
        {"selectPreviousTab:", [](TerminalWindow& w, int) { w.selectNeighbourTab(-1); }},
        {"previewTesseltTheme:",
         [](TerminalWindow& w, int) { w.importTheme(ThemeSource::tesselt); }},
        {"previewAppleTerminalTheme:",
         [](TerminalWindow& w, int) { w.importTheme(ThemeSource::appleTerminal); }},
        {"previewITerm2Theme:", [](TerminalWindow& w, int) { w.importTheme(ThemeSource::iTerm2); }},
        {"previewWarpTheme:", [](TerminalWindow& w, int) { w.importTheme(ThemeSource::warp); }},
        {"showTailnet:", [](TerminalWindow& w, int) { showTailnet(w); }},
        {"showFind:", [](TerminalWindow& w, int) { withTools(w, &TabTools::showFind); }},
        {"findNextMatch:",
         [](TerminalWindow& w, int) { withTools(w, [](TabTools& t) { t.findNext(true); }); }},
        {"findPreviousMatch:",
         [](TerminalWindow& w, int) { withTools(w, [](TabTools& t) { t.findNext(false); }); }},
        {"toggleBroadcast:",
         [](TerminalWindow& w, int) {
             withTools(w, [](TabTools& t) { t.setBroadcast(!t.broadcasts()); });
         }},
        {"excludeLastCommandOutput:", [](TerminalWindow& w, int) { excludeLastOutput(w); }},
    };
    return table;
}

TermView::TerminalSurfaceView* surfaceOf(PaneView* pane) {
    // Null for no pane and also for a pane whose surface is of another kind, so callers need a
    // single check.
    return pane ? qobject_cast<TermView::TerminalSurfaceView*>(pane->surface()) : nullptr;
}

// The scrollback from the keyboard, on the keys every Linux terminal uses. They are window
// actions outside the menu bar: the view lets them through as application keys.
void installScrollKeys(TabContentView* content) {
    using Jump = TermView::TerminalSurfaceView::ScrollJump;
    const std::array<std::pair<QKeySequence, Jump>, 4> keys{{
        {QKeySequence(Qt::SHIFT | Qt::Key_PageUp), Jump::pageUp},
        {QKeySequence(Qt::SHIFT | Qt::Key_PageDown), Jump::pageDown},
        {QKeySequence(Qt::SHIFT | Qt::Key_Home), Jump::top},
        {QKeySequence(Qt::SHIFT | Qt::Key_End), Jump::bottom},
    }};
    for (const auto& [sequence, jump] : keys) {
        auto* action = new QAction(content);
        action->setShortcut(sequence);
        // The keys work only while the focus is inside this content, so the same shortcuts in
        // another tab do not compete with them.
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        // The focused pane is looked up at each key press, so the keys follow the focus. jump is
        // copied under its own name because a structured binding cannot be captured directly
        // before C++20.
        QObject::connect(action, &QAction::triggered, content, [content, jump = jump] {
            if (auto* surface = surfaceOf(content->focused())) surface->scrollTo(jump);
        });
        // A shortcut has no effect until its action is added to a widget.
        content->addAction(action);
    }
}

}  // namespace

// Being static, it knows no registry and so leaves out the actions a registry adds. A name that
// occurs in more than one source is kept once.
std::set<std::string> TerminalWindow::menuActions() {
    std::set<std::string> actions;
    for (const auto& [name, action] : windowActions()) actions.insert(name);
    actions.merge(LayoutCommands::actions());
    actions.merge(WindowLayoutActions::actions());
    return actions;
}

WindowMenuActions* TerminalWindow::registryActionsFor(std::string_view action) const {
    // The registry's order decides: the first set that answers the action gets it.
    if (auto* windows = registry())
        for (WindowMenuActions* actions : windows->windowMenuActions())
            if (actions->answers(action)) return actions;
    return nullptr;
}

bool TerminalWindow::respondsTo(std::string_view action) const {
    return windowActions().contains(action) ||
           LayoutCommands::answers(action) || WindowLayoutActions::answers(action) ||
           registryActionsFor(action);
}

// Actions owned by the layout commands or the registry are judged there. For the window's own
// actions the default state stands unless a branch below changes it, and an unknown name gets that
// default too.
MenuItemState TerminalWindow::validate(std::string_view action) {
    if (LayoutCommands::answers(action)) return LayoutCommands::validate(content_, action);
    if (WindowLayoutActions::answers(action)) return WindowLayoutActions::validate(*this, action);
    if (auto* actions = registryActionsFor(action)) return actions->validate(*this, action);
    MenuItemState state;
    if (action == "toggleAlwaysOnTop:") {
        state.checked = level() == floatingLevel;
    } else if (action == "toggleLastCommandOutput:") {
        // Three cases: true shows the unfold title, false the fold title, and no value the fold
        // title with the item disabled.
        const auto folded = lastCommandFoldState();
        state.title = localizedTitle("Menu", folded.value_or(false) ? "Unfold Last Command Output"
                                                                    : "Fold Last Command Output");
        state.enabled = folded.has_value();
    } else if (action == "excludeLastCommandOutput:") {
        state.enabled = content_ && content_->focused() &&
                        OutputSecretWarning::candidate(*content_->focused()).has_value();
    } else if (action == "toggleBroadcast:") {
        state.checked = content_ && content_->broadcasts();
    } else if (action == "toggleFullScreen:") {
        state.checked = isFullScreen();
    }
    return state;
}

// The first owner found runs the action and the search ends: the window's own table, then the two
// layout sets, then the registry. The tag reaches only the window layout actions and the
// registry's, since the table's entries ignore it and LayoutCommands is not given it. An action
// that nobody answers does nothing.
void TerminalWindow::perform(std::string_view action, int tag) {
    if (const auto found = windowActions().find(action); found != windowActions().end()) {
        found->second(*this, tag);
        return;
    }
    if (LayoutCommands::answers(action)) {
        LayoutCommands::perform(content_, action);
        return;
    }
    if (WindowLayoutActions::answers(action)) {
        WindowLayoutActions::perform(*this, action, tag);
        return;
    }
    if (auto* actions = registryActionsFor(action)) {
        actions->perform(*this, action, tag);
        return;
    }
}

std::vector<ActionResponder*> TerminalWindow::chainResponders() {
    std::vector<ActionResponder*> chain;
    // The focused pane goes ahead of the window, so it is offered an action first. With no focused
    // pane the window stands alone in the chain.
    if (content_ && content_->focused()) chain.push_back(content_->focused());
    chain.push_back(this);
    return chain;
}

void TerminalWindow::adjustFontSize(double delta, bool reset) {
    content_->tools().adjustFontSize(delta, reset);
}

void TerminalWindow::importTheme(TesseltThemeImport::Source source) {
    if (content_) TesseltThemeImport::begin(source, this, content_);
}

void TerminalWindow::selectNeighbourTab(int step) {
    const auto tabs = tabbedWindows();
    const auto index = tabs.indexOf(this);
    if (tabs.size() < 2 || index < 0) return;
    // Adding the size keeps the sum from going negative before the remainder is taken. With three
    // tabs, a step of -1 from index 0 gives (0 - 1 + 3) % 3 = 2, the last tab, and a step of 1
    // from index 2 gives (2 + 1 + 3) % 3 = 0.
    tabs[(index + step + tabs.size()) % tabs.size()]->makeKeyAndOrderFront();
}

std::optional<bool> TerminalWindow::lastCommandFoldState() const {
    auto* surface = surfaceOf(content_->focused());
    if (!surface) return std::nullopt;
    return surface->surfaceSession()->isLastCommandFolded();
}

void TerminalWindow::toggleLastCommandOutput() {
    auto* surface = surfaceOf(content_->focused());
    // The surface is redrawn only when the fold really changed. No terminal surface, or nothing to
    // fold, both lead to the beep, which is itself skipped when none is set.
    if (surface && surface->surfaceSession()->toggleLastCommandFold()) {
        surface->redrawAll();
        return;
    }
    if (const auto& beep = MenuDispatcher::shared().beep) beep();
}

}  // namespace Ombry
