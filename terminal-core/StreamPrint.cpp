// The print actions of the stream: single code points, decoded runs and ASCII runs.
#include "TerminalStreamHandler.h"

namespace zaririrovi {

void TerminalStreamHandler::print(uint32_t) noexcept {}
void TerminalStreamHandler::printSlice(const uint32_t*, size_t) noexcept {}
void TerminalStreamHandler::printAsciiRun(const uint8_t*, size_t) noexcept {}

}  // namespace zaririrovi
