// The registry of the editor windows, opening a request's window and the quit and termination
// passes over every window. The recovery browser's part is in EditorRecoveryBrowser.cpp, the
// draft work at quit and shut-down in TextEditorRecovery.cpp.
#include "app/editor/EditorWindows.h"

#include <QApplication>
#include <QFileInfo>
#include <algorithm>
#include <optional>

#include "app/editor/EditorDialogs.h"
#include "app/editor/EditorRecoveryDialogs.h"
#include "app/editor/TextEditorWindow.h"

namespace Ombry {

using OmbryLibrary::EditorDocument;
using Result = EditResponse::Result;

EditorWindows::EditorWindows(std::unique_ptr<EditorDialogs> dialogs,
                             std::unique_ptr<EditorRecoveryDialogs> recoveryDialogs,
                             EditorRecoveryClock* recoveryClock)
    : dialogs_(dialogs ? std::move(dialogs) : std::make_unique<EditorDialogs>()),
      recoveryDialogs_(recoveryDialogs ? std::move(recoveryDialogs)
                                       : std::make_unique<EditorRecoveryDialogs>()),
      recoveryClock_(recoveryClock) {}

EditorWindows::~EditorWindows() {
    // The loop runs over a copy, so a window that takes itself out of windows_ through remove()
    // while it is deleted cannot upset the iteration.
    const auto open = windows_;
    for (TextEditorWindow* window : open) delete window;
}

void EditorWindows::open(const EditRequest& request, const EditorServer::Reply& reply,
                         const EditorWindowServices& services) {
    const QString path = QString::fromStdString(request.path);
    // The window already open and the one just made both end here. A request that waits leaves its
    // reply with the window, to be answered later; any other is answered at once.
    const auto present = [&](TextEditorWindow& window) {
        window.present(request.line, request.column);
        if (request.wait) {
            window.addWaiter(reply);
            window.refreshStatus();
        } else {
            reply(Result::opened, std::nullopt);
        }
    };
    // Looked up before the limit is tested, so with 16 windows open a request for one of their
    // paths still succeeds.
    if (TextEditorWindow* window = find(path)) return present(*window);
    if (windows_.size() >= maximumWindows) {
        // The text spells out maximumWindows as 16, so the two have to change together.
        reply(Result::refused, "Close an editor document before opening another (limit 16).");
        return;
    }
    std::optional<EditorDocument> document;
    try {
        document = EditorDocument::open(request.path);
    } catch (const EditorDocument::Failure& failure) {
        // Only an unsupported encoding earns a second attempt, and only after the user agrees to
        // Latin-1. Any other failure is refused with its own text, and no window has been made by
        // then.
        if (failure.failureCase() != EditorDocument::Failure::Case::unsupportedEncoding) {
            reply(Result::refused, failure.what());
            return;
        }
        if (!dialogs_->openAsLatin1()) {
            reply(Result::refused, "encoding not selected");
            return;
        }
        try {
            document = EditorDocument::open(request.path, EditorDocument::Encoding::latin1);
        } catch (const EditorDocument::Failure& latin1Failure) {
            reply(Result::refused, latin1Failure.what());
            return;
        }
    }
    auto* window = new TextEditorWindow(path, std::move(*document), *this, services);
    window->returnTo_ = QApplication::activeWindow();
    present(*window);
}

TextEditorWindow* EditorWindows::find(const QString& path) const {
    for (TextEditorWindow* window : windows_)
        if (window->path() == path) return window;
    return nullptr;
}

void EditorWindows::remove(TextEditorWindow* window) {
    std::erase(windows_, window);
}

bool EditorWindows::prepareForQuit() {
    const auto open = windows_;
    for (TextEditorWindow* window : open) {
        // A read-only or unedited window has nothing to lose, so no question is asked for it.
        if (window->readOnly_ || !window->isEdited()) continue;
        const auto answer = dialogs_->askToSave(
            nullptr,
            QStringLiteral("Save changes to “%1” before quitting?")
                .arg(QFileInfo(window->path_).fileName()),
            QString());
        // Cancelling stops the pass at once, but windows saved earlier in the loop stay saved. An
        // answer that is neither cancel nor save moves on and leaves the window's text as it is.
        if (answer == EditorDialogs::SaveAnswer::cancel) return false;
        if (answer == EditorDialogs::SaveAnswer::save && !window->save()) return false;
    }
    // Reached only when no question was cancelled and no save failed, so a quit given up in the
    // loop has not got as far as removing drafts.
    return removeDraftsForQuit();
}

void EditorWindows::closeAllForTermination() {
    const auto open = windows_;
    for (TextEditorWindow* window : open) {
        if (window->closing_) continue;
        // Set before closeNow, so that the test above skips a window already on its way out.
        window->closing_ = true;
        window->closeNow(window->endResult(Result::discarded));
    }
}

}  // namespace Ombry
