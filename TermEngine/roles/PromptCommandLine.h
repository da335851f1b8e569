#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "TermEngine/core/EngineCore.h"
#include "TermEngine/folds/CommandFolds.h"
#include "TermEngine/keyboard/InputPort.h"
#include "TermEngine/roles/CellRole.h"

namespace TermEngine {

// The prompt's command line and the roles of cells: what shell integration marked a cell as, the
// shell's private hint of the typed command line, reading and replacing the typed command line,
// moving the shell's cursor to a clicked place in it, and the typed command under the pointer.
// Coordinates are view coordinates; cells resolve as the folds resolve them, so rows hidden by
// folds, summary rows and rows of excluded output yield nothing.
//
// Invariants: each public operation takes the core lock once (replaceCommandLine twice, with the
// admission of its bytes between the two sections, without the lock); the lock-held section
// requires the caller to hold it. The hint state exists only once hints are enabled; the engine
// settles it at each prompt mark and after a full-screen clear, and hands every unrecognized
// sequence to receiveShellCommandHint through the receiver it passes in.
class PromptCommandLine final {
  public:
    // The typed command line on the hovered row from the start of the input, trailing blanks
    // removed, and the hovered cell's place in it in grapheme clusters.
    struct HoveredCommand {
        std::string line;
        std::int64_t offset = 0;
        friend bool operator==(const HoveredCommand&, const HoveredCommand&) = default;
    };

    // `hintReceiver` is the core callback that brings unrecognized sequences to
    // receiveShellCommandHint; it is installed when hints are enabled.
    PromptCommandLine(EngineCore& core, CommandFolds& folds, InputPort& input,
                      TesseltUnrecognizedFn hintReceiver)
        : core_(core), folds_(folds), input_(input), hintReceiver_(hintReceiver) {}
    PromptCommandLine(const PromptCommandLine&) = delete;
    PromptCommandLine& operator=(const PromptCommandLine&) = delete;

    std::optional<CellRole> cellRole(std::int64_t column, std::int64_t viewRow);
    // Lets the shell report the typed command line through its private hint sequence; called
    // once while the session is built. False when the core refused; the command line is then
    // read from the screen.
    bool enableShellCommandHints();
    // The command line typed at the current prompt (trimmed); absent without a prompt.
    std::optional<std::string> promptCommandLine();
    // Erases the typed command line and types the text in its place (one paste); true when the
    // program admitted the bytes. Nothing is sent on any failure.
    bool replaceCommandLine(std::string_view text);
    // How many character cells the shell's cursor must move (negative: left) to reach the
    // clicked place in the command line; absent when the click is no move target.
    std::optional<std::int64_t> promptCursorOffset(std::int64_t column, std::int64_t viewRow);
    std::optional<HoveredCommand> commandText(std::int64_t column, std::int64_t viewRow);

    // ---- Lock held ----
    // A prompt mark: whether the prompt now accepts typed input; any hinted command line goes.
    void settleShellCommandHint(bool accepting);
    // Output began: the hinted command line (once), and the prompt no longer accepts input.
    std::optional<std::string> takeHintedCommandLine();
    // A full-screen clear forgets the hinted command line, unless the alternate screen is active.
    void forgetHintedCommandLineAfterClear();
    void receiveShellCommandHint(const TesseltUnrecognizedSequence& sequence);

  private:
    // ---- Lock held ----
    std::optional<CellRole> cellRoleLocked(std::int64_t column, std::int64_t viewRow);
    // The bytes that erase the typed command line and type the text; absent on any failure.
    std::optional<std::string> commandLineReplacementBytes(std::string_view text);

    EngineCore& core_;
    CommandFolds& folds_;
    InputPort& input_;
    TesseltUnrecognizedFn hintReceiver_;
    // Whether the prompt accepts typed input, and the command line shell integration hinted.
    struct ShellCommandHint {
        bool accepting = false;
        std::optional<std::string> text;
    };
    std::optional<ShellCommandHint> shellCommandHint_;
};

}  // namespace TermEngine
