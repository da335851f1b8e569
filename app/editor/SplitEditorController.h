// Terminal editors in a split below a pane: Edit Command Line in Split (the prompt's command
// line goes to a private draft, the user's terminal editor opens it below the pane, and a
// successful exit puts the edited text back at the prompt), and the split requests of the
// editor socket (answered when the editor exits). Main thread only.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "app/editor/EditorServer.h"

namespace Ombry {

class OpenPanes;
class PaneControls;

struct SplitEditorController {
    static constexpr const char* notAtLocalPromptToast =
        "Edit Command Line in Split works at a local shell prompt with shell integration";
    static constexpr const char* draftNotSavedToast =
        "The command line could not be saved for editing";
    static constexpr const char* editNotReadToast = "The edited command could not be read";
    static constexpr const char* editCancelledToast =
        "Edit cancelled; the command line is unchanged";
    static constexpr const char* defaultEditor = "vim";
    static constexpr const char* fallbackEditor = "vi";
    static constexpr const char* draftsFolderName = "command-drafts";

    // The action `editCommandLineInSplit:` of a pane.
    static void editCommandLineInSplit(PaneControls& pane);
    // The split route of the editor server's requests, to a pane of the open ones.
    static void routeSplitEditRequest(const EditRequest& request, const EditorServer::Reply& reply,
                                      const OpenPanes& panes);

    // OMBRY_SPLIT_EDITOR, else the user default "splitEditor", else "vim".
    static std::string editorCommand();
    // "command-drafts" in the folder the application's editor socket is in.
    static std::filesystem::path draftsFolder();
    // The PATH the pane's shell was launched with, when known.
    static std::optional<std::string> launchSearchPath(const PaneControls& pane);
};

}  // namespace Ombry
