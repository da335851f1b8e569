// The print actions of the stream: single code points, decoded runs and ASCII runs. A failed
// print stops the run; the rest of it is dropped.
#include "terminal/Terminal.h"
#include "stream/TerminalStreamHandler.h"

namespace zaririrovi {

void TerminalStreamHandler::print(uint32_t codepoint) noexcept {
    succeeded(terminal_->print(codepoint), "print");
}

void TerminalStreamHandler::printSlice(const uint32_t* codepoints, size_t count) noexcept {
    succeeded(terminal_->printRun(codepoints, count), "print_slice");
}

void TerminalStreamHandler::printAsciiRun(const uint8_t* bytes, size_t count) noexcept {
    succeeded(terminal_->printAsciiRun(bytes, count), "print_slice");
}

size_t TerminalStreamHandler::printAsciiText(const uint8_t* bytes, size_t count) noexcept {
    size_t printed = 0;
    succeeded(terminal_->printAsciiText(bytes, count, printed), "print_slice");
    return printed;
}

}  // namespace zaririrovi
