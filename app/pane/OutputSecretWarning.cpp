// The output secret warning: eligibility, the candidate, and one background scan at a time.
#include "app/pane/OutputSecretWarning.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>

#include "TermView/view/TerminalSurfaceView.h"
#include "app/ai/CommandHoverController.h"
#include "app/pane/FoldPeekController.h"
#include "app/pane/LocalAIActions.h"
#include "app/pane/PaneTab.h"
#include "app/pane/PaneView.h"
#include "app/profile/AppDefaults.h"
#include "app/session/LastPublicCommand.h"
#include "app/session/OmbrySession.h"
#include "app/session/PaneEffects.h"
#include "platform/dispatch/SerialQueue.h"

namespace Ombry {
namespace {

// Null for a session of another type; such a pane never yields a candidate.
OmbrySession* ombrySessionOf(PaneView& pane) {
    return dynamic_cast<OmbrySession*>(&pane.session());
}

// The candidate is still the pane's last command, under the same stamps.
bool stillCurrent(PaneView& pane, const OutputSecretWarning::Candidate& candidate) {
    // Runs the full candidate check again, so the pane must still be eligible as well. A newer
    // command or a changed stamp makes this false even when the pane itself qualifies.
    const auto now = OutputSecretWarning::candidate(pane);
    return now && now->entry == candidate.entry && now->privacy == candidate.privacy &&
           now->secure == candidate.secure;
}

// The scans the pane's effects count; null when none.
OutputSecretScans* scansOf(const PaneView& pane) {
    const auto effects = PaneEffects::of(pane);
    return effects && effects->outputSecretScans ? effects->outputSecretScans() : nullptr;
}

}  // namespace

// The state exists from the start, so the accessors need no null test; the queue waits for the
// first scan.
OutputSecretScans::OutputSecretScans() : state_(std::make_shared<State>()) {}

OutputSecretScans::~OutputSecretScans() = default;

bool OutputSecretScans::inFlight() const {
    return state_->inFlight;
}

std::optional<OutputSecretWarning::Request> OutputSecretScans::lastRequest() const {
    return state_->lastRequest;
}

QString OutputSecretWarning::notice() {
    return QCoreApplication::translate("OutputSecretWarning", noticeText);
}

bool OutputSecretWarning::isEligible(PaneView& pane) {
    QWidget* window = pane.window();
    // The user must be able to see the pane now: a background application, another active window
    // or an open modal dialog rules it out.
    if (QGuiApplication::applicationState() != Qt::ApplicationActive || !window ||
        !window->isVisible() || QApplication::activeWindow() != window ||
        QApplication::activeModalWidget())
        return false;
    PaneTab* tab = PaneTab::of(pane);
    if (!tab || tab->focused() != &pane || !tab->contains(&pane)) return false;
    if (!pane.isVisible()) return false;
    if (pane.isPrivate()) return false;
    if (AppDefaults::shared().boolean("secureKeyboardEntry").value_or(false)) return false;
    // Being remote has two signs: the session itself is remote, or a local session's remote
    // context names a current host. Either one rules the pane out.
    if (pane.session().remote()) return false;
    if (auto* local = ombrySessionOf(pane); local && local->remoteContext()->currentHost())
        return false;
    auto* session = pane.surfaceSession();
    return pane.model().atPrompt && session && !session->isAlternateScreenActive();
}

// Used three times for the same command: before a scan, after it through stillCurrent, and when
// the user hides the output. The cheaper pane checks come first.
std::optional<OutputSecretWarning::Candidate> OutputSecretWarning::candidate(PaneView& pane) {
    if (!isEligible(pane)) return std::nullopt;
    auto last = pane.session().lastCommand();
    if (!last || !last->finished) return std::nullopt;
    auto* session = pane.surfaceSession();
    // Comparing with false turns down an unknown state too, not just input known to be hidden.
    if (!session || session->isInputHidden() != false) return std::nullopt;
    const TermMux::SessionPrivacyStamp stamp = pane.session().privacyState().stamp();
    if (stamp.isPrivate) return std::nullopt;
    auto* local = ombrySessionOf(pane);
    if (!local) return std::nullopt;
    const TerminalMCPSecureState::Stamp secure = local->secureStamp();
    // The sharing decision uses the very stamps that go into the candidate, so a later comparison
    // of them tells whether that decision's basis changed.
    if (!local->allowsOutputSharing(*last, stamp.generation, stamp.isPrivate, secure.enabled,
                                    secure.generation))
        return std::nullopt;
    return Candidate{std::move(*last), stamp, secure};
}

void OutputSecretWarning::hideAndExcludeLastOutput(PaneView& pane) {
    auto* surface = pane.surfaceSession();
    auto* local = ombrySessionOf(pane);
    if (!surface || !local) return;
    // Read first: output arriving from here on makes the engine refuse the range.
    const std::uint64_t revision = surface->outputRevision();
    const auto found = candidate(pane);
    if (!found) return;
    // Withdrawal from sharing comes first, and if the record refuses it, nothing is hidden and no
    // toast claims otherwise.
    if (!local->publicOutputSource()->exclude(found->entry, {found->privacy, found->secure}))
        return;
    surface->excludeLastOutput(revision, found->entry.command);
    // From here on, whatever may still show or hand out the output is dropped as well: the
    // remembered public command, the answer panel about it, the agent's share, the find bar, the
    // fold peek and the hover.
    LastPublicCommand::of(pane).clear();
    LocalAIActions::closePanelOf(pane, found->entry.started);
    if (const auto effects = PaneEffects::of(pane); effects && effects->revokeAgentShareOfCommand)
        effects->revokeAgentShareOfCommand(pane, found->entry.started);
    if (PaneTab* tab = PaneTab::of(pane); tab && tab->findBar()) tab->closeFindBar(true);
    if (auto* peek = FoldPeekController::of(pane)) peek->hide();
    if (auto* hover = CommandHoverController::of(pane)) hover->hide();
    if (auto* view = qobject_cast<TermView::TerminalSurfaceView*>(pane.surface()))
        view->requestRender();
    // When the output could not be located in the terminal, the message says so instead of
    // claiming it is hidden; the withdrawal from sharing above stands either way.
    pane.showToast(QCoreApplication::translate(
        "OutputSecretWarning", surface->hiddenOutputUnlocatable() ? unlocatableText : hiddenText));
}

void OutputSecretWarning::consider(PaneView& pane) {
    OutputSecretScans* scans = scansOf(pane);
    if (!scans) return;
    OutputSecretScans::State& state = *scans->state_;
    // This return and the spacing one below record nothing, so the same command can still be
    // scanned at a later call.
    if (state.inFlight) return;
    auto found = candidate(pane);
    auto* session = ombrySessionOf(pane);
    if (!found || !session || !pane.window()) return;
    Request request{session->paneID(), found->entry.started};
    if (state.lastRequest == request) return;
    const auto now = Clock::now();
    // A call 100 ms after the last start is turned away, while one after 250 ms goes on.
    if (state.lastStart && now - *state.lastStart < scanSpacing) return;
    // Recorded before the work is queued, so further calls made while the scan waits or runs are
    // turned away.
    state.lastRequest = request;
    state.lastStart = now;
    state.inFlight = true;

    // The scan keeps neither the shared state nor the terminal session alive. The pane session is
    // held strongly instead, because its privacy state is read on the queue.
    std::weak_ptr<OutputSecretScans::State> weakState = scans->state_;
    std::weak_ptr<TermSession::TerminalSession> weakSession = session->shared_from_this();
    const std::shared_ptr<TermMux::PaneSession> paneSession = pane.model().sharedSession();
    const TermMux::SessionPrivacyStamp privacy = found->privacy;
    QPointer<PaneView> weakPane(&pane);
    const Candidate carried = *found;
    if (!scans->queue_)
        scans->queue_ = OmbryDispatch::SerialQueue::create("ombry.output-secret-scan");
    scans->queue_->async([weakState, weakSession, paneSession, privacy, weakPane, carried] {
        bool mayHold = false;
        // If the terminal session is gone, the result stays false but is still posted, as the
        // posted part is what clears inFlight.
        if (const auto scanned = weakSession.lock()) {
            auto& privacyState = paneSession->privacyState();
            // Handed to the scan and asked again after it, so a match found while the pane turned
            // private does not count.
            const auto stillAllowed = [&] { return privacyState.allows(privacy); };
            mayHold = scanned->lastOutputMayHoldSecret(stillAllowed) && stillAllowed();
        }
        // The state and the pane belong to the main thread, so the result goes there as a queued
        // call.
        QMetaObject::invokeMethod(
            qApp,
            [weakState, weakPane, carried, mayHold] {
                const auto state = weakState.lock();
                if (!state) return;
                // Cleared before the early returns below; otherwise a scan without a match would
                // block all later ones.
                state->inFlight = false;
                if (!mayHold || !weakPane) return;
                // The user may have run another command or switched windows during the scan, so
                // the notice needs a fresh check.
                if (!stillCurrent(*weakPane, carried)) return;
                weakPane->showToast(notice());
            },
            Qt::QueuedConnection);
    });
}

}  // namespace Ombry
