/*
 * Turns one completed CSI sequence into a command, a warning or nothing, without touching any
 * terminal state. The final byte is looked up first in a table of commands that take a single
 * count; other finals go through a switch to a method that tells its forms apart by the
 * intermediates and then checks the parameters. A check that fails ends in a warning which carries
 * the log text and says what is to follow it. The result depends on the sequence alone, so
 * sequences can be decoded in any order.
 */
#include "parser/CsiDecoder.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zaririrovi {

namespace {

using Cmd = CsiCommand;
using Follows = CsiWarning::Follows;

// The helpers below all build on this one. The number stays 0 for the kinds of warning that do not
// pass one.
CsiWarning warning(std::string_view text, Follows follows, std::uint32_t number = 0) {
    CsiWarning result;
    result.text = text;
    result.follows = follows;
    result.number = number;
    return result;
}

CsiWarning warnSequence(std::string_view text) {
    return warning(text, Follows::sequence);
}

CsiWarning warnIntermediates(std::string_view text) {
    return warning(text, Follows::intermediates);
}

CsiWarning warnNumber(std::string_view text, std::uint32_t number) {
    return warning(text, Follows::number, number);
}

// Takes a finished warning and adds the key, so it wraps any of the helpers above. The caller
// picks the key: the first parameter, the intermediate byte or the window operation.
CsiWarning warnOnce(CsiWarning warning, std::uint16_t key) {
    warning.onceKey = key;
    return warning;
}

// A sequence of the family that takes one count, "n, default 1": a final with no
// intermediates and at most one parameter. Any intermediate is refused with the family's
// own text followed by the raw intermediates; two or more parameters with its invalid text.
struct CountedRow {
    // Must be unique within the table: the index keeps one row per byte, and a later row with the
    // same final would replace the earlier one.
    std::uint8_t finalByte;
    std::string_view intermediatesText;
    std::string_view invalidText;
    // A plain function pointer, so that rows making different command types fit in one constexpr
    // array.
    Cmd (*make)(std::uint16_t count);
};

// Instantiated once per command type to give the rows their make function. The command type has to
// be constructible from the count alone.
template <typename Command>
Cmd counted(std::uint16_t count) {
    return Cmd{Command{count}};
}

// The order of rows is free, since lookups go through the index. Finals that are synonyms, such as
// A and k or G and `, get a row each with the same texts and command.
constexpr std::array kCountedRows{
    CountedRow{'A', "ignoring unimplemented CSI A with intermediates: ",
               "invalid cursor up command: ", counted<Cmd::CursorUp>},
    CountedRow{'k', "ignoring unimplemented CSI A with intermediates: ",
               "invalid cursor up command: ", counted<Cmd::CursorUp>},
    CountedRow{'B', "ignoring unimplemented CSI B with intermediates: ",
               "invalid cursor down command: ", counted<Cmd::CursorDown>},
    CountedRow{'C', "ignoring unimplemented CSI C with intermediates: ",
               "invalid cursor right command: ", counted<Cmd::CursorRight>},
    CountedRow{'D', "ignoring unimplemented CSI D with intermediates: ",
               "invalid cursor left command: ", counted<Cmd::CursorLeft>},
    CountedRow{'j', "ignoring unimplemented CSI D with intermediates: ",
               "invalid cursor left command: ", counted<Cmd::CursorLeft>},
    // CNL and CPL report the cursor up and down texts.
    CountedRow{'E', "ignoring unimplemented CSI E with intermediates: ",
               "invalid cursor up command: ", counted<Cmd::CursorNextLine>},
    CountedRow{'F', "ignoring unimplemented CSI F with intermediates: ",
               "invalid cursor down command: ", counted<Cmd::CursorPrecedingLine>},
    CountedRow{'G', "ignoring unimplemented CSI G with intermediates: ", "invalid HPA command: ",
               counted<Cmd::CursorColumn>},
    CountedRow{'`', "ignoring unimplemented CSI G with intermediates: ", "invalid HPA command: ",
               counted<Cmd::CursorColumn>},
    CountedRow{'I', "ignoring unimplemented CSI I with intermediates: ",
               "invalid horizontal tab command: ", counted<Cmd::HorizontalTab>},
    CountedRow{'L', "ignoring unimplemented CSI L with intermediates: ", "invalid IL command: ",
               counted<Cmd::InsertLines>},
    CountedRow{'M', "ignoring unimplemented CSI M with intermediates: ", "invalid DL command: ",
               counted<Cmd::DeleteLines>},
    CountedRow{'P', "ignoring unimplemented CSI P with intermediates: ",
               "invalid delete characters command: ", counted<Cmd::DeleteChars>},
    CountedRow{'S', "ignoring unimplemented CSI S with intermediates: ",
               "invalid scroll up command: ", counted<Cmd::ScrollUp>},
    CountedRow{'T', "ignoring unimplemented CSI T with intermediates: ",
               "invalid scroll down command: ", counted<Cmd::ScrollDown>},
    CountedRow{'X', "ignoring unimplemented CSI X with intermediates: ",
               "invalid erase characters command: ", counted<Cmd::EraseChars>},
    CountedRow{'Z', "ignoring unimplemented CSI Z with intermediates: ",
               "invalid horizontal tab back command: ", counted<Cmd::CursorBackTab>},
    CountedRow{'a', "ignoring unimplemented CSI a with intermediates: ", "invalid HPR command: ",
               counted<Cmd::CursorColumnRelative>},
    CountedRow{'b', "ignoring unimplemented CSI b with intermediates: ",
               "invalid print repeat command: ", counted<Cmd::PrintRepeat>},
    CountedRow{'d', "ignoring unimplemented CSI d with intermediates: ", "invalid VPA command: ",
               counted<Cmd::CursorRowAbsolute>},
    CountedRow{'e', "ignoring unimplemented CSI e with intermediates: ", "invalid VPR command: ",
               counted<Cmd::CursorRowRelative>},
};

// Final byte to its row in kCountedRows, or -1: one read per sequence.
constexpr std::array<std::int8_t, 256> kCountedRowIndex = [] {
    std::array<std::int8_t, 256> index{};
    // Row 0 is a real row (A), so the zeros from the initialisation cannot stand for "no row"; -1
    // does.
    index.fill(-1);
    for (std::size_t i = 0; i < kCountedRows.size(); ++i) {
        // A signed byte holds row numbers up to 127, which bounds the size of the table. With the
        // rows as they stand, A maps to 0, k to 1 and B to 2.
        index[kCountedRows[i].finalByte] = static_cast<std::int8_t>(i);
    }
    return index;
}();

// The index has 256 entries, so any byte value is in range. Null tells run to try the switch
// instead.
const CountedRow* countedRow(std::uint8_t finalByte) {
    const int row = kCountedRowIndex[finalByte];
    return row < 0 ? nullptr : &kCountedRows[static_cast<std::size_t>(row)];
}

// Decodes a single sequence. It holds references and a view into the sequence rather than its own
// copies, so it must not outlive it; decodeCsi uses it as a temporary within one expression.
class Decoding {
  public:
    explicit Decoding(const CsiSequence& csi)
        : csi_(csi), params_(csi.parameters), marks_(csi.intermediateBytes()) {}

    // The colon check comes before any dispatch, so the methods for finals other than m can read
    // parameters without looking at separators. The table and the switch share no final byte, so a
    // final has one place where it is decided.
    CsiDecodeResult run() const {
        // Colons are sub-parameter separators of SGR only.
        if (csi_.finalByte != 'm' && params_.anyColon()) {
            return warnSequence(
                "CSI colon or mixed separators only allowed for 'm' command, got: ");
        }
        if (const CountedRow* row = countedRow(csi_.finalByte)) return counted(*row);
        switch (csi_.finalByte) {
            case '@':
                return insertBlanks();
            case 'H':
            case 'f':
                return cursorPosition();
            case 'J':
                return eraseDisplay();
            case 'K':
                return eraseLine();
            case 'W':
                return tabulationControl();
            case 'c':
                return deviceAttributes();
            case 'g':
                return tabClear();
            case 'h':
                return modes(Cmd::ModeAction::set);
            case 'l':
                return modes(Cmd::ModeAction::reset);
            case 'm':
                return attributes();
            case 'n':
                return statusReport();
            case 'p':
                return finalP();
            case 'q':
                return finalQ();
            case 'r':
                return finalR();
            case 's':
                return finalS();
            case 't':
                return windowOperation();
            case 'u':
                return finalU();
            case 'y':
                return checksum();
            case '}':
                return finalBrace();
            case '~':
                return finalTilde();
            default:
                return warnSequence("unimplemented CSI action: ");
        }
    }

  private:
    std::size_t count() const { return params_.size(); }
    // Many callers read a parameter without looking at count() first, for example eraseLine for a
    // bare CSI K. They depend on CsiParameters::at answering for an index beyond the given
    // parameters.
    std::uint16_t param(std::size_t i) const { return params_.at(i); }
    bool none() const { return marks_.empty(); }
    // Exact match: with "?$" both only('?') and only('$') are false, so a form with extra
    // intermediates does not slip into a shorter one.
    bool only(char marker) const { return marks_.size() == 1 && marks_[0] == marker; }
    // A single intermediate that none of the row's listed forms took.
    bool single() const { return marks_.size() == 1; }

    // "n, default 1": the count when at most one parameter was given.
    std::optional<std::uint16_t> countParameter() const {
        // The default stands in for an absent parameter, not for an explicit zero: CSI A gives 1,
        // CSI 0 A gives 0, and CSI 2;3 A gives none.
        if (count() > 1) return std::nullopt;
        return count() == 0 ? std::uint16_t{1} : param(0);
    }

    // For the commands where an explicit 0 counts as 1: inserting blanks and inserting or deleting
    // columns. The table's commands do not use it and receive the 0 as it is.
    static std::uint16_t atLeastOne(std::uint16_t n) { return n == 0 ? 1 : n; }

    // Intermediates are tested before the parameters, so a sequence wrong in both ways is reported
    // with the intermediates text.
    CsiDecodeResult counted(const CountedRow& row) const {
        if (!none()) return warnIntermediates(row.intermediatesText);
        const auto n = countParameter();
        if (!n) return warnSequence(row.invalidText);
        return row.make(*n);
    }

    CsiDecodeResult insertBlanks() const {
        if (!none()) return warnSequence("ignoring unimplemented CSI @: ");
        const auto n = countParameter();
        if (!n) return warnSequence("invalid ICH command: ");
        return Cmd{Cmd::InsertBlanks{atLeastOne(*n)}};
    }

    CsiDecodeResult cursorPosition() const {
        // The final f arrives here as well and is reported with the text for H.
        if (!none()) return warnIntermediates("ignoring unimplemented CSI H with intermediates: ");
        if (count() > 2) return warnSequence("invalid CUP command: ");
        // Each coordinate defaults by itself: CSI 5 H gives row 5, column 1. Explicit zeros are
        // passed on unchanged. The typed 1 keeps both branches 16 bits wide, so the braces see no
        // narrowing from int.
        return Cmd{Cmd::CursorPosition{count() >= 1 ? param(0) : std::uint16_t{1},
                                       count() >= 2 ? param(1) : std::uint16_t{1}}};
    }

    CsiDecodeResult eraseDisplay() const {
        constexpr std::string_view invalid = "invalid erase display command: ";
        if (!none() && !only('?')) return warnSequence(invalid);
        if (count() > 1) return warnSequence(invalid);
        // The conversion decides which numbers are valid, so 22 is accepted and 4 is refused, with
        // or without the ? marker.
        const auto mode = eraseDisplayModeFromParameter(param(0));
        if (!mode) return warnSequence(invalid);
        // The marker does not change which modes are valid; it is handed on as a flag beside the
        // mode.
        return Cmd{Cmd::EraseDisplay{*mode, only('?')}};
    }

    CsiDecodeResult eraseLine() const {
        constexpr std::string_view invalid = "invalid erase line command: ";
        if (!none() && !only('?')) return warnSequence(invalid);
        // The limit must stay ahead of the cast below. EraseLineMode also has the value 4, which
        // no sequence may select, so CSI 4 K is refused here.
        if (count() > 1 || param(0) > 2) return warnSequence(invalid);
        return Cmd{Cmd::EraseLine{static_cast<EraseLineMode>(param(0)), only('?')}};
    }

    CsiDecodeResult tabulationControl() const {
        constexpr std::string_view invalid = "invalid cursor tabulation control: ";
        // Two or more intermediates get their own text; a single unknown one falls through to the
        // invalid text further down.
        if (marks_.size() >= 2) {
            return warnIntermediates("ignoring unimplemented CSI W with intermediates: ");
        }
        if (only('?')) {
            // The 5 has to be written out, so CSI ? W is refused. The marker changes its meaning:
            // CSI ? 5 W resets the stops to every 8 columns, while CSI 5 W clears them all.
            if (count() == 1 && param(0) == 5) return Cmd{Cmd::TabResetEvery8{}};
            return warnSequence(invalid);
        }
        // The ? form has returned by now, so a remaining intermediate is one this final does not
        // know.
        if (!none() || count() > 1) return warnSequence(invalid);
        switch (param(0)) {
            case 0:
                return Cmd{Cmd::TabSet{}};
            case 2:
                return Cmd{Cmd::TabClearAtCursor{}};
            case 5:
                return Cmd{Cmd::TabClearAll{}};
            default:
                return warnSequence(invalid);
        }
    }

    // The marker alone selects the kind. Parameters are not checked, so CSI 5 c is still a primary
    // request; they matter only as the key of the warning.
    CsiDecodeResult deviceAttributes() const {
        if (none()) return Cmd{Cmd::DeviceAttributes{DeviceAttributesKind::primary}};
        if (only('>')) return Cmd{Cmd::DeviceAttributes{DeviceAttributesKind::secondary}};
        if (only('=')) return Cmd{Cmd::DeviceAttributes{DeviceAttributesKind::tertiary}};
        return warnOnce(warnSequence("invalid device attributes command: "), param(0));
    }

    CsiDecodeResult tabClear() const {
        if (!none()) return warnIntermediates("ignoring unimplemented CSI g with intermediates: ");
        if (count() > 1) return warnSequence("invalid tab clear command: ");
        const std::uint16_t mode = param(0);
        if (mode == 0) return Cmd{Cmd::TabClearAtCursor{}};
        if (mode == 3) return Cmd{Cmd::TabClearAll{}};
        // Unknown modes are split by whether they fit in a byte: CSI 7 g takes this branch and CSI
        // 300 g the one below, each with its own text and kind of follow-up.
        if (mode <= 255) {
            return warning("unknown tab clear mode: ", Follows::tabClearMode, mode);
        }
        return warnNumber("invalid tab clear mode: ", mode);
    }

    // The flag after the action is true for modes without a marker and false for those with ?. The
    // list goes on whole and unchecked: CSI ? 25 h becomes set, false and the list holding 25.
    // Whether a mode number is known is not decided here.
    CsiDecodeResult modes(Cmd::ModeAction action) const {
        if (none()) return Cmd{Cmd::Modes{action, true, params_}};
        if (only('?')) return Cmd{Cmd::Modes{action, false, params_}};
        return warnSequence("invalid set mode command: ");
    }

    CsiDecodeResult attributes() const {
        if (none()) return Cmd{Cmd::SetAttributes{params_}};
        if (only('>')) return modifyKeyFormat();
        if (single()) {
            // Plain char may be signed, so the cast keeps a high byte from turning into a large
            // number when it is widened.
            const auto byte = static_cast<std::uint8_t>(marks_[0]);
            return warnOnce(warnNumber("unknown CSI m with intermediate: ", byte), byte);
        }
        return warnIntermediates("ignoring unimplemented CSI m with intermediates: ");
    }

    // XTMODKEYS: only CSI > 4 ; 2 m turns modifyOtherKeys level 2 on; the other accepted
    // forms turn it off.
    CsiDecodeResult modifyKeyFormat() const {
        // Resources 0, 1, 2 and 4 are accepted with at most one value after them. CSI > 4 ; 2 m
        // gives true; CSI > 4 m, CSI > 4 ; 1 m and CSI > 1 ; 2 m give false; CSI > 3 m is refused.
        if (count() == 0) return Cmd{Cmd::ModifyOtherKeys{false}};
        const std::uint16_t resource = param(0);
        if (count() > 2 || resource == 3 || resource > 4) {
            return warnSequence("invalid setModifyKeyFormat: ");
        }
        return Cmd{Cmd::ModifyOtherKeys{resource == 4 && count() == 2 && param(1) == 2}};
    }

    CsiDecodeResult statusReport() const {
        constexpr std::string_view invalid = "invalid device status report command: ";
        if (none()) {
            // The parameter must be present, so a bare CSI n is refused rather than given a
            // default.
            if (count() == 1 && (param(0) == 5 || param(0) == 6)) {
                return Cmd{Cmd::DeviceStatusReport{param(0)}};
            }
            return warnSequence(invalid);
        }
        // Reading the first intermediate is valid because the empty case has returned above.
        if (marks_[0] == '?') {
            if (marks_.size() > 1) return warnSequence("invalid set mode command: ");
            const std::uint16_t request = param(0);
            if (count() == 1 && (request == 6 || request == 996 || request == 998)) {
                // The top bit marks the request as private, so one 16-bit field tells CSI 6 n (6)
                // from CSI ? 6 n (0x8006). The accepted numbers are all below 0x8000, so the bit
                // does not collide with them. The OR yields an int, hence the cast.
                return Cmd{Cmd::DeviceStatusReport{static_cast<std::uint16_t>(0x8000 | request)}};
            }
            return warnSequence(invalid);
        }
        // Parameters are ignored: this form turns the setting off whatever follows the marker.
        if (only('>')) return Cmd{Cmd::ModifyOtherKeys{false}};
        if (single()) {
            return warnNumber("unknown CSI n with intermediate: ",
                              static_cast<std::uint8_t>(marks_[0]));
        }
        return warnIntermediates("ignoring unimplemented CSI n with intermediates: ");
    }

    CsiDecodeResult finalP() const {
        // The flag is true without the ? marker, in line with modes: CSI 4 $ p asks for mode 4
        // with true, CSI ? 25 $ p for mode 25 with false.
        if (only('$') || marks_ == "?$") {
            if (count() != 1) return warnSequence("invalid DECRQM command: ");
            return Cmd{Cmd::RequestMode{param(0), only('$')}};
        }
        if (only('!')) {
            if (count() != 0) return warnSequence("invalid DECSTR command: ");
            return Cmd{Cmd::SoftReset{}};
        }
        return warnIntermediates("ignoring unimplemented CSI p with intermediates: ");
    }

    CsiDecodeResult finalQ() const {
        if (only(' ')) {
            if (count() > 1) return warnSequence("invalid set cursor style command: ");
            // Checked at full width before the cast to a byte; otherwise 256 would wrap to 0 and
            // pass as a valid style.
            if (param(0) > 6) return warnNumber("invalid cursor style value: ", param(0));
            return Cmd{Cmd::SetCursorStyle{static_cast<std::uint8_t>(param(0))}};
        }
        if (only('"')) {
            if (count() > 1 || param(0) > 2) {
                return warnSequence("invalid set protected mode command: ");
            }
            // Of the accepted values 0, 1 and 2 only 1 turns protection on; the other two both
            // turn it off.
            return Cmd{Cmd::SetProtectedMode{param(0) == 1}};
        }
        if (only('>')) return Cmd{Cmd::ReportXtversion{}};
        if (single()) {
            return warnIntermediates("ignoring unimplemented CSI q with intermediates: ");
        }
        // Without exactly one intermediate the p family's text is logged.
        return warnIntermediates("ignoring unimplemented CSI p with intermediates: ");
    }

    CsiDecodeResult finalR() const {
        if (none()) {
            if (count() > 2) return warnSequence("invalid DECSTBM command: ");
            // Unlike the cursor position, no default of 1 is filled in for an absent margin; both
            // values go on as read. CSI 5 ; 20 r gives 5 and 20.
            return Cmd{Cmd::SetTopAndBottomMargin{param(0), param(1)}};
        }
        if (only('?')) return Cmd{Cmd::Modes{Cmd::ModeAction::restore, false, params_}};
        return unknownSIntermediates();
    }

    CsiDecodeResult finalS() const {
        if (none()) {
            // Without parameters the sequence can mean either action, depending on the terminal's
            // margin mode. The decoder has no access to that state, so the command names both and
            // leaves the choice to whoever carries it out.
            if (count() == 0) return Cmd{Cmd::SaveCursorOrResetMargins{}};
            if (count() > 2) return warnSequence("invalid DECSLRM command: ");
            return Cmd{Cmd::SetLeftAndRightMargin{param(0), param(1)}};
        }
        // Save here and restore in finalR carry the mode list in the same form as set and reset
        // with the ? marker.
        if (only('?')) return Cmd{Cmd::Modes{Cmd::ModeAction::save, false, params_}};
        if (only('>')) {
            if (count() > 1 || param(0) > 1) return warnSequence("invalid XTSHIFTESCAPE command: ");
            return Cmd{Cmd::SetShiftEscape{param(0) == 1}};
        }
        return unknownSIntermediates();
    }

    // The refusal texts r and s share (and u for an unlisted single intermediate).
    CsiDecodeResult unknownSIntermediates() const {
        if (single()) return warnSequence("unknown CSI s with intermediate: ");
        return warnSequence("ignoring unimplemented CSI s with intermediates: ");
    }

    CsiDecodeResult windowOperation() const {
        if (!none()) return warnSequence("ignoring unimplemented CSI t with intermediates: ");
        if (count() == 0) {
            CsiWarning warning = warnSequence("ignoring CSI t with no parameters: ");
            // The helpers leave the level at its default; this is the one refusal in the decoder
            // that sets it.
            warning.level = CsiWarning::Level::error;
            return warning;
        }
        const std::uint16_t operation = param(0);
        switch (operation) {
            case 8:
                if (count() > 3) return warnSequence("ignoring CSI 8 t with extra parameters: ");
                // The sizes follow the operation number in the order given: CSI 8 ; 24 ; 80 t
                // passes 24 and 80. Either may be absent, as only the upper limit is checked.
                return Cmd{Cmd::ResizeRequest{param(1), param(2)}};
            case 14:
                return sizeReport(Cmd::SizeReportKind::textAreaPixels,
                                  "ignoring CSI 14 t with extra parameters: ");
            case 16:
                return sizeReport(Cmd::SizeReportKind::cellPixels,
                                  "ignoring CSI 16 t with extra parameters: ");
            case 18:
                return sizeReport(Cmd::SizeReportKind::textAreaCells,
                                  "ignoring CSI 18 t with extra parameters: ");
            case 19:
                return sizeReport(Cmd::SizeReportKind::screenCells,
                                  "ignoring CSI 19 t with extra parameters: ");
            case 21:
                return sizeReport(Cmd::SizeReportKind::windowTitle,
                                  "ignoring CSI 21 t with extra parameters: ");
            case 22:
            case 23:
                // The title stack is not kept: the well-formed push and pop do nothing.
                if ((count() == 2 || count() == 3) && (param(1) == 0 || param(1) == 2)) {
                    return std::monostate{};
                }
                // The operation is the key, so 22 and 23 are told apart although they share a
                // text.
                return warnOnce(warnSequence("ignoring CSI 22/23 t with extra parameters: "),
                                operation);
            default:
                return warnOnce(warnSequence("ignoring CSI t with unimplemented parameter: "),
                                operation);
        }
    }

    CsiDecodeResult sizeReport(Cmd::SizeReportKind kind, std::string_view extraText) const {
        // The operation number is itself the first parameter, so exactly one means that nothing
        // follows it.
        if (count() != 1) return warnSequence(extraText);
        return Cmd{Cmd::SizeReport{kind}};
    }

    CsiDecodeResult finalU() const {
        // Parameters are not checked for this form or for the query below.
        if (none()) return Cmd{Cmd::RestoreCursor{}};
        if (only('?')) return Cmd{Cmd::KittyKeyboardQuery{}};
        if (only('=')) {
            const std::uint16_t flags = param(0);
            // The default of 1 covers an absent mode only: CSI = 5 u sets flags 5 with mode 1,
            // while CSI = 5 ; 0 u is refused by the range check. Parameters after the second are
            // ignored.
            const std::uint16_t mode = count() >= 2 ? param(1) : 1;
            // The flags fill five bits, so 31 is the highest value. Both ranges are checked before
            // the casts, which would otherwise cut off high bits or produce a mode outside 1 to 3.
            if (flags > 31 || mode < 1 || mode > 3) {
                return warnSequence("invalid setKittyKeyboard command: ");
            }
            return Cmd{Cmd::KittyKeyboardSet{static_cast<std::uint8_t>(flags),
                                             static_cast<Cmd::KittyKeyboardSetMode>(mode)}};
        }
        if (only('>')) {
            // A count other than one is not refused but pushes 0: CSI > u and CSI > 1 ; 2 u both
            // do so. Only a single parameter has its range checked.
            if (count() != 1) return Cmd{Cmd::KittyKeyboardPush{0}};
            if (param(0) > 31) return warnSequence("invalid pushKittyKeyboard command: ");
            return Cmd{Cmd::KittyKeyboardPush{static_cast<std::uint8_t>(param(0))}};
        }
        if (only('<')) {
            // The number to pop is taken only from a lone parameter: CSI < 3 u pops 3, and both
            // CSI < u and CSI < 3 ; 4 u pop 1. An explicit 0 is passed on as 0.
            return Cmd{Cmd::KittyKeyboardPop{count() == 1 ? param(0) : std::uint16_t{1}}};
        }
        if (single()) return warnSequence("unknown CSI s with intermediate: ");
        return warnSequence("ignoring unimplemented CSI u: ");
    }

    CsiDecodeResult checksum() const {
        if (only('#')) {
            if (count() > 1) return warnSequence("invalid XTCHECKSUM command: ");
            // Higher bits are dropped instead of refused, so 33 selects the same as 1. The mask
            // also makes the value fit the byte.
            return Cmd{Cmd::SelectChecksumExtension{static_cast<std::uint8_t>(param(0) & 31)}};
        }
        if (only('*')) {
            if (count() > 6) return warnSequence("invalid DECRQCRA command: ");
            // Pid ; Pp ; Pt ; Pl ; Pb ; Pr, the page Pp unused.
            return Cmd{Cmd::RectangleChecksum{param(0), param(2), param(3), param(4), param(5)}};
        }
        return warnSequence("ignoring unimplemented CSI y: ");
    }

    CsiDecodeResult finalBrace() const {
        if (only('\'')) {
            const auto n = countParameter();
            if (!n) return warnSequence("invalid DECIC command: ");
            return Cmd{Cmd::InsertColumns{atLeastOne(*n)}};
        }
        // The parameter has no default here; CSI $ } and values above 1 fall through to the
        // general warning.
        if (only('$') && count() == 1 && param(0) <= 1) {
            return Cmd{Cmd::SelectActiveStatusDisplay{param(0) == 1}};
        }
        return warnSequence("unimplemented CSI callback: ");
    }

    CsiDecodeResult finalTilde() const {
        if (only('\'')) {
            const auto n = countParameter();
            if (!n) return warnSequence("invalid DECDC command: ");
            return Cmd{Cmd::DeleteColumns{atLeastOne(*n)}};
        }
        // The same text as for a final the switch does not know, so other uses of ~ are logged
        // like an unknown sequence.
        return warnSequence("unimplemented CSI action: ");
    }

    const CsiSequence& csi_;
    const CsiParameters& params_;
    // A view of the intermediates taken once in the constructor, since the methods compare it
    // repeatedly.
    std::string_view marks_;
};

}  // namespace

CsiDecodeResult decodeCsi(const CsiSequence& csi) {
    return Decoding(csi).run();
}

}  // namespace zaririrovi
