#pragma once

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

#include "TermEngine/core/EngineCore.h"
#include "TermEngine/engine/EngineEvent.h"
#include "TermEngine/folds/AutoFoldPolicy.h"
#include "TermEngine/folds/FoldState.h"
#include "TermEngine/folds/FoldSummary.h"
#include "TermEngine/folds/ViewRow.h"
#include "TermEngine/frame/RowCapture.h"
#include "TermEngine/keyboard/KeyInput.h"
#include "TermEngine/links/TerminalLink.h"
#include "TermEngine/memory/MemoryUsage.h"
#include "TermEngine/paths/PathDetector.h"
#include "TermEngine/paths/TerminalPath.h"
#include "TermEngine/snapshot/SessionSnapshots.h"
#include "TermEngine/theme/TerminalTheme.h"
#include "TermFrame/frame/FrameSource.h"
#include "TermFrame/frame/FrameVisitor.h"
#include "TermText/bidi/BidiLayout.h"
#include "base/Locked.h"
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
    std::function<bool(Bytes)> admitInputToPTY;
    std::function<void()> onInputAttempt;
    std::function<void(const Event&)> onEvent;

    // ---- Output ----
    void feedOutput(Bytes bytes);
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
    bool admitInput(Bytes bytes);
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
    void reportFocus(bool focused);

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

    // ---- Frames ----
    // Walks one frame into the visitor; false (after only the search spans) when nothing
    // changed and force is off. Called from one render queue at a time; the rows and cells are
    // walked without the engine lock. `search` is the pane's active search, whose highlight
    // spans the visitor receives (none without one).
    bool visitFrame(FrameVisitor& visitor, bool force, TerminalSearch* search);
    // The walk without a search: what a renderer draws.
    bool visitFrame(FrameVisitor& visitor, bool force = false) override;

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

    // ---- Command tracking ----
    // The engine clock (seconds; the monotonic clock by default). Called under the lock.
    void setAutoFoldClock(std::function<double()> clock);
    std::optional<CommandOutcome> outcome(std::int64_t promptRow) const;
    // A policy for this engine only, in place of the process-wide one.
    void setAutoFoldOverride(std::optional<AutoFoldPolicy> policy);
    std::vector<CommandBlock> commandBlocks();
    // A copy of the fold and tracking state, for inspection.
    FoldState foldStateSnapshot() const;
    // The block's cached command text, read from its input cells (and cached) when missing.
    std::string blockCommandText(std::int64_t promptRow, std::int64_t outputStart);

    // ---- Screenshot mode ----
    // View rows are those of the last frame. Operations on hidden parts return false (or 0)
    // while the mode is off or a review is pending.
    void setScreenshotMode(bool on);
    bool screenshotModeOn() const;
    // On, and what it shows cannot be trusted (hidden parts thrown away, exclusions unresolved).
    bool screenshotNeedsReview();
    // Absent unless on, reviewed and resolvable; captures compare it before and after.
    std::optional<std::uint64_t> screenshotRevision();
    std::uint64_t screenshotGridRevision() const;
    bool screenshotAnonymizesPrompts() const;
    void setScreenshotAnonymizesPrompts(bool anonymize);
    std::int64_t screenshotTopInsetRows() const;
    void setScreenshotTopInsetRows(std::int64_t rows);
    TermPrivacy::ScreenshotRedaction screenshotRedaction() const;
    void configureScreenshot(const TermPrivacy::ScreenshotRedaction& redaction);
    std::int64_t screenshotHiddenPartCount() const;
    bool toggleScreenshotHidden(ScreenshotHiddenPart part, std::int64_t viewRow);
    bool showOnlyScreenshotBlock(std::int64_t viewRow);
    void showAllScreenshotBlocks();
    // Hides every older block whose typed command contains the text (any letter case).
    std::int64_t hideScreenshotBlocks(std::string_view matching);

    // ---- Excluded outputs and text handed out ----
    // Excludes the last finished command's output from the pane, captures and sharing. The
    // caller passes the grid revision it read when it decided and the command it means; any
    // mismatch leaves the exclusions unresolvable (see hasUnresolvedOutputExclusion).
    void excludeLastOutput(std::uint64_t gridRevision, std::string_view command);
    bool hasUnresolvedOutputExclusion();
    std::uint64_t outputMaskRevision() const;
    // The output of the command whose output holds the cell.
    std::optional<std::string> commandOutput(std::int64_t column, std::int64_t viewRow);
    // The last finished command's output, when its typed command is exactly `command`.
    std::optional<std::string> lastCommandOutput(std::string_view command);
    // Whether the last finished command's output shows a secret; `condition` runs first, under
    // the same lock.
    bool lastOutputContainsSecret(const std::function<bool()>& condition);

    // ---- Folds and the fold view ----
    // View rows index the rows of the last frame; while the fold view is not in effect view row
    // i is row i of the core's viewport. The fold operations do nothing (false, absent) in
    // screenshot mode, on the alternate screen or while the program reports the mouse.
    // Whether the fold view is in effect (a block folded or screenshot mode on, primary screen,
    // no mouse reporting).
    bool canFold() const;
    // Toggles the block whose prompt, command or output row is shown at the view row.
    bool toggleFold(std::int64_t viewRow);
    std::optional<bool> isFolded(std::int64_t viewRow);
    void toggleFoldAtPromptRow(std::int64_t promptRow);
    // The same for the newest block with output.
    bool toggleLastCommandFold();
    std::optional<bool> isLastCommandFolded();
    // Both keep the screen row at the top of the viewport where it is.
    void foldAll();
    void unfoldAll();
    bool isFoldSummary(std::int64_t viewRow) const;
    // Moves the view to the previous (delta < 0) or next prompt; only the sign counts. False when
    // the view did not move (no prompt there, or the core refused).
    bool jumpToPrompt(std::int64_t delta);
    // Replaces the summary texts (the application passes its localised ones).
    void setFoldSummaryTemplates(FoldSummary::Templates templates);

    // The command whose output fills the top row of the viewport.
    struct StickyCommand {
        std::int64_t promptRow = 0;
        std::string command;
        std::int64_t lines = 0;
        bool folded = false;
        friend bool operator==(const StickyCommand&, const StickyCommand&) = default;
    };
    std::optional<StickyCommand> stickyCommand();

    // The first and last lines of a folded block's output.
    struct FoldPeek {
        std::int64_t promptRow = 0;
        std::string command;
        std::vector<std::string> head;
        std::vector<std::string> tail;
        std::int64_t hiddenLines = 0;
        std::int64_t totalLines = 0;
        std::optional<CommandOutcome> outcome;
        friend bool operator==(const FoldPeek&, const FoldPeek&) = default;
    };
    // At a summary row, or at a folded prompt row in the gutter (column 0 or less); `lines` per
    // end (at least 1).
    std::optional<FoldPeek> foldPeek(std::int64_t viewRow, std::int64_t column, std::int64_t lines);
    // The text of one screen row (scrollback included), cell by cell.
    std::string screenRowText(std::int64_t row, std::uint32_t columns, bool trimTrailing) const;

    // ==== Captures, snapshots and screen text ====
    // The whole session as screenshot mode presents it (also while the mode is off), from the
    // oldest row, whatever the pane's scroll position: hidden parts left out, prompts
    // anonymised, folds summarised, excluded outputs removed, secrets masked, the empty prompt at
    // the bottom and blank rows at both ends dropped, and only the newest rows kept.
    struct CaptureResult {
        // The content width: the largest column extent drawn (at least 1).
        std::int64_t columns = 1;
        // View rows walked (at most kMaxCaptureRows).
        std::int64_t rows = 0;
        // Older rows were cut off by the row limit.
        bool truncated = false;
        friend bool operator==(const CaptureResult&, const CaptureResult&) = default;
    };
    static constexpr std::int64_t kMaxCaptureRows = 65'535;
    // Walks the capture into the visitor, keeping at most maxRows (not negative) rows. Absent when
    // nothing can be captured (the visitor was not called) or when the terminal changed meanwhile
    // (the visitor may hold a partial frame: discard it). Run on the pane's render queue, like
    // visitFrame; takes the lock only in short sections.
    std::optional<CaptureResult> captureFrame(FrameVisitor& visitor, std::int64_t maxRows);

    // The text of the alternate screen (a full-screen program) for reading; absent on the primary
    // screen. Box-drawing and block characters read as spaces.
    struct AlternateScreenText {
        std::string text;
        // Rows or columns beyond the readable part, or the byte budget ran out.
        bool truncated = false;
        friend bool operator==(const AlternateScreenText&, const AlternateScreenText&) = default;
    };
    std::optional<AlternateScreenText> alternateScreenText() const;
    // Scrolls the viewport so that the first row (stepping from its top row, at most `limit`
    // steps) whose text over `columns` columns satisfies `matching` is its top row. False while
    // the fold view is in effect, exclusions cannot be resolved, or nothing matched.
    bool scrollToMatchingRow(bool backwards, std::int64_t columns, std::int64_t limit,
                             const std::function<bool(std::string_view)>& matching);
    // The active area as escape-sequence text; absent when it touches excluded output.
    std::optional<std::vector<std::uint8_t>> viewportVTData();
    // Rows of scrollback kept at most (absent: no row limit; negative counts as 0). False when
    // the core refused the limit; the old one holds then.
    bool setScrollbackRowLimit(std::optional<std::int64_t> rows);

    // ==== Mouse selection (selection/) ====
    // The selection lives in the terminal (drawn by the renderer, read by copy). Each call takes
    // the engine lock once.
    // One per terminal view. Requires the engine to be owned by a shared_ptr. Throws EngineError
    // (-1) when the core objects cannot be made.
    std::unique_ptr<SelectionController> makeSelectionController();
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

    // ---- Links, file paths, cell roles and the prompt's command line ----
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

    // What shell integration marked a cell as.
    enum class CellRole { output, input, prompt };
    std::optional<CellRole> cellRole(std::int64_t column, std::int64_t viewRow);
    // Lets the shell report the typed command line through its private hint sequence; called
    // once while the session is built.
    // False when the core refused; the command line is then read from the screen.
    bool enableShellCommandHints();
    // The command line typed at the current prompt (trimmed); absent without a prompt.
    std::optional<std::string> promptCommandLine();
    // Erases the typed command line and types the text in its place (one paste); true when the
    // program admitted the bytes. Nothing is sent on any failure.
    bool replaceCommandLine(std::string_view text);
    // How many character cells the shell's cursor must move (negative: left) to reach the
    // clicked place in the command line; absent when the click is no move target.
    std::optional<std::int64_t> promptCursorOffset(std::int64_t column, std::int64_t viewRow);

    // The typed command line on the hovered row from the start of the input, trailing blanks
    // removed, and the hovered cell's place in it in grapheme clusters.
    struct HoveredCommand {
        std::string line;
        std::int64_t offset = 0;
        friend bool operator==(const HoveredCommand&, const HoveredCommand&) = default;
    };
    std::optional<HoveredCommand> commandText(std::int64_t column, std::int64_t viewRow);

  private:
    friend class MouseReporter;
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
    void emit(Event::Payload payload);
    void handleSemanticMark(const TesseltSemanticPrompt& mark);
    bool scrollToBottomLocked();
    // False when the core refused; the viewport stays where it was then.
    [[nodiscard]] bool scrollCoreViewport(TesseltViewportScroll request);
    std::optional<std::string> encodeKey(const KeyInput& key);
    TesseltResult pasteThroughCore(std::string_view text, bool allowUnsafe);
    bool canInsertCommandLocked(std::string_view command) const;
    std::optional<std::string> encodeCommandForInsertion(std::string_view command);
    bool compressIfChanged();
    std::string rowText(TesseltPointTag space, std::uint32_t row, std::uint32_t columns,
                        bool trimTrailing = true, std::uint32_t firstColumn = 0) const;

    // Frames and bidirectional rows.
    struct PreparedFrame;
    PreparedFrame prepareFrame(TerminalSearch* search);
    std::pair<RGB, RGB> effectiveDefaultColors() const;
    // After a frame is walked; when the core cannot, the next frame is drawn in full.
    void clearRenderStateDirty();
    CapturedRow captureRow(std::uint16_t row, std::optional<std::uint64_t> rowWord,
                           bool isWrapContinuation, bool dirty, int exceptRow,
                           RGB defaultForeground, bool detectRTL);
    void emitRow(FrameVisitor& visitor, const RowDescriptor& row, const BidiRowMap* map,
                 std::size_t cellsFrom, std::size_t cellsTo);
    void resetBidiRows(std::size_t count);
    void setBidiRow(std::size_t row, std::optional<BidiRowMap> map, bool hasRTL);
    void publishBidiMaps();
    // The walk through the fold view, and its pieces (each called with the lock held).
    struct FoldedFrameColors {
        RGB foreground;
        RGB background;
        const TesseltColorRgb* palette = nullptr;
    };
    // rows: the view rows computed (and stored as `visible`) under the lock when the frame began.
    void visitFoldedFrame(FrameHeader header, const TesseltRenderStateColors& colors,
                          std::vector<ViewRow> rows, FrameVisitor& visitor);
    // How a walk over view rows draws them: the fold-view frame walk, and captures (screenshot
    // form, every row checked against the revisions it began with).
    struct ViewRowWalk {
        // Screenshot labels on summaries, no fold markers, no selection.
        bool screenshot = false;
        // Cells, masks and command lines only while the screenshot state still holds.
        bool stateMatters = false;
        // Summary rows checked too.
        bool checkEveryRow = false;
        std::uint64_t revision = 0;
        std::uint64_t gridRevision = 0;
        FoldSummary::Templates templates;
        std::optional<TermPrivacy::Redactor> redactor;
    };
    // Takes the lock per row; called without it.
    void walkViewRows(FrameVisitor& visitor, const std::vector<ViewRow>& rows,
                      std::uint16_t columns, const FoldedFrameColors& colors,
                      const ViewRowWalk& walk);
    // No review pending, the primary screen active and both revisions unchanged.
    bool screenshotStillValid(std::uint64_t revision, std::uint64_t gridRevision) const;
    void drawScreenRowCells(FrameVisitor& visitor, std::int64_t screenRow, std::uint16_t viewRow,
                            std::uint16_t columns, const FoldedFrameColors& colors,
                            bool consultSelection, const std::vector<bool>* mask);
    static void drawTextRow(FrameVisitor& visitor, std::uint16_t viewRow, std::uint16_t columns,
                            std::uint16_t startColumn, std::u32string_view text, RGB color,
                            CellFlags flags, const std::vector<bool>* mask);
    void drawCommandRow(FrameVisitor& visitor, const ViewRow& row, std::uint16_t viewRow,
                        std::uint16_t columns, const FoldedFrameColors& colors, bool stateMatters,
                        const std::function<bool()>& stillValid,
                        const TermPrivacy::Redactor* redactor);

    // Blocks, folds and tracking.
    bool foldViewActive() const;
    void rescanCommandBlocks();
    void shiftStoredRows(std::int64_t by);
    void resetFoldState();
    void recordScreenClear();
    void noteCommandStarted();
    void noteCommandFinished(std::optional<std::int32_t> exitCode);
    void trackCommands();
    CommandOutcome applyAutoFold(const CommandBlock& block, CommandOutcome outcome,
                                 const AutoFoldPolicy& policy);
    std::string commandInputText(std::int64_t promptRow, std::int64_t outputStart) const;
    const std::string& cachedCommandText(const CommandBlock& block);
    const CommandBlock* blockWithPromptRow(std::int64_t promptRow) const;
    // The last block whose prompt row is at or above the row.
    const CommandBlock* lastBlockAtOrAbove(std::int64_t row) const;
    const CommandBlock* lastFoldableBlock() const;
    bool foldOperationsAllowed() const;
    // The screen row a view row shows (a summary: its prompt row); rescans when there is one.
    std::optional<std::int64_t> blockRowOfViewRow(std::int64_t viewRow);
    std::optional<CommandBlock> commandBlockAtViewRow(std::int64_t viewRow);
    // Applies a fold change, keeping the screen row at the top of the viewport in place; false
    // when the core refused to move its viewport back to that row.
    bool changeFolds(const std::function<void()>& change);
    void toggleFoldLocked(std::int64_t promptRow);

    // View rows.
    // Absent when screenshot exclusions cannot be resolved.
    std::optional<RowPlan> currentRowPlan();
    std::vector<ViewRow> viewRows(std::int64_t count);
    std::vector<ViewRow> visibleViewRows(std::int64_t count);
    std::optional<std::int64_t> screenRowOfViewRow(std::int64_t viewRow);
    std::optional<std::int64_t> summaryPromptRow(std::int64_t viewRow) const;
    std::optional<TesseltGridRef> gridRef(std::int64_t column, std::int64_t viewRow);

    // Screenshot mode's part in views and frames.
  public:
    // Half-open screen-row ranges.
    using RowRanges = std::vector<std::pair<std::int64_t, std::int64_t>>;

  private:
    RowPlan screenshotRowPlan(const RowRanges& excludedRanges);
    bool rowHasText(std::int64_t row, std::uint16_t columns) const;
    std::optional<CommandBlock> screenshotBlock(std::int64_t viewRow);
    bool screenshotStateMatters() const;
    // False when the referenced row lies in an excluded output, or exclusions cannot be resolved.
    bool screenRowVisibleThroughExclusions(const TesseltGridRef& ref);
    // Whether screen rows [first, last] overlap an excluded output (true when unresolvable).
    bool outputRowsMasked(std::int64_t first, std::int64_t last);
    std::vector<std::string> screenshotCommandLines(std::int64_t promptRow, std::uint16_t columns);
    // The masked columns of a screen row and the text of the logical line it belongs to.
    struct RowMask {
        std::vector<bool> columns;
        std::u16string text;
    };
    RowMask screenshotRowMask(std::int64_t row, std::uint16_t columns,
                              const TermPrivacy::Redactor& redactor);

    // Excluded outputs (absent: cannot be resolved; the exclusion queries refuse then).
    std::optional<TesseltTrackedPin> trackedScreenPin(std::int64_t row) const;
    std::optional<RowRanges> excludedRanges();
    std::optional<RowRanges> excludedOutputRanges();
    bool rowsTouchExcludedOutput(std::int64_t first, std::int64_t last);
    bool selectionTouchesExcludedOutput(const TesseltSelection& selection,
                                        const RowRanges& ranges) const;
    RowRanges viewportExcludedRanges();
    std::optional<std::string> selectionText(const TesseltSelection& selection);

    // Captures (lock held).
    struct CapturePlan {
        std::vector<ViewRow> rows;
        std::uint16_t columns = 0;
        std::uint64_t revision = 0;
        std::uint64_t gridRevision = 0;
    };
    // Absent when the render state cannot be brought up to date.
    std::optional<std::pair<RGB, RGB>> captureColors();
    std::optional<CapturePlan> capturePlan();
    bool isBlankScreenRow(const ViewRow& row) const;

    // ==== Mouse selection and scrollback search (selection/, search/) ====
    friend class SelectionController;
    friend class TerminalSearch;
    // unfoldAll's body, for callers that hold the lock.
    void unfoldAllLocked();
    // False when the core refused the selection; the old one stays then.
    [[nodiscard]] bool setSelectionLocked(const TesseltSelection* selection);
    std::optional<TesseltSelection> currentSelection() const;
    // ==== End of mouse selection and scrollback search ====

    // Links, paths, cell roles and the command line (lock held).
    RowTextColumns rowTextAndColumns(std::int64_t viewRow, std::int64_t columns);
    std::optional<std::string> hyperlinkURI(std::int64_t column, std::int64_t viewRow);
    std::optional<TerminalLink> detectedLink(std::int64_t column, std::int64_t viewRow,
                                             std::int64_t columns);
    std::optional<CellRole> cellRoleLocked(std::int64_t column, std::int64_t viewRow);
    static void receiveUnrecognizedSequence(TesseltTerminal terminal, void* userData,
                                            const TesseltUnrecognizedSequence* sequence);
    void receiveShellCommandHint(const TesseltUnrecognizedSequence& sequence);
    // The bytes that erase the typed command line and type the text; absent on any failure.
    std::optional<std::string> commandLineReplacementBytes(std::string_view text);

    // Declared first, so it goes last: every other member may still name core objects.
    EngineCore core_;
    TerminalTheme theme_{core_};
    SessionSnapshots snapshots_{core_};
    // Whether the prompt accepts typed input, and the command line shell integration hinted.
    struct ShellCommandHint {
        bool accepting = false;
        std::optional<std::string> text;
    };
    std::optional<ShellCommandHint> shellCommandHint_;
    std::function<double()> autoFoldClock_;
    std::optional<AutoFoldPolicy> autoFoldOverride_;
    std::int64_t lastCompressedActivity_ = -1;
    std::int64_t lastObservedActivity_ = -1;
    std::optional<InputCapture> inputCapture_;
    FoldSummary::Templates foldSummaryTemplates_;

    // Frame walk state: touched only by the walk (one render queue), without the engine lock.
    // The last frame's cursor: visible, column, row, core style.
    struct CursorKey {
        bool visible = false;
        std::uint16_t x = 0;
        std::uint16_t y = 0;
        std::uint32_t style = 0;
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
    std::optional<std::pair<RGB, RGB>> lastFrameColors_;
    RowCapture capture_;
    std::vector<std::optional<BidiRowMap>> bidiMaps_;
    std::vector<bool> bidiRowState_;  // same length as bidiMaps_
    bool bidiMapsChanged_ = false;
    // Shared with the main thread, each behind its own lock (taken after the engine lock).
    mutable OmbryBase::Locked<bool> bidiEnabledFlag_{true};
    OmbryBase::Locked<bool> bidiSettingChanged_{false};
    mutable OmbryBase::Locked<std::vector<std::optional<BidiRowMap>>> bidiPublished_;
};

}  // namespace TermEngine
