// A tab's pane views and their programs: making and wiring them, their host events delivered
// under the privacy rule, what an exit does to the pane, restarts and the editor splits.
#include "app/tabs/TabPaneViews.h"

#include <unistd.h>

#include <QApplication>
#include <QClipboard>
#include <QPushButton>
#include <QTimer>

#include "OmbryLibrary/policy/EffectPolicy.h"
#include "TermMux/workspace/PaneEventMailbox.h"
#include "TermMux/workspace/PaneExit.h"
#include "TermMux/workspace/PaneRuntime.h"
#include "ai-core/base/UnicodeText.h"
#include "app/attention/AttentionCenter.h"
#include "app/attention/AttentionServices.h"
#include "app/attention/DockProgress.h"
#include "app/attention/PaneAttention.h"
#include "app/pane/DirectoryStaging.h"
#include "app/pane/ExitBanner.h"
#include "app/pane/OutputSecretWarning.h"
#include "app/pane/PaneTitleBar.h"
#include "app/profile/AppDefaults.h"
#include "app/remote/PaneHostTint.h"
#include "app/session/LastPublicCommand.h"
#include "app/session/PaneEffects.h"
#include "app/tabgroup/TabbedWindow.h"
#include "app/tabs/PaneChrome.h"
#include "app/tabs/PaneInputWitness.h"
#include "app/tabs/TabContentView.h"
#include "app/tabs/TabServices.h"
#include "app/tabs/TabTools.h"
#include "platform/dispatch/SerialQueue.h"

namespace Ombry {

namespace {

// The parent is asked at the time of use, so a pane moved to another tab answers to that one, and
// a pane taken out of its tab gives null.
TabContentView* tabOf(PaneView* pane) {
    return qobject_cast<TabContentView*>(pane->parentWidget());
}

// model() yields a reference, so hasModel has to be asked first.
const TermMux::WorkspacePane* modelOf(const PaneView* pane) {
    return pane && pane->hasModel() ? &pane->model() : nullptr;
}

}  // namespace

TabPaneViews::TabPaneViews(QWidget& surface, PaneChrome& chrome, TabTools& tools,
                           TabServices& services)
    : surface_(surface), chrome_(chrome), tools_(tools), services_(services) {}

TabPaneViews::~TabPaneViews() {
    stopObserving();
}

// Null for an unknown pane and also for one whose view has been destroyed, since the map holds
// guarded pointers.
PaneView* TabPaneViews::viewOf(const TermMux::WorkspacePane* pane) const {
    if (!pane) return nullptr;
    auto found = views_.find(pane);
    return found == views_.end() ? nullptr : found->second.data();
}

// Looks among this tab's own views first and only then through the rest of the workspace, for a
// pane now shown by another tab.
PaneView* TabPaneViews::findView(const TermMux::WorkspacePane* pane) const {
    if (PaneView* here = viewOf(pane)) return here;
    return workspace_ ? viewShowing(*workspace_, pane) : nullptr;
}

PaneView* TabPaneViews::viewShowing(const TermMux::Workspace& workspace,
                                    const TermMux::WorkspacePane* pane) {
    // The tab whose tree holds the pane, shown by its host's tab view.
    const TermMux::TabModel* holder = pane ? workspace.tabOf(*pane) : nullptr;
    const auto* host = holder ? dynamic_cast<TabbedWindow*>(workspace.hostOf(*holder)) : nullptr;
    const auto* there = host ? qobject_cast<TabContentView*>(host->contentWidget()) : nullptr;
    return there ? there->viewOf(pane) : nullptr;
}

// A linear search, as the map is keyed by model. A null view would match an entry whose view is
// gone, so contains tests for null before asking.
const TermMux::WorkspacePane* TabPaneViews::shownBy(const PaneView* view) const {
    for (const auto& [workspacePane, shown] : views_)
        if (shown.data() == view) return workspacePane;
    return nullptr;
}

// Enters the view in the map before it appears; an earlier view of the same pane is replaced
// there. show comes last because setting the parent hides the widget.
void TabPaneViews::show(PaneView* view, const TermMux::WorkspacePane& pane) {
    views_[&pane] = view;
    view->setParent(&surface_);
    view->show();
}

// Needs a model. A leaf whose pane has no view here is null.
OmbryLibrary::LayoutShape<PaneView*> TabPaneViews::shape() const {
    return model_->tree().shape().map(
        [this](TermMux::WorkspacePane* pane) { return viewOf(pane); });
}

OmbryLibrary::LayoutRect TabPaneViews::bounds() const {
    return {0, 0, double(surface_.width()), double(surface_.height())};
}

std::vector<PaneView*> TabPaneViews::panes() const {
    std::vector<PaneView*> out;
    if (!model_) return out;
    // The order is the tree's, not the map's. Panes without a view are left out, so the count can
    // be smaller than the tree's.
    for (TermMux::WorkspacePane* pane : model_->tree().panes())
        if (PaneView* view = viewOf(pane)) out.push_back(view);
    return out;
}

bool TabPaneViews::isKeyWindow() const {
    return surface_.isVisible() && surface_.isActiveWindow();
}

// Both halves are needed: the map can still hold a view whose pane has left the tree.
bool TabPaneViews::contains(const PaneView* view) const {
    const TermMux::WorkspacePane* shown = view ? shownBy(view) : nullptr;
    return shown && model_ && model_->tree().contains(shown);
}

// Each call adds an observer and starts a timer, so it must be paired with stopObserving before it
// is made again.
void TabPaneViews::observe(TermMux::TabModel& model, TermMux::Workspace& workspace) {
    model_ = &model;
    workspace_ = &workspace;
    observing_ = true;
    model.addObserver(*this);
    idleTimer_ = new QTimer(&surface_);
    idleTimer_->setInterval(5000);
    // Using the surface as context ends the connection with it, so the captured this isn't called
    // after the surface is gone.
    QObject::connect(idleTimer_, &QTimer::timeout, &surface_, [this] { compressIdleScrollback(); });
    idleTimer_->start();
}

// Can be called repeatedly: the flag turns the second call into nothing. The model pointer stays,
// so panes and contains go on working until forgetAll.
void TabPaneViews::stopObserving() {
    if (!model_ || !observing_) return;
    model_->removeObserver(*this);
    if (idleTimer_) idleTimer_->stop();
    observing_ = false;
}

// Call stopObserving first. It needs model_ to unsubscribe, and once the pointer is cleared here
// it returns early.
void TabPaneViews::forgetAll() {
    views_.clear();
    model_ = nullptr;
    workspace_ = nullptr;
}

void TabPaneViews::compressIdleScrollback() {
    if (!model_ || !observing_) return;
    const auto queue = services_.scrollbackCompression();
    std::vector<std::shared_ptr<TermMux::PaneSession>> sessions;
    // The shared pointers keep the sessions alive until the queued work is done, even if a pane
    // closes meanwhile.
    for (auto* pane : model_->tree().panes()) sessions.push_back(pane->sharedSession());
    queue->async([sessions] {
        // Each session gets at most 65 steps per run and stops at the first that reports nothing
        // more to do, so a long scrollback is spread over several timer ticks.
        for (const auto& session : sessions)
            for (int i = 0; i < 65 && session->compressIdleScrollback(); ++i) {
            }
    });
}

void TabPaneViews::paneAdded(TermMux::WorkspacePane& workspacePane,
                             TermMux::WorkspacePane* replaced) {
    // shared_from_this requires that the pane is already owned by a shared pointer. The view is
    // made here, in answer to the model, and not by whoever asked for the pane.
    PaneView* pane = services_.makeView(workspacePane.shared_from_this());
    (void)pane->handOverModel();  // the model owns the pane already
    // For a plain addition nothing is replaced and viewOf gives null. For a relaunch the new view
    // takes over the old one's geometry and title before it is shown.
    if (PaneView* old = viewOf(replaced)) takePlace(old, pane);
    PaneInputWitness::watch(pane);
    show(pane, workspacePane);
    // Comes after show has put the view in the map, since the tab's list of views is built from
    // there.
    if (model_->editorSplits().isEditor(&workspacePane)) tools_.refreshBroadcastIndicators();
    prepareToRun(pane);
}

// The command changes the model, and paneAdded makes the view while it runs; the view is then
// looked up by the pane returned. A null result means no pane, with a beep only if asked for.
PaneView* TabPaneViews::make(bool beeps, const std::function<TermMux::WorkspacePane*()>& command) {
    const auto before = model_->tree().panes();
    TermMux::WorkspacePane* made = nullptr;
    try {
        made = command();
    } catch (const std::exception&) {
        // The pane was not made or not shown (the tree as it was); else its program could not
        // start, which is the caller's error.
        if (model_->tree().panes() != before) throw;
    }
    PaneView* pane = viewOf(made);
    if (!pane) {
        if (beeps) QApplication::beep();
        return nullptr;
    }
    refreshHostTint(*pane);
    return pane;
}

// The callbacks look up the tab through the pane's parent when they fire rather than capturing it,
// so they stay right when the pane moves to another tab.
void TabPaneViews::prepareToRun(PaneView* pane) {
    pane->onFocus = [](PaneView* p) {
        if (auto* tab = tabOf(p)) tab->focus(p, false);
    };
    QPointer<PaneView> weakPane(pane);
    pane->onTitleChange = [weakPane](const QString& title) {
        if (!weakPane) return;
        weakPane->setTitle(title);
        auto* tab = tabOf(weakPane);
        if (!tab) return;
        // Only the focused pane's title is passed on to the tab's listener; each pane still
        // refreshes its own title bar.
        if (tab->focused() == weakPane && tab->onTitleChange) tab->onTitleChange(title);
        tab->refreshTitleBar(weakPane);
    };
    // A rename or a private switch: the title bar, and the tint's host name.
    pane->onMetadataChange = [](PaneView* p) {
        if (auto* tab = tabOf(p)) tab->refreshTitleBar(p);
        refreshHostTint(*p);
    };
    // A pane that goes away takes its progress off the launcher.
    const PaneView* identity = pane;
    // By the time destroyed is sent the PaneView part is already gone, so the address serves as a
    // key and must not be dereferenced. The attention services are asked for at that moment
    // because they may have gone first.
    QObject::connect(pane, &QObject::destroyed, qApp,
                     [identity, attention = services_.attentionWhileAlive()] {
                         if (const auto* services = attention())
                             services->progress.remove(identity);
                     });
}

std::shared_ptr<const TermMux::PaneEventMailbox> TabPaneViews::mailbox(PaneView* pane) const {
    if (!contains(pane)) return nullptr;
    const auto& runtime = pane->model().runtime();
    if (!runtime) return nullptr;
    // The pointer leads to the mailbox but shares ownership of the runtime, so whoever holds it
    // keeps the runtime alive.
    return {runtime, &runtime->mailbox()};
}

void TabPaneViews::hostEvent(TermMux::WorkspacePane& workspacePane,
                             const TermMux::PaneEventMailbox::Message& message) {
    PaneView* pane = viewOf(&workspacePane);
    // The view may since have moved to another surface; its events are then not this tab's to
    // handle.
    if (!pane || pane->parentWidget() != &surface_) return;
    // Judged on delivery: the privacy the message was sent under is compared with the pane's state
    // now. The event is passed on either way and each kind decides what to withhold.
    const bool current = pane->session().privacyState().allows(message.privacy);
    handleEvent(pane, message.host, current);
}

// When current is false, titles, finished commands, directories, notifications, clipboard writes
// and bells are withheld. Upkeep that reveals no content, such as progress, ghost text withdrawal
// and most title bar refreshes, still runs.
void TabPaneViews::handleEvent(PaneView* pane, const PaneHostEvent& host, bool current) {
    using Event = TermSession::Event;
    const Event& event = host.event;
    if (auto* title = event.as<Event::TitleChanged>()) {
        if (current && pane->onTitleChange)
            pane->onTitleChange(
                QString::fromStdString(OmbryLibrary::EffectPolicy::displayTitle(title->title)));
    } else if (event.as<Event::CommandStarted>() || event.as<Event::PromptStarted>()) {
        if (const auto effects = PaneEffects::of(*pane); effects && effects->withdrawGhostText)
            effects->withdrawGhostText(*pane);
        chrome_.refreshTitleBar(pane);
    } else if (event.as<Event::InputStarted>()) {
        // Sent whether or not the event is current, so the expander learns of each new prompt.
        pane->feedExpander({TypedInput::Kind::promptReady, {}});
        chrome_.refreshTitleBar(pane);
        if (current) OutputSecretWarning::consider(*pane);
    } else if (event.as<Event::CommandFinished>()) {
        // Recorded before the commandFinished effect is called, so a handler that looks up the
        // last command finds this one.
        if (current && host.completedCommand && host.completedCommand->finished)
            LastPublicCommand::of(*pane).record(*host.completedCommand);
        const auto effects = PaneEffects::of(*pane);
        if (current && effects && effects->commandFinished && host.completedCommand)
            effects->commandFinished(*pane, *host.completedCommand);
        chrome_.refreshTitleBar(pane);
    } else if (auto* directory = event.as<Event::PwdChanged>()) {
        if (current) DirectoryStaging::observeWorkingDirectory(*pane, directory->directory);
        if (current) chrome_.refreshTitleBar(pane);
        // The tint is refreshed even for an event that isn't current, while the directory itself
        // is then not passed on.
        refreshHostTint(*pane);
    } else if (auto* notification = event.as<Event::Notification>()) {
        const auto effects = PaneEffects::of(*pane);
        if (current && effects && effects->notification)
            effects->notification(*pane, notification->title, notification->body);
    } else if (auto* progress = event.as<Event::Progress>()) {
        if (const auto* services = services_.attention())
            services->progress.report(&pane->widget(), progress->state);
    } else if (auto* write = event.as<Event::ClipboardWrite>()) {
        if (current) writeClipboard(pane, write->text);
    } else if (event.as<Event::Bell>()) {
        if (!current) return;
        // The pane is flagged before the returns below, so the mark is set even when the user is
        // already looking at it.
        if (const auto* services = services_.attention()) services->panes.flag(pane);
        // With no active window in the application the desktop's alert replaces the toast, which
        // nobody would see.
        if (!QApplication::activeWindow()) {
            QApplication::alert(surface_.window());
            return;
        }
        // No toast when the bell comes from the pane being typed in.
        if (isKeyWindow() && pane->surfaceHasFocus() && pane->isVisible()) return;
        pane->showToast(QStringLiteral("🔔 ") + pane->title());
    }
}

void TabPaneViews::writeClipboard(PaneView* pane, const std::string& text) {
    // Stays empty for a local session, which is how the policy tells local writes from remote
    // ones.
    std::optional<std::string> host;
    if (const auto& remote = pane->session().remote()) host = remote->displayName();
    // An unset preference counts as allowed.
    const bool allowRemote = AppDefaults::shared().boolean("remoteClipboardWrites").value_or(true);
    // Counted as the reader sees them: an e followed by a combining accent is two code points but
    // one character here.
    const auto characters = std::int64_t(VarekAICore::graphemeCount(text));
    const auto decision =
        OmbryLibrary::EffectPolicy::clipboardDecision(characters, host, allowRemote);
    if (decision.allows()) QGuiApplication::clipboard()->setText(QString::fromStdString(text));
    // The toast appears for a refusal too, so the user learns of a write that did not happen.
    pane->showToast(QString::fromStdString(decision.notice));
}

// Only reports the exit to the model, which decides the outcome; the view side is done in
// paneExited. An exit from a pane no longer in this tab is ignored.
void TabPaneViews::paneDidExit(PaneView* pane, std::int32_t waitStatus, double elapsed) {
    if (pane->parentWidget() == &surface_ && contains(pane))
        model_->paneExited(pane->model(), waitStatus, elapsed);
}

void TabPaneViews::paneExited(TermMux::WorkspacePane& workspacePane,
                              const TermMux::PaneExit& exit) {
    PaneView* pane = viewOf(&workspacePane);
    if (!pane || pane->parentWidget() != &surface_) return;
    // The ended program's shares, answers, status and progress go; a scheduled reconnection
    // stays for the supervisor.
    if (const auto* services = services_.attention()) services->center.forgetPane(*pane, true);
    // No command runs any more: the bar stops counting and the tab's one-second timer stops
    // with the last running pane.
    chrome_.refreshTitleBar(pane);
    if (exit.outcome == TermMux::PaneExit::Outcome::banner) showExitBanner(pane, exit.exitCode);
}

// The banner's buttons act through a zero timer, because closing or restarting removes the banner
// whose handler is still running. The pane is tested twice, as it may vanish between the click and
// the timer, and a destroyed tab cancels the timer.
void TabPaneViews::showExitBanner(PaneView* pane, int code) {
    auto* banner = new ExitBanner(code);
    QPointer<PaneView> weakPane(pane);
    QPointer<ExitBanner> weakBanner(banner);
    banner->onClose = [weakPane] {
        if (!weakPane) return;
        if (auto* tab = tabOf(weakPane))
            QTimer::singleShot(0, tab, [tab, weakPane] {
                if (weakPane) tab->closePane(weakPane);
            });
    };
    banner->onRestart = [weakPane, weakBanner] {
        if (!weakPane) return;
        if (auto* tab = tabOf(weakPane))
            QTimer::singleShot(0, tab, [tab, weakPane, weakBanner] {
                if (weakPane) tab->restartPane(weakPane, weakBanner);
            });
    };
    pane->attachExitBanner(banner);
    // Only for the focused pane, so an exit elsewhere in the tab doesn't take the keyboard from
    // the pane in use.
    if (pane == focused()) banner->restartButton()->setFocus(Qt::OtherFocusReason);
}

// Returns the same view when the program restarts in place, otherwise a new one. Callers must go
// on with the result, since the old view is then on its way to deletion, and null means nothing
// was restarted.
PaneView* TabPaneViews::restart(PaneView* pane, ExitBanner* banner, bool keysMayMove) {
    if (pane->parentWidget() != &surface_ || !contains(pane)) return nullptr;
    if (TermMux::TabModel::restartsInPlace(pane->model()))
        return relaunchInPlace(pane, banner, keysMayMove);
    // The old pane's name, colour and privacy go to the new one, its zoom and focus follow; its
    // chrome and session go.
    return make(true, [&] { return model_->relaunch(&pane->model()); });
}

// Everything is copied while the old view is still in place. It is deleted later rather than at
// once, since events for it may still be in progress.
void TabPaneViews::takePlace(PaneView* old, PaneView* fresh) {
    fresh->setGeometry(old->geometry());
    fresh->setTitle(old->title());
    fresh->setActivePane(old == focused());
    old->hide();
    old->setParent(nullptr);
    old->deleteLater();
}

// ssh starts again in the same pane and session: scrollback and the pane's place stay, and what
// the pane knew of the old connection (composition, remote context, running command) is reset.
PaneView* TabPaneViews::relaunchInPlace(PaneView* pane, ExitBanner* banner, bool keysMayMove) {
    // Noted before the relaunch: hiding the banner moves the focus, and afterwards nobody could
    // tell whether it had been there.
    QWidget* keyboard = QApplication::focusWidget();
    const bool bannerHadKeyboard = banner && keyboard && banner->isAncestorOf(keyboard);
    QPointer<PaneView> weakPane(pane);
    const bool relaunched = model_->relaunchInPlace(pane->model(), [weakPane] {
        if (!weakPane) return;
        weakPane->discardComposition();
        if (const auto effects = PaneEffects::of(*weakPane); effects && effects->withdrawGhostText)
            effects->withdrawGhostText(*weakPane);
    });
    // The banner is left in place on a refusal, so the user can still choose to try again or
    // close.
    if (!relaunched) {
        QApplication::beep();
        return nullptr;
    }
    if (banner) {
        banner->hide();
        banner->setParent(nullptr);
        banner->deleteLater();
    }
    chrome_.refreshTitleBar(pane);
    // The keyboard returns to the terminal only if the banner held it and this pane is still the
    // focused one in the active window; otherwise it would be pulled from wherever the user has
    // gone.
    if (bannerHadKeyboard && pane == focused() && keysMayMove && isKeyWindow())
        pane->focusSurface();
    return pane;
}

bool TabPaneViews::isEditorSplit(const PaneView* pane) const {
    return model_ && model_->editorSplits().isEditor(modelOf(pane));
}

bool TabPaneViews::hasEditorSplit(const PaneView* origin) const {
    return model_ && model_->editorSplits().hasEditor(modelOf(origin));
}

// Refusals answer null without a beep and leave the completion uncalled here, so the caller has to
// check the result.
PaneView* TabPaneViews::openEditorSplit(PaneView* origin, const std::string& path,
                                        const std::string& program,
                                        TermMux::TabModel::EditorCompletion completion) {
    if (!origin || origin->parentWidget() != &surface_ || !contains(origin)) return nullptr;
    // One editor per pane, and none opened from an editor pane.
    if (hasEditorSplit(origin) || isEditorSplit(origin)) return nullptr;
    // A program that cannot be run is refused here, before any pane is made.
    if (program.empty() || ::access(program.c_str(), X_OK) != 0) return nullptr;
    PaneLaunchRequest request;
    request.directory = origin->session().currentDirectory();
    request.editorLaunch = EditorLaunch{program, path};
    return make(false, [&] {
        // The completion is moved out, so this command can run only once; make calls it exactly
        // once.
        return model_->splitEditor(&origin->model(), request, std::move(completion));
    });
}

// False once the model is forgotten or the view has lost its pane, so a late completion is
// harmless to report.
bool TabPaneViews::completeEditorSplit(PaneView* editor, std::int32_t code) {
    return model_ && editor && editor->hasModel() &&
           model_->completeEditorSplit(editor->model(), code);
}

}  // namespace Ombry
