// The pane's side of its directory history: which working-directory reports are recorded (a
// local, integrated, public pane whose shell owns the terminal on the primary screen, about
// this machine), the back and forward steps and the recent-folder choice, each of which only
// stages "cd -- <folder>" at an empty local prompt for the user to run, and the "cd to" line
// that the context menu runs. Main thread only.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "OmbryLibrary/history/DirectoryHistory.h"

namespace Ombry {

class PaneView;

namespace DirectoryStaging {

using Direction = OmbryLibrary::DirectoryHistory::Direction;

// How long a staged step waits for the shell to arrive.
inline constexpr std::chrono::seconds stagedStepLifetime{30};
// Recent folders looked at when one is chosen.
inline constexpr int recentFolderLimit = 512;
// The host name buffer of the host test.
inline constexpr std::size_t hostNameBytes = 256;

inline constexpr const char* insertedToast =
    "Directory command inserted. Press Return to navigate.";
inline constexpr const char* refusedToast = "Choose a directory from an empty local shell prompt.";

// Local, integrated, not private, secure keyboard entry off.
bool recordingAllowed(PaneView& pane);
// Whether a report names a machine other than this one ("file" and "kitty-shell-cwd" URLs with a
// host that is neither localhost nor this machine's name or short name). hostName: this
// machine's name, none when it cannot be read (then any host counts as another machine).
bool namesAnotherMachine(std::string_view report, const std::optional<std::string>& hostName);
std::optional<std::string> localHostName();

// The tab's working-directory observer: records the reported folder when allowed.
void observeWorkingDirectory(PaneView& pane, std::string_view report);

// The back and forward actions: stage the neighbouring folder, or beep at either end.
void stageStep(PaneView& pane, Direction direction);
// The palette's choice: stages a folder that is among the recent ones, else beeps.
void stageRecentFolder(PaneView& pane, const std::string& path);
// Inserts "cd -- <folder>" at an empty local prompt without running it; true when inserted.
// Otherwise shows the refusal toast.
bool stageCommand(PaneView& pane, const std::string& folder);

// "cd -- " and the folder quoted for typing (the home folder as "~").
std::string changeDirectoryLine(const std::string& folder);
// Types the line through the engine's text rules and presses Return; refuses (beep, nothing
// typed) when the line breaks those rules or the pane is not at a prompt with an empty or
// unreadable command line.
bool runChangeDirectory(PaneView& pane, const std::string& folder);

}  // namespace DirectoryStaging
}  // namespace Ombry
