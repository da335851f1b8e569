#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

// The byte-exact commands the control client writes to tmux, each ending in one line feed. The
// read-only transport admits exactly these texts (and the pane capture of
// TmuxPaneSnapshotRequest), so both sides take them from here.
namespace TermPTY::TmuxControlCommand {

inline constexpr std::string_view listWindows =
    "list-windows -F '#{window_id} #{window_layout} #{window_visible_layout} "
    "#{window_raw_flags}'\n";
inline constexpr std::string_view listPanes =
    "list-panes -s -F '#{window_id} #{pane_id} #{pane_width} #{pane_height} #{pane_active}'\n";
inline constexpr std::string_view detachClient = "detach-client\n";

// What the guarded input command prints when the pane cannot take input.
inline constexpr std::string_view paneInputRefusal = "OMBRY-PANE-INPUT-REFUSED\n";
inline constexpr std::size_t maximumPaneInputBytes = 4096;

// Types the bytes into pane %<pane> (send-keys -H) only when that pane is not synchronised, not
// in a mode, not dead and takes input; otherwise tmux answers with the refusal line. The bytes
// travel as hexadecimal codes, so nothing in them reaches tmux's command parser.
std::vector<std::uint8_t> guardedPaneInput(std::uint32_t pane, std::span<const std::uint8_t> bytes);

}  // namespace TermPTY::TmuxControlCommand
