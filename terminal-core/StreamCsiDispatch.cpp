// The CSI command table: a decoded CSI command carried out on the terminal.
#include <variant>

#include "CoreLog.h"
#include "CsiDecoder.h"
#include "TerminalStreamHandler.h"

namespace zaririrovi {
namespace {

// Tests which alternative the variant holds, not its contents; a command type missing here falls
// through to the log in csiDispatch.
bool isModeOrReport(const CsiCommand& command) noexcept {
    return std::holds_alternative<CsiCommand::Modes>(command.value) ||
           std::holds_alternative<CsiCommand::RequestMode>(command.value) ||
           std::holds_alternative<CsiCommand::DeviceAttributes>(command.value) ||
           std::holds_alternative<CsiCommand::DeviceStatusReport>(command.value) ||
           std::holds_alternative<CsiCommand::ReportXtversion>(command.value);
}

}  // namespace

// Decoding ends in one of three ways: a warning, which is logged; a command; or neither.
void TerminalStreamHandler::csiDispatch(const CsiSequence& csi) noexcept {
    const CsiDecodeResult decoded = decodeCsi(csi);
    if (const auto* warning = std::get_if<CsiWarning>(&decoded)) {
        logCsiWarning(*warning, csi, *logOnce);
        return;
    }
    const auto* command = std::get_if<CsiCommand>(&decoded);
    // Neither warning nor command: the sequence is dropped without a log entry.
    if (command == nullptr) return;
    if (isModeOrReport(*command)) {
        modeOrReport(*command);
        return;
    }
    // Reached by commands outside the mode and report group. The raw sequence is logged rather
    // than the decoded command, and terminal state stays untouched.
    logFormatted(LogLevel::warning, LogScope::stream, [&](LogWriter& log) {
        log << "unimplemented CSI command: ";
        formatCsi(log, csi);
    });
}

}  // namespace zaririrovi
