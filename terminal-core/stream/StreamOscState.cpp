// OSC commands that change terminal state shown outside the grid: the window title, the working
// directory, the pointer shape and hyperlinks.
#include <atomic>

#include "base/CoreLog.h"
#include "osc/MouseShape.h"
#include "osc/OscUtf8.h"
#include "stream/TerminalStreamHandler.h"
#include "terminal/Terminal.h"

namespace zaririrovi {
namespace {

// The value cut to `limit` bytes, back to the last whole UTF-8 character so that neither the
// terminal nor the host ever sees a split one; a cut is logged as "<what> length N exceeds max
// length L, truncating".
std::string_view cutToLimit(std::string_view value, size_t limit, std::string_view what) noexcept {
    if (value.size() <= limit) return value;
    logMessage(LogLevel::warning, LogScope::streamTerminal, what, " length ", value.size(),
               " exceeds max length ", limit, ", truncating");
    return truncateUtf8(value, limit);
}

}  // namespace

void TerminalStreamHandler::windowTitle(const osc::ChangeWindowTitle& command) noexcept {
    const std::string_view title = cutToLimit(command.title, kTitleMaxLength, "title");
    if (!succeeded(terminal_->setTitle(title), "window_title")) return;
    if (host.titleChanged) host.titleChanged();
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

void TerminalStreamHandler::reportPwd(const osc::ReportPwd& command) noexcept {
    // Kept as received: a file:// URL and its host part are the host's to interpret.
    const std::string_view pwd = cutToLimit(command.value, kPwdMaxLength, "pwd url");
    if (!succeeded(terminal_->setPwd(pwd), "report_pwd")) return;
    if (host.pwdChanged) host.pwdChanged();
}

void TerminalStreamHandler::mouseShape(const osc::MouseShape& command) noexcept {
    if (command.name.empty()) {
        terminal_->pointerShape = MouseShape::text;
        return;
    }
    if (const std::optional<MouseShape> shape = mouseShapeFromName(command.name)) {
        terminal_->pointerShape = *shape;
    } else {
        logUnknownCursorShape(command.name);
    }
}

void TerminalStreamHandler::logUnknownCursorShape(std::string_view name) noexcept {
    logMessage(LogLevel::warning, LogScope::stream, "unknown cursor shape: ", name);
}

void TerminalStreamHandler::startHyperlink(const osc::HyperlinkStart& command) noexcept {
    succeeded(terminal_->screen().startHyperlink(command.uri, command.id), "start_hyperlink");
}

void TerminalStreamHandler::endHyperlink() noexcept { terminal_->screen().endHyperlink(); }

}  // namespace zaririrovi
