// The CSI command table: a decoded CSI command carried out on the terminal.
#include <cstdint>
#include <cstring>
#include <variant>

#include "base/CoreLog.h"
#include "parser/CsiDecoder.h"
#include "reply/RectangleChecksum.h"
#include "stream/KittyKeyboardFlags.h"
#include "stream/StreamWindowOperations.h"
#include "parser/ShortCsiScan.h"
#include "stream/TerminalStreamHandler.h"
#include "terminal/CursorMotionRun.h"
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

// The shortcuts of a CSI without intermediates or colons, each carried out as the decoder's
// command would be: at most one parameter for the cursor motions ("n, default 1"), EL of a
// mode up to 2 and ED of a mode it knows (the mode, default 0); at most two for CUP and HVP.
// Anything else goes to `decoded`. Each case ends in its operation, so that it is the last call.
template <typename Decoded>
void carryOutPlain(const CsiExecutor& execute, uint8_t finalByte, const CsiParameters& parameters,
                   Decoded&& decoded) noexcept {
    using C = CsiCommand;
    const size_t size = parameters.size();
    // An absent parameter reads as 0, which the position takes as 1.
    const auto position = [&] {
        return execute(C::CursorPosition{parameters.at(0), parameters.at(1)});
    };
    if (size > 1) {
        if (size == 2 && (finalByte == 'H' || finalByte == 'f')) return position();
        return decoded();
    }
    const uint16_t count = size == 0 ? uint16_t{1} : parameters.values[0];
    const uint16_t mode = parameters.at(0);
    switch (finalByte) {
        case 'H':
        case 'f': return position();
        case 'A': return execute(C::CursorUp{count});
        case 'B': return execute(C::CursorDown{count});
        case 'C': return execute(C::CursorRight{count});
        case 'D': return execute(C::CursorLeft{count});
        case 'E': return execute(C::CursorNextLine{count});
        case 'F': return execute(C::CursorPrecedingLine{count});
        case 'G': return execute(C::CursorColumn{count});
        case 'd': return execute(C::CursorRowAbsolute{count});
        case 'Z': return execute(C::CursorBackTab{count});
        case 'K':
            if (mode > 2) return decoded();
            return execute(C::EraseLine{static_cast<EraseLineMode>(mode), false});
        case 'J':
            if (const auto erase = eraseDisplayModeFromParameter(mode)) {
                return execute(C::EraseDisplay{*erase, false});
            }
            return decoded();
        default: return decoded();
    }
}

// Where a run of cursor motions stopped: the cursor's copy and the first byte not taken.
struct MotionsTaken {
    CursorMotionRun::Position position;
    const uint8_t* end;
};

// The motions of a run from `p` on, while whole short CSIs follow one another: a loop with no
// call in it, so that the cursor's copy stays in registers. The one-digit form is read from an
// 8-byte load that holds two of them when they come in pairs; the others by the number scan.
[[gnu::noinline]] MotionsTaken takeMotions(const CursorMotionRun& run,
                                           CursorMotionRun::Position at, const uint8_t* p,
                                           const uint8_t* end) noexcept {
    while (static_cast<size_t>(end - p) >= twoNumbersReadable) {
        uint64_t eight;
        std::memcpy(&eight, p, sizeof eight);
        if (const OneDigitCsi low = oneDigitCsi(static_cast<uint32_t>(eight)); low.finalByte != 0) {
            if (!run.take(at, low.finalByte, 1, low.digit, 0)) break;
            p += 4;
            const OneDigitCsi high = oneDigitCsi(static_cast<uint32_t>(eight >> 32));
            if (high.finalByte == 0 || static_cast<size_t>(end - p) < twoNumbersReadable) continue;
            if (!run.take(at, high.finalByte, 1, high.digit, 0)) break;
            p += 4;
            continue;
        }
        if (!startsCsi(p)) break;
        const TwoNumbers next = readTwoNumbers(p, static_cast<size_t>(end - p));
        if (next.length == 0 || !run.take(at, next.finalByte, next.count, next.first, next.second)) {
            break;
        }
        p += next.length;
    }
    return {at, p};
}

// The short CSI at `p` when it is whole before `end` (length 0: none).
[[gnu::always_inline]] inline TwoNumbers shortCsiAt(const uint8_t* p, const uint8_t* end) noexcept {
    const auto left = static_cast<size_t>(end - p);
    return left >= twoNumbersReadable && startsCsi(p) ? readTwoNumbers(p, left) : TwoNumbers{};
}

// A short CSI read by readTwoNumbers, carried out as the stream would dispatch it.
void dispatchShortCsi(TerminalStreamHandler& handler, const TwoNumbers& csi) noexcept {
    CsiParameters parameters;
    parameters.values[0] = static_cast<uint16_t>(csi.first);
    parameters.values[1] = static_cast<uint16_t>(csi.second);
    parameters.count = static_cast<uint8_t>(csi.count);
    if (csi.finalByte == 'm') {
        handler.sgrDispatch(parameters);
    } else {
        handler.plainCsiDispatch(static_cast<uint8_t>(csi.finalByte), parameters);
    }
}

// A run of cursor motions from the plain CSI (finalByte, parameters) on, through the short
// CSIs of `bytes` that follow it, carried out on a copy of the cursor written back once; then
// the short sequence that ended the run, if one did. Returns the bytes of `bytes` taken.
[[gnu::noinline]] size_t motionRun(TerminalStreamHandler& handler, uint8_t finalByte,
                                   const CsiParameters& parameters, const uint8_t* bytes,
                                   size_t n) noexcept {
    CursorMotionRun run(handler.terminal());
    CursorMotionRun::Position at = run.start();
    if (!run.live() || !run.take(at, finalByte, static_cast<uint32_t>(parameters.size()),
                                 parameters.at(0), parameters.at(1))) {
        handler.plainCsiDispatch(finalByte, parameters);
        return 0;
    }
    const uint8_t* const end = bytes + n;
    const MotionsTaken taken = takeMotions(run, at, bytes, end);
    run.finish(taken.position);
    // What ended the run: a short sequence the run does not take (read again here, once a run),
    // or anything else, which the stream takes.
    const TwoNumbers stop = shortCsiAt(taken.end, end);
    if (stop.length != 0) dispatchShortCsi(handler, stop);
    return static_cast<size_t>(taken.end - bytes) + stop.length;
}

// The decoded path for a plain CSI given by its parts: the record it reads, made only when it
// is needed (out of line, so that the shortcuts keep no room for it).
[[gnu::noinline]] void dispatchPlainDecoded(TerminalStreamHandler& handler, uint8_t finalByte,
                                            const CsiParameters& parameters) noexcept {
    CsiSequence csi;
    csi.parameters = parameters;
    csi.finalByte = finalByte;
    handler.csiDispatchDecoded(csi);
}

}  // namespace

void TerminalStreamHandler::sgrDispatch(const CsiParameters& parameters) noexcept {
    succeeded(terminal_->setAttributes(parameters), "set_attributes");
}

void TerminalStreamHandler::paletteSgrDispatch(PaletteColours colours) noexcept {
    succeeded(terminal_->setPaletteColours(colours), "set_attributes");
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
    const auto decoded = [this, &csi] { csiDispatchDecoded(csi); };
    if (csi.intermediateCount == 0 && !parameters.anyColon()) {
        return carryOutPlain(CsiExecutor{*this, *terminal_}, finalByte, parameters, decoded);
    }
    decoded();
}

void TerminalStreamHandler::plainCsiDispatch(uint8_t finalByte,
                                             const CsiParameters& parameters) noexcept {
    const auto decoded = [this, finalByte, &parameters] {
        dispatchPlainDecoded(*this, finalByte, parameters);
    };
    carryOutPlain(CsiExecutor{*this, *terminal_}, finalByte, parameters, decoded);
}

size_t TerminalStreamHandler::plainCsiRun(uint8_t finalByte, const CsiParameters& parameters,
                                          const uint8_t* bytes, size_t n) noexcept {
    // A run is worth its set-up from two motions on.
    if (CursorMotionRun::takes(finalByte)) {
        const TwoNumbers next = shortCsiAt(bytes, bytes + n);
        if (next.length != 0 && CursorMotionRun::takes(static_cast<uint8_t>(next.finalByte))) {
            return motionRun(*this, finalByte, parameters, bytes, n);
        }
    }
    plainCsiDispatch(finalByte, parameters);
    return 0;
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
