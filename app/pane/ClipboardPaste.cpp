// The paste path: clipboard content to file paths, an image file or (reviewed) text.
#include "app/pane/ClipboardPaste.h"

#include <QDialog>
#include <QDir>
#include <QPointer>
#include <QScreen>
#include <span>

#include "OmbryLibrary/config/ConfigurationKey.h"
#include "OmbryLibrary/paste/PasteReview.h"
#include "OmbryLibrary/paste/PastedImageStore.h"
#include "OmbryLibrary/safety/ControlCharacter.h"
#include "TermView/view/TerminalSurfaceView.h"
#include "app/menu/MenuModel.h"
#include "app/pane/ClipboardContent.h"
#include "app/pane/PaneTab.h"
#include "app/pane/PaneView.h"
#include "app/pane/PasteReviewAlert.h"
#include "app/pane/PasteReviewTask.h"
#include "app/profile/AppDefaults.h"
#include "app/profile/AppValidationProfile.h"

namespace Ombry {
namespace {

using OmbryLibrary::PasteReview;
using Program = std::shared_ptr<const void>;

QString toast(const char* english) {
    return localizedTitle("Paste", english);
}

// Answers null when the pane's surface is some other widget, so callers test the result before
// using it.
TermView::TerminalSurfaceView* terminalView(PaneView& pane) {
    return qobject_cast<TermView::TerminalSurfaceView*>(pane.surface());
}

// The answer serves as an identity token: callers keep it and compare it later by pointer. Without
// a session it is null, and two nulls compare equal, so a pane that has no session before and
// after a wait counts as unchanged.
Program currentProgram(PaneView& pane) {
    auto* terminal = pane.surfaceSession();
    return terminal ? terminal->currentProgram() : nullptr;
}

bool riskWarnings() {
    const OmbryLibrary::ConfigurationKey key(OmbryLibrary::ConfigurationKey::pasteRiskWarnings);
    // A setting that was never stored counts as on, so warnings are skipped only after an explicit
    // false.
    return AppDefaults::shared().boolean(std::string(key.defaultsKey())).value_or(true);
}

// The prompt may take a privileges-only command: empty, local, the tab not broadcasting,
// input not hidden (unknown counts as hidden) and no composition in progress.
bool promptTakesCommand(PaneView& pane) {
    if (!pane.isAtEmptyLocalPrompt()) return false;
    // A pane that belongs to no tab passes this test; only a tab that is broadcasting refuses.
    if (const PaneTab* tab = PaneTab::of(pane); tab && tab->broadcasts()) return false;
    auto* terminal = pane.surfaceSession();
    auto* view = terminalView(pane);
    return terminal && !terminal->concealsInputComposition() && view && !view->hasComposition();
}

// The review was the user's confirmation: the view's own confirm of unsafe text is not asked
// again. The surface resets the expander before it sends.
void sendPaste(PaneView& pane, const std::string& text) {
    if (auto* view = terminalView(pane)) view->paste(text, [] { return true; });
}

// Searches all descendants of the window, not just direct children. Hidden dialogs do not count,
// so a closed review still waiting for its deferred deletion does not block the next paste.
bool showsModalDialog(QWidget* window) {
    const auto dialogs = window->findChildren<QDialog*>();
    return std::any_of(dialogs.begin(), dialogs.end(),
                       [](QDialog* dialog) { return dialog->isVisible() && dialog->isModal(); });
}

void showPasteReview(PaneView& pane, const PasteReview& review, const Program& program,
                     bool pasteOriginal);

// Runs when the alert closes, which may be long after the paste was asked for, so everything
// decided earlier is checked again. A missing choice, a vanished pane or one moved to another
// window ends the paste silently.
void finishReviewedPaste(const std::optional<std::string>& chosen, QPointer<PaneView> pane,
                         QPointer<QWidget> window, const Program& program, bool insertAtPrompt) {
    if (!chosen || !pane || !window || pane->window() != window) return;
    PaneTab* tab = PaneTab::of(*pane);
    // The text goes only to the pane that still has the focus in its tab; otherwise it would land
    // where the user is no longer looking.
    if (!tab || tab->focused() != pane) return;
    // The text was reviewed for the program that ran when the paste began. If another one runs
    // now, nothing is sent and the toast says why.
    if (currentProgram(*pane) != program) {
        pane->showToast(localizedTitle("CommandHandoff", PasteToasts::promptUnavailable));
        return;
    }
    if (!insertAtPrompt) {
        sendPaste(*pane, *chosen);
        return;
    }
    auto* view = terminalView(*pane);
    // The prompt qualified when the alert was built, but typing or a composition may have begun
    // since. If it no longer qualifies, the command is refused and not sent as an ordinary paste.
    if (promptTakesCommand(*pane) && view && view->admitUserInput()) {
        pane->insertCommandAtPrompt(*chosen);
        return;
    }
    pane->showToast(localizedTitle("CommandHandoff", PasteToasts::promptUnavailable));
}

}  // namespace

void pasteFromClipboard(PaneView& pane, bool pasteOriginal, QClipboard::Mode mode) {
    // The answer arrives through a callback, so the pane is held by a guarded pointer and the
    // content is dropped if the pane has been destroyed by then.
    ClipboardContent::request(mode, &pane, [guard = QPointer<PaneView>(&pane),
                                            pasteOriginal](const ClipboardContent& content) {
        if (guard) pasteContent(*guard, content, pasteOriginal);
    });
}

void pasteContent(PaneView& pane, const ClipboardContent& content, bool pasteOriginal) {
    switch (content.kind) {
        case ClipboardContent::Kind::empty:
            return;
        case ClipboardContent::Kind::unanswered:
            pane.showToast(toast(ClipboardContent::unansweredSentence));
            return;
        case ClipboardContent::Kind::tooLarge:
            pane.showToast(toast(ClipboardContent::tooLargeSentence));
            return;
        case ClipboardContent::Kind::fileURLs: {
            // Unlike an image, which is refused for a remote pane, file paths are still pasted
            // after this notice.
            if (pane.session().remote()) pane.showToast(toast(PasteToasts::remoteFiles));
            const std::string paths =
                TermView::TerminalSurfaceView::insertFileURLs(content.fileURLs);
            // A path with a control character could end the paste early or run what follows:
            // the review shows it escaped first.
            if (OmbryLibrary::containsControlCharacter(paths))
                pasteText(pane, paths, pasteOriginal);
            else
                sendPaste(pane, paths);
            return;
        }
        case ClipboardContent::Kind::image:
            pasteImage(pane, content.png);
            return;
        case ClipboardContent::Kind::text:
            pasteText(pane, content.text.toStdString(), pasteOriginal);
            return;
    }
}

// Text passes up to three gates: the production-host question, the review and, if needed, the
// alert. The program is captured before the first gate and compared after each wait, so an answer
// given for one program never releases text to its successor.
void pasteText(PaneView& pane, const std::string& text, bool pasteOriginal) {
    QPointer<PaneView> guard(&pane);
    const Program program = currentProgram(pane);
    // A copy: the question is modal, and the pane may go while it is up.
    const auto production = pane.pasteHooks.confirmProductionPaste;
    if (production && !production(text, pane)) return;
    // The question may have run an event loop, so the pane reference can be dead here; the guard
    // has to be tested before the pane is touched.
    if (!guard || currentProgram(pane) != program) return;
    reviewPaste(text, riskWarnings(), &pane,
                [guard, program, pasteOriginal](std::shared_ptr<const PasteReview> review) {
                    // The review can finish after the pane has closed or its program has changed;
                    // its result is then discarded.
                    if (guard && currentProgram(*guard) == program)
                        showPasteReview(*guard, *review, program, pasteOriginal);
                });
}

namespace {

// The text straight, or the review alert; its answer goes through finishReviewedPaste.
void showPasteReview(PaneView& pane, const PasteReview& review, const Program& program,
                     bool pasteOriginal) {
    QPointer<PaneView> guard(&pane);
    // Text that needs no review is sent before the window and dialog checks below, so those hold
    // back only pastes that need an alert.
    if (!review.needsReview()) {
        sendPaste(pane, review.original);
        return;
    }
    QWidget* window = pane.window();
    if (!window || !window->isVisible()) return;
    // Only a privileges-only command is offered for insertion at the prompt. The decision is fixed
    // here for the alert's wording and choices, then confirmed again in finishReviewedPaste.
    const bool insertAtPrompt = review.isPrivilegesOnly() && promptTakesCommand(pane);
    // Drops the paste when a modal dialog is already up, so alerts never stack on one window.
    if (showsModalDialog(window)) return;
    const QSize available = window->screen() ? window->screen()->availableGeometry().size()
                                             : PasteReviewAlert::fallbackAvailableSize;
    // The window is the parent and owns the alert, so closing the window destroys it even if it
    // was never answered.
    auto* alert = new PasteReviewAlert(review, pasteOriginal, insertAtPrompt, available, window);
    alert->setWindowModality(Qt::WindowModal);
    QObject::connect(
        alert, &QDialog::finished, alert,
        [alert, guard, window = QPointer<QWidget>(window), program, insertAtPrompt](int response) {
            alert->hide();
            // The choice is copied out of the alert before deletion is scheduled, and the paste
            // then works on that copy.
            const auto chosen = alert->chosenText(response);
            alert->deleteLater();
            finishReviewedPaste(chosen, guard, window, program, insertAtPrompt);
        });
    // open() returns at once, so the answer comes through the finished handler and not from this
    // call.
    alert->open();
}

}  // namespace

void pasteImage(PaneView& pane, const QByteArray& png) {
    // Refused before anything is written: the saved file would exist only on this computer, where
    // the remote program cannot open it.
    if (pane.session().remote()) {
        pane.showToast(toast(PasteToasts::remoteImage));
        return;
    }
    const auto& clock = pane.pasteHooks.now;
    // The hook replaces the system clock when it is set, which lets a caller fix the time handed
    // to the store.
    const auto now = clock ? clock() : std::chrono::system_clock::now();
    const OmbryLibrary::PastedImageStore store(
        OmbryLibrary::PastedImageStore::defaultDirectory(bundleIdentifier()));
    std::filesystem::path saved;
    try {
        // The file must be complete before its path is pasted, since the program may open it
        // immediately. Either failure beeps, shows a toast and returns without pasting.
        saved = store.write(std::as_bytes(std::span(png.constData(), png.size())), now);
    } catch (const OmbryLibrary::PastedImageStore::Failure& failure) {
        pane.beep();
        pane.showToast(localizedTitle("Paste", failure.what()));
        return;
    } catch (const std::exception&) {
        pane.beep();
        pane.showToast(toast(PasteToasts::imageNotPasted));
        return;
    }
    sendPaste(pane, TermSession::TerminalSurfaceSession::quotedPath(
                        saved.string(), QDir::homePath().toStdString()));
    pane.showToast(toast(PasteToasts::imagePasted));
}

}  // namespace Ombry
