// The panes that need attention: something happened in them (a bell, a program's notification,
// a long command finished) that the user has not seen. The set shows as the count on the
// launcher entry and as a dot on every window tab that holds a flagged pane the user cannot
// see; a pane's flag goes when it gets the focus. The command-line tool focuses, flags or clears
// a pane by its identifier through perform(). The application's one is its root's, which hands
// it to the tabs and the editor server's request handler; main thread only.
//
// Invariants: a flagged entry's pane may be gone (its pointer null): such entries are pruned
// before every count; the launcher is told the count after every change.
#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace Ombry {

class DockProgress;
class OpenPanes;
class PaneControls;
class TabbedWindow;

class PaneAttention final {
  public:
    // The count goes to the progress's launcher entry; the panes are those of the open windows.
    PaneAttention(DockProgress& progress, OpenPanes& panes);
    PaneAttention(const PaneAttention&) = delete;
    PaneAttention& operator=(const PaneAttention&) = delete;

    // A pane action of the command-line tool, after its token was verified.
    struct Request {
        std::optional<std::string> pane;  // the pane identifier; absent counts as empty
        std::string action;               // "focus", "attention" or "attention-clear"
    };
    enum class Response { opened, refused };
    using Reply = std::function<void(Response, const std::optional<std::string>& message)>;
    static constexpr const char* noPaneMessage = "no pane with id ";
    static constexpr const char* unknownActionMessage = "unknown action";

    // Flags the pane unless it is attended.
    void flag(PaneControls* pane);
    // Removes the pane's flag; the badge is refreshed only when there was one.
    void clear(PaneControls* pane);
    bool isFlagged(const PaneControls* pane) const;
    // Live flagged panes (prunes gone ones first).
    int count();

    // The application is active, the pane's window is the key window, the pane's surface has
    // the keyboard focus and the pane is shown.
    static bool isAttended(PaneControls* pane);
    // Prunes, refreshes the tab dot of the pane's window and tells the launcher the count.
    void updateBadge(PaneControls* pane);
    // Some pane of the window has a live flag and is not the focused one, or the window is not
    // the key window.
    bool windowNeedsAttention(const TabbedWindow* window) const;

    // The panes of every terminal window, in window order, each window in its layout's order.
    OpenPanes& openPanes() const { return panes_; }
    // The session's pane identifier (lower case), empty for a session without one.
    static std::string paneID(const PaneControls& pane);
    // The first pane whose identifier equals the given one, compared in lower case.
    PaneControls* pane(const std::string& identifier) const;
    // Brings the pane's window forward, focuses the pane and clears its flag.
    void focus(PaneControls* pane);
    void perform(const Request& request, const Reply& reply);

    // Where the count goes (the progress's launcher entry by default; a test's own in tests).
    void setBadgeSink(std::function<void(int count)> sink) { badgeSink_ = std::move(sink); }

  private:
    void prune();

    OpenPanes& panes_;
    // Each flagged pane with its widget, which is null once the pane is gone.
    std::map<const PaneControls*, QPointer<QWidget>> flagged_;
    std::function<void(int)> badgeSink_;
};

}  // namespace Ombry
