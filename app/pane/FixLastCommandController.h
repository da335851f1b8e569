// The pane's Fix Last Command: right after a command failed, at an empty prompt, the fixed rules
// are tried on the command and its output; only when none applies, and only for the pane's last
// public command with its output filtered, a model is asked. A proposal is shown in an alert and,
// when the user confirms, put on the prompt line for them to check and run; nothing runs by
// itself. The search path and the rules run on a pool thread and their answer comes back to the
// main thread; a newer request of the same pane wins over an older one still searching. A
// controller carries the alert it asks with. Main thread only.
#pragma once

#include <QString>
#include <cstddef>
#include <functional>
#include <string>

namespace Ombry {

class PaneView;

struct FixLastCommandController {
    static constexpr const char* notReady =
        "Fix Last Command works at an empty prompt right after a command failed";
    // The command that just failed went unrecorded: its line was too long for the log.
    static constexpr const char* failedTooLong =
        "The command that failed was too long to be recorded, so there is nothing to fix";
    static constexpr const char* noFix = "No fix found";
    static constexpr const char* noFixSettingOff =
        "No fix found. Turn on prediction.local_model in ombry.toml to ask the on-device model.";
    static constexpr const char* askingSystem = "Asking the on-device model\u2026";
    static constexpr const char* askingLocal = "Asking the local model\u2026";
    static constexpr const char* systemFoundNothing = "The on-device model found no safe fix";
    static constexpr const char* localFoundNothing = "The local model found no safe fix";
    static constexpr const char* localReason =
        "Suggested by the local model. Check it before running.";
    static constexpr const char* alertTitle = "Suggested fix";
    static constexpr const char* alertTail =
        "\n\nIt will be inserted at the prompt for you to check and run.";
    static constexpr const char* insertTitle = "Insert at Prompt";
    static constexpr const char* localFeature = "ombry.fix-last-command";
    // "Fix the failed bash command on Debian ...": the local model's instructions.
    static std::string localInstructions();
    static constexpr std::int64_t localMaximumTokens = 48;
    // The output the rules and models see: the last this many characters.
    static constexpr std::size_t maximumOutputCharacters = 4000;
    static constexpr std::size_t recentCommands = 5;

    // The alert that asks before a proposal goes to the prompt: true when the user chose to
    // insert it. The modal one unless a test puts its own.
    std::function<bool(PaneView& pane, const QString& informativeText)> confirmation = askToInsert;

    // Returns once the rules' search has started; the alert, toast or model request follows.
    void fixLastCommand(PaneView& pane) const;
    // The alert; then, at a still empty prompt, the command replaces the prompt's line.
    void confirmSuggestedFix(PaneView& pane, const std::string& command,
                             const std::string& reason) const;
    // The modal alert with its Insert at Prompt and Cancel buttons.
    static bool askToInsert(PaneView& pane, const QString& informativeText);
    // The output of the command block just above the prompt, its last 4000 characters.
    static std::string failedCommandOutput(PaneView& pane, const std::string& command);
    // The first line of a local model's text, trimmed of spaces and tabs; empty when none.
    static std::string localCandidate(const std::string& text);

  private:
    // No rule applied: a model is asked, when one may be.
    void askModel(PaneView& pane, const std::string& workingFolder) const;
};

}  // namespace Ombry
