#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "apc/ApcHandler.h"
#include "apc/KittyCommand.h"
#include "apc/KittyResponse.h"
#include "base/CoreError.h"
#include "base/LogOnceSet.h"
#include "osc/OscCommand.h"
#include "parser/CsiCommand.h"
#include "parser/CsiSequence.h"
#include "parser/Mode.h"
#include "parser/PaletteSgrScan.h"
#include "parser/Parser.h"
#include "screen/Charset.h"
#include "stream/ClipboardGrants.h"
#include "stream/DcsState.h"
#include "stream/StreamHost.h"

namespace zaririrovi {

class Terminal;
class PendingClipboardWrite;

// Carries out the actions of a terminal's byte stream on its Terminal: prints, C0 and C1
// controls, ESC, CSI, OSC, DCS and APC sequences. It is also the stream's only way out: every
// reply and notification leaves through the host slots. A failed terminal operation never stops
// the stream: it is logged and recorded in errorFlag, and the next action runs.
class TerminalStreamHandler final {
public:
    static constexpr size_t maxTerminalName = 128;
    static constexpr uint64_t defaultKittyClipboardLimit = 0x4000000;
    static constexpr size_t maxAnswerback = 255;

    explicit TerminalStreamHandler(Terminal& terminal) noexcept;
    ~TerminalStreamHandler();
    TerminalStreamHandler(const TerminalStreamHandler&) = delete;
    TerminalStreamHandler& operator=(const TerminalStreamHandler&) = delete;

    // The parser whose actions reach this handler; a DCS unhook reads from its state whether
    // the string was terminated or cancelled. Without one every unhook counts as cancelled.
    void attachParser(const Parser& parser) noexcept { parser_ = &parser; }

    Terminal& terminal() noexcept { return *terminal_; }

    // The name answered for XTGETTCAP TN; InvalidValue for more than maxTerminalName bytes.
    Status setTerminalName(std::string_view name) noexcept;
    std::string_view terminalName() const noexcept { return {terminalName_, terminalNameLength_}; }

    StreamHost host;
    DcsState dcs;
    // The APC string in progress and the APC settings (StreamApc.cpp).
    ApcHandler apc;
    uint64_t kittyClipboardLimit = defaultKittyClipboardLimit;
    // Kitty clipboard protocol: remembered and one-shot grants (paste events use them too), and
    // the multi-part write in progress, dropped without a reply by discardPendingClipboardWrite.
    ClipboardGrants clipboardGrants;
    void discardPendingClipboardWrite() noexcept;
    // 1 after any stream action failed; never cleared.
    uint8_t errorFlag = 0;
    bool titleReportAllowed = false;
    bool checksumReportAllowed = false;
    // Where once-only warnings record their keys: the process-wide set (tests give their own).
    LogOnceSet* logOnce = &LogOnceSet::shared();

    // --- actions of the stream front end (TerminalStream)

    void print(uint32_t codepoint) noexcept;
    void printSlice(const uint32_t* codepoints, size_t count) noexcept;
    void printAsciiRun(const uint8_t* bytes, size_t count) noexcept;
    // The same, with `readable` bytes from `bytes` valid to read (at least `count`).
    void printAsciiRun(const uint8_t* bytes, size_t count, size_t readable) noexcept;
    // Prints the leading printable ASCII of `bytes`; returns how many bytes that was.
    size_t printAsciiText(const uint8_t* bytes, size_t count) noexcept;
    // A C0 control (below 0x80) or an 8-bit C1 control.
    void execute(uint8_t byte) noexcept;
    void ignoreDecodedC1(uint32_t codepoint) noexcept;
    // The CSI command table (StreamCsiDispatch.cpp). Shortcuts come first and go straight to
    // the operation, all without intermediates: plain SGR ('m'); and without colons CUP ('H',
    // 'f') with at most two parameters, and with at most one the cursor motions CUU, CUD, CUF,
    // CUB, CNL, CPL, CHA, VPA and CBT ('A' to 'G', 'd', 'Z'), EL ('K') of a mode up to 2 and ED
    // ('J') of a mode it knows. Every other sequence takes the decoded path.
    void csiDispatch(const CsiSequence& csi) noexcept;
    // csiDispatch for a CSI without intermediates or colons, from its final byte and parameters
    // alone: the stream's short sequences reach the shortcuts without a record written first
    // (one is made here for the decoded path).
    void plainCsiDispatch(uint8_t finalByte, const CsiParameters& parameters) noexcept;
    // plainCsiDispatch for a CSI that another follows in `bytes`, and when it is a cursor motion
    // and so is the next, the short CSIs after it as well: the motions carried out on a copy of
    // the cursor written back once, then the first short sequence that is not one. Returns the
    // bytes of `bytes` taken.
    size_t plainCsiRun(uint8_t finalByte, const CsiParameters& parameters, const uint8_t* bytes,
                       size_t n) noexcept;
    // The decoded path alone: decodeCsi, then the command carried out or its warning logged.
    // The shortcuts must leave the terminal exactly as this does (StreamCsiShortcutsTest).
    void csiDispatchDecoded(const CsiSequence& csi) noexcept;
    // Plain SGR (final 'm', no intermediates), told apart by the front end.
    void sgrDispatch(const CsiParameters& parameters) noexcept;
    // The 256-colour SGR forms alone, read whole by the front end.
    void paletteSgrDispatch(PaletteColours colours) noexcept;
    // Cells each after their own 256-colour SGR, from `bytes` on: as many as the terminal takes
    // in one step; returns the bytes taken.
    size_t paletteCellRun(const uint8_t* bytes, size_t count) noexcept;
    void escDispatch(const Parser::Esc& esc) noexcept;
    void oscDispatch(const OscCommand& command) noexcept;
    void dcsHook(const Parser::Dcs& dcs) noexcept;
    void dcsPut(uint8_t byte) noexcept;
    void dcsUnhook() noexcept;
    void apcStart() noexcept;
    void apcPut(uint8_t byte) noexcept;
    void apcPutSlice(const uint8_t* bytes, size_t count) noexcept;
    void apcEnd(bool terminated) noexcept;

    // --- C0 and ESC commands

    // LF, VT, FF: index, then carriage return when LNM is set.
    void linefeed() noexcept;
    // IND.
    void index() noexcept;
    // NEL: index, then carriage return.
    void nextLine() noexcept;
    // HT (n = 1) and CHT: n tab stops right, never past the right margin.
    void horizontalTab(uint16_t n) noexcept;
    // ENQ: the answerback text, when it is 1-255 bytes long.
    void enquiry() noexcept;
    void bell() noexcept;
    // DECALN: the screen filled with E, margins reset, cursor home.
    void decaln() noexcept;
    // RIS: the terminal reset, then the host told.
    void fullReset() noexcept;

    // --- CSI commands carried out here (StreamCsiDispatch.cpp, StreamPrint.cpp)

    // REP: the previous character printed n more times (0 counts as 1); nothing without one.
    void printRepeat(uint16_t n) noexcept;

    // --- modes and reports (StreamModesReports.cpp)

    // SM/RM (ANSI and private), XTSAVE/XTRESTORE, DECRQM, DA1/2/3, DSR, XTVERSION and the
    // colour-scheme query.
    void modeOrReport(const CsiCommand& command) noexcept;
    // OSC 72.
    void dragAndDrop(const osc::DragAndDrop& command) noexcept;
    // OSC 7501: the capability query or a status report.
    void agentStatus(const osc::ProgramStatus& command) noexcept;
    // DECSET/DECRST of one known mode with its side effects (2026: the bit and the host's
    // callback, only when it changes); returns the side effect's error.
    Status setMode(Mode mode, bool enabled) noexcept;
    // XTRESTORE of one known mode: setMode with its saved value; failures logged and flagged.
    void restoreMode(Mode mode) noexcept;
    // DECRQM for the ANSI or DEC private mode of that number.
    void reportMode(uint16_t number, bool ansi) noexcept;
    void deviceAttributes(DeviceAttributesKind kind) noexcept;
    // DSR: 5, 6, or a "?" request with bit 15 set (0x8006, 0x83E4, 0x83E6).
    void deviceStatusReport(uint16_t request) noexcept;
    void reportXtversion() noexcept;
    // What setting mode 2033 sends, and mode 2048's size report.
    void sendStatus999() noexcept;
    void sendInBandSizeReport() noexcept;

    // --- OSC commands that change terminal state (StreamOscState.cpp)

    void windowTitle(const osc::ChangeWindowTitle& command) noexcept;
    void logInvalidTitle() noexcept;
    void logIgnoredIconChange(const osc::ChangeWindowIcon& command) noexcept;
    void semanticPrompt(const osc::SemanticPrompt& command) noexcept;
    void clipboardContents(const osc::ClipboardContents& command) noexcept;
    void reportPwd(const osc::ReportPwd& command) noexcept;
    // OSC 22: an empty name is the text shape; an unknown one is logged and changes nothing.
    void mouseShape(const osc::MouseShape& command) noexcept;
    void logUnknownCursorShape(std::string_view name) noexcept;
    void colorOperation(const osc::ColorOperation& command) noexcept;
    void kittyColorProtocol(const osc::KittyColorProtocol& command) noexcept;
    void startHyperlink(const osc::HyperlinkStart& command) noexcept;
    void kittyClipboard(const osc::KittyClipboardProtocol& command) noexcept;
    // OSC 8 with an empty URI.
    void endHyperlink() noexcept;

    // --- failures

    // A terminal operation of the named action failed: errorFlag set and the warning logged.
    void actionFailed(std::string_view action, CoreError error) noexcept;
    // Checks an operation's status: false (after actionFailed) when it failed.
    bool succeeded(Status status, std::string_view action) noexcept {
        if (status.ok()) [[likely]] return true;
        actionFailed(action, status.error());
        return false;
    }

private:
    void executeC0(uint8_t byte) noexcept;
    void executeC1(uint8_t byte) noexcept;
    // The ESC table for one final byte with its intermediates.
    void escCommand(std::span<const uint8_t> intermediates, uint8_t final) noexcept;
    void designate(std::span<const uint8_t> intermediates, Charset charset) noexcept;
    void unhandledOsc(const osc::Unknown& command) noexcept;
    // A program's change of one palette entry, with the palette-changed flag the render state
    // reads (StreamOscColors.cpp).
    void setPaletteEntry(uint8_t index, ColorRgb color) noexcept;
    void resetPaletteEntry(uint8_t index) noexcept;

    Terminal* terminal_;
    const Parser* parser_ = nullptr;
    PendingClipboardWrite* pendingClipboardWrite_ = nullptr;
    void replyPendingWriteAndDiscard(uint8_t status, bool terminatedByBel) noexcept;
    char terminalName_[maxTerminalName] = {};
    uint8_t terminalNameLength_ = 0;

    // modes and reports
    void applyModes(const CsiCommand::Modes& command) noexcept;

    // APC endings (StreamApc.cpp)
    void runGlyphCommand(std::string_view command) noexcept;
    void runKittyCommand(KittyCommand& command) noexcept;
    void answerKitty(const KittyResponse& response, KittyQuiet quiet) noexcept;
    void forwardForeignApc(std::string_view bytes, bool truncated) noexcept;
};

}  // namespace zaririrovi
