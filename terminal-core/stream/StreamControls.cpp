// The stream-level part of the C0 and ESC commands: error logging, the carriage return some of
// them add, the answerback and the host notifications of a full reset.
#include <cstring>

#include "stream/TerminalStreamHandler.h"
#include "terminal/Terminal.h"

namespace zaririrovi {

void TerminalStreamHandler::linefeed() noexcept {
    if (!succeeded(terminal_->index(), "linefeed")) return;
    if (terminal_->modes.get(Mode::newLine)) terminal_->carriageReturn();
}

void TerminalStreamHandler::index() noexcept { succeeded(terminal_->index(), "index"); }

void TerminalStreamHandler::nextLine() noexcept {
    if (succeeded(terminal_->index(), "next_line")) terminal_->carriageReturn();
}

void TerminalStreamHandler::horizontalTab(uint16_t n) noexcept { terminal_->horizontalTab(n); }

void TerminalStreamHandler::enquiry() noexcept {
    if (!host.answerback || !host.writePty.installed()) return;
    const std::string_view text = host.answerback();
    if (text.empty() || text.size() > maxAnswerback) return;
    // Copied first: the host's text need not outlive its callback.
    char buffer[maxAnswerback + 1];
    std::memcpy(buffer, text.data(), text.size());
    buffer[text.size()] = '\0';
    host.writePty(std::string_view(buffer, text.size()));
}

void TerminalStreamHandler::decaln() noexcept {
    succeeded(terminal_->screenAlignment(), "decaln");
}

void TerminalStreamHandler::fullReset() noexcept {
    const bool synchronized = terminal_->modes.get(Mode::synchronizedOutput);
    terminal_->fullReset();
    if (synchronized && host.synchronizedOutputChanged) host.synchronizedOutputChanged(false);
    if (host.progressReport) host.progressReport(ProgressRecord{});
    if (host.agentStatus) {
        AgentStatusReport cleared;
        cleared.state = AgentStatusState::clear;
        host.agentStatus(cleared);
    }
    if (host.resetNotification) host.resetNotification();
}

}  // namespace zaririrovi
