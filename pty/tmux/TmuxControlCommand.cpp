/*
 * Builds an if-shell command that has tmux itself test the pane and then either type the bytes or
 * print the refusal line.
 */
#include "pty/tmux/TmuxControlCommand.h"

#include <array>
#include <string>

namespace TermPTY::TmuxControlCommand {

std::vector<std::uint8_t> guardedPaneInput(std::uint32_t pane, std::span<const std::uint8_t> bytes) {
    static constexpr std::array<std::string_view, 4> mustBeOff = {
        "pane_synchronized", "pane_in_mode", "pane_dead", "pane_input_off"};
    static constexpr char hexDigits[] = "0123456789abcdef";
    const std::string target = "%" + std::to_string(pane);
    std::string condition = "#{==:#{pane_id}," + target + "}";
    // Each pass wraps the condition so far in another &&, so the pane id and all four flags must
    // pass.
    for (const auto name : mustBeOff) {
        condition = "#{&&:" + condition + ",#{==:#{" + std::string(name) + "},0}}";
    }
    std::string command = "if-shell -F -t " + target + " '" + condition + "' 'send-keys -H -t " + target;
    command.reserve(command.size() + bytes.size() * 3 + 64);
    for (const std::uint8_t byte : bytes) {
        command.push_back(' ');
        command.push_back(hexDigits[byte >> 4]);
        command.push_back(hexDigits[byte & 0x0F]);
    }
    command += "' 'display-message -p ";
    // The constant's own line feed is dropped, as it would end the command inside the quotes.
    command += paneInputRefusal.substr(0, paneInputRefusal.size() - 1);
    command += "'\n";
    return {command.begin(), command.end()};
}

}  // namespace TermPTY::TmuxControlCommand
