#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "TermEngine/core/CoreHandle.h"
#include "TermEngine/core/EngineCore.h"
#include "TermEngine/exclusions/OutputExclusions.h"
#include "TermEngine/folds/AutoFoldPolicy.h"
#include "TermEngine/folds/CommandBlock.h"
#include "TermEngine/folds/FoldState.h"
#include "TermEngine/folds/FoldSummary.h"
#include "TermEngine/folds/ViewRow.h"
#include "TermEngine/tracking/CommandOutcome.h"
#include "TermFrame/frame/FrameFeatures.h"
#include "TermFrame/frame/FrameVisitor.h"
#include "privacy/redaction/Redactor.h"

namespace TermEngine {

// Command blocks, their folds and outcomes, and the view rows a pane shows through the fold view
// (folded blocks as summaries, screenshot mode's hidden and replaced rows, excluded outputs left
// out), with the walk that draws those rows.
//
// Invariants: the fold state is touched only under the core lock. The public operations take the
// lock once (the walk once per row); the functions of the lock-held section require the caller to
// hold it. View rows index the rows of the last frame; while the fold view is not in effect view
// row i is row i of the core's viewport. The fold operations do nothing (false, absent) in
// screenshot mode, on the alternate screen or while the program reports the mouse. The anchor
// pin is freed before the core's terminal (the object lives inside the engine, after its core).
class CommandFolds final {
  public:
    CommandFolds(EngineCore& core, OutputExclusions& exclusions);
    CommandFolds(const CommandFolds&) = delete;
    CommandFolds& operator=(const CommandFolds&) = delete;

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

    // ---- Folds and the fold view ----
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
    using StickyCommand = TermEngine::StickyCommand;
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

    // ---- The walk over view rows ----
    // View rows one frame shows at most.
    static constexpr std::size_t kMaxViewRows = 65535;
    struct FoldedFrameColors {
        RGB foreground;
        RGB background;
        const TesseltColorRgb* palette = nullptr;
    };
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

    // ---- Lock held ----
    FoldState& state() { return state_; }
    const FoldState& state() const { return state_; }
    const FoldSummary::Templates& summaryTemplates() const { return foldSummaryTemplates_; }
    // Starts over after the core reflowed its rows: folds, blocks and outcomes go, the running
    // command stays without its row.
    void startOverAfterReflow();
    bool foldViewActive() const;
    bool foldOperationsAllowed() const;
    void rescanCommandBlocks();
    void recordScreenClear();
    void noteCommandStarted();
    void noteCommandFinished(std::optional<std::int32_t> exitCode);
    void trackCommands();
    // Back to the newest rows, in the fold view and in the core's viewport.
    bool scrollToBottomLocked();
    std::string commandInputText(std::int64_t promptRow, std::int64_t outputStart) const;
    const std::string& cachedCommandText(const CommandBlock& block);
    const CommandBlock* blockWithPromptRow(std::int64_t promptRow) const;
    // The last block whose prompt row is at or above the row.
    const CommandBlock* lastBlockAtOrAbove(std::int64_t row) const;
    // The screen row a view row shows (a summary: its prompt row); rescans when there is one.
    std::optional<std::int64_t> blockRowOfViewRow(std::int64_t viewRow);
    std::optional<CommandBlock> commandBlockAtViewRow(std::int64_t viewRow);
    // unfoldAll's body.
    void unfoldAllLocked();
    // Absent when screenshot exclusions cannot be resolved.
    std::optional<RowPlan> currentRowPlan();
    std::vector<ViewRow> viewRows(std::int64_t count);
    std::vector<ViewRow> visibleViewRows(std::int64_t count);
    std::optional<std::int64_t> screenRowOfViewRow(std::int64_t viewRow);
    std::optional<std::int64_t> summaryPromptRow(std::int64_t viewRow) const;
    // Cells resolve so that rows hidden by folds, summary rows and rows of excluded output yield
    // nothing.
    std::optional<TesseltGridRef> gridRef(std::int64_t column, std::int64_t viewRow);
    std::vector<std::string> screenshotCommandLines(std::int64_t promptRow, std::uint16_t columns);

  private:
    void shiftStoredRows(std::int64_t by);
    void resetFoldState();
    CommandOutcome applyAutoFold(const CommandBlock& block, CommandOutcome outcome,
                                 const AutoFoldPolicy& policy);
    const CommandBlock* lastFoldableBlock() const;
    // Applies a fold change, keeping the screen row at the top of the viewport in place; false
    // when the core refused to move its viewport back to that row.
    bool changeFolds(const std::function<void()>& change);
    void toggleFoldLocked(std::int64_t promptRow);
    RowPlan screenshotRowPlan(const OutputExclusions::RowRanges& excludedRanges);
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

    EngineCore& core_;
    OutputExclusions& exclusions_;
    FoldState state_;
    // Follows the newest scanned row, so a scrollback trim can be detected.
    TrackedPinHandle anchor_;
    std::function<double()> autoFoldClock_;
    std::optional<AutoFoldPolicy> autoFoldOverride_;
    FoldSummary::Templates foldSummaryTemplates_;
};

}  // namespace TermEngine
