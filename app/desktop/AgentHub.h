// What the coding agents in the application's panes are doing, in memory: a board of statuses
// keyed by pane identifier, fed from the desktop notifications agents send from inside their
// panes and from the hook events the `ombry` tool reports for them. It tells which agent a pane
// runs and brings a pane forward by its identifier. The application's one is its root's; main
// thread only.
//
// Invariants: only local, non-private, non-editor panes whose last command still runs and does
// not begin with white space are taken for an agent; a status a hook reported is not replaced by
// a notification.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "OmbryLibrary/agent/AgentStatusBoard.h"
#include "app/desktop/AgentKinds.h"

namespace Ombry {

class PaneAttention;
class PaneControls;
class PaneView;

class AgentHub final {
  public:
    // Brings panes forward through the attention, which clears their flags.
    explicit AgentHub(PaneAttention& attention);
    PaneAttention& attention() const { return attention_; }
    AgentHub(const AgentHub&) = delete;
    AgentHub& operator=(const AgentHub&) = delete;

    // Told after a notification or a hook event changed the board (the activity item refreshes;
    // empty: nothing).
    std::function<void()> boardChanged;

    OmbryLibrary::AgentStatusBoard& board() { return board_; }
    const OmbryLibrary::AgentStatusBoard& board() const { return board_; }
    void clearBoard() { board_ = {}; }
    // The agent readings (the library's unless replaced).
    void setKinds(std::shared_ptr<const AgentKinds> kinds) { kinds_ = std::move(kinds); }

    // A desktop notification a program in the pane raised; only while "menuBar.activity" is on.
    void noteNotification(const std::string& title, const std::string& body, PaneView& pane);
    std::optional<AgentKind> agentKind(const PaneControls& pane) const;
    // A hook event of the `ombry` tool, for the pane of its identifier: applied when that pane
    // is a local, public, non-editor pane; otherwise the sentence that says why not.
    std::optional<std::string> noteHookEvent(const OmbryLibrary::AgentEvent& event);
    // Brings forward the first pane with the identifier, unless it is private.
    void focus(const std::string& paneID);

  private:
    PaneAttention& attention_;
    OmbryLibrary::AgentStatusBoard board_;
    std::shared_ptr<const AgentKinds> kinds_;
};

}  // namespace Ombry
