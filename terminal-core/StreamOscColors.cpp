// OSC colour operations (xterm family and OSC 21): not carried out yet, logged and ignored.
#include "CoreLog.h"
#include "Terminal.h"
#include "TerminalStreamHandler.h"

namespace zaririrovi {

void TerminalStreamHandler::colorOperation(const osc::ColorOperation&) noexcept {
    logMessage(LogLevel::info, LogScope::stream, "OSC command not carried out: colour operation");
}

void TerminalStreamHandler::kittyColorProtocol(const osc::KittyColorProtocol&) noexcept {
    logMessage(LogLevel::info, LogScope::stream, "OSC command not carried out: kitty colour protocol");
}

}  // namespace zaririrovi
