// Where a tab's new panes come from: a request says what the pane runs (a local shell in a folder,
// a remote target, an editor program), and a spawner answers a workspace pane whose program has
// not started (the tab starts it once its views have placed the pane). The launching spawner
// (TermMux/launch) is the application's.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "OmbryLibrary/layout/PaneColor.h"
#include "OmbryLibrary/ssh/SSHTarget.h"

namespace TermMux {

class WorkspacePane;

struct EditorLaunch {
    std::string executable;  // path of the editor program
    std::string argument;    // the one argument, e.g. the file to edit
};

// What a new pane runs.
struct PaneLaunchRequest {
    std::optional<std::string> directory;
    std::optional<OmbryLibrary::SSHTarget> remote;
    std::optional<EditorLaunch> editorLaunch;
    std::optional<std::string> proposalToken;  // only the agent proposal window gives one
    bool requiresWorkingDirectory = false;
};

// A pane of a saved layout: what it runs, and the name and colour label it is given.
struct PaneSpawnSpec {
    PaneLaunchRequest request;
    std::optional<std::string> name;
    std::optional<OmbryLibrary::PaneColor> color;
};

class PaneSpawner {
  public:
    virtual ~PaneSpawner() = default;
    // A new pane, its program not started; throws the refusal or the session's error.
    virtual std::shared_ptr<WorkspacePane> spawn(const PaneLaunchRequest& request) = 0;
};

}  // namespace TermMux
