/*
 * Sorts control bytes, escape sequences and device control strings to operations on the terminal.
 * An 8-bit control is turned into its ESC form and goes through the same table as a real ESC
 * sequence, and a few ESC commands are in turn rebuilt as CSI commands, so both spellings share
 * one implementation. Device control strings run as hook, put and unhook on the shared dcs state,
 * and the settings a reply may need are gathered at the unhook. Charset selection and protection
 * are written directly into the current screen's state.
 */
#include "stream/TerminalStreamHandler.h"

#include <cstring>

#include "base/CoreLog.h"
#include "base/LogOnceSet.h"
#include "osc/OscUtf8.h"
#include "reply/DecrqssReply.h"
#include "stream/StreamLog.h"
#include "terminal/Terminal.h"

namespace zaririrovi {

TerminalStreamHandler::TerminalStreamHandler(Terminal& terminal) noexcept
    : clipboardGrants(terminal.allocator()), terminal_(&terminal) {}

// The pending write is held by a raw pointer, which member destruction would not release.
TerminalStreamHandler::~TerminalStreamHandler() { discardPendingClipboardWrite(); }

Status TerminalStreamHandler::setTerminalName(std::string_view name) noexcept {
    // The length is checked before anything is touched, so a refused name leaves the old one in
    // place. The longest accepted length, 128, also fits the uint8_t that stores it.
    if (name.size() > maxTerminalName) return CoreError::invalidValue;
    // An empty view may carry a null pointer, which memcpy must not be given even for zero bytes.
    // Bytes of a longer earlier name can stay in the array; the stored length keeps them out of
    // terminalName().
    if (!name.empty()) std::memcpy(terminalName_, name.data(), name.size());
    terminalNameLength_ = static_cast<uint8_t>(name.size());
    return Status::success();
}

void TerminalStreamHandler::actionFailed(std::string_view action, CoreError error) noexcept {
    errorFlag = 1;
    logMessage(LogLevel::warning, LogScope::streamTerminal, "error handling VT action action=",
               EnumName{action}, " err=", error);
}

// --- controls

void TerminalStreamHandler::execute(uint8_t byte) noexcept {
    if (byte < 0x80) {
        executeC0(byte);
    } else {
        executeC1(byte);
    }
}

void TerminalStreamHandler::executeC0(uint8_t byte) noexcept {
    Screen& screen = terminal_->screen();
    switch (byte) {
        case 0x00:
        case 0x01:
        case 0x02: return;
        case 0x05: enquiry(); return;
        case 0x07: bell(); return;
        case 0x08: terminal_->cursorLeft(1); return;
        case 0x09: horizontalTab(1); return;
        case 0x0A:
        case 0x0B:
        case 0x0C: linefeed(); return;
        case 0x0D: terminal_->carriageReturn(); return;
        // Shift Out and Shift In only choose which designated set is in use. The sets themselves
        // are filled by designate.
        case 0x0E: screen.charsets.gl = 1; return;
        case 0x0F: screen.charsets.gl = 0; return;
        default:
            // The byte itself is the key, so each unknown control is warned about separately.
            if (logOnce->claim(byte)) {
                logMessage(LogLevel::warning, LogScope::stream,
                           "invalid C0 character, ignoring: ", Hex{byte});
            }
            return;
    }
}

void TerminalStreamHandler::executeC1(uint8_t byte) noexcept {
    // For example 0x84 becomes 0x44, the letter D, so the 8-bit index control ends in the same
    // case as ESC D.
    const auto final = static_cast<uint8_t>(byte - 0x40);
    logMessage(LogLevel::info, LogScope::stream, "executing C1 ", Hex{byte}, " as ESC ",
               static_cast<char>(final));
    // This range gives the finals 'A' to '~'. The bytes outside it, 0x80 and 0xBF upwards, would
    // give '@', DEL or a value beyond ASCII, and are only logged.
    if (byte >= 0x81 && byte <= 0xBE) {
        escCommand({}, final);
        return;
    }
    logUnimplementedEsc(*logOnce, {}, final);
}

void TerminalStreamHandler::ignoreDecodedC1(uint32_t codepoint) noexcept {
    // One key covers all these code points, so only the first is logged. 128 lies just above the
    // C0 keys, which are byte values below 0x80, so neither warning can use up the other's key.
    if (logOnce->claim(128)) {
        logMessage(LogLevel::warning, LogScope::stream,
                   "ignoring UTF-8-decoded C1 controls, first: ", Hex{codepoint});
    }
}

void TerminalStreamHandler::bell() noexcept {
    if (host.bell) host.bell();
}

// --- ESC

void TerminalStreamHandler::escDispatch(const Parser::Esc& esc) noexcept {
    escCommand(esc.intermediates, esc.final);
}

void TerminalStreamHandler::designate(std::span<const uint8_t> intermediates,
                                      Charset charset) noexcept {
    // Stays at -1 unless there is exactly one known intermediate, so a missing, extra or unknown
    // one ends in the warning and changes no charset. As an example, ESC ) 0 puts decSpecial in
    // slot 1, where a later 0x0E selects it.
    int slot = -1;
    if (intermediates.size() == 1) {
        switch (intermediates[0]) {
            case '(': slot = 0; break;
            case ')': slot = 1; break;
            case '*': slot = 2; break;
            case '+': slot = 3; break;
            default: break;
        }
    }
    if (slot < 0) {
        logFormatted(LogLevel::warning, LogScope::stream, [&](LogWriter& log) {
            log << "invalid charset intermediate: ";
            appendDecimalList(log, intermediates);
        });
        return;
    }
    terminal_->screen().charsets.slots[static_cast<size_t>(slot)] = charset;
}

void TerminalStreamHandler::escCommand(std::span<const uint8_t> intermediates,
                                       uint8_t final) noexcept {
    const bool plain = intermediates.empty();
    Screen& screen = terminal_->screen();
    CharsetState& charsets = screen.charsets;
    // The plain form's command, or the warning of a form with intermediates.
    const auto plainOnly = [&](std::string_view warning, auto&& command) {
        if (plain) {
            command();
        } else {
            logEsc(LogLevel::warning, warning, intermediates, final);
        }
    };
    switch (final) {
        case 'B': designate(intermediates, Charset::ascii); return;
        case 'A': designate(intermediates, Charset::british); return;
        case '0': designate(intermediates, Charset::decSpecial); return;
        case '7':
            plainOnly("invalid command: ", [&] { (void)terminal_->saveCursor(); });
            return;
        case '8':
            // Two commands share this final: ESC 8 restores the cursor and ESC # 8 runs decaln.
            // plainOnly does not fit here, because it would warn about the '#' form.
            if (plain) {
                (void)terminal_->restoreCursor();
            } else if (intermediates.size() == 1 && intermediates[0] == '#') {
                decaln();
            } else {
                logUnimplementedEsc(*logOnce, intermediates, final);
            }
            return;
        case '=':
        case '>':
            // Both forms are carried out as a change of private mode 66, so ESC = acts like CSI ?
            // 66 h and ESC > like CSI ? 66 l. Going through modeOrReport keeps one path for the
            // mode, whichever way a program asks.
            plainOnly("unimplemented setMode: ", [&] {
                CsiCommand::Modes modes{};
                modes.action = final == '=' ? CsiCommand::ModeAction::set
                                            : CsiCommand::ModeAction::reset;
                modes.ansi = false;
                modes.numbers.values[0] = 66;
                modes.numbers.count = 1;
                modeOrReport(CsiCommand{modes});
            });
            return;
        case '6':
            plainOnly("invalid back index command: ", [&] { terminal_->backIndex(); });
            return;
        case '9':
            plainOnly("invalid forward index command: ", [&] { terminal_->forwardIndex(); });
            return;
        case 'D': plainOnly("invalid index command: ", [&] { index(); }); return;
        case 'E': plainOnly("invalid next line command: ", [&] { nextLine(); }); return;
        case 'H': plainOnly("invalid tab set command: ", [&] { terminal_->tabSet(); }); return;
        case 'M':
            plainOnly("invalid reverse index command: ", [&] { terminal_->reverseIndex(); });
            return;
        case 'N':
            plainOnly("invalid single shift 2 command: ", [&] { charsets.singleShift = 2; });
            return;
        case 'O':
            plainOnly("invalid single shift 3 command: ", [&] { charsets.singleShift = 3; });
            return;
        case 'V':
            plainOnly("unimplemented ESC callback: ", [&] {
                screen.cursor().protectedCells = true;
                screen.protection = ProtectionMode::iso;
            });
            return;
        case 'W':
            // Only the cursor's flag is cleared. screen.protection keeps the iso value that ESC V
            // gave it, so the screen still remembers which kind of protection was last used.
            plainOnly("unimplemented ESC callback: ",
                      [&] { screen.cursor().protectedCells = false; });
            return;
        case 'Z':
            plainOnly("unimplemented ESC callback: ", [&] {
                // Answered as a primary device attributes request, so this older form and the CSI
                // form give the same reply.
                modeOrReport(CsiCommand{
                    CsiCommand::DeviceAttributes{DeviceAttributesKind::primary}});
            });
            return;
        case 'c': plainOnly("invalid full reset command: ", [&] { fullReset(); }); return;
        case 'n':
            // With intermediates, this final and 'o' are dropped without a warning, unlike the
            // right-hand shifts below.
            if (plain) charsets.gl = 2;
            return;
        case 'o':
            if (plain) charsets.gl = 3;
            return;
        case '~':
            plainOnly("invalid locking shift 1 right command: ", [&] { charsets.gr = 1; });
            return;
        case '}':
            plainOnly("invalid locking shift 2 right command: ", [&] { charsets.gr = 2; });
            return;
        case '|':
            plainOnly("invalid locking shift 3 right command: ", [&] { charsets.gr = 3; });
            return;
        // There is nothing to carry out for a string terminator that arrives as an ESC command;
        // the case keeps it out of the unimplemented log.
        case '\\': return;  // ST
        default: logUnimplementedEsc(*logOnce, intermediates, final); return;
    }
}

// --- DCS

void TerminalStreamHandler::dcsHook(const Parser::Dcs& sequence) noexcept {
    dcs.hook(sequence, terminal_->allocator());
}

void TerminalStreamHandler::dcsPut(uint8_t byte) noexcept { dcs.put(byte); }

void TerminalStreamHandler::dcsUnhook() noexcept {
    // The parser's state is read during this call, so the unhook has to arrive while that state
    // still tells how the string ended. With no parser attached the string counts as cancelled.
    const DcsEnd end =
        parser_ != nullptr ? dcsEndForParserState(parser_->state) : DcsEnd::cancelled;
    Screen& screen = terminal_->screen();
    // A copy of the current style, margins and modes, filled for every kind of device control
    // string, since only dcs knows which request it holds. Taking it here rather than at the hook
    // makes a reply describe the terminal as it is when the string ends.
    DecrqssSettings settings;
    settings.cursorStyle = screen.cursor().style;
    settings.topMargin = terminal_->region.top;
    settings.bottomMargin = terminal_->region.bottom;
    settings.leftMargin = terminal_->region.left;
    settings.rightMargin = terminal_->region.right;
    settings.leftRightMarginMode = terminal_->modes.get(Mode::leftRightMargins);
    settings.cursorBlinking = terminal_->modes.get(Mode::cursorBlinking);
    settings.cursorShape = static_cast<uint8_t>(screen.cursor().shape);
    dcs.unhook(end, host.writePty, terminalName(), settings);
}

// --- APC: kitty graphics and the other APC commands are not carried out yet; the strings are
// consumed and dropped.

void TerminalStreamHandler::apcStart() noexcept {}
void TerminalStreamHandler::apcPut(uint8_t) noexcept {}
void TerminalStreamHandler::apcPutSlice(const uint8_t*, size_t) noexcept {}
void TerminalStreamHandler::apcEnd(bool) noexcept {}

}  // namespace zaririrovi
