// The delegate's launch, activation, termination and shut-down sequences.
#include "app/entry/AppDelegate.h"

#include <QApplication>
#include <QMessageBox>
#include <QThread>
#include <algorithm>

#include "app/editor/EditorWindows.h"
#include "app/entry/AfterFirstPaint.h"
#include "app/menu/MenuDispatcher.h"
#include "app/pane/PaneView.h"
#include "app/profile/AppDefaults.h"
#include "app/tabs/TabContentView.h"
#include "app/window/CloseQuestion.h"
#include "app/window/TerminalWindow.h"

namespace Ombry {
AppDelegate::AppDelegate(std::unique_ptr<AppServices> services) : services_(std::move(services)) {
    services_->setWindowRegistry(*this);
}

AppDelegate::~AppDelegate() = default;

void AppDelegate::addWindow(TerminalWindow* window) {
    windows_.push_back(window);
    if (window) window->setRegistry(this);
}

void AppDelegate::removeWindow(TerminalWindow* window) {
    std::erase(windows_, window);
    if (windows_.empty() && applicationShouldTerminateAfterLastWindowClosed() && !steps_.empty())
        QMetaObject::invokeMethod(this, &AppDelegate::terminate, Qt::QueuedConnection);
}

void AppDelegate::applicationDidFinishLaunching() {
    services_->launchedBy(*this);
    // The chain's last link, with the actions it answers.
    MenuDispatcher::shared().setApplicationResponder(this);
    MenuDispatcher::shared().registerChainActions(menuActions());
    record("shared");
    AppDefaults::shared().registerDefaults(
        {{"autoFold.enabled", true}, {"autoFold.minLines", std::int64_t(80)}});
    record("registerDefaults");
    services_->startConfiguration();
    record("configuration");
    // Before the first pane: its shell's environment names the editor socket.
    services_->startEditorServer();
    record("editorServer");
    services_->installMainMenu();
    record("mainMenu");
    services_->startMenuBarActivity();
    record("menuBarActivity");
    services_->installSecureInputObservers();
    record("secureInput");
    if (AppDefaults::shared().boolean("quickTerminal.globalShortcut").value_or(false)) {
        services_->enableQuickTerminalHotKey();
        record("hotKey");
    }
    services_->installShortcutsOverlay();
    record("shortcutsOverlay");
    openNewWindow();
    record("firstWindow");
    services_->reloadHighlights(true);
    record("highlights");
    if (!windows_.empty()) windows_.back()->makeKeyAndOrderFront();
    record("activate");
    if (const auto& problem = AppDefaults::configurationProblem(); problem && !windows_.empty())
        windows_.back()->showSheetMessage(QString::fromStdString(*problem));
    // What the first frame does not need waits until it is on screen.
    QWidget* shown = windows_.empty() ? nullptr : windows_.back()->content()->window();
    AfterFirstPaint::run(shown, afterFirstPaintLimit, [self = QPointer<AppDelegate>(this)] {
        if (self) self->finishLaunching();
    });
}

void AppDelegate::finishLaunching() {
    if (terminating_) return;
    services_->registerFinderService();
    record("finderService");
    services_->startHistory();
    record("history");
}

void AppDelegate::applicationDidBecomeActive() {
    services_->finishHotKeyActivation();
    services_->reloadHighlights(false);
}

bool AppDelegate::applicationShouldTerminateAfterLastWindowClosed() const {
    return !services_->quickTerminalExists();
}

void AppDelegate::applicationShouldTerminate(std::function<void(bool)> reply) {
    // Edited editor windows are asked about first; a cancel keeps the application running.
    if (EditorWindows* editors = services_->textEditors(); editors && !editors->prepareForQuit())
        return reply(false);
    // Then the programs that quitting would end in the middle of their work.
    TermMux::Workspace& workspace = services_->workspace();
    const TerminalWindow* key = TerminalWindow::keyTerminalWindow(workspace);
    if (!CloseQuestion::confirm(TermMux::tallyPanes(workspace), defaults(),
                                CloseQuestion::Closing::application,
                                key ? key->content() : nullptr, quitPrompts.question))
        return reply(false);
    services_->confirmTermination(std::move(reply));
}

void AppDelegate::terminate() {
    // A second request while the first waits for the editor's answer is the same request.
    if (terminationAsked_) return;
    terminationAsked_ = true;
    applicationShouldTerminate([self = QPointer<AppDelegate>(this)](bool quit) {
        if (self) self->terminationAsked_ = false;
        // The event loop ends at once, without closing the windows one by one: a window that
        // refused its close (a persistent terminal asking before it detaches) would otherwise
        // stop the quit after the others had gone, leaving a process without a window. Only a
        // running event loop is ended: with none (a test driving the delegate by hand), exit
        // would leave every later modal loop returning at once.
        if (quit && QThread::currentThread()->loopLevel() > 0) QCoreApplication::exit(0);
    });
}

void AppDelegate::applicationWillTerminate() {
    terminating_ = true;
    services_->unregisterHotKey();
    record("unregisterHotKey");
    if (services_->quickTerminalExists()) {
        services_->closeQuickTerminal();
        record("closeQuickTerminal");
    }
    services_->revokeAgentGrants();
    record("revokeAgentGrants");
    services_->stopAgentBroker();
    record("stopAgentBroker");
    services_->flushEditorRecovery();
    record("flushEditorRecovery");
    // Waiting editor requests are answered before the server that carries their replies stops.
    if (EditorWindows* editors = services_->textEditors()) editors->closeAllForTermination();
    services_->stopEditorServer();
    record("stopEditorServer");
    services_->stopHistory();
    record("stopHistory");
}

bool AppDelegate::openNewWindow() {
    PaneLaunchRequest request;
    if (auto* key = TerminalWindow::keyTerminalWindow(services_->workspace()))
        request.directory = key->inheritedDirectory();
    auto* window = TerminalWindow::make(services_->tabServices(), services_->workspace(), request);
    if (!window) return false;
    TabContentView* tab = window->content();
    addWindow(window);
    window->center();
    window->makeKeyAndOrderFront();
    tab->focus(tab->focused(), true);
    if (const auto& warning = tab->focused()->model().launchWarning; !warning.empty())
        window->showSheetMessage(QString::fromStdString(warning));
    return true;
}

}  // namespace Ombry
