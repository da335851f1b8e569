// The CSI command table: a decoded CSI command carried out on the terminal.
#include <variant>

#include "base/CoreLog.h"
#include "parser/CsiDecoder.h"
#include "reply/RectangleChecksum.h"
#include "stream/KittyKeyboardFlags.h"
#include "stream/StreamWindowOperations.h"
#include "stream/TerminalStreamHandler.h"
#include "terminal/Terminal.h"

namespace zaririrovi {
namespace {

bool isModeOrReport(const CsiCommand& command) noexcept {
    return std::holds_alternative<CsiCommand::Modes>(command.value) ||
           std::holds_alternative<CsiCommand::RequestMode>(command.value) ||
           std::holds_alternative<CsiCommand::DeviceAttributes>(command.value) ||
           std::holds_alternative<CsiCommand::DeviceStatusReport>(command.value) ||
           std::holds_alternative<CsiCommand::ReportXtversion>(command.value);
}

// One operator per command of the table; the mode and report rows never reach it.
struct CsiExecutor {
    TerminalStreamHandler& handler;
    Terminal& t;

    using C = CsiCommand;

    void operator()(const C::InsertBlanks& c) const noexcept { t.insertBlanks(c.count); }
    void operator()(const C::CursorUp& c) const noexcept { t.cursorUp(c.count); }
    void operator()(const C::CursorDown& c) const noexcept { t.cursorDown(c.count); }
    void operator()(const C::CursorRight& c) const noexcept { t.cursorRight(c.count); }
    void operator()(const C::CursorLeft& c) const noexcept { t.cursorLeft(c.count); }
    void operator()(const C::CursorNextLine& c) const noexcept {
        t.cursorDown(c.count);
        t.carriageReturn();
    }
    void operator()(const C::CursorPrecedingLine& c) const noexcept {
        t.cursorUp(c.count);
        t.carriageReturn();
    }
    void operator()(const C::CursorColumn& c) const noexcept { t.cursorToColumn(c.column); }
    void operator()(const C::CursorPosition& c) const noexcept { t.setCursorPos(c.row, c.column); }
    void operator()(const C::HorizontalTab& c) const noexcept { handler.horizontalTab(c.count); }
    void operator()(const C::EraseDisplay& c) const noexcept {
        t.eraseDisplay(c.mode, c.selective);
    }
    void operator()(const C::EraseLine& c) const noexcept {
        t.eraseLine(c.mode, c.selective);
    }
    void operator()(const C::InsertLines& c) const noexcept { t.insertLines(c.count); }
    void operator()(const C::DeleteLines& c) const noexcept { t.deleteLines(c.count); }
    void operator()(const C::DeleteChars& c) const noexcept { t.deleteChars(c.count); }
    void operator()(const C::ScrollUp& c) const noexcept {
        handler.succeeded(t.scrollUp(c.count), "scroll_up");
    }
    void operator()(const C::ScrollDown& c) const noexcept { t.scrollDown(c.count); }
    void operator()(const C::EraseChars& c) const noexcept { t.eraseChars(c.count); }
    void operator()(const C::CursorBackTab& c) const noexcept { t.cursorBackTab(c.count); }
    void operator()(const C::CursorColumnRelative& c) const noexcept {
        t.cursorColumnRelative(c.count);
    }
    void operator()(const C::PrintRepeat& c) const noexcept { handler.printRepeat(c.count); }
    void operator()(const C::CursorRowAbsolute& c) const noexcept { t.cursorRowAbsolute(c.row); }
    void operator()(const C::CursorRowRelative& c) const noexcept { t.cursorRowRelative(c.count); }

    void operator()(const C::TabSet&) const noexcept { t.tabSet(); }
    void operator()(const C::TabClearAtCursor&) const noexcept { t.clearTabStopAtCursor(); }
    void operator()(const C::TabClearAll&) const noexcept { t.clearAllTabStops(); }
    void operator()(const C::TabResetEvery8&) const noexcept { t.resetTabStops(); }

    void operator()(const C::SetAttributes& c) const noexcept {
        handler.succeeded(t.setAttributes(c.parameters), "set_attributes");
    }
    void operator()(const C::ModifyOtherKeys& c) const noexcept {
        t.inputReporting.modifyOtherKeysLevel2 = c.level2;
    }
    void operator()(const C::SoftReset&) const noexcept { t.softReset(); }
    void operator()(const C::SetCursorStyle& c) const noexcept { t.setCursorStyle(c.style); }
    void operator()(const C::SetProtectedMode& c) const noexcept {
        Screen& s = t.screen();
        s.cursor().protectedCells = c.on;
        if (c.on) {
            s.protection = ProtectionMode::dec;
        }
    }
    void operator()(const C::SetTopAndBottomMargin& c) const noexcept {
        t.setTopAndBottomMargin(c.top, c.bottom);
    }
    void operator()(const C::SetLeftAndRightMargin& c) const noexcept {
        t.setLeftAndRightMargin(c.left, c.right);
    }
    void operator()(const C::SaveCursorOrResetMargins&) const noexcept {
        if (t.modes.get(Mode::leftRightMargins)) {
            t.resetLeftAndRightMargins();
        } else {
            handler.succeeded(t.saveCursor(), "save_cursor");
        }
    }
    void operator()(const C::SetShiftEscape& c) const noexcept { t.flags.setShiftEscape(c.value); }
    void operator()(const C::ResizeRequest& c) const noexcept {
        requestResize(handler, c.rows, c.columns);
    }
    void operator()(const C::SizeReport& c) const noexcept { reportWindow(handler, c.kind); }
    void operator()(const C::RestoreCursor&) const noexcept {
        handler.succeeded(t.restoreCursor(), "restore_cursor");
    }

    void operator()(const C::KittyKeyboardQuery&) const noexcept {
        replyKittyKeyboardFlags(t.screen(), handler.host.writePty);
    }
    void operator()(const C::KittyKeyboardSet& c) const noexcept {
        setKittyKeyboard(t.screen(), c.flags, c.mode);
    }
    void operator()(const C::KittyKeyboardPush& c) const noexcept {
        pushKittyKeyboard(t.screen(), c.flags);
    }
    void operator()(const C::KittyKeyboardPop& c) const noexcept {
        popKittyKeyboard(t.screen(), c.count);
    }

    void operator()(const C::SelectChecksumExtension& c) const noexcept {
        if (handler.checksumReportAllowed) {
            t.flags.setChecksumSetting(c.extension & 0x1F);
        }
    }
    void operator()(const C::RectangleChecksum& c) const noexcept {
        if (handler.checksumReportAllowed) {
            replyRectangleChecksum(handler.host.writePty, c.id, rectangleChecksum(t, c));
        }
    }
    void operator()(const C::InsertColumns& c) const noexcept { t.insertColumns(c.count); }
    void operator()(const C::DeleteColumns& c) const noexcept { t.deleteColumns(c.count); }
    void operator()(const C::SelectActiveStatusDisplay& c) const noexcept {
        t.activeStatusDisplay = c.statusLine ? 1 : 0;
    }

    // Handed to modeOrReport before the executor runs.
    void operator()(const C::DeviceAttributes&) const noexcept {}
    void operator()(const C::Modes&) const noexcept {}
    void operator()(const C::DeviceStatusReport&) const noexcept {}
    void operator()(const C::RequestMode&) const noexcept {}
    void operator()(const C::ReportXtversion&) const noexcept {}
};

// The shortcut of a plain CSI of at most one parameter (no intermediates, no colons): false
// leaves it to the decoded path.
bool carryOutPlainSingle(const CsiExecutor& execute, uint8_t finalByte,
                         const CsiParameters& parameters) noexcept {
    using C = CsiCommand;
    // "n, default 1" for those that take a count; the mode, default 0, for the erases.
    const uint16_t count = parameters.size() == 0 ? uint16_t{1} : parameters.values[0];
    const uint16_t mode = parameters.at(0);
    switch (finalByte) {
        case 'A': execute(C::CursorUp{count}); return true;
        case 'B': execute(C::CursorDown{count}); return true;
        case 'C': execute(C::CursorRight{count}); return true;
        case 'D': execute(C::CursorLeft{count}); return true;
        case 'E': execute(C::CursorNextLine{count}); return true;
        case 'F': execute(C::CursorPrecedingLine{count}); return true;
        case 'G': execute(C::CursorColumn{count}); return true;
        case 'd': execute(C::CursorRowAbsolute{count}); return true;
        case 'Z': execute(C::CursorBackTab{count}); return true;
        case 'K':
            if (mode > 2) return false;
            execute(C::EraseLine{static_cast<EraseLineMode>(mode), false});
            return true;
        case 'J':
            if (const auto erase = eraseDisplayModeFromParameter(mode)) {
                execute(C::EraseDisplay{*erase, false});
                return true;
            }
            return false;
        default: return false;
    }
}

}  // namespace

void TerminalStreamHandler::sgrDispatch(const CsiParameters& parameters) noexcept {
    succeeded(terminal_->setAttributes(parameters), "set_attributes");
}

void TerminalStreamHandler::csiDispatch(const CsiSequence& csi) noexcept {
    // The most frequent sequences (plain SGR; cursor motion and erases of full-screen redraws)
    // straight to their operation when they pass the decoder's checks: the decoder would only
    // wrap their parameters. The final byte is read on its own: read together with the
    // intermediate count just stored, the load would stall.
    const uint8_t finalByte = csi.finalByte;
    const CsiParameters& parameters = csi.parameters;
    if (finalByte == 'm' && csi.intermediateCount == 0) {
        succeeded(terminal_->setAttributes(parameters), "set_attributes");
        return;
    }
    if (csi.intermediateCount == 0 && !parameters.anyColon() &&
        plainCsiShortcut(finalByte, parameters)) {
        return;
    }
    csiDispatchDecoded(csi);
}

bool TerminalStreamHandler::plainCsiShortcut(uint8_t finalByte,
                                             const CsiParameters& parameters) noexcept {
    if (parameters.size() <= 1 &&
        carryOutPlainSingle(CsiExecutor{*this, *terminal_}, finalByte, parameters)) {
        return true;
    }
    if ((finalByte == 'H' || finalByte == 'f') && parameters.size() <= 2) {
        // An absent parameter reads as 0, which the position takes as 1.
        terminal_->setCursorPos(parameters.at(0), parameters.at(1));
        return true;
    }
    return false;
}

void TerminalStreamHandler::csiDispatchDecoded(const CsiSequence& csi) noexcept {
    const CsiDecodeResult decoded = decodeCsi(csi);
    if (const auto* warning = std::get_if<CsiWarning>(&decoded)) {
        logCsiWarning(*warning, csi, *logOnce);
        return;
    }
    const auto* command = std::get_if<CsiCommand>(&decoded);
    if (command == nullptr) return;
    if (isModeOrReport(*command)) {
        modeOrReport(*command);
        return;
    }
    std::visit(CsiExecutor{*this, *terminal_}, command->value);
}

}  // namespace zaririrovi
