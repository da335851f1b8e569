// One pane of the workspace: the session that runs its program, and what the application knows
// of the pane beyond its widgets: the name and colour label the user gave it, the warning its
// launch left for the user, whether the shell sits at a prompt, since when a command runs, the
// folders it has been in and the git branch last looked up for its title; all of it moves with
// the pane to another tab. The model of the tab that holds the pane owns it (TabModel); the
// pane's view and the layout history refer to it weakly. When it goes, its program ends. Main
// thread only, apart from the session's own calls.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "OmbryLibrary/history/DirectoryHistory.h"
#include "OmbryLibrary/layout/PaneColor.h"
#include "TermMux/workspace/PaneSession.h"

namespace TermMux {

class PaneRuntime;
class TabModel;

class WorkspacePane : public std::enable_shared_from_this<WorkspacePane> {
  public:
    using Clock = std::chrono::steady_clock;

    // Throws std::invalid_argument for a null session.
    explicit WorkspacePane(std::shared_ptr<PaneSession> session);
    ~WorkspacePane();
    WorkspacePane(const WorkspacePane&) = delete;
    WorkspacePane& operator=(const WorkspacePane&) = delete;

    PaneSession& session() const { return *session_; }
    // Shared with what must keep the session object while it works (its surface, a queue's job).
    const std::shared_ptr<PaneSession>& sharedSession() const { return session_; }
    bool isPrivate() const { return session_->privacyState().stamp().isPrivate; }
    // The tab that owns the pane now; null while it moves between tabs.
    TabModel* tab() const { return tab_; }
    // The running program's events and end; null until the tab started it.
    const std::shared_ptr<PaneRuntime>& runtime() const { return runtime_; }

    // The name the user gave the pane, in UTF-8, as a saved layout keeps it (an empty one names
    // nothing), and its colour label.
    std::optional<std::string> customName;
    std::optional<OmbryLibrary::PaneColor> color;
    // The name the user gave, unless none or empty; it names the pane before anything else.
    std::optional<std::string_view> givenName() const;
    // Said to the user once the pane is shown (e.g. the fallback shell runs); empty: nothing.
    std::string launchWarning;

    // Whether a person ever gave the pane input (a key, composed text, a drop, a middle-click
    // paste), set from its input path: a pane someone typed into never ends on its own.
    bool receivedInput = false;
    // Between the shell's prompt mark and the start of a command.
    bool atPrompt = false;
    // When the command now running started; none at a prompt.
    std::optional<Clock::time_point> commandStartedAt;
    // The folder last looked up for a git branch, and the branch found there.
    std::optional<std::pair<std::string, std::optional<std::string>>> cachedGit;
    // The folders the shell has been in (emptied when the pane turns private).
    OmbryLibrary::DirectoryHistory directoryHistory;

  private:
    friend class TabModel;
    std::shared_ptr<PaneSession> session_;
    TabModel* tab_ = nullptr;
    std::shared_ptr<PaneRuntime> runtime_;
};

}  // namespace TermMux
