// Cell roles and the shell's command-line hint: enabling it, receiving it, and settling it at
// prompt marks and clears.
#include "TermEngine/roles/PromptCells.h"
#include "TermEngine/roles/PromptCommandLine.h"
#include "TermEngine/roles/ShellCommandHintPayload.h"

namespace TermEngine {

std::optional<CellRole> PromptCommandLine::cellRole(std::int64_t column, std::int64_t viewRow) {
    return core_.locked([&] { return cellRoleLocked(column, viewRow); });
}

std::optional<CellRole> PromptCommandLine::cellRoleLocked(std::int64_t column,
                                                          std::int64_t viewRow) {
    const std::optional<TesseltGridRef> ref = folds_.gridRef(column, viewRow);
    if (!ref) return std::nullopt;
    return PromptCells::role(*ref);
}

bool PromptCommandLine::enableShellCommandHints() {
    return core_.locked([&] {
        const std::uint64_t limit = ShellCommandHintPayload::kCaptureLimit;
        const bool enabled =
            tesselt_terminal_set(core_.terminal(), TESSELT_OPT_CAPTURE_LIMIT, &limit) == 0 &&
            tesselt_terminal_set(core_.terminal(), TESSELT_OPT_UNRECOGNIZED,
                                 reinterpret_cast<const void*>(hintReceiver_)) == 0;
        // Without them no hint arrives: the command line is read from the screen as before.
        if (enabled) shellCommandHint_ = ShellCommandHint{false, std::nullopt};
        return enabled;
    });
}

void PromptCommandLine::settleShellCommandHint(bool accepting) {
    if (shellCommandHint_) *shellCommandHint_ = ShellCommandHint{accepting, std::nullopt};
}

std::optional<std::string> PromptCommandLine::takeHintedCommandLine() {
    std::optional<std::string> hinted;
    if (shellCommandHint_) hinted = std::move(shellCommandHint_->text);
    settleShellCommandHint(false);
    return hinted;
}

void PromptCommandLine::forgetHintedCommandLineAfterClear() {
    if (shellCommandHint_ && !core_.alternateScreenActive())
        *shellCommandHint_ = ShellCommandHint{false, std::nullopt};
}

// Runs inside tesselt_terminal_vt_write, so with the core lock held.
void PromptCommandLine::receiveShellCommandHint(const TesseltUnrecognizedSequence& sequence) {
    if (sequence.kind != TESSELT_UNRECOGNIZED_OSC || !shellCommandHint_) return;
    if (core_.readCoreData<std::uint32_t>(TESSELT_DATA_ACTIVE_SCREEN) != 0u) return;
    const std::string_view body =
        sequence.capture.data.ptr == nullptr
            ? std::string_view()
            : std::string_view(reinterpret_cast<const char*>(sequence.capture.data.ptr),
                               sequence.capture.data.len);
    if (!shellCommandHint_->accepting || !ShellCommandHintPayload::isHint(body)) return;
    // A cut-off hint says only that the earlier one no longer holds.
    shellCommandHint_->text =
        sequence.capture.truncated != 0 ? std::nullopt : ShellCommandHintPayload::commandLine(body);
}

}  // namespace TermEngine
