// What the library panel hands its view at each opening: the commands run in the window's panes,
// the menu's shortcuts, and the operations that reach the window it was opened for (insertion at
// the prompt of the pane it came from, closing, the stored history, the path chooser).
// A value record: copied freely; the operations hold their targets weakly, so calling one after
// its pane or panel is gone does nothing.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "OmbryLibrary/history/HistoryEntry.h"

namespace OmbryLibrary {

struct LibraryContext {
    using Clock = std::chrono::system_clock;

    // One command of a pane's command log.
    struct LoggedCommand {
        std::string command;
        std::optional<std::string> directory;
        Clock::time_point started;
        std::optional<Clock::time_point> finished;
        std::optional<std::int32_t> exitCode;
    };

    struct ShortcutEntry {
        std::string title;
        std::string keys;  // as displayed: modifier symbols, then the key
    };
    struct ShortcutGroup {
        std::string title;
        std::vector<ShortcutEntry> entries;  // in menu order
    };

    // The window's pane logs, earliest start first (orderedByStart).
    std::vector<LoggedCommand> history;
    std::vector<ShortcutGroup> shortcuts;
    // Puts the text on the command line of the pane the panel came from; never runs it.
    std::function<void(const std::string&)> insert;
    std::function<void()> close;
    // The pane's working directory; none for a remote pane.
    std::optional<std::string> currentDirectory;
    // The newest stored entries, oldest first; may run on any thread. Absent: no stored history.
    std::function<std::vector<HistoryEntry>()> loadHistory;
    // The host given to rows made from the window's own logs.
    std::optional<std::string> localHost;
    // A path the user picked, or nothing when they cancelled.
    std::function<std::optional<std::string>()> choosePath;

    // The entries sorted by start, earliest first; equal starts keep their collected order.
    static std::vector<LoggedCommand> orderedByStart(std::vector<LoggedCommand> entries);
    // A history row of one logged command, on localHost, from the application itself.
    HistoryEntry historyEntry(const LoggedCommand& logged) const;
};

}  // namespace OmbryLibrary
