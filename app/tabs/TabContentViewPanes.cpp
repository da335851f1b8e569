// A tab's panes and their programs: wiring, host events delivered under the privacy rule, what
// an exit does to the pane, and restarts.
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
#include "app/tabs/TabContentView.h"

namespace Ombry {

namespace {

// Connects pane views to their model panes and programs, and turns what the programs report into
// changes on screen. makePane runs a model command and then looks up the view that paneAdded has
// put in place. eventsReady drains the runtime's messages, judges each against the pane's privacy
// state and passes it to handleEvent; an exit goes through paneDidExit to the model, and
// paneExited acts on the outcome. Callbacks find the tab through the pane's parent when they fire,
// so they still reach the right tab after a pane has moved.
TabContentView* tabOf(PaneView* pane) {
    return qobject_cast<TabContentView*>(pane->parentWidget());
}

}  // namespace

int TabContentView::exitCode(std::int32_t status) {
    return TermMux::PaneExit::code(status);
}

// Callbacks and size are set up before the start, so the program's first output already finds its
// handlers.
void TabContentView::wirePane(PaneView* pane) {
    prepareToRun(pane);
    model_->start(pane->model());
    refreshHostTint(*pane);
}

void TabContentView::paneAdded(TermMux::WorkspacePane& workspacePane,
                               TermMux::WorkspacePane* replaced) {
    PaneView* pane = spawner_.take(workspacePane);
    // The view must have been built by the spawner for this very model pane. makePane catches this
    // failure and rethrows it only if the tree has changed.
    if (!pane) throw Failure(Failure::Case::noPaneBuilder);
    // The new view copies the old one's geometry, title and active state, so this runs before the
    // new view is placed.
    if (PaneView* old = viewOf(replaced)) takePlace(old, pane);
    placeNewPane(pane);
    if (model_->editorSplits().isEditor(&workspacePane)) tools_.refreshBroadcastIndicators();
    refreshPaneChrome();
    prepareToRun(pane);
}

PaneView* TabContentView::makePane(bool beeps,
                                   const std::function<TermMux::WorkspacePane*()>& command) {
    // The pane list from before tells the two failures apart: an unchanged tree means no pane was
    // added, so the error becomes a null result; a changed tree passes it on.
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
    // Also reached after a swallowed exception: made is then still null and has no view.
    if (!pane) {
        if (beeps) QApplication::beep();
        return nullptr;
    }
    refreshHostTint(*pane);
    return pane;
}

// Builds a pane outside the tab's tree. Until a tab takes the model over, the view itself holds
// it.
PaneView* TabContentView::buildPaneLike(PaneView* source) {
    try {
        auto made = spawner_.spawn(Model::requestLike(source->model()));
        // take needs the model pane, so it comes before the move that gives it away.
        PaneView* pane = spawner_.take(*made);
        pane->holdModel(std::move(made));
        return pane;
    } catch (const std::exception&) {
        QApplication::beep();
        return nullptr;
    }
}

// Sets the pane's callbacks, its cleanup on destruction and its size. It starts nothing, so it
// must run before the program does.
void TabContentView::prepareToRun(PaneView* pane) {
    pane->onFocus = [](PaneView* p) {
        if (auto* tab = tabOf(p)) tab->focus(p, false);
    };
    QPointer<PaneView> weakPane(pane);
    pane->onTitleChange = [weakPane](const QString& title) {
        if (!weakPane) return;
        weakPane->setTitle(title);
        auto* tab = tabOf(weakPane);
        if (!tab) return;
        // Only the focused pane's title is passed on as the tab's title; every pane still updates
        // its own bar.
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
    // The connection hangs on the application and captures no tab, so it works even when the tab
    // goes first. The pane is already being destroyed at this point, so its address serves only as
    // a key.
    connect(pane, &QObject::destroyed, qApp,
            [identity, attention = services_.attentionWhileAlive()] {
                if (const auto* services = attention()) services->progress.remove(identity);
            });
    // The program starts at the size the pane has in this tab, not at the session's first one.
    layoutPanes();
    pane->fitSurfaceToFrame();
}

std::shared_ptr<const TermMux::PaneEventMailbox> TabContentView::mailbox(PaneView* pane) const {
    if (!contains(pane)) return nullptr;
    const auto& runtime = pane->model().runtime();
    if (!runtime) return nullptr;
    // The pointer shares ownership of the runtime but points at its mailbox, so whoever holds it
    // keeps the whole runtime alive.
    return {runtime, &runtime->mailbox()};
}

void TabContentView::eventsReady(TermMux::WorkspacePane& workspacePane) {
    // Handling one message may close the pane, so the pointer is guarded and tested again before
    // each message.
    QPointer<PaneView> pane = viewOf(&workspacePane);
    if (!pane || tabOf(pane) != this) return;
    // Each message (and the permit it owns, which the runtime's admission counts) is released
    // once it has been handled, even should the pane end meanwhile.
    const std::shared_ptr<TermMux::PaneRuntime> runtime = workspacePane.runtime();
    for (auto& message : runtime->drain()) {
        if (!pane) return;
        // Read anew for each message, so a privacy change made while handling one already counts
        // for the next.
        const bool current = pane->session().privacyState().allows(message.privacy);
        handleEvent(pane, message.host, current);
    }
}

void TabContentView::applyTitle(PaneView* pane, const QString& title) {
    if (pane->onTitleChange) pane->onTitleChange(title);
}

// When current is false, the message's privacy no longer fits the pane's state. Prompt state,
// running time, progress and host tint still follow such a message; titles, recorded commands,
// notifications, clipboard writes and bells are dropped.
void TabContentView::handleEvent(PaneView* pane, const PaneHostEvent& host, bool current) {
    using Event = TermSession::Event;
    const Event& event = host.event;
    if (auto* title = event.as<Event::TitleChanged>()) {
        if (current)
            applyTitle(pane, QString::fromStdString(
                                 OmbryLibrary::EffectPolicy::displayTitle(title->title)));
    } else if (event.as<Event::CommandStarted>() || event.as<Event::PromptStarted>()) {
        // The start of a prompt does not yet count as being at it; only InputStarted sets
        // atPrompt.
        pane->model().atPrompt = false;
        if (const auto effects = PaneEffects::of(*pane); effects && effects->withdrawGhostText)
            effects->withdrawGhostText(*pane);
        // Two kinds of event arrive here, and the first sets the time. If one comes at 10 s and
        // the next at 12 s, counting still runs from 10 s.
        if (!pane->model().commandStartedAt)
            pane->model().commandStartedAt = PaneView::Clock::now();
        refreshTitleBar(pane);
    } else if (event.as<Event::InputStarted>()) {
        pane->model().atPrompt = true;
        pane->feedExpander({TypedInput::Kind::promptReady, {}});
        // Cleared before the refresh below, which reads it to decide whether the one-second timer
        // is still needed.
        pane->model().commandStartedAt.reset();
        refreshTitleBar(pane);
        if (current) OutputSecretWarning::consider(*pane);
    } else if (event.as<Event::CommandFinished>()) {
        if (current && host.completedCommand && host.completedCommand->finished)
            LastPublicCommand::of(*pane).record(*host.completedCommand);
        const auto effects = PaneEffects::of(*pane);
        if (current && effects && effects->commandFinished && host.completedCommand)
            effects->commandFinished(*pane, *host.completedCommand);
        refreshTitleBar(pane);
    } else if (auto* directory = event.as<Event::PwdChanged>()) {
        if (current) DirectoryStaging::observeWorkingDirectory(*pane, directory->directory);
        if (current) refreshTitleBar(pane);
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
        if (const auto* services = services_.attention()) services->panes.flag(pane);
        // With none of the application's windows active, the window asks for attention and no
        // toast is shown.
        if (!QApplication::activeWindow()) {
            QApplication::alert(window());
            return;
        }
        // No toast for a pane the user is already working in.
        if (isKeyWindow() && pane->surfaceHasFocus() && pane->isVisible()) return;
        pane->showToast(QStringLiteral("🔔 ") + pane->title());
    }
}

void TabContentView::writeClipboard(PaneView* pane, const std::string& text) {
    std::optional<std::string> host;
    if (const auto& remote = pane->session().remote()) host = remote->displayName();
    const bool allowRemote = AppDefaults::shared().boolean("remoteClipboardWrites").value_or(true);
    // Counts characters as a reader sees them, not bytes: an e followed by a combining accent is
    // one.
    const auto characters = std::int64_t(VarekAICore::graphemeCount(text));
    const auto decision =
        OmbryLibrary::EffectPolicy::clipboardDecision(characters, host, allowRemote);
    if (decision.allows()) QGuiApplication::clipboard()->setText(QString::fromStdString(text));
    // The notice appears whether or not the write was allowed, so a refused one does not go
    // unnoticed.
    pane->showToast(QString::fromStdString(decision.notice));
}

void TabContentView::paneDidExit(PaneView* pane, std::int32_t waitStatus, double elapsed) {
    // An exit reported for a pane that has since left this tab is ignored.
    if (tabOf(pane) == this && contains(pane))
        model_->paneExited(pane->model(), waitStatus, elapsed);
}

void TabContentView::paneExited(TermMux::WorkspacePane& workspacePane,
                                const TermMux::PaneExit& exit) {
    PaneView* pane = viewOf(&workspacePane);
    if (!pane || tabOf(pane) != this) return;
    // The ended program's shares, answers, status and progress go; a scheduled reconnection
    // stays for the supervisor.
    if (const auto* services = services_.attention()) services->center.forgetPane(*pane, true);
    // No command runs any more: the bar stops counting and the tab's one-second timer stops
    // with the last running pane.
    refreshTitleBar(pane);
    if (exit.outcome == TermMux::PaneExit::Outcome::close)
        closePane(pane);
    else if (exit.outcome == TermMux::PaneExit::Outcome::banner)
        showExitBanner(pane, exit.exitCode);
}

void TabContentView::editorSplitEnded(TermMux::WorkspacePane& editor,
                                      TermMux::WorkspacePane* origin) {
    // Looked up and guarded before the editor closes, since closing changes the tree and may take
    // the origin's view with it.
    QPointer<PaneView> originView = viewOf(origin);
    if (PaneView* editorView = viewOf(&editor); editorView && editorView->parentWidget() == this)
        closePane(editorView);
    if (originView && originView->parentWidget() == this && contains(originView))
        focus(originView, true);
}

// The banner's buttons act only after a pass through the event loop. Closing or restarting can
// destroy the banner, which must not happen while its own callback is running. The tab is the
// timer's context, so the call is dropped if the tab goes first.
void TabContentView::showExitBanner(PaneView* pane, int code) {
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
    // Only the focused pane's banner takes the keyboard, so an exit elsewhere does not interrupt
    // typing.
    if (pane == focused()) banner->restartButton()->setFocus(Qt::OtherFocusReason);
}

// Returns the pane that now runs the program: the same one after a restart in place, a new one
// otherwise, or null on failure.
PaneView* TabContentView::restartPane(PaneView* pane, ExitBanner* banner) {
    if (tabOf(pane) != this || !contains(pane)) return nullptr;
    if (Model::restartsInPlace(pane->model())) return relaunchInPlace(pane, banner);
    // Noted before the relaunch, which removes the old view.
    const bool wasFocused = pane == focused();
    // The old pane's name, colour and privacy go to the new one, its zoom and focus follow; its
    // chrome and session go.
    PaneView* fresh = makePane(true, [&] { return model_->relaunch(&pane->model()); });
    if (fresh && wasFocused) focus(fresh, isKeyWindow());
    return fresh;
}

void TabContentView::takePlace(PaneView* old, PaneView* fresh) {
    fresh->setGeometry(old->geometry());
    fresh->setTitle(old->title());
    // Must be read while the old view may still hold the focus. Afterwards the old view has no
    // parent, so tabOf no longer finds a tab for it.
    fresh->setActivePane(old == focused());
    old->hide();
    old->setParent(nullptr);
    old->deleteLater();
}

// ssh starts again in the same pane and session: scrollback and the pane's place stay, and what
// the pane knew of the old connection (composition, remote context, running command) is reset.
PaneView* TabContentView::relaunchInPlace(PaneView* pane, ExitBanner* banner) {
    QWidget* keyboard = QApplication::focusWidget();
    // Noted first, because hiding the banner below moves the keyboard focus elsewhere.
    const bool bannerHadKeyboard = banner && keyboard && banner->isAncestorOf(keyboard);
    QPointer<PaneView> weakPane(pane);
    const bool relaunched = model_->relaunchInPlace(pane->model(), [weakPane] {
        if (!weakPane) return;
        weakPane->discardComposition();
        if (const auto effects = PaneEffects::of(*weakPane); effects && effects->withdrawGhostText)
            effects->withdrawGhostText(*weakPane);
    });
    // On failure the banner stays, so the user can still restart or close the pane from it.
    if (!relaunched) {
        QApplication::beep();
        return nullptr;
    }
    if (banner) {
        banner->hide();
        banner->setParent(nullptr);
        banner->deleteLater();
    }
    refreshTitleBar(pane);
    // The terminal gets the keyboard back only if the banner had it; focus the user has moved
    // elsewhere stays there.
    if (bannerHadKeyboard && pane == focused() && !isArranging && isKeyWindow())
        pane->focusSurface();
    return pane;
}

}  // namespace Ombry
