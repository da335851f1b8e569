#pragma once

// The terminal commands a CSI sequence decodes into, each with its parameters already
// defaulted and checked. Counts are passed as written unless a field says otherwise: where
// the operation itself treats 0 as 1 (or as nothing), that is the operation's business.

#include <cstdint>
#include <optional>
#include <variant>

#include "parser/CsiCommandKinds.h"
#include "parser/CsiSequence.h"
#include "parser/CsiWarning.h"

namespace zaririrovi {

struct CsiCommand {
    // ICH, at least 1.
    struct InsertBlanks {
        std::uint16_t count;
        bool operator==(const InsertBlanks&) const = default;
    };
    // CUU and VPB.
    struct CursorUp {
        std::uint16_t count;
        bool operator==(const CursorUp&) const = default;
    };
    struct CursorDown {
        std::uint16_t count;
        bool operator==(const CursorDown&) const = default;
    };
    struct CursorRight {
        std::uint16_t count;
        bool operator==(const CursorRight&) const = default;
    };
    // CUB and HPB.
    struct CursorLeft {
        std::uint16_t count;
        bool operator==(const CursorLeft&) const = default;
    };
    // CNL: cursor down, then carriage return.
    struct CursorNextLine {
        std::uint16_t count;
        bool operator==(const CursorNextLine&) const = default;
    };
    // CPL: cursor up, then carriage return.
    struct CursorPrecedingLine {
        std::uint16_t count;
        bool operator==(const CursorPrecedingLine&) const = default;
    };
    // CHA and HPA; 1-based.
    struct CursorColumn {
        std::uint16_t column;
        bool operator==(const CursorColumn&) const = default;
    };
    // CUP and HVP; 1-based.
    struct CursorPosition {
        std::uint16_t row;
        std::uint16_t column;
        bool operator==(const CursorPosition&) const = default;
    };
    // CHT; 0 does nothing.
    struct HorizontalTab {
        std::uint16_t count;
        bool operator==(const HorizontalTab&) const = default;
    };
    // ED; selective erases spare protected cells.
    struct EraseDisplay {
        EraseDisplayMode mode;
        bool selective;
        bool operator==(const EraseDisplay&) const = default;
    };
    // EL.
    struct EraseLine {
        EraseLineMode mode;
        bool selective;
        bool operator==(const EraseLine&) const = default;
    };
    struct InsertLines {
        std::uint16_t count;
        bool operator==(const InsertLines&) const = default;
    };
    struct DeleteLines {
        std::uint16_t count;
        bool operator==(const DeleteLines&) const = default;
    };
    struct DeleteChars {
        std::uint16_t count;
        bool operator==(const DeleteChars&) const = default;
    };
    struct ScrollUp {
        std::uint16_t count;
        bool operator==(const ScrollUp&) const = default;
    };
    struct ScrollDown {
        std::uint16_t count;
        bool operator==(const ScrollDown&) const = default;
    };
    struct EraseChars {
        std::uint16_t count;
        bool operator==(const EraseChars&) const = default;
    };
    // CBT; 0 does nothing.
    struct CursorBackTab {
        std::uint16_t count;
        bool operator==(const CursorBackTab&) const = default;
    };
    // HPR; 0 moves nothing.
    struct CursorColumnRelative {
        std::uint16_t count;
        bool operator==(const CursorColumnRelative&) const = default;
    };
    // REP.
    struct PrintRepeat {
        std::uint16_t count;
        bool operator==(const PrintRepeat&) const = default;
    };
    // VPA; 1-based.
    struct CursorRowAbsolute {
        std::uint16_t row;
        bool operator==(const CursorRowAbsolute&) const = default;
    };
    // VPR; 0 moves nothing.
    struct CursorRowRelative {
        std::uint16_t count;
        bool operator==(const CursorRowRelative&) const = default;
    };

    // Tab stops: set at the cursor (HTS form of CTC), clear at the cursor, clear all, and one
    // every 8 columns (DECST8C).
    struct TabSet {
        bool operator==(const TabSet&) const = default;
    };
    struct TabClearAtCursor {
        bool operator==(const TabClearAtCursor&) const = default;
    };
    struct TabClearAll {
        bool operator==(const TabClearAll&) const = default;
    };
    struct TabResetEvery8 {
        bool operator==(const TabResetEvery8&) const = default;
    };

    struct DeviceAttributes {
        DeviceAttributesKind kind;
        bool operator==(const DeviceAttributes&) const = default;
    };

    // SM/RM, DECSET/DECRST, XTSAVE and XTRESTORE: every parameter is a mode number, looked up
    // one by one in the mode table by whoever carries the command out.
    enum class ModeAction : std::uint8_t { set, reset, save, restore };
    struct Modes {
        ModeAction action;
        bool ansi;  // SM/RM without "?": the ANSI modes
        CsiParameters numbers;
        // The lookup key of number i: the number, with bit 15 set for an ANSI mode; none for a
        // number of 0x8000 or more, which is never a mode.
        std::optional<std::uint16_t> modeKey(std::size_t i) const;
        // The warning for number i when the mode table does not know it: "unimplemented
        // mode: " (once-only, keyed like the lookup), "unimplemented save mode: " or
        // "unimplemented restore mode: ", each followed by the number as written.
        CsiWarning unknownModeWarning(std::size_t i) const;
        bool operator==(const Modes&) const = default;
    };

    // SGR: the parameters and separators as received, walked by SgrParser.
    struct SetAttributes {
        CsiParameters parameters;
        bool operator==(const SetAttributes&) const = default;
    };

    // XTMODKEYS and CSI > n: modifyOtherKeys level 2 on or off.
    struct ModifyOtherKeys {
        bool level2;
        bool operator==(const ModifyOtherKeys&) const = default;
    };

    // DSR: 5, 6, or a "?" request with bit 15 set (0x8006, 0x83E4, 0x83E6).
    struct DeviceStatusReport {
        std::uint16_t request;
        bool operator==(const DeviceStatusReport&) const = default;
    };

    // DECRQM, for the ANSI or the DEC private mode of that number.
    struct RequestMode {
        std::uint16_t number;
        bool ansi;
        bool operator==(const RequestMode&) const = default;
    };

    // DECSTR.
    struct SoftReset {
        bool operator==(const SoftReset&) const = default;
    };
    // DECSCUSR, 0-6.
    struct SetCursorStyle {
        std::uint8_t style;
        bool operator==(const SetCursorStyle&) const = default;
    };
    // DECSCA.
    struct SetProtectedMode {
        bool on;
        bool operator==(const SetProtectedMode&) const = default;
    };
    // XTVERSION.
    struct ReportXtversion {
        bool operator==(const ReportXtversion&) const = default;
    };
    // DECSTBM; 1-based, 0 means the default.
    struct SetTopAndBottomMargin {
        std::uint16_t top;
        std::uint16_t bottom;
        bool operator==(const SetTopAndBottomMargin&) const = default;
    };
    // DECSLRM; 1-based, 0 means the default.
    struct SetLeftAndRightMargin {
        std::uint16_t left;
        std::uint16_t right;
        bool operator==(const SetLeftAndRightMargin&) const = default;
    };
    // CSI s without parameters: DECSC, or a reset of the left/right margins under DECLRMM.
    struct SaveCursorOrResetMargins {
        bool operator==(const SaveCursorOrResetMargins&) const = default;
    };
    // XTSHIFTESCAPE.
    struct SetShiftEscape {
        bool value;
        bool operator==(const SetShiftEscape&) const = default;
    };

    // CSI 8 t: the host is asked for a new size; 0 where a parameter was absent.
    struct ResizeRequest {
        std::uint16_t rows;
        std::uint16_t columns;
        bool operator==(const ResizeRequest&) const = default;
    };
    // CSI 14, 16, 18, 19 and 21 t.
    enum class SizeReportKind : std::uint8_t {
        textAreaPixels = 0,
        cellPixels = 1,
        textAreaCells = 2,
        screenCells = 3,
        windowTitle = 4,
    };
    struct SizeReport {
        SizeReportKind kind;
        bool operator==(const SizeReport&) const = default;
    };

    // SCORC.
    struct RestoreCursor {
        bool operator==(const RestoreCursor&) const = default;
    };

    // Kitty keyboard protocol flags.
    enum class KittyKeyboardSetMode : std::uint8_t { replace = 1, add = 2, remove = 3 };
    struct KittyKeyboardQuery {
        bool operator==(const KittyKeyboardQuery&) const = default;
    };
    struct KittyKeyboardSet {
        std::uint8_t flags;  // 0-31
        KittyKeyboardSetMode mode;
        bool operator==(const KittyKeyboardSet&) const = default;
    };
    struct KittyKeyboardPush {
        std::uint8_t flags;  // 0-31
        bool operator==(const KittyKeyboardPush&) const = default;
    };
    struct KittyKeyboardPop {
        std::uint16_t count;
        bool operator==(const KittyKeyboardPop&) const = default;
    };

    // XTCHECKSUM: the five-bit checksum extension.
    struct SelectChecksumExtension {
        std::uint8_t extension;
        bool operator==(const SelectChecksumExtension&) const = default;
    };
    // DECRQCRA; 0 where a parameter was absent (the page parameter is not kept).
    struct RectangleChecksum {
        std::uint16_t id;
        std::uint16_t top;
        std::uint16_t left;
        std::uint16_t bottom;
        std::uint16_t right;
        bool operator==(const RectangleChecksum&) const = default;
    };

    // DECIC and DECDC, at least 1.
    struct InsertColumns {
        std::uint16_t count;
        bool operator==(const InsertColumns&) const = default;
    };
    struct DeleteColumns {
        std::uint16_t count;
        bool operator==(const DeleteColumns&) const = default;
    };
    // DECSASD: the status line (true) or the main display.
    struct SelectActiveStatusDisplay {
        bool statusLine;
        bool operator==(const SelectActiveStatusDisplay&) const = default;
    };

    using Value =
        std::variant<InsertBlanks, CursorUp, CursorDown, CursorRight, CursorLeft, CursorNextLine,
                     CursorPrecedingLine, CursorColumn, CursorPosition, HorizontalTab, EraseDisplay,
                     EraseLine, InsertLines, DeleteLines, DeleteChars, ScrollUp, ScrollDown,
                     EraseChars, CursorBackTab, CursorColumnRelative, PrintRepeat,
                     CursorRowAbsolute, CursorRowRelative, TabSet, TabClearAtCursor, TabClearAll,
                     TabResetEvery8, DeviceAttributes, Modes, SetAttributes, ModifyOtherKeys,
                     DeviceStatusReport, RequestMode, SoftReset, SetCursorStyle, SetProtectedMode,
                     ReportXtversion, SetTopAndBottomMargin, SetLeftAndRightMargin,
                     SaveCursorOrResetMargins, SetShiftEscape, ResizeRequest, SizeReport,
                     RestoreCursor, KittyKeyboardQuery, KittyKeyboardSet, KittyKeyboardPush,
                     KittyKeyboardPop, SelectChecksumExtension, RectangleChecksum, InsertColumns,
                     DeleteColumns, SelectActiveStatusDisplay>;

    Value value;

    bool operator==(const CsiCommand&) const = default;
};

}  // namespace zaririrovi
