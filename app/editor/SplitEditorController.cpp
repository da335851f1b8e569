// The split command-line editor and the split route.
#include "app/editor/SplitEditorController.h"

#include <unistd.h>

#include <QApplication>
#include <cstdlib>

#include "OmbryLibrary/editor/CommandLineDraftFile.h"
#include "OmbryLibrary/editor/TerminalEditor.h"
#include "app/profile/AppDefaults.h"
#include "app/session/OmbrySession.h"
#include "app/session/OpenPanes.h"
#include "app/session/WeakPane.h"

namespace Ombry {
namespace {

using OmbryLibrary::CommandLineDraftFile;
using OmbryLibrary::TerminalEditor;

std::string paneIdentifier(const PaneControls& pane) {
    const auto* session = dynamic_cast<const OmbrySession*>(&pane.session());
    // A session of another type has no identifier and gives the empty string.
    return session ? session->paneID() : std::string();
}

// The command line at a local, integrated prompt, or none.
std::optional<std::string> localPromptCommandLine(PaneControls& pane) {
    auto* terminal = pane.surfaceSession();
    // An active alternate screen means a full-screen program is using the terminal, so there is no
    // command line to take.
    if (!pane.model().atPrompt || !terminal || terminal->isAlternateScreenActive())
        return std::nullopt;
    if (pane.session().remote() || !pane.isInTab()) return std::nullopt;
    return terminal->promptCommandLine();
}

}  // namespace

std::string SplitEditorController::editorCommand() {
    // The environment variable wins over the stored setting, and that over the default. Only its
    // absence is tested, so a variable set to nothing still wins.
    if (const char* chosen = std::getenv("OMBRY_SPLIT_EDITOR")) return chosen;
    if (auto stored = AppDefaults::shared().string("splitEditor")) return *stored;
    return defaultEditor;
}

std::filesystem::path SplitEditorController::draftsFolder() {
    return EditorServer::applicationFolder() / draftsFolderName;
}

std::optional<std::string> SplitEditorController::launchSearchPath(const PaneControls& pane) {
    const auto* session = dynamic_cast<const OmbrySession*>(&pane.session());
    if (!session) return std::nullopt;
    // This is the PATH the session was launched with; a change made later inside the shell does
    // not show here.
    const auto& environment = session->launch().environment;
    const auto found = environment.find("PATH");
    if (found == environment.end()) return std::nullopt;
    return found->second;
}

void SplitEditorController::editCommandLineInSplit(PaneControls& pane) {
    const auto commandLine = localPromptCommandLine(pane);
    if (!commandLine) {
        QApplication::beep();
        pane.showToast(QObject::tr(notAtLocalPromptToast));
        return;
    }
    auto editor = TerminalEditor::resolve(editorCommand(), launchSearchPath(pane),
                                          TerminalEditor::isExecutableFile);
    // An editor that cannot be resolved is replaced by the fallback, looked up without the pane's
    // PATH. If that fails too, the command ends before any draft file exists.
    if (!editor)
        editor =
            TerminalEditor::resolve(fallbackEditor, std::nullopt, TerminalEditor::isExecutableFile);
    if (!editor) {
        QApplication::beep();
        return;
    }
    std::optional<CommandLineDraftFile> draft;
    try {
        draft = CommandLineDraftFile::create(*commandLine, draftsFolder());
    } catch (const CommandLineDraftFile::Failure&) {
        QApplication::beep();
        pane.showToast(QObject::tr(draftNotSavedToast));
        return;
    }
    // The completion runs when the editor ends, long after this function may have returned. It
    // therefore holds its own copies of the file and the original text, and only a weak reference
    // to the pane, which may be closed by then.
    WeakPane weakPane(&pane);
    const CommandLineDraftFile file = *draft;
    const std::string original = *commandLine;
    auto completion = [file, weakPane, original](std::int32_t status) {
        if (weakPane) {
            if (status != 0) {
                weakPane->showToast(QObject::tr(editCancelledToast));
            } else {
                try {
                    const std::string edited = file.read();
                    // Unchanged text leaves the prompt alone.
                    if (edited != original) weakPane->replaceCommandLine(edited);
                } catch (const CommandLineDraftFile::Failure&) {
                    weakPane->showToast(QObject::tr(editNotReadToast));
                }
            }
        }
        // Comes after the read and outside the tests, so the draft goes whether the edit was taken
        // over, cancelled or unreadable, or the pane is gone.
        file.remove();
    };
    // When no split opens, there is no editor to wait for, so the draft is removed here.
    if (!pane.openEditorSplit(file.url.string(), *editor, completion)) {
        file.remove();
        QApplication::beep();
    }
}

void SplitEditorController::routeSplitEditRequest(const EditRequest& request,
                                                  const EditorServer::Reply& reply,
                                                  const OpenPanes& panes) {
    using Result = EditResponse::Result;
    PaneControls* pane = nullptr;
    if (request.pane) {
        for (PaneControls* candidate : panes.all()) {
            if (paneIdentifier(*candidate) == *request.pane) {
                pane = candidate;
                break;
            }
        }
    }
    // A request that names no pane is refused just like one whose pane is not among the open ones.
    if (!pane) return reply(Result::refused, "pane not found");
    // The fallback serves only a request that names no editor. A named one that cannot be resolved
    // is refused, with no second try as in editCommandLineInSplit.
    const auto editor =
        TerminalEditor::resolve(request.editor.value_or(fallbackEditor), launchSearchPath(*pane),
                                TerminalEditor::isExecutableFile);
    if (!editor) return reply(Result::refused, "unsupported terminal editor");
    if (::access(request.path.c_str(), R_OK) != 0)
        return reply(Result::refused, "file not readable");
    // Holds its own copy of the reply, which is answered only when the editor ends: exit status 0
    // counts as saved, anything else as discarded.
    auto completion = [reply](std::int32_t status) {
        reply(status == 0 ? Result::saved : Result::discarded, std::nullopt);
    };
    if (!pane->openEditorSplit(request.path, *editor, completion))
        reply(Result::refused, "a split editor is already open for this pane");
}

}  // namespace Ombry
