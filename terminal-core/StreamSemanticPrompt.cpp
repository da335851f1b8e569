// OSC 133 semantic prompt marks: not carried out yet, logged and ignored.
#include "CoreLog.h"
#include "Terminal.h"
#include "TerminalStreamHandler.h"

namespace zaririrovi {

void TerminalStreamHandler::semanticPrompt(const osc::SemanticPrompt&) noexcept {
    logMessage(LogLevel::info, LogScope::stream, "OSC command not carried out: semantic prompt");
}

}  // namespace zaririrovi
