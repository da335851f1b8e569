// OSC commands that change terminal state. Hyperlinks are carried out; titles, working
// directory, colours, semantic prompts, clipboard and pointer shape are not yet: each is logged
// and otherwise ignored.
#include <atomic>

#include "CoreLog.h"
#include "Terminal.h"
#include "TerminalStreamHandler.h"

namespace zaririrovi {
namespace {

void logNotCarriedOut(std::string_view command) noexcept {
    logMessage(LogLevel::info, LogScope::stream, "OSC command not carried out: ", command);
}

}  // namespace

void TerminalStreamHandler::windowTitle(const osc::ChangeWindowTitle&) noexcept {
    logNotCarriedOut("window title");
}

void TerminalStreamHandler::logInvalidTitle() noexcept {
    logMessage(LogLevel::warning, LogScope::stream, "change title request: invalid utf-8, ignoring request");
}

void TerminalStreamHandler::logIgnoredIconChange(const osc::ChangeWindowIcon& command) noexcept {
    // Logged once in the life of the process.
    static std::atomic<bool> logged{false};
    if (logged.exchange(true)) return;
    logMessage(LogLevel::info, LogScope::stream, "OSC 1 (change icon) received and ignored icon=",
               command.icon);
}

void TerminalStreamHandler::clipboardContents(const osc::ClipboardContents&) noexcept {
    logNotCarriedOut("clipboard contents");
}

void TerminalStreamHandler::reportPwd(const osc::ReportPwd&) noexcept {
    logNotCarriedOut("working directory");
}

void TerminalStreamHandler::mouseShape(const osc::MouseShape&) noexcept {
    logNotCarriedOut("pointer shape");
}

void TerminalStreamHandler::startHyperlink(const osc::HyperlinkStart& command) noexcept {
    succeeded(terminal_->screen().startHyperlink(command.uri, command.id), "start_hyperlink");
}

void TerminalStreamHandler::endHyperlink() noexcept { terminal_->screen().endHyperlink(); }

void TerminalStreamHandler::kittyClipboard(const osc::KittyClipboardProtocol&) noexcept {
    logNotCarriedOut("kitty clipboard protocol");
}

}  // namespace zaririrovi
