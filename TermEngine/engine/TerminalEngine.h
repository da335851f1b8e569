#pragma once

#include <atomic>

#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "TermEngine/capture/SessionCaptures.h"
#include "TermEngine/core/EngineCore.h"
#include "TermEngine/engine/EngineEvent.h"
#include "TermEngine/exclusions/OutputExclusions.h"
#include "TermEngine/folds/AutoFoldPolicy.h"
#include "TermEngine/folds/CommandFolds.h"
#include "TermEngine/folds/FoldState.h"
#include "TermEngine/folds/FoldSummary.h"
#include "TermEngine/folds/ViewRow.h"
#include "TermEngine/frame/RowCapture.h"
#include "TermEngine/keyboard/InputPort.h"
#include "TermEngine/keyboard/KeyInput.h"
#include "TermEngine/links/TerminalLink.h"
#include "TermEngine/memory/MemoryUsage.h"
#include "TermEngine/output/OutputText.h"
#include "TermEngine/paths/PathDetector.h"
#include "TermEngine/paths/TerminalPath.h"
#include "TermEngine/roles/PromptCommandLine.h"
#include "TermEngine/screen/ScreenText.h"
#include "TermEngine/screenshot/ScreenshotMode.h"
#include "TermEngine/snapshot/SessionSnapshots.h"
#include "TermEngine/theme/TerminalTheme.h"
#include "TermFrame/frame/FrameSource.h"
#include "TermFrame/frame/FrameVisitor.h"
#include "TermText/bidi/BidiLayout.h"
#include "common/Locked.h"
#include "zaririrovi.h"

namespace TermEngine {

class MouseReporter;
class SelectionController;
class TerminalSearch;

// The terminal of one pane and the only door to a core terminal. It owns the core terminal and
// its helper objects, serialises every touch of them behind one lock, feeds program output into
// the terminal, turns what the terminal reports into Events and hands every byte meant for the
// program to its session through writeToPTY / admitInputToPTY.
//
// Invariants: the core is touched only with `lock_` held; each public operation takes it once
// (the lock is not re-entrant, so onEvent and writeToPTY, which run under it while output is
// fed, must never call back into the engine). Lock order: the engine lock first, other boxes
// after it. Tracked pins the engine owns are freed before the terminal.
class TerminalEngine final : public FrameSource,
                             private InputPort,
                             public std::enable_shared_from_this<TerminalEngine> {
  public:
    using Bytes = std::span<const std::uint8_t>;
    using Event = TermEngine::Event;

    using EngineError = TermEngine::EngineError;

    // Bytes the core writes towards the program, collected instead of sent while a command is
    // encoded for insertion.
    struct InputCapture {
        std::string bytes;
        bool overflowed = false;
    };

    // A capture keeps at most this many bytes.
    static constexpr std::size_t kInputCaptureLimit = 1'048'576;
    // Clipboard data the core accepts from the program at most.
    static constexpr std::uint64_t kClipboardByteLimit = 1'048'576;
    // A command line offered for insertion at most.
    static constexpr std::size_t kCommandInsertionLimit = 65'536;
    // A key encodes to at most this many bytes.
    static constexpr std::size_t kKeyOutputCapacity = 128;
    // Scrollback limits the sessions pass.
    static constexpr std::int64_t kPaneScrollbackBytes = 67'108'864;
    static constexpr std::int64_t kTmuxPaneScrollbackBytes = 1'048'576;

    TerminalEngine(std::uint16_t columns, std::uint16_t rows, std::int64_t maxScrollbackBytes);
    ~TerminalEngine() override = default;
    TerminalEngine(const TerminalEngine&) = delete;
    TerminalEngine& operator=(const TerminalEngine&) = delete;

    // Session links. Set by the session before output flows; writeToPTY and onEvent are called
    // with the engine lock held while output is fed.
    std::function<void(Bytes)> writeToPTY;
    // Replies to the program's queries, made while its output is fed; the transport may drop
    // them while earlier ones wait unread. Falls back to writeToPTY.
    std::function<void(Bytes)> replyToPTY;
    std::function<bool(Bytes)> admitInputToPTY;
    std::function<void()> onInputAttempt;
    std::function<void(const Event&)> onEvent;

    // ---- Output ----
    void feedOutput(Bytes bytes);
    // The command whose output is being fed, numbered from 1 as the shell marks commands'
    // output starting; 0 outside a command's output (or where the shell marks none).
    std::uint64_t commandOutputNumber() const;
    // Every command up to this number has ended: its end mark, or the next prompt's, was fed.
    std::uint64_t commandsEndedThrough() const;
    void feedOutputText(std::string_view text);
    // Puts the terminal back into a neutral state before a new shell starts in the same pane.
    void resetForRelaunch();

    // ---- Viewport and size ----
    void resize(std::uint16_t columns, std::uint16_t rows, std::uint32_t cellWidth,
                std::uint32_t cellHeight);
    // Negative deltas move towards older output. False when the core refused to move the
    // viewport; it stays where it was then.
    bool scroll(std::int64_t delta);
    bool scrollToBottom();

    // ---- Session links ----
    // All-or-nothing admission of bytes by the transport (falls back to writeToPTY).
    bool admitInput(Bytes bytes) override;
    std::string currentTitle() const;
    std::string currentWorkingDirectory() const;

    // ---- Keyboard and text input ----
    bool send(const KeyInput& key);
    bool insertText(std::string_view text);
    bool paste(std::string_view text, bool allowUnsafe);
    bool insertCommand(std::string_view command);
    bool canInsertCommand(std::string_view command) const;

    // ---- Memory, compression, focus ----
    MemoryUsage memoryUsage() const;
    // One compression step when the content changed since the last completed pass; true while
    // more work remains.
    bool compressScrollback();
    // The same, but only when nothing changed since the previous call.
    bool compressScrollbackIfIdle();
    // Tells the program (when it asked for focus reports) that its view gained or lost the
    // keyboard; a state it already heard is not sent again, so focus that several roads
    // report (the pane, the window) reaches it once per change.
    void reportFocus(bool focused);
    // Rows of scrollback kept at most (absent: no row limit; negative counts as 0). False when
    // the core refused the limit; the old one holds then.
    bool setScrollbackRowLimit(std::optional<std::int64_t> rows);

    // ---- Mouse and screen queries ----
    // Requires the engine to be owned by a shared_ptr. Throws EngineError.
    std::unique_ptr<MouseReporter> makeMouseReporter();
    bool isMouseReportingActive() const;
    bool isAlternateScreenActive() const;
    // Clears screen and scrollback as if the program had, then sends one form feed so the shell
    // redraws its prompt. False (and nothing sent) while the alternate screen is active.
    bool clearScreen();
    // The text of each row of the active area, trailing spaces removed; rows of excluded output
    // (all rows while exclusions cannot be resolved) are empty.
    std::vector<std::string> viewportLines() const;
    // The text of one screen row (scrollback included), cell by cell.
    std::string screenRowText(std::int64_t row, std::uint32_t columns, bool trimTrailing) const;

    // ---- Frames ----
    // Walks one frame into the visitor; false (after only the search spans) when nothing
    // changed and force is off. Called from one render queue at a time; the rows and cells are
    // walked without the engine lock. `search` is the pane's active search, whose highlight
    // spans the visitor receives (none without one, or with a search of another engine).
    bool visitFrame(FrameVisitor& visitor, bool force, ViewportSearch* search) override;
    // The walk without a search.
    bool visitFrame(FrameVisitor& visitor, bool force = false) override;
    void redrawCursor() override { cursorRedraw_.store(true, std::memory_order_relaxed); }
    // The frame source's view of the folds and captures below.
    std::optional<StickyCommand> stickyCommand() override { return folds_.stickyCommand(); }
    std::optional<CaptureResult> captureFrame(FrameVisitor& visitor, std::int64_t maxRows) override {
        return captures_.captureFrame(visitor, maxRows);
    }

    // ---- Bidirectional text ----
    bool bidiEnabled() const;
    void setBidiEnabled(bool enabled);
    // The map of a viewport row in the last completed frame.
    std::optional<BidiRowMap> bidiRowMap(int row) const;
    // The logical column drawn at a visual column of a viewport row, and whether it is in a
    // right-to-left run; the column itself and false without a map.
    std::pair<int, bool> bidiLogicalColumn(int column, int row) const;

    // ---- Feature objects over the same core and lock ----
    TerminalTheme& theme() { return theme_; }
    SessionSnapshots& snapshots() { return snapshots_; }
    CommandFolds& folds() { return folds_; }
    const CommandFolds& folds() const { return folds_; }
    OutputExclusions& exclusions() { return exclusions_; }
    const OutputExclusions& exclusions() const { return exclusions_; }
    ScreenshotMode& screenshot() { return screenshot_; }
    const ScreenshotMode& screenshot() const { return screenshot_; }
    SessionCaptures& captures() { return captures_; }
    OutputText& outputText() { return outputText_; }
    ScreenText& screenText() { return screenText_; }
    const ScreenText& screenText() const { return screenText_; }
    PromptCommandLine& commandLine() { return commandLine_; }

    // ==== Mouse selection ====
    // The selection lives in the terminal (drawn by the renderer, read by copy). Each call takes
    // the engine lock once.
    // One per terminal view. Requires the engine to be owned by a shared_ptr. Throws EngineError
    // (-1) when the core objects cannot be made.
    std::unique_ptr<SelectionController> makeSelectionController();
    // The pane's scrollback search. Requires the engine to be owned by a shared_ptr. Throws
    // EngineError with the core's code when the search cannot be made.
    std::unique_ptr<TerminalSearch> makeSearch();
    bool hasSelection() const;
    // False when the core kept the selection.
    bool clearSelection();
    // From the first to the last non-blank cell, scrollback included; a blank screen (or a
    // selection the core refused) leaves the selection as it was and gives false.
    bool selectAll();
    // The selected text; absent without a selection, or when it touches excluded output or
    // exclusions cannot be resolved.
    std::optional<std::string> selectionText();
    // ==== End of mouse selection ====

    // ---- Links and file paths ----
    // Coordinates are view coordinates; cells resolve as gridRef resolves them, so rows hidden by
    // folds, summary rows and rows of excluded output yield nothing.

    // The explicit hyperlink under the cell, else a URL written in the row that covers it.
    std::optional<TerminalLink> link(std::int64_t column, std::int64_t viewRow);
    // The existing file or directory named by the text under the cell, resolved against the
    // working directory and the home directory. Only the reading of the row takes the engine
    // lock; the existence checks run afterwards on the caller's thread.
    std::optional<TerminalPath> path(
        std::int64_t column, std::int64_t viewRow,
        const std::optional<std::string>& workingDirectory, const std::string& homeDirectory,
        const PathDetector::FileExists& fileExists = PathDetector::defaultFileExists);

  private:
    friend struct CoreCallbacks;
    // Lets tests read lock-held state (the scroll position) they cannot see otherwise.
    friend struct TerminalEngineTestAccess;

    template <typename Body>
    decltype(auto) locked(Body&& body) const {
        return core_.locked(std::forward<Body>(body));
    }

    // Everything below runs with the lock held.
    void installCoreCallbacks();
    // Sets an option the terminal cannot work without; throws EngineError when the core refuses.
    void setCoreOption(TesseltTerminalOption option, const void* value);
    void feedLocked(const std::uint8_t* bytes, std::size_t length);
    void writeCore(std::string_view bytes);
    void handleCoreWrite(const std::uint8_t* bytes, std::size_t length);
    // The unsolicited colour-scheme report, sent while the program has mode 2031 on. Lock held.
    void reportColorSchemeChange(ColorScheme scheme);
    void publish(Event::Payload payload);
    void handleSemanticMark(const TesseltSemanticPrompt& mark);
    std::optional<std::string> encodeKey(const KeyInput& key) override;
    TesseltResult pasteThroughCore(std::string_view text, bool allowUnsafe);
    bool canInsertCommandLocked(std::string_view command) const override;
    std::optional<std::string> encodeCommandForInsertion(std::string_view command) override;
    bool compressIfChanged();

    // Frames and bidirectional rows.
    struct PreparedFrame;
    PreparedFrame prepareFrame(TerminalSearch* search);
    // After a frame is walked; when the core cannot, the next frame is drawn in full.
    void clearRenderStateDirty();
    CapturedRow captureRow(std::uint16_t row, std::optional<std::uint64_t> rowWord,
                           bool isWrapContinuation, bool dirty, int exceptRow,
                           RGB defaultForeground, const TesseltColorRgb* palette,
                           bool detectRTL);
    void emitRow(FrameVisitor& visitor, const RowDescriptor& row, const BidiRowMap* map,
                 std::size_t cellsFrom, std::size_t cellsTo);
    void resetBidiRows(std::size_t count);
    void setBidiRow(std::size_t row, std::optional<BidiRowMap> map, bool hasRTL);
    // Some row of the last frame was laid out right to left (or holds a map).
    bool bidiRowsLaidOut() const;
    void publishBidiMaps();
    void visitFoldedFrame(FrameHeader header, const TesseltRenderStateColors& colors,
                          std::vector<ViewRow> rows, FrameVisitor& visitor);
    // Links (lock held).
    std::optional<std::string> hyperlinkURI(std::int64_t column, std::int64_t viewRow);
    std::optional<TerminalLink> detectedLink(std::int64_t column, std::int64_t viewRow,
                                             std::int64_t columns);
    // The core's callback for unrecognized sequences (user data: the engine); hands them to the
    // prompt's command line. Runs inside tesselt_terminal_vt_write, so with the lock held.
    static void receiveUnrecognizedSequence(TesseltTerminal terminal, void* userData,
                                            const TesseltUnrecognizedSequence* sequence);

    // Declared first, so it goes last: every other member may still name core objects.
    EngineCore core_;
    OutputExclusions exclusions_{core_};
    CommandFolds folds_{core_, exclusions_};
    ScreenshotMode screenshot_{core_, folds_, exclusions_};
    TerminalTheme theme_{core_, [this](ColorScheme scheme) { reportColorSchemeChange(scheme); }};
    SessionSnapshots snapshots_{core_, exclusions_};
    SessionCaptures captures_{core_, folds_, exclusions_};
    OutputText outputText_{core_, folds_, exclusions_};
    ScreenText screenText_{core_, folds_, exclusions_};
    PromptCommandLine commandLine_{core_, folds_, *this,
                                   &TerminalEngine::receiveUnrecognizedSequence};
    std::int64_t lastCompressedActivity_ = -1;
    std::int64_t lastObservedActivity_ = -1;
    std::optional<InputCapture> inputCapture_;
    // The focus the host last told, reported or not (under the engine lock).
    std::optional<bool> focusTold_;
    // Output is being fed: what the core writes now answers the program's queries.
    bool feedingOutput_ = false;
    // Twice the number of commands whose output started, plus 1 while the last one's goes on.
    std::atomic<std::uint64_t> commandMarks_{0};

    // Frame walk state: touched only by the walk (one render queue), without the engine lock.
    // The last frame's cursor: visible, column, row, core style, blinking.
    struct CursorKey {
        bool visible = false;
        std::uint16_t x = 0;
        std::uint16_t y = 0;
        std::uint32_t style = 0;
        bool blinking = false;
        friend bool operator==(const CursorKey&, const CursorKey&) = default;
    };
    bool lastFrameFolded_ = false;
    // What the last fold-view frame showed, so an unchanged one is not drawn again.
    struct FoldViewKey {
        std::vector<ViewRow> rows;
        std::set<std::int64_t> folded;
        std::size_t outcomes = 0;
        ScreenshotState screenshot;
        friend bool operator==(const FoldViewKey&, const FoldViewKey&) = default;
    };
    FoldViewKey lastFoldViewKey_;
    std::uint64_t lastRenderedOutputMaskRevision_ = 0;
    std::optional<CursorKey> lastCursor_;
    // Set by redrawCursor: the next walk is at least a partial frame.
    std::atomic<bool> cursorRedraw_{false};
    std::optional<std::pair<RGB, RGB>> lastFrameColors_;
    RowCapture capture_;
    std::vector<std::optional<BidiRowMap>> bidiMaps_;
    std::vector<bool> bidiRowState_;  // same length as bidiMaps_
    bool bidiMapsChanged_ = false;
    // Shared with the main thread, each behind its own lock (taken after the engine lock).
    mutable OmbryCommon::Locked<bool> bidiEnabledFlag_{true};
    OmbryCommon::Locked<bool> bidiSettingChanged_{false};
    mutable OmbryCommon::Locked<std::vector<std::optional<BidiRowMap>>> bidiPublished_;
};

}  // namespace TermEngine
