/*
 * Carries a tmux preview from the form to a running attachment and reports a failure on the way.
 * An accepted form is checked against the profile store, its host is resolved on a worker thread,
 * the profile is checked again, and the resulting plan is launched. From then on a handler chained
 * onto the coordinator watches for the first window and for the end. Callbacks that can arrive
 * late hold the panel through a QPointer and test it first, and follow-up work that must not run
 * inside a caller's callback is queued to the event loop.
 */
#include "app/remote/SSHTmuxPreviewPanel.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <stdexcept>
#include <thread>

#include "OmbryLibrary/ssh/SSHAgentSetting.h"
#include "OmbryLibrary/ssh/SSHResolver.h"
#include "OmbryLibrary/ssh/UserHome.h"
#include "TermMux/tmux/TmuxPreviewOpening.h"
#include "app/history/HistoryPrivacyAlerts.h"
#include "app/menu/MenuDispatcher.h"
#include "app/menu/MenuTarget.h"
#include "app/profile/AppDefaults.h"
#include "app/remote/SSHTmuxPreviewAlert.h"
#include "app/remote/SSHTmuxPreviewForm.h"
#include "app/remote/SSHTmuxPreviewTexts.h"
#include "app/tabgroup/TabbedWindow.h"
#include "app/tabgroup/WorkspaceWindows.h"
#include "app/tmux/TmuxNativeRendererFactory.h"
#include "app/tmux/TmuxNativeTabWindow.h"
#include "app/tmux/TmuxNativeWindowHosts.h"

namespace Ombry {

using SSHTmuxPreviewTexts::localized;

// What the chained presentation handler of one running preview holds.
struct SSHTmuxPreviewPanel::Watch {
    AttachmentID attachmentID;
    // Weak because the coordinator's own handler holds the watch: a shared pointer here would
    // close a cycle and keep both alive.
    std::weak_ptr<TermMux::TmuxNativeAttachmentCoordinator> coordinator;
    QPointer<TmuxNativeAttachmentPresenter> presenter;
    // Shared, so the startup diagnostic can still be read when the attachment has ended.
    std::shared_ptr<TermMux::TmuxPreviewOpening::Transport> transport;
    // A preview window has been shown; never goes back.
    bool shown = false;
    // Set at the first reported end; later notifications then return early, so one attachment
    // cannot raise two alerts.
    bool ended = false;
};

namespace {

// The thread is detached and works only on its own copies of the arguments, so nothing waits for
// it and the caller may be gone by the time it finishes. The result is delivered on the
// application object's thread.
void resolvePreviewHostOffMainThread(const std::string& destination, std::optional<std::int64_t> port,
                          std::function<void(SSHTmuxPreviewPanel::Resolution)> completion) {
    std::thread([destination, port, completion = std::move(completion)] {
        SSHTmuxPreviewPanel::Resolution resolution;
        try {
            resolution = OmbryLibrary::SSHResolver::shared().resolveBlocking(destination, port);
        } catch (...) {
            // An exception that left the thread function would terminate the process, so it
            // travels as a value and is sorted later by planFailure.
            resolution = std::current_exception();
        }
        QMetaObject::invokeMethod(
            qApp, [completion, resolution] { completion(resolution); }, Qt::QueuedConnection);
    }).detach();
}

// The launch plan's Corsalis failure is the agent's; every other refusal the profile's.
SSHTmuxPreviewOpenFailure planFailure(const std::exception_ptr& error) {
    // Rethrowing is the way to get at the type behind an exception_ptr. A launch plan failure with
    // another case leaves its handler normally and reaches the return at the end, as does any
    // foreign exception.
    try {
        std::rethrow_exception(error);
    } catch (const OmbryLibrary::SSHLaunchPlan::Failure& failure) {
        if (failure.failureCase() == OmbryLibrary::SSHLaunchPlan::FailureCase::corsalisUnavailable)
            return SSHTmuxPreviewOpenFailure::agentUnavailable;
    } catch (...) {
    }
    return SSHTmuxPreviewOpenFailure::unsupportedProfile;
}

}  // namespace

// The values are matched to the fields of Services by position: store, resolve, sshProgram, home,
// openHosts, workspace, dressPane. A field inserted among them needs its value at the same place
// here; alertShown is left to its default.
SSHTmuxPreviewPanel::Services SSHTmuxPreviewPanel::machineServices() {
    return {
        []() -> OmbryLibrary::HostProfileStore& {
            return OmbryLibrary::HostProfileStore::shared();
        },
        resolvePreviewHostOffMainThread,
        OmbryLibrary::SSHLaunchPlan::sshExecutable,
        std::nullopt,
        {},
        nullptr,
        {},
    };
}

SSHTmuxPreviewPanel::SSHTmuxPreviewPanel(Services services) : services_(std::move(services)) {}

// The workspace's windows are asked first, then those of the running previews. An entry whose
// presenter has already been deleted reads as null and is skipped.
TabbedWindow* SSHTmuxPreviewPanel::keyWindow() const {
    if (services_.workspace)
        if (TabbedWindow* key = WorkspaceWindows::keyWindow(*services_.workspace)) return key;
    for (const auto& [id, presenter] : attachments_)
        if (presenter)
            for (TabbedWindow* window : presenter->orderedWindows())
                if (window->isKeyWindow()) return window;
    return nullptr;
}

TabbedWindow* SSHTmuxPreviewPanel::keyWindowWithoutSheet() const {
    TabbedWindow* key = keyWindow();
    return key && !key->attachedSheet() ? key : nullptr;
}

// Clearing the map deletes nothing, as it holds QPointers. The presenters are deleted afterwards
// by QObject's destructor, when this class's own members are already gone.
SSHTmuxPreviewPanel::~SSHTmuxPreviewPanel() {
    // The presenters are children of the panel; they close their windows as they go.
    attachments_.clear();
}

void SSHTmuxPreviewPanel::show() {
    if (choosing_) return;
    TabbedWindow* key = keyWindow();
    if (key && key->attachedSheet()) return;

    auto& store = services_.store();
    store.reload();
    // Shared with the answer callback below, which keeps the form and its profile list alive until
    // the alert is answered.
    auto form = std::make_shared<SSHTmuxPreviewForm>(store.allProfiles());
    const bool offersProfiles = !form->profiles().empty();
    QString message =
        offersProfiles ? localized("Choose a saved SSH profile and enter the name of an existing "
                                   "tmux session. The preview is read-only.")
                       : localized("Save an SSH profile in SSH Hosts before opening a preview.");
    // A hosts file that could not be read says why, before the way on.
    if (const auto problem = store.readProblem(); problem && !offersProfiles)
        message = QString::fromStdString(problem->what()) + QLatin1Char(' ') + message;
    // The second button changes its meaning with the profile list; handleFormResponse tests the
    // same list again to know which of the two was pressed.
    auto* alert = new SSHTmuxPreviewAlert(
        localized("Preview tmux Session"), message,
        localized("Cancel"), offersProfiles ? localized("Preview") : localized("Open SSH Hosts…"),
        SSHTmuxPreviewAlert::FirstKey::escape, services_.alertShown);
    if (offersProfiles) {
        HistoryPrivacyAlerts::addAccessory(alert, form->makeAccessoryView());
        form->setPreviewButton(alert->secondButton());
    }
    // Set before run(), so that an answer arriving during that call is not overwritten and the
    // panel is not left refusing to show the form again.
    choosing_ = true;
    QPointer<SSHTmuxPreviewPanel> self(this);
    alert->run(key, [self, form](int answer) {
        if (self) self->handleFormResponse(answer, *form);
    });
    if (offersProfiles) form->sessionField()->setFocus();
}

void SSHTmuxPreviewPanel::handleFormResponse(int answer, SSHTmuxPreviewForm& form) {
    // Cleared ahead of every return, so that a cancelled or rejected form can be opened again.
    choosing_ = false;
    if (answer != SSHTmuxPreviewAlert::secondAnswer) return;
    if (form.profiles().empty()) {
        if (services_.openHosts) services_.openHosts();
        return;
    }
    std::optional<SSHTmuxPreviewSelection> selection;
    // A missing profile or an unacceptable session name throws here and ends the attempt without
    // an alert; the form's button is meant to be disabled in those cases.
    try {
        selection = SSHTmuxPreviewSelection::make(form.selectedProfile(), form.sessionText());
    } catch (const SSHTmuxPreviewSelection::Failure&) {
        return;
    }
    // Queued, so that checking, and a failure alert it may raise, starts only after the form's
    // answer callback has returned. The selection is copied because the form may be gone by then.
    QPointer<SSHTmuxPreviewPanel> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, selection = *selection] {
            if (self) self->preview(selection);
        },
        Qt::QueuedConnection);
}

bool SSHTmuxPreviewPanel::savedProfileUnchanged(const SSHTmuxPreviewSelection& selection) {
    auto& store = services_.store();
    store.reload();
    auto saved = store.profile(selection.profile.destination);
    // The lookup goes by destination, so a profile that was deleted or given another destination
    // counts as changed.
    if (!saved) return false;
    // A new last-connected time alone is no change.
    saved->lastConnected = selection.profile.lastConnected;
    return *saved == selection.profile;
}

void SSHTmuxPreviewPanel::preview(const SSHTmuxPreviewSelection& selection) {
    if (!savedProfileUnchanged(selection)) {
        showFailure(OpenFailure::profileChanged);
        return;
    }
    QPointer<SSHTmuxPreviewPanel> self(this);
    // The answer may come after the panel is gone, hence the QPointer and the copied selection.
    services_.resolve(selection.profile.destination, selection.profile.port,
                      [self, selection](Resolution resolution) {
                          if (self) self->resolved(selection, std::move(resolution));
                      });
}

OmbryLibrary::SSHLaunchPlan::Context SSHTmuxPreviewPanel::context(
    const OmbryLibrary::SSHResolvedConfig& resolved) {
    // A home set in the services replaces the user's. The control directory is derived from the
    // same value, so the two cannot disagree.
    const std::string home = services_.home.value_or(OmbryLibrary::userHome());
    OmbryLibrary::SSHLaunchPlan::Context context;
    context.resolved = resolved;
    context.controlDirectory = OmbryLibrary::SSHLaunchPlan::controlDirectory(home);
    context.home = home;
    context.multiplex = false;
    // Loaded for each plan, so a changed agent setting takes effect with the next preview.
    context.agentSetting = OmbryLibrary::SSHAgentSetting::load(AppDefaults::shared());
    return context;
}

void SSHTmuxPreviewPanel::resolved(const SSHTmuxPreviewSelection& selection,
                                   Resolution resolution) {
    // Once the error alternative is ruled out, the std::get further down cannot throw.
    if (const auto* error = std::get_if<std::exception_ptr>(&resolution)) {
        showFailure(planFailure(*error));
        return;
    }
    // The profile may have changed while ssh -G ran.
    if (!savedProfileUnchanged(selection)) {
        showFailure(OpenFailure::profileChanged);
        return;
    }
    std::optional<OmbryLibrary::SSHTmuxPreviewPlan> plan;
    try {
        plan = OmbryLibrary::SSHTmuxPreviewPlan::make(
            selection.profile, selection.session,
            context(std::get<OmbryLibrary::SSHResolvedConfig>(resolution)));
    } catch (...) {
        showFailure(planFailure(std::current_exception()));
        return;
    }
    // Assigned after make(), so the program from the services replaces whatever the plan held.
    plan->executable = services_.sshProgram;
    // launch() registers an attachment only once it has opened, so a throw from opening leaves no
    // entry behind and only the alert remains to be shown.
    try {
        launch(*plan);
    } catch (...) {
        showFailure(OpenFailure::connectionFailed);
    }
}

// Builds the transport, coordinator and presenter, opens them, and only then registers the
// presenter and installs the watch. The order matters, since opening can fail and the watch wraps
// the handler that is in place after it.
void SSHTmuxPreviewPanel::launch(const OmbryLibrary::SSHTmuxPreviewPlan& plan) {
    using Renderer = TmuxNativeRendererFactory::Renderer;
    auto transport = TermMux::TmuxPreviewOpening::transport(plan);
    QPointer<SSHTmuxPreviewPanel> self(this);
    auto coordinator = TmuxNativeWindowHosts::attach<Renderer>(
        transport, TermMux::TmuxNativeAttachmentCoordinator::Framing::terminal, plan.session,
        TmuxNativeRendererFactory::forOpening(),
        [self](const TmuxNativeSurfaceCache::Session& session) {
            // Dressed before it is handed over, so a pane does not first appear in the default
            // font and colours.
            auto view = std::make_unique<TmuxReadOnlyPaneView>(session);
            if (self && self->services_.dressPane) self->services_.dressPane(*view);
            return view;
        });
    // Both factories return the objects made above, so the presenter works with the very
    // coordinator whose identifier is registered below.
    auto* presenter = new TmuxNativeAttachmentPresenter(
        [transport] { return transport; },
        [coordinator](TmuxNativeAttachmentPresenter::Transport) { return coordinator; },
        [self](TabbedWindow& window, std::function<void(bool)> completion) {
            // Without a panel nobody can ask the question, so the detach is declined.
            if (self)
                self->confirmDetach(window, std::move(completion));
            else
                completion(false);
        },
        // In front, but the user's key window stays key.
        [](TabbedWindow& window) { window.orderFront(); });
    presenter->setParent(this);
    presenter->open();
    // A presenter left without a coordinator means that opening failed. It is not in the map yet,
    // so deleting it here is the whole cleanup.
    if (!presenter->coordinator()) {
        delete presenter;
        throw std::runtime_error("The tmux preview could not be opened.");
    }
    attachments_[coordinator->attachmentID()] = presenter;

    auto watch = std::make_shared<Watch>();
    watch->attachmentID = coordinator->attachmentID();
    watch->coordinator = coordinator;
    watch->presenter = presenter;
    watch->transport = transport;
    // The capture copies the existing handler before the assignment replaces it. That handler runs
    // first, so the presenter has dealt with the change before its windows are counted.
    coordinator->onPresentationChanged = [presenterHandler = coordinator->onPresentationChanged,
                                          self, watch] {
        if (presenterHandler) presenterHandler();
        presentationDidChange(self, watch);
    };
}

void SSHTmuxPreviewPanel::redressPanes() {
    if (!services_.dressPane) return;
    for (const auto& [attachment, presenter] : attachments_) {
        // An entry can have lost its presenter, or have no coordinator or hosts; such an entry is
        // passed over and the others are still dressed.
        const auto* hosts = presenter && presenter->coordinator()
                                ? TmuxNativeWindowHosts::of(*presenter->coordinator())
                                : nullptr;
        if (!hosts) continue;
        for (auto* view : hosts->cache().views()) services_.dressPane(*view);
    }
}

// Static, with a weak panel, because the coordinator's handler can be called after the panel is
// gone.
void SSHTmuxPreviewPanel::presentationDidChange(const QPointer<SSHTmuxPreviewPanel>& panel,
                                                const std::shared_ptr<Watch>& watch) {
    const auto coordinator = watch->coordinator.lock();
    TmuxNativeAttachmentPresenter* presenter = watch->presenter.data();
    if (!coordinator || !presenter || watch->ended) return;
    // Recorded before the end is looked at, so a call that finds both a window and an end counts
    // as a preview that was shown and gives no alert.
    if (!presenter->orderedWindows().isEmpty()) watch->shown = true;
    const auto& end = coordinator->end();
    if (!end) return;
    watch->ended = true;
    if (panel) {
        panel->attachments_.erase(watch->attachmentID);
        // Not now: the coordinator is still reporting from inside its own call.
        presenter->deleteLater();
    }
    if (watch->shown) return;
    // For example, an end that is neither a detach nor a presentation failure, with invalidOpener
    // in the diagnostic, gives unexpectedOutput; a plain detach gives none and stays silent.
    const auto reason = SSHTmuxPreviewOpenFailures::reason(*end, watch->transport->diagnostic(),
                                                           presenter->presentationFailed());
    if (!reason) return;
    // Queued for the same reason as the deferred deletion: the alert must not open inside the
    // coordinator's call. The panel is tested when the call runs, not when it is posted.
    QMetaObject::invokeMethod(
        qApp,
        [panel, failure = *reason] {
            if (panel) panel->showFailure(failure);
        },
        Qt::QueuedConnection);
}

void SSHTmuxPreviewPanel::showFailure(OpenFailure failure) {
    auto* alert = new SSHTmuxPreviewAlert(
        localized(SSHTmuxPreviewOpenFailures::message),
        localized(SSHTmuxPreviewOpenFailures::informativeText(failure)), localized("Close"),
        localized("Open SSH Hosts…"), SSHTmuxPreviewAlert::FirstKey::returnKey,
        services_.alertShown);
    // When no window is key, or the key window already has a sheet, the alert is run with a null
    // window instead of being stacked on that sheet.
    alert->run(keyWindowWithoutSheet(), [self = QPointer<SSHTmuxPreviewPanel>(this)](int answer) {
        if (answer == SSHTmuxPreviewAlert::secondAnswer && self && self->services_.openHosts)
            self->services_.openHosts();
    });
}

void SSHTmuxPreviewPanel::confirmDetach(TabbedWindow& window,
                                        std::function<void(bool)> completion) {
    // A window that already shows a sheet cannot take the question, so the detach is declined at
    // once; the completion still gets its answer.
    if (window.attachedSheet()) {
        completion(false);
        return;
    }
    auto* alert = new SSHTmuxPreviewAlert(
        localized("Detach from tmux?"),
        localized("The tmux session and programs continue running after you detach."),
        localized("Keep Connected"), localized("Detach"), SSHTmuxPreviewAlert::FirstKey::escape,
        services_.alertShown);
    // Any answer other than the second button passes false, so dismissing the question keeps the
    // connection.
    alert->run(&window, [completion = std::move(completion)](int answer) {
        completion(answer == SSHTmuxPreviewAlert::secondAnswer);
    });
}

}  // namespace Ombry
