// Cell roles and the shell's command-line hint.
#include "TermEngine/engine/TerminalEngine.h"
#include "TermEngine/roles/PromptCells.h"
#include "TermEngine/roles/ShellCommandHintPayload.h"

namespace TermEngine {

std::optional<TerminalEngine::CellRole> TerminalEngine::cellRole(std::int64_t column,
                                                                 std::int64_t viewRow) {
    return locked([&] { return cellRoleLocked(column, viewRow); });
}

// Requires the lock, which cellRole takes around it. The result is absent both when the folds
// resolve no cell for the position and when the cell's role cannot be read.
std::optional<TerminalEngine::CellRole> TerminalEngine::cellRoleLocked(std::int64_t column,
                                                                       std::int64_t viewRow) {
    const std::optional<TesseltGridRef> ref = folds_.gridRef(column, viewRow);
    if (!ref) return std::nullopt;
    return PromptCells::role(*ref);
}

bool TerminalEngine::enableShellCommandHints() {
    return locked([&] {
        // The option is passed by address, so the limit needs a variable that lives through the
        // call.
        const std::uint64_t limit = ShellCommandHintPayload::kCaptureLimit;
        const bool enabled =
            tesselt_terminal_set(core_.terminal(), TESSELT_OPT_CAPTURE_LIMIT, &limit) == 0 &&
            tesselt_terminal_set(
                core_.terminal(), TESSELT_OPT_UNRECOGNIZED,
                reinterpret_cast<const void*>(&TerminalEngine::receiveUnrecognizedSequence)) == 0;
        // Without them no hint arrives: the command line is read from the screen as before.
        if (enabled) shellCommandHint_ = ShellCommandHint{false, std::nullopt};
        // The state starts as not accepting, so hints are ignored until the prompt is marked as
        // accepting input.
        return enabled;
    });
}

// Runs inside tesselt_terminal_vt_write, so with the engine lock held.
void TerminalEngine::receiveUnrecognizedSequence(TesseltTerminal, void* userData,
                                                 const TesseltUnrecognizedSequence* sequence) {
    // The cast relies on the terminal's user data being the TerminalEngine itself.
    if (userData != nullptr && sequence != nullptr) {
        static_cast<TerminalEngine*>(userData)->receiveShellCommandHint(*sequence);
    }
}

void TerminalEngine::receiveShellCommandHint(const TesseltUnrecognizedSequence& sequence) {
    // An empty shellCommandHint_ means hints were not enabled, and the sequence is dropped before
    // its data is read.
    if (sequence.kind != TESSELT_UNRECOGNIZED_OSC || !shellCommandHint_) return;
    if (core_.readCoreData<std::uint32_t>(TESSELT_DATA_ACTIVE_SCREEN) != 0u) return;
    // The view borrows the captured bytes for this call only; what is kept is the separate string
    // that commandLine decodes.
    const std::string_view body =
        sequence.capture.data.ptr == nullptr
            ? std::string_view()
            : std::string_view(reinterpret_cast<const char*>(sequence.capture.data.ptr),
                               sequence.capture.data.len);
    // Sequences that are no hint leave the stored line alone. A hint with a malformed or empty
    // payload passes this test and clears it, since commandLine then returns nothing.
    if (!shellCommandHint_->accepting || !ShellCommandHintPayload::isHint(body)) return;
    // A cut-off hint says only that the earlier one no longer holds.
    shellCommandHint_->text =
        sequence.capture.truncated != 0 ? std::nullopt : ShellCommandHintPayload::commandLine(body);
}

}  // namespace TermEngine
