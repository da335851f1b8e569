// The local session's view of the shell's command line: whether it can be read now, its
// snapshot, and edits through the shell edit channel.
#include "TermSession/session/TerminalSession.h"

#include "TermShell/edit/ShellBufferEdit.h"
#include "TermEngine/engine/TerminalEngine.h"
#include "pty/process/PTYProcess.h"

namespace TermSession {

// Decides whether the shell's command line can be read now, hands out its snapshot and passes
// edits to the shell edit channel. The check goes from the launch to the process, the engine and
// last the buffer stream, and the first obstacle found is the one reported. The snapshot is given
// only after that check passes, and an edit takes a fresh snapshot and compares it with the
// caller's before anything is sent. Without an edit channel, edits are answered as disabled.
TerminalSession::ShellBufferAvailability TerminalSession::shellBufferAvailability() const {
    using Availability = ShellBufferAvailability;
    if (!launch_.integrated || !shellBufferStream_) return {Availability::NotEnabled{}};
    const auto current = process();
    if (!current) return {Availability::NotLocalForeground{}};
    const auto foreground = current->foregroundProcessGroup();
    // Compares a process group with a process id, which works while the shell leads its own group:
    // shell 500 with foreground group 612 means a job has the terminal.
    if (!foreground || *foreground != current->pid()) return {Availability::NotLocalForeground{}};
    if (current->isInputHidden().value_or(true)) return {Availability::HiddenInput{}};
    if (engine_->isAlternateScreenActive()) return {Availability::AlternateScreen{}};
    const auto observation = shellBufferStream_->observation();
    if (observation.snapshot()) return {Availability::Available{}};
    // Reached only without a snapshot; the same observation gives the reason, so both come from
    // one moment.
    return {std::get<TermShell::ShellBufferStream::Unavailable>(observation.value)};
}

std::optional<TermShell::ShellBufferSnapshot> TerminalSession::shellBufferSnapshot() const {
    if (!shellBufferStream_ || !shellBufferAvailability().isAvailable()) return std::nullopt;
    // Observes the stream anew, so the result can be empty even though the check just passed.
    return shellBufferStream_->observation().snapshot();
}

TermShell::ShellEditChannel::Availability TerminalSession::shellEditAvailability() const {
    if (!shellEditChannel_) return TermShell::ShellEditChannel::Availability::disabled;
    return shellEditChannel_->availability();
}

std::optional<std::filesystem::path> TerminalSession::shellEditDirectory() const {
    if (!shellEditChannel_) return std::nullopt;
    return shellEditChannel_->resourceDirectory();
}

void TerminalSession::applyShellEdit(const TermShell::ShellBufferSnapshot& expected,
                                     std::string editableBuffer,
                                     std::optional<std::int64_t> cursorUTF8Offset,
                                     std::stop_token cancellation, ShellEditCompletion completion) {
    using Result = TermShell::ShellEditResult;
    if (!shellEditChannel_) return completion(Result::notSent(Result::NotSent::disabled));
    const auto current = shellBufferSnapshot();
    if (!current || !(*current == expected)) {
        return completion(Result::notSent(Result::NotSent::wrongSession));
    }
    std::optional<TermShell::ShellBufferEdit> edit;
    try {
        edit.emplace(expected, std::move(editableBuffer), cursorUTF8Offset);
    } catch (const TermShell::ShellBufferEdit::Invalid&) {
        return completion(Result::notSent(Result::NotSent::invalidRequest));
    }
    // No null check is needed: the snapshot above came from this stream. Refused edits return
    // earlier and leave it untouched.
    shellBufferStream_->noteInput();
    shellEditChannel_->replace(*edit, std::move(cancellation), std::move(completion));
}

}  // namespace TermSession
