/*
 * Opens a terminal window whose shell holds a proposal token, queues a draft sent with that token
 * and copies it to the clipboard when the user agrees. openWindow() makes the grant, receive()
 * puts the draft into its slot, and reviewDraft() shows it in a sheet whose end runs
 * completeReview(). These steps work on active_, the one grant at a time; timers and the sheet
 * hold it weakly and act only while it is still the active one. Whatever ends a grant goes through
 * closeActive(), which spends the slot and dismisses a sheet still showing.
 */
#include "app/agent/TerminalMCPProposals.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>

#include "OmbryLibrary/agent/TerminalMCPActivity.h"
#include "OmbryLibrary/agent/TerminalMCPBroker.h"
#include "OmbryLibrary/agent/TerminalMCPWire.h"
#include "TermView/view/TerminalSurfaceView.h"
#include "VarekSecurity/comparison/ConstantTime.h"
#include "app/agent/AgentBridgeUI.h"
#include "app/library/PromptSheets.h"
#include "app/profile/AppDefaults.h"
#include "app/session/OmbrySession.h"
#include "app/session/OpenPanes.h"
#include "app/session/PaneOpening.h"
#include "app/tabgroup/TabbedWindow.h"

namespace Ombry {
namespace {

using OmbryLibrary::TerminalMCPActivity;
using Texts = TerminalMCPProposals::Texts;

QString localized(const char* english) {
    return QCoreApplication::translate("Menu", english);
}

bool secureKeyboardEntryOn() {
    return AppDefaults::shared().boolean("secureKeyboardEntry") == true;
}

// Null when the pane's session is of another kind; such a pane gets no grant.
OmbrySession* sessionOf(PaneControls& pane) {
    return dynamic_cast<OmbrySession*>(&pane.session());
}

// Puts the draft on the clipboard and reads it back: whether the clipboard took it.
bool copyToClipboard(const std::string& draft) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) return false;
    const QString text = QString::fromStdString(draft);
    // Cleared first, so that the read-back below tests this write and not the same text left by an
    // earlier copy.
    clipboard->clear(QClipboard::Clipboard);
    clipboard->setText(text, QClipboard::Clipboard);
    return clipboard->text(QClipboard::Clipboard) == text;
}

// "Cancel" first and answering Return; the acting button without a key equivalent.
bool askToOpen(const AgentBridgeUI& ui) {
    QMessageBox alert(QMessageBox::Question, localized(Texts::openMessage),
                      localized(Texts::openMessage));
    alert.setTextFormat(Qt::PlainText);
    alert.setInformativeText(localized(Texts::openInformative));
    auto* cancel = alert.addButton(localized(Texts::cancel), QMessageBox::RejectRole);
    auto* open = alert.addButton(localized(Texts::openWindow), QMessageBox::AcceptRole);
    open->setAutoDefault(false);
    alert.setDefaultButton(cancel);
    // Escape or closing the box gives Cancel, so only a press of the opening button counts as
    // consent.
    alert.setEscapeButton(cancel);
    return ui.runModal(alert) == open;
}

// Tells the proposals when the proposal pane is moved to another parent (another tab, window or
// none): the grant closes unless the pane is still in its window. A child of the pane's widget;
// once the proposals went it tells nobody.
class PaneMoveWatcher final : public QObject {
  public:
    PaneMoveWatcher(PaneControls& pane, TerminalMCPProposals& proposals, QObject& lifetime)
        : QObject(&pane.widget()), pane_(pane), proposals_(proposals), alive_(&lifetime) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Qt sends ParentChange after the parent has changed, so the proposals can compare the
        // pane's new place with the granted window. alive_ is tested before proposals_ is touched.
        if (event->type() == QEvent::ParentChange && watched == parent() && alive_)
            proposals_.paneDidMoveToWindow(pane_);
        // False lets the event go on to the widget; this object only observes.
        return false;
    }

  private:
    PaneControls& pane_;
    TerminalMCPProposals& proposals_;
    QPointer<QObject> alive_;
};

}  // namespace

// Takes the privacy and secure-input stamps at once; isStillValid() measures later states against
// them. A window opened at second 0 gets a slot deadline at second 120.
TerminalMCPProposals::Grant::Grant(PaneControls& pane, TabbedWindow& proposalWindow,
                                   std::string proposalToken, OpenPanes& openPanes,
                                   const TerminalMCPSecureState& secureSource,
                                   AgentBridgeUI::Clock::time_point openedAt)
    : source(&pane),
      window(&proposalWindow),
      panes(openPanes),
      secureState(secureSource),
      token(std::move(proposalToken)),
      privacy(pane.session().privacyState().stamp()),
      secure(secureSource.current()),
      slot(openedAt + openWindowFor) {}

// Tests the pane, its window and the stamps, but not the deadlines; callers ask the slot about
// those.
bool TerminalMCPProposals::Grant::isStillValid() const {
    PaneControls* pane = source.get();
    TabbedWindow* held = window;
    // It must be the very window the grant was made for, so a pane dragged into another terminal
    // window loses its grant.
    if (!pane || !held || panes.windowOf(*pane) != held) return false;
    if (!pane->isInTab()) return false;
    auto* session = sessionOf(*pane);
    if (!session || session->remote() || session->remoteContext()->currentHost() ||
        session->isEditorPane())
        return false;
    if (!session->terminalMCPProposalToken() || *session->terminalMCPProposalToken() != token)
        return false;
    const auto now = session->privacyState().stamp();
    // A generation that moved from 2 to 4 ends the grant even if the pane is public at both
    // points.
    if (privacy.isPrivate || now.isPrivate || privacy.generation != now.generation) return false;
    if (secureKeyboardEntryOn() || secureState.current() != secure) return false;
    auto* terminal = pane->surfaceSession();
    return terminal && terminal->isInputHidden() == false;
}

// Called only when a review ends, so a grant that closes without one leaves no record here.
void TerminalMCPProposals::record(TerminalMCPActivity::Outcome outcome) {
    activity_.record(TerminalMCPActivity::Kind::draftReview, outcome,
                     std::chrono::system_clock::now());
}

TerminalMCPProposals::~TerminalMCPProposals() {
    // lifetime_ still exists while this body runs, so a sheet dismissed here does reach
    // completeReview(), which finds no active grant and returns.
    closeActive();
}

bool TerminalMCPProposals::activeIsOpen() const {
    return active_ && active_->isStillValid() && active_->slot.isOpen(ui_.now());
}

void TerminalMCPProposals::openWindow(PaneOpening& opening, OpenPanes& panes) {
    if (activeIsOpen()) {
        report(panes, localized(Texts::alreadyActive));
        return;
    }
    // A grant that is present but expired or no longer valid must not block a new window, so it is
    // closed here.
    closeActive();
    if (secureKeyboardEntryOn()) {
        report(panes, localized(Texts::unavailable));
        return;
    }
    // The question may stay up for a while, so secure entry is read again, and a grant made
    // meanwhile is left alone. Each of these cases ends without a message.
    if (!askToOpen(ui_) || secureKeyboardEntryOn() || active_) return;
    // The broker is asked only after the user agreed. No listening broker and a failed token are
    // reported alike.
    const auto generated =
        brokerListens_() ? OmbryLibrary::TerminalMCPBroker::makeToken() : std::nullopt;
    if (!generated) {
        report(panes, localized(Texts::unavailable));
        return;
    }
    // The prefix is part of the token: the shell's session and receive() are compared with the
    // whole string.
    const std::string token =
        std::string(OmbryLibrary::TerminalMCPWire::proposalTokenPrefix) + *generated;
    TermMux::PaneLaunchRequest request;
    request.proposalToken = token;
    // The grant is made before the window shows; a shell without the token closes it unseen.
    bool refused = false;
    PaneControls* pane =
        opening.openInWindowIf(request, [&](PaneControls* made, TabbedWindow& window) {
            auto* session = made ? sessionOf(*made) : nullptr;
            // A session without a proposal token compares unequal too, so a shell that did not
            // take the token is refused.
            if (!session || session->terminalMCPProposalToken() != token) {
                refused = true;
                return false;
            }
            auto grant =
                std::make_shared<Grant>(*made, window, token, panes, secureState_, ui_.now());
            // Set before the window shows, so a program that the shell starts at once already
            // finds the grant.
            active_ = grant;
            // The pane's widget owns the watcher, which may outlive this grant; a later call from
            // it does nothing unless the active grant is for the same pane.
            made->widget().installEventFilter(new PaneMoveWatcher(*made, *this, lifetime_));
            scheduleCheck(grant, openWindowFor);
            return true;
        });  // an alert when the pane fails
    if (refused) report(panes, localized(Texts::needsIntegration));
    if (pane) pane->showToast(localized(Texts::ready));
}

bool TerminalMCPProposals::receive(const std::string& token, const std::string& command) {
    // A copy of the shared pointer, because closeActive() below empties active_ while the grant is
    // still in use.
    const auto grant = active_;
    // A wrong token leaves the grant open, so a stray request cannot close the user's window for
    // proposals.
    if (!grant || !VarekSecurity::ConstantTime::equal(grant->token, token)) return false;
    const auto now = ui_.now();
    // The deadline is tested here as well, since the timer may fire late.
    if (!grant->isStillValid() || !grant->slot.isOpen(now)) {
        closeActive();
        return false;
    }
    // A draft the slot refuses is reported to the sender as not queued; the grant stays as it is.
    if (!grant->slot.enqueue(command, now)) return false;
    // The timer set at opening still runs. If a draft arrives at second 100, that timer fires at
    // 120, and checkExpiry() closes the grant only if the slot is no longer open then.
    scheduleCheck(grant, OmbryLibrary::TerminalMCPProposalSlot::reviewWindow);
    if (PaneControls* pane = grant->source.get()) pane->showToast(localized(Texts::draftReady));
    return true;
}

void TerminalMCPProposals::reviewDraft(OpenPanes& panes) {
    TabbedWindow* window = panes.keyWindow();
    // Tested before beginReview(), so a request that cannot show a sheet leaves the slot
    // untouched.
    if (!window || window->attachedSheet()) return;
    const auto grant = active_;
    const auto draft =
        grant && grant->isStillValid() ? grant->slot.beginReview(ui_.now()) : std::nullopt;
    if (!draft) {
        report(panes, localized(Texts::noDraft));
        return;
    }
    const auto review = PromptSheets::makeReviewAlert(
        localized(Texts::reviewMessage), localized(Texts::reviewInformative),
        QString::fromStdString(*draft), localized(Texts::draftLabel), localized(Texts::cancel),
        localized(Texts::copyDraft));
    // Shown exactly, neither editable nor selectable.
    if (auto* view = review.alert->findChild<QPlainTextEdit*>())
        view->setTextInteractionFlags(Qt::NoTextInteraction);
    // Kept so that closeActive() can take the sheet down when the grant ends during the review.
    grant->sheet = review.alert;
    // The alert is the connection's context, so the slot cannot run after the alert is gone and
    // its raw pointer stays good. The grant is held weakly, as the sheet must not keep it alive.
    QObject::connect(review.alert, &QDialog::finished, review.alert,
                     [this, alive = QPointer<QObject>(&lifetime_), alert = review.alert,
                      act = review.act, weak = std::weak_ptr<Grant>(grant),
                      held = QPointer<TabbedWindow>(window)] {
                         if (alive) completeReview(alert->clickedButton() == act, weak, held);
                     });
    ui_.showSheet(*window, review.alert);
}

void TerminalMCPProposals::completeReview(bool copy, const std::weak_ptr<Grant>& weak,
                                          const QPointer<TabbedWindow>& window) {
    const auto grant = weak.lock();
    // Also the way out when closeActive() dismissed the sheet itself: the grant is no longer
    // active, so nothing is copied or logged.
    if (!grant || grant != active_) return;
    // Forgotten before closeActive() runs, which would otherwise try to finish the same sheet
    // again.
    grant->sheet = nullptr;
    // Pressing the copy button is not enough: the window that showed the sheet must still be
    // visible and the grant valid at this moment.
    const bool accepted = copy && window && window->isVisible() && grant->isStillValid();
    // Must come before closeActive(), which spends the slot. The draft is held locally from here
    // on.
    const auto draft = grant->slot.finishReview(accepted, ui_.now());
    closeActive();
    using Outcome = TerminalMCPActivity::Outcome;
    // Copy pressed and the clipboard holding the text gives copied, a read-back that differs gives
    // copyFailed. Copy pressed but no draft released gives unavailable; without the copy button it
    // is canceled.
    if (draft)
        record(copyToClipboard(*draft) ? Outcome::copied : Outcome::copyFailed);
    else
        record(copy ? Outcome::unavailable : Outcome::canceled);
}

void TerminalMCPProposals::scheduleCheck(const std::shared_ptr<Grant>& grant,
                                         std::chrono::seconds after) {
    ui_.schedule(after,
                 [this, alive = QPointer<QObject>(&lifetime_), weak = std::weak_ptr<Grant>(grant)] {
                     if (alive) checkExpiry(weak);
                 });
}

void TerminalMCPProposals::checkExpiry(const std::weak_ptr<Grant>& weak) {
    const auto grant = weak.lock();
    // Asks the slot for its state now instead of trusting the timer, as a draft may have changed
    // the deadline since the timer was set.
    if (grant && grant == active_ && !grant->slot.isOpen(ui_.now())) closeActive();
}

void TerminalMCPProposals::closeActive() {
    // Emptied before anything else, because done() below makes the sheet emit finished, which
    // calls completeReview() from inside this function; it must find the grant inactive.
    auto grant = std::move(active_);
    active_ = nullptr;
    if (!grant) return;
    // Spent explicitly, since others may still hold the shared grant for a moment.
    grant->slot.spend();
    if (QMessageBox* sheet = grant->sheet; sheet && sheet->isVisible()) sheet->done(0);
}

void TerminalMCPProposals::closeProposal(PaneControls& pane) {
    if (active_ && active_->source.get() == &pane) closeActive();
}

void TerminalMCPProposals::paneDidMoveToWindow(PaneControls& pane) {
    const auto& grant = active_;
    if (!grant || grant->source.get() != &pane) return;
    TabbedWindow* now = grant->panes.windowOf(pane);
    TabbedWindow* held = grant->window;
    // A move that stays within the granted window, such as into another of its tabs, keeps the
    // grant.
    if (now != held) closeActive();
}

void TerminalMCPProposals::report(OpenPanes& panes, const QString& message) {
    if (PaneControls* pane = panes.focused()) {
        pane->showToast(message);
        return;
    }
    QMessageBox alert(QMessageBox::Information, message, message);
    // Keeps Qt from guessing a rich text format from the message's content.
    alert.setTextFormat(Qt::PlainText);
    ui_.runModal(alert);
}

}  // namespace Ombry
