// The editor window's encrypted recovery: the opt-in, the draft work queued after changes, the
// clean-up when switching off, closing and quitting, and the statuses they leave.
#include <QEventLoop>
#include <QPointer>
#include <QTimer>

#include "app/editor/EditorRecoveryDialogs.h"
#include "app/editor/EditorRecoveryService.h"
#include "app/editor/TextEditorWindow.h"

namespace Ombry {
namespace {

using Outcome = EditorRecoveryService::Outcome;

// How often the shut-down flush looks at the pending count.
constexpr std::chrono::milliseconds flushPoll{20};

// Removes a draft through the service; done hears the outcome on the main thread.
void removeDraft(EditorRecoveryService& service, const VarekAICore::UUID& id,
                 EditorRecoveryService::Completion done) {
    // The work holds its own copy of id, so it doesn't depend on the caller's reference should the
    // service run it after this call has returned.
    service.mutate(
        id, [id](OmbryLibrary::EditorDraftStore& store) { store.remove(id); }, std::move(done));
}

// The same, waited for in a nested event loop (quitting asks its question synchronously).
Outcome removeDraftAndWait(EditorRecoveryService& service, const VarekAICore::UUID& id) {
    // The completion below writes to loop and outcome by reference, so this function must not
    // return before the completion has run.
    QEventLoop loop;
    std::optional<Outcome> outcome;
    removeDraft(service, id, [&](Outcome result) {
        outcome = result;
        loop.quit();
    });
    // The completion may already have run inside removeDraft(). Its quit() would then have come
    // before exec() and had no effect, so the loop is entered only while the outcome is still
    // missing.
    if (!outcome) loop.exec();
    return *outcome;
}

}  // namespace

// The clock of the windows wins over the service's own. The constructor's initialiser for
// recoveryScheduler_ already calls this, so windows_ and recovery_ must stay declared before that
// member.
EditorRecoveryClock& TextEditorWindow::recoveryClock() const {
    EditorRecoveryClock* chosen = windows_ ? windows_->recoveryClock() : nullptr;
    return chosen ? *chosen : recovery_->clock();
}

// Besides the text, this ends an earlier warning: the status drops back to a part that may give
// way, and the default empty tool tip wipes the old failure's sentence.
void TextEditorWindow::setRecoveryStatus(const QString& status, const QString& toolTip) {
    recoveryStatus_ = status;
    recoveryWarning_ = false;
    recoveryToolTip_ = toolTip;
    refreshStatus();
}

void TextEditorWindow::setRecoveryWarning(const QString& status, const QString& sentence) {
    recoveryStatus_ = status;
    recoveryWarning_ = true;
    recoveryToolTip_ = sentence;
    refreshStatus();
}

// The box has already flipped when this runs, so a refusal has to put it back.
void TextEditorWindow::toggleRecovery(bool on) {
    if (on) {
        if (readOnly_ || !recovery_ || !recoveryDialogs().confirmRecovery()) {
            recoveryToggle_->setChecked(false);
            return;
        }
        // Must be set before scheduleRecovery(), which returns at once while recovery is off.
        recoveryEnabled_ = true;
        recovery_->prepare();
        scheduleRecovery();
        return;
    }
    switchRecoveryOff();
}

// Called after each text change, encoding change and save. The request depends on isEdited() at
// that moment: unsaved work is stored as a draft, while text that matches the file again asks for
// the draft's removal.
void TextEditorWindow::scheduleRecovery() {
    if (!recoveryEnabled_ || closing_) return;
    const bool edited = isEdited();
    using Scheduler = EditorRecoveryScheduler;
    Scheduler::Request request = Scheduler::Remove{recoveryID_};
    if (edited)
        request = Scheduler::Save{
            OmbryLibrary::EditorDraft::make(recoveryID_, fileDocument_, fileText().toStdString(),
                                            conversion_, OmbryLibrary::editorDraftNow())};
    setRecoveryStatus(edited ? QStringLiteral("recovery pending")
                             : QStringLiteral("recovery cleanup pending"));
    // An empty outcome means success. The completion keeps the value of edited from the time of
    // the request, so the status describes what was done for this request even if the text has
    // changed since.
    recoveryScheduler_->schedule(
        std::move(request), [window = QPointer(this), edited](Outcome outcome) {
            if (!window) return;
            if (outcome)
                window->setRecoveryWarning(QStringLiteral("recovery unavailable — save your file"),
                                           EditorRecoveryService::sentenceOf(outcome));
            else
                window->setRecoveryStatus(edited ? QStringLiteral("encrypted recovery saved")
                                                 : QStringLiteral("no unsaved recovery copy"));
        });
}

// Whatever the scheduler still holds is cancelled before the removal, so that a late save doesn't
// bring the draft back. The box is disabled until the outcome arrives, and recoveryEnabled_ stays
// true until the draft is really gone.
void TextEditorWindow::switchRecoveryOff() {
    recoveryScheduler_->cancel();
    recoveryToggle_->setEnabled(false);
    removeDraft(*recovery_, recoveryID_, [window = QPointer(this)](Outcome outcome) {
        if (!window) return;
        if (!outcome) {
            window->recoveryEnabled_ = false;
            window->setRecoveryStatus(QStringLiteral("recovery off"));
            window->recoveryToggle_->setEnabled(true);
            return;
        }
        // Recovery is still enabled here, so the box is ticked again to match.
        window->recoveryToggle_->setChecked(true);
        window->setRecoveryWarning(QStringLiteral("recovery cleanup failed — draft retained"));
        if (window->isVisible())
            window->recoveryDialogs().failure(window, EditorRecoveryService::sentenceOf(outcome));
        // The window may have gone by the time the dialog returns, so the pointer is tested again.
        if (window) window->recoveryToggle_->setEnabled(true);
    });
}

void TextEditorWindow::closeWithRecovery(Result result) {
    removeDraft(*recovery_, recoveryID_, [window = QPointer(this), result](Outcome outcome) {
        if (!window) return;
        if (!outcome) return window->closeNow(result);
        // finish() had set this. Clearing it lets the user go on editing, lets drafts be scheduled
        // again and lets a later close start afresh.
        window->closing_ = false;
        window->setRecoveryWarning(QStringLiteral("recovery cleanup failed — draft retained"));
        if (!window->isVisible()) return;
        if (window->recoveryDialogs().closeRetainingCopy(
                window, EditorRecoveryService::sentenceOf(outcome)) &&
            window)
            window->closeNow(result);
    });
}

// Works on a list of guarded pointers, because each wait runs an event loop in which windows can
// close and windows_ can change. One question covers all remaining drafts: with windows A, B and
// C, if B's removal fails and the user agrees to quit, C is not tried and its draft stays too. A
// refusal returns false with recovery still enabled everywhere.
bool EditorWindows::removeDraftsForQuit() {
    std::vector<QPointer<TextEditorWindow>> enabled;
    for (TextEditorWindow* window : windows_)
        if (window->recoveryEnabled_) enabled.emplace_back(window);
    for (const auto& window : enabled) {
        if (!window) continue;
        window->recoveryScheduler_->cancel();
        if (!removeDraftAndWait(*window->recovery_, window->recoveryID_)) continue;
        if (!recoveryDialogs_->quitRetainingCopies()) return false;
        break;
    }
    // With recovery marked off, finish() closes a window directly instead of asking for its
    // draft's removal again.
    for (TextEditorWindow* window : windows_) window->recoveryEnabled_ = false;
    return true;
}

// Stops new draft work first: the schedulers are cancelled, and closing_ makes scheduleRecovery()
// ignore further changes. Then it waits until the service has nothing pending or flushDeadline has
// passed, whichever comes first, and doesn't wait at all if nothing is pending.
void EditorWindows::flushPendingRecovery(EditorRecoveryService& service) {
    for (TextEditorWindow* window : windows_) {
        if (window->recoveryScheduler_) window->recoveryScheduler_->cancel();
        window->closing_ = true;
    }
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    deadline.start(flushDeadline);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (service.pendingOperations() == 0) loop.quit();
    });
    poll.start(flushPoll);
    if (service.pendingOperations() > 0) loop.exec();
}

}  // namespace Ombry
