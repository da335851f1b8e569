// The draft recovery browser ("Recover Editor Drafts…") over the editor windows and the opening
// of one draft in an editor window. Neither ever writes or removes a file on its own: the original stays as it is
// and a draft goes only by "Discard Draft".
#include <unistd.h>

#include <QDateTime>
#include <QFileInfo>
#include <QLocale>
#include <QPointer>
#include <cerrno>

#include "app/editor/EditorRecoveryDialogs.h"
#include "app/editor/EditorRecoveryService.h"
#include "app/editor/TextEditorWindow.h"

namespace Ombry {
namespace {

using OmbryLibrary::EditorDocument;
using OmbryLibrary::EditorDraft;
using Inventory = OmbryLibrary::EditorDraftStore::Inventory;
using Outcome = EditorRecoveryService::Outcome;

// Seconds between 1970-01-01 and 2001-01-01.
constexpr double referenceDateOffset = 978'307'200;

// The draft's time counts seconds from 2001, Qt's counts milliseconds from 1970. An updatedAt of
// 1.5 becomes 978307201.5 seconds and so 978307201500 milliseconds.
QString titleOf(const EditorDraft& draft) {
    const auto when = QDateTime::fromMSecsSinceEpoch(
        static_cast<qint64>((draft.updatedAt + referenceDateOffset) * 1000.0));
    return QString::fromStdString(draft.path) + QStringLiteral(" — ") +
           QLocale().toString(when, QLocale::ShortFormat);
}

// Asks the system about the path as it is now. A path that does not exist gives false, so for a
// file still to be created the caller has to ask about its folder.
bool mayWriteTo(const std::filesystem::path& path) {
    return ::access(path.c_str(), W_OK) == 0;
}

}  // namespace

// Matches by draft identifier, not by path, since a draft recovered into a separate file has a
// window with another path.
TextEditorWindow* EditorWindows::windowOfDraft(const EditorDraft& draft) const {
    for (TextEditorWindow* window : windows_)
        if (window->recoveryID() == draft.id) return window;
    return nullptr;
}

// A draft that an open window still uses is refused before anything is asked. Every way out,
// including a refusal, a cancelled question and a failed removal, reaches endBrowserRun while the
// windows exist.
void EditorWindows::discard(EditorRecoveryService& service, const EditorDraft& draft) {
    auto& dialogs = *recoveryDialogs_;
    if (windowOfDraft(draft)) {
        dialogs.notice(QStringLiteral("Close the editor before discarding its draft"), QString());
        return endBrowserRun();
    }
    if (!dialogs.confirmDiscard(QString::fromStdString(draft.path))) return endBrowserRun();
    const auto id = draft.id;
    service.mutate(
        id, [id](OmbryLibrary::EditorDraftStore& store) { store.remove(id); },
        [windows = QPointer(this)](Outcome outcome) {
            if (!windows) return;
            if (outcome)
                windows->recoveryDialogs().failure(nullptr,
                                                   EditorRecoveryService::sentenceOf(outcome));
            windows->endBrowserRun();
        });
}

// Runs the browser once the inventory has arrived. Each path either ends the run itself or passes
// it on to discard, which ends it; a new path must do one of the two.
void EditorWindows::browse(const Inventory& inventory, const Outcome& failure,
                           const EditorWindowServices& services) {
    auto& dialogs = *recoveryDialogs_;
    const auto endRun = [this] { endBrowserRun(); };
    if (failure) {
        dialogs.failure(nullptr, EditorRecoveryService::sentenceOf(failure));
        return endRun();
    }
    if (inventory.drafts.empty()) {
        // An empty list has two meanings: files exist but none could be read, or there are no
        // drafts. Only the first tells the user that files were retained.
        if (inventory.unreadableFiles > 0)
            dialogs.notice(QStringLiteral("Recovery files could not be read"),
                           QStringLiteral("The files were retained. Their key may be unavailable, "
                                          "or an interrupted copy may be incomplete."));
        else
            dialogs.notice(QStringLiteral("No editor drafts to recover"),
                           QStringLiteral("Only documents with Encrypted Recovery enabled create "
                                          "copies."));
        return endRun();
    }
    QStringList titles;
    for (const auto& draft : inventory.drafts) titles << titleOf(draft);
    const auto answer = dialogs.browse(titles, inventory.unreadableFiles);
    // The answer is an index into the titles, which were built in the order of the drafts, so it
    // also picks the draft. No selection or an index out of range ends the run without action.
    if (!answer.selected || *answer.selected < 0 ||
        std::size_t(*answer.selected) >= inventory.drafts.size())
        return endRun();
    const EditorDraft& draft = inventory.drafts[std::size_t(*answer.selected)];
    switch (answer.choice) {
        case EditorRecoveryDialogs::BrowserChoice::recover:
            // openRecovered reports its failures by throwing. They are caught here so that the
            // user sees the reason and the run still ends.
            try {
                openRecovered(draft, services);
            } catch (const std::exception& error) {
                dialogs.failure(nullptr, QString::fromUtf8(error.what()));
            }
            return endRun();
        case EditorRecoveryDialogs::BrowserChoice::cancel:
            return endRun();
        case EditorRecoveryDialogs::BrowserChoice::discard:
            // The run is not ended here, because the removal finishes only in discard's callback.
            return discard(*services.recovery, draft);
    }
}

void EditorWindows::showRecoveryBrowser(const EditorWindowServices& services) {
    // A second request while a run is under way is dropped, as is one without a recovery service.
    if (browserRunning_ || !services.recovery) return;
    browserRunning_ = true;
    services.recovery->inventory(
        [windows = QPointer(this), services](const Inventory& inventory, const Outcome& failure) {
            if (windows) windows->browse(inventory, failure, services);
        });
}

void EditorWindows::openRecovered(const EditorDraft& draft, const EditorWindowServices& services) {
    using Failure = EditorDocument::Failure;
    using FailureCase = EditorDocument::Failure::Case;
    if (!services.recovery)
        throw OmbryLibrary::EditorDraftFailure(OmbryLibrary::EditorDraftFailureCase::unavailable);
    // Checked before the window limit, so a draft that is already open can be brought forward even
    // when no further window may be opened.
    if (TextEditorWindow* open = windowOfDraft(draft)) {
        open->present(std::nullopt, std::nullopt);
        return;
    }
    if (openCount() >= maximumWindows)
        throw OmbryLibrary::EditorDraftFailure(OmbryLibrary::EditorDraftFailureCase::busy);
    std::optional<EditorDocument> original;
    // A file that cannot be opened is no error here: original stays empty, and the test below
    // leads to a separate file.
    try {
        original = EditorDocument::open(draft.path, draft.originalEncoding);
    } catch (const Failure&) {
    }
    const std::filesystem::path path(draft.path);
    // A new document has no file to test yet, so its folder must be writable; otherwise the file
    // itself must be.
    const bool writable =
        original && original->isNew() ? mayWriteTo(path.parent_path()) : mayWriteTo(path);
    QString windowPath = QString::fromStdString(draft.path);
    // The draft goes back to its own path only if the file opened, still matches the draft, has no
    // window and can be written. If any of these fails, the user is asked for a separate file, and
    // cancelling leaves everything as it was.
    if (!(original && draft.matches(*original) && !find(windowPath) && writable)) {
        auto& dialogs = *recoveryDialogs_;
        if (!dialogs.recoverSeparately()) return;
        const auto chosen = dialogs.chooseRecoveredFile(
            QString::fromStdString(path.parent_path().string()),
            QString::fromStdString(path.filename().string()) + QStringLiteral(".recovered"));
        if (!chosen) return;
        original = EditorDocument::open(chosen->toStdString());
        // The file dialog lets existing names through, so this is where a chosen path that already
        // has a file or an open window is refused.
        if (!original->isNew() || find(*chosen)) throw Failure(FailureCase::changed);
        if (!mayWriteTo(std::filesystem::path(chosen->toStdString()).parent_path()))
            throw Failure(FailureCase::io, EACCES);
        windowPath = *chosen;
    }
    auto* window = new TextEditorWindow(windowPath, std::move(*original), *this, services);
    window->recoveryID_ = draft.id;
    const QString text = QString::fromStdString(draft.text);
    window->textView_->setPlainText(EditorLineEndings::forView(text, window->lineEndings_));
    // Setting the text leaves the document unmodified, so the flag is set afterwards; the
    // recovered text is not yet in the file.
    window->textView_->document()->setModified(true);
    // A conversion is recorded only when the draft's encoding differs from the document's.
    window->conversion_ = draft.encoding == window->fileDocument_.encoding()
                              ? std::nullopt
                              : std::optional(draft.encoding);
    {
        // Signals are blocked so that showing the draft's encoding in the menu is not taken for a
        // choice by the user.
        const QSignalBlocker quiet(window->encodingMenu_);
        window->encodingMenu_->setCurrentText(
            QString::fromUtf8(EditorDocument::rawValue(draft.encoding).data()));
    }
    // Set before the toggle, since checking it emits a signal and its receivers should find
    // recovery already enabled.
    window->recoveryEnabled_ = true;
    window->recoveryToggle_->setChecked(true);
    window->setRecoveryStatus(QStringLiteral("recovered encrypted draft"));
    window->present(std::nullopt, std::nullopt);
}

}  // namespace Ombry
