/*
 * Lets the user approve one read of a pane's last command output and answers the program that asks
 * for it. shareLastOutput() tests the pane, masks and filters the text and encodes the reply;
 * askAndApprove() shows that text, and approve() turns a confirmed review into grant_. deliver()
 * later matches a caller's token against grant_ and hands out the packet encoded before the user
 * was asked. The privacy and secure-input stamps taken at the start travel through the review into
 * the grant, so a change in between is noticed at the read.
 */
#include "app/agent/TerminalMCPController.h"

#include <QCoreApplication>
#include <QPointer>

#include "OmbryLibrary/agent/TerminalMCPActivity.h"
#include "OmbryLibrary/agent/TerminalMCPWire.h"
#include "OmbryLibrary/ai/ModelInput.h"
#include "TermView/view/TerminalSurfaceView.h"
#include "VarekSecurity/comparison/ConstantTime.h"
#include "app/agent/AgentBridgeUI.h"
#include "app/editor/EditorServer.h"
#include "app/library/PromptSheets.h"
#include "app/profile/AppDefaults.h"
#include "app/session/LastPublicCommand.h"
#include "app/session/OmbrySession.h"
#include "app/session/OpenPanes.h"

namespace Ombry {
namespace {

using OmbryLibrary::TerminalMCPActivity;
using OmbryLibrary::TerminalMCPApproval;
using Outcome = TerminalMCPActivity::Outcome;

QString localized(const char* english) {
    return QCoreApplication::translate("Menu", english);
}

bool secureKeyboardEntryOn() {
    return AppDefaults::shared().boolean("secureKeyboardEntry") == true;
}

// Null when the pane's session is of another kind; the eligibility tests then fail.
OmbrySession* sessionOf(const PaneControls& pane) {
    return dynamic_cast<OmbrySession*>(&pane.session());
}

// A pane without a surface session counts as not visible, so it can neither be shared from nor
// read.
bool inputKnownVisible(const PaneControls& pane) {
    auto* terminal = pane.surfaceSession();
    return terminal && terminal->isInputHidden() == false;
}

bool mayShareFrom(PaneControls& pane) {
    auto* session = sessionOf(pane);
    return session && session->terminalMCPToken() && pane.isFocusedInTab() && !pane.isPrivate() &&
           !secureKeyboardEntryOn() && !session->isEditorPane() && !session->remote() &&
           !session->remoteContext()->currentHost() && pane.isAtEmptyLocalPrompt() &&
           inputKnownVisible(pane);
}

// Judges the entry under the stamps the caller took when the review began, not under fresh ones,
// so the test before the question and the one after it use the same reference.
bool sharingAllowed(const OmbrySession& session, const TermSession::CommandLog::Entry& entry,
                    const TermMux::SessionPrivacyStamp& privacy,
                    const TerminalMCPSecureState::Stamp& secure) {
    return session.allowsOutputSharing(entry, privacy.generation, privacy.isPrivate,
                                       secure.enabled, secure.generation);
}

// The grant's conditions at the time of a read, under the secure stamp now; the token tests come
// first.
bool grantStillHolds(const TerminalMCPController::Grant& held, PaneControls& pane,
                     const TerminalMCPSecureState::Stamp& secure) {
    // Looser than mayShareFrom(): focus and an empty prompt are not asked for, because the reader
    // is itself a program running in the pane.
    if (!pane.isInTab() || !held.panes->windowOf(pane)) return false;
    const auto privacy = pane.session().privacyState().stamp();
    // The generations must match as well as the flags: a grant stamped public at generation 4 is
    // refused at generation 6, even though the pane is public again by then.
    if (held.privacy.isPrivate || privacy.isPrivate || held.privacy.generation != privacy.generation)
        return false;
    return !secureKeyboardEntryOn() && secure == held.secure && inputKnownVisible(pane);
}

}  // namespace

// What the user reviewed, tested again after "Allow One Read".
struct TerminalMCPController::Review {
    // Weak, because the pane may close while the question is on screen.
    WeakPane pane;
    OpenPanes* panes = nullptr;
    TermSession::CommandLog::Entry entry;
    std::string rawOutput;
    std::string packet;
    TermMux::SessionPrivacyStamp privacy;
    TerminalMCPSecureState::Stamp secure;

    bool stillHolds() const {
        PaneControls* now = pane.get();
        if (!now || secureKeyboardEntryOn() || !now->isFocusedInTab() || !panes->windowOf(*now) ||
            !now->isAtEmptyLocalPrompt() || !inputKnownVisible(*now))
            return false;
        auto* session = sessionOf(*now);
        if (!session || !sharingAllowed(*session, entry, privacy, secure)) return false;
        const auto last = lastPublicCommandOutput(*now);
        // Compares the raw output, not the filtered text, so a change that masking or filtering
        // would hide still fails the review.
        return last && last->first == entry && last->second == rawOutput;
    }
};

void TerminalMCPController::record(Outcome outcome) {
    // The log is stamped with wall-clock time, while the read's deadline is measured on ui_.now();
    // the two clocks are not to be mixed.
    activity_.record(TerminalMCPActivity::Kind::shareApproval, outcome,
                     std::chrono::system_clock::now());
}

TerminalMCPController::~TerminalMCPController() {
    if (grant_) grant_->approval->revoke();
}

// Called right after stillHolds() succeeded, which is why the pane is dereferenced without a test.
void TerminalMCPController::approve(const Review& review) {
    PaneControls& pane = *review.pane;
    // The old grant must be revoked before grant_ is overwritten; otherwise its approval would
    // stay usable by a delivery that still shares it.
    revokeShare(true);
    auto approval = std::make_shared<TerminalMCPApproval>(ui_.now() + readWindow, review.packet);
    grant_ = Grant{
        .pane = &pane,
        .panes = review.panes,
        .token = *sessionOf(pane)->terminalMCPToken(),
        .privacy = review.privacy,
        .secure = review.secure,
        .commandStart = review.entry.started,
        .approval = approval,
    };
    record(Outcome::approved);
    // The timer holds the approval weakly, so it does not prolong a grant that ended early. If a
    // newer grant has replaced this one, expire() sees a different approval and leaves the newer
    // one alone.
    ui_.schedule(readWindow, [this, alive = QPointer<QObject>(&lifetime_),
                              weak = std::weak_ptr<TerminalMCPApproval>(approval)] {
        if (auto held = weak.lock(); held && alive) expire(held);
    });
    pane.showToast(localized(Texts::approved));
}

void TerminalMCPController::askAndApprove(const Review& review, const std::string& filtered) {
    const auto alert = PromptSheets::makeReviewAlert(
        localized(Texts::message), localized(Texts::informative), QString::fromStdString(filtered),
        localized(Texts::outputLabel), localized(Texts::cancel), localized(Texts::allow));
    // Owns the alert until this function returns, so the answer is compared with a button that
    // still exists.
    std::unique_ptr<QMessageBox> owned(alert.alert);
    const QAbstractButton* answer = ui_.runModal(*owned);
    // Anything but the allowing button counts as a cancel, including a question closed without a
    // choice.
    if (answer != alert.act) {
        record(Outcome::canceled);
        return;
    }
    // The pane can close, run a command or turn private while the question is up, so consent
    // counts only if the reviewed state still stands.
    if (!review.stillHolds()) {
        record(Outcome::unavailable);
        // The pane itself may be what went, hence the test before the toast.
        if (review.pane) review.pane->showToast(localized(Texts::changed));
        return;
    }
    approve(review);
}

std::string TerminalMCPController::maskedOutput(std::string output, PaneControls& pane) const {
    return maskedOutput(std::move(output), pane, editor_.token());
}

std::string TerminalMCPController::maskedOutput(std::string output, PaneControls& pane,
                                                const std::string& editorToken) {
    std::vector<std::string> tokens;
    if (auto* session = sessionOf(pane)) {
        if (session->terminalMCPToken()) tokens.push_back(*session->terminalMCPToken());
        if (session->terminalMCPProposalToken())
            tokens.push_back(*session->terminalMCPProposalToken());
    }
    tokens.push_back(editorToken);
    const std::string mask(OmbryLibrary::ModelInput::maskToken);
    for (const auto& token : tokens) {
        // An empty token would match at every position and insert masks without end.
        if (token.empty()) continue;
        // The search resumes behind the inserted mask: after a match at 10 with a mask of 8
        // characters it goes on at 18. Starting again at 10 could loop forever if the mask
        // contained the token.
        for (auto at = output.find(token); at != std::string::npos;
             at = output.find(token, at + mask.size()))
            output.replace(at, token.size(), mask);
    }
    return output;
}

void TerminalMCPController::shareLastOutput(PaneControls& pane, OpenPanes& panes) {
    if (!mayShareFrom(pane)) {
        pane.showToast(localized(Texts::notEligible));
        return;
    }
    // Not null here, since mayShareFrom() already found the session.
    auto* session = sessionOf(pane);
    Review review;
    review.pane = &pane;
    review.panes = &panes;
    // Both stamps are taken before the history is read, so a change during the steps below shows
    // up as a mismatch later.
    review.privacy = session->privacyState().stamp();
    review.secure = secureState_.current();
    // Tested ahead of the general eligibility so that the user learns the output was excluded,
    // rather than that there is none.
    if (const auto entries = session->history().entries();
        !entries.empty() && session->publicOutputSource()->isExcluded(entries.back())) {
        pane.showToast(QCoreApplication::translate("OutputSecretWarning", Texts::excluded));
        return;
    }
    const auto last = lastPublicCommandOutput(pane);
    // Output of white space only, such as "\n  \n", counts as none. The test for a missing command
    // comes first because the text is read through it.
    const bool blank = !last || last->second.find_first_not_of(" \t\n\r\v\f") == std::string::npos;
    if (!last || !sharingAllowed(*session, last->first, review.privacy, review.secure) || blank) {
        pane.showToast(localized(Texts::noOutput));
        return;
    }
    review.entry = last->first;
    review.rawOutput = last->second;
    // Masks the raw output before filtering it: the mask search needs the whole token, and one
    // that filtering had cut or altered would no longer be found.
    const std::string filtered =
        OmbryLibrary::ModelInput::filteredOutput(maskedOutput(last->second, pane),
                                                 last->first.command, filterLimit)
            .text;
    // Encoded before the user is asked, so a text that does not fit is refused without a question
    // and the approved bytes are the ones later delivered.
    const auto packet = OmbryLibrary::TerminalMCPWire::encode(
        OmbryLibrary::TerminalMCPResponse::withText(filtered));
    if (!packet) {
        pane.showToast(localized(Texts::tooLarge));
        return;
    }
    review.packet = *packet;
    askAndApprove(review, filtered);
}

std::optional<OmbryLibrary::TerminalMCPDelivery> TerminalMCPController::deliver(
    const std::string& token) {
    auto& held = grant_;
    if (!held || !held->pane) return std::nullopt;
    // A wrong token is turned away before the pane is looked at and leaves the grant as it was, so
    // a mistaken request does not use up the user's approval.
    if (!VarekSecurity::ConstantTime::equal(held->token, token)) return std::nullopt;
    PaneControls& pane = *held->pane;
    auto* session = sessionOf(pane);
    // The session must still hold the granted token; a mismatch refuses the read but keeps the
    // grant.
    if (!session || !session->terminalMCPToken() || *session->terminalMCPToken() != token)
        return std::nullopt;
    if (!grantStillHolds(*held, pane, secureState_.current())) {
        // A condition that failed once ends the grant for good, so going back to the old state
        // does not revive it. Nothing is logged on this path.
        held->approval->revoke();
        held.reset();
        return std::nullopt;
    }
    auto approval = held->approval;
    // take() gets the current time because the timer may fire late. After a successful take grant_
    // stays set, so a later revocation still reaches the approval that the delivery shares.
    auto packet = approval->take(ui_.now());
    if (!packet) return std::nullopt;
    pane.showToast(localized(Texts::read));
    return OmbryLibrary::TerminalMCPDelivery{std::move(*packet), std::move(approval)};
}

void TerminalMCPController::expire(const std::shared_ptr<TerminalMCPApproval>& approval) {
    auto& held = grant_;
    // Compares the approval's identity, so a late timer of an earlier grant cannot end the present
    // one.
    if (!held || held->approval != approval) return;
    held->approval->revoke();
    held.reset();
    record(Outcome::expired);
}

void TerminalMCPController::revokeShare(bool recorded) {
    auto& held = grant_;
    // Without a grant nothing is logged, so repeated calls leave one record at most.
    if (!held) return;
    held->approval->revoke();
    held.reset();
    if (recorded) record(Outcome::revoked);
}

void TerminalMCPController::revokeShare(PaneControls& pane) {
    if (grant_ && grant_->pane.get() == &pane) revokeShare(true);
}

void TerminalMCPController::revokeShare(PaneControls& pane,
                                        std::chrono::system_clock::time_point commandStart) {
    // The start time tells commands of one pane apart: dropping the command started at 10:00
    // leaves a grant for the one started at 10:05.
    if (grant_ && grant_->pane.get() == &pane && grant_->commandStart == commandStart)
        revokeShare(true);
}

}  // namespace Ombry
