// Mode set, reset, save and restore, the reports and replies, and the OSC 72 and OSC 7501
// handlers.
#include "CoreLog.h"
#include "TerminalStreamHandler.h"

namespace zaririrovi {

void TerminalStreamHandler::modeOrReport(const CsiCommand& command) noexcept {
    logMessage(LogLevel::warning, LogScope::stream, "unimplemented mode or report command, index=",
               command.value.index());
}

void TerminalStreamHandler::dragAndDrop(const osc::DragAndDrop&) noexcept {
    logMessage(LogLevel::warning, LogScope::stream, "unimplemented OSC 72");
}

void TerminalStreamHandler::agentStatus(const osc::ProgramStatus&) noexcept {
    logMessage(LogLevel::warning, LogScope::stream, "unimplemented OSC 7501");
}

}  // namespace zaririrovi
