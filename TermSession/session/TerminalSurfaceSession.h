// What a terminal surface view needs of whatever produces the terminal it shows, and the one door
// through which the view and the application reach it: the frame source to draw, key, text and
// paste input, scrolling, the selection and mouse objects, the queries about cells, folds and
// screens, the flag that says the terminal changed, whether input-method composition must be
// concealed, a way to pass on a new size, and a way to hear about failures that happen off the
// main thread. Input reaches the session's transport through the engine's writeToPTY /
// admitInputToPTY, never through this interface.
//
// The engine itself is not handed out. The non-virtual operations below stay on purpose as
// forwards to it: they are the view's and the application's one door to the terminal, each a
// narrow query or command named for what its caller asks, so callers depend on this list and not
// on the engine or its feature objects; a caller that needs more gets one more narrow forward
// here. Only whoever made an implementation (its owner, a test, a benchmark) reaches that
// implementation's engine, through its own accessor.
//
// Invariants for every implementation: forwardedEngine() and needsRender() name the same objects
// for the session's whole life; every change the session makes to the engine (output, size,
// reset) raises needsRender; only the view consumes it. The view calls everything on the main
// thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "TermEngine/exclusions/ScreenshotState.h"
#include "TermEngine/export/ScreenReading.h"
#include "TermEngine/folds/CommandFolds.h"
#include "TermEngine/folds/FoldSummary.h"
#include "TermEngine/links/TerminalLink.h"
#include "TermEngine/mouse/MouseReporter.h"
#include "TermEngine/paths/TerminalPath.h"
#include "TermEngine/selection/SelectionController.h"
#include "TermFrame/frame/FrameSource.h"
#include "TermFrame/frame/TerminalThemeColors.h"
#include "TermSession/session/RenderFlag.h"
#include "TermSession/session/SessionKeys.h"
#include "TermSession/session/SessionSearch.h"
#include "TermSession/session/TerminalLaunch.h"

namespace TermEngine {
class TerminalEngine;
class TerminalSearch;
}  // namespace TermEngine

namespace TermSession {

class TerminalSurfaceSession {
  public:
    using Rejected = std::function<void()>;
    using ExitObservationFailed = std::function<void(std::int32_t)>;

    virtual ~TerminalSurfaceSession() = default;

    virtual RenderFlag& needsRender() const = 0;
    // True when the view must not show the text of an input-method composition in clear.
    virtual bool concealsInputComposition() const = 0;
    // The engine first, then the transport (pixel size columns x cellWidth and rows x
    // cellHeight, each at most 65535), then the render flag.
    virtual void resize(std::uint16_t columns, std::uint16_t rows, std::uint32_t cellWidth,
                        std::uint32_t cellHeight) = 0;
    // Replaces earlier handlers. Either may be called from any thread.
    virtual void setFailureHandlers(Rejected onRejected,
                                    ExitObservationFailed onExitObservationFailure) = 0;
    // The program input currently goes to, compared to tell whether it changed meanwhile; none
    // when the session cannot tell (only a local session can).
    virtual std::shared_ptr<const void> currentProgram() const { return nullptr; }
    // Whether the program reads input with echo off (a password prompt); none when the session
    // cannot tell (only a local session can).
    virtual std::optional<bool> isInputHidden() const { return std::nullopt; }
    // The pane gained or lost the keyboard. A session that reads and parses its program's output
    // in this process does so at background priority while it has not got it (all of it still
    // arrives, only later when the processor is busy).
    virtual void setKeyboardFocus(bool focused) { (void)focused; }
    // Another pane awaits the echo of its input: a session that reads its program's output in
    // this process stops reading and parsing it until released (the program waits in its
    // writes; nothing is lost), so the echo gets the processor.
    virtual void holdOutput(bool held) { (void)held; }
    // The launch of a local shell; null for a session without one (stream, daemon-backed).
    virtual const TerminalLaunch* localLaunch() const { return nullptr; }
    // Writes the bytes straight to the local pseudo-terminal process; false (nothing written)
    // when the session has none, so the caller sends them through its transport instead.
    virtual bool writeToLocalProcess(std::string_view bytes) {
        (void)bytes;
        return false;
    }

    // A file's path as the shell reads it when typed: quoted, the home folder as "~".
    static std::string quotedPath(const std::string& path, const std::string& home);
    // Pasted text as a bracketed paste sends it: the control bytes a paste never sends are
    // spaces (ESC among them); the same length as the text.
    static std::string pastedText(std::string_view text);
    // The folder a working-directory report names (a "file" or "kitty-shell-cwd" URL's decoded
    // path, or an absolute path); none otherwise.
    static std::optional<std::string> reportedDirectory(std::string_view report);

    // ---- The terminal, as the engine's operations of the same names ----
    // What the renderer draws; the same object for the session's whole life.
    std::shared_ptr<TermEngine::FrameSource> frameSource() const;
    // Both null when the core objects cannot be made.
    std::unique_ptr<TermEngine::SelectionController> makeSelectionController() const;
    std::unique_ptr<TermEngine::MouseReporter> makeMouseReporter() const;
    // The pane's scrollback search (hand it to the view to highlight its matches); null when the
    // core cannot make one.
    std::shared_ptr<TermEngine::TerminalSearch> makeSearch() const;
    // The same behind the session's seam (the find bar's); null when the core cannot make one.
    std::shared_ptr<SessionSearch> makeSessionSearch() const;

    bool send(const TermEngine::KeyInput& key) const;
    bool insertText(std::string_view text) const;
    bool paste(std::string_view text, bool allowUnsafe) const;
    // Raw bytes to the program through the session's transport, all or nothing.
    bool admitInput(std::string_view bytes) const;
    // A command line at the prompt (the engine's text rules, never a Return), and the prompt's
    // command line read or replaced.
    bool insertCommand(std::string_view command) const;
    bool canInsertCommand(std::string_view command) const;
    std::optional<std::string> promptCommandLine() const;
    bool replaceCommandLine(std::string_view text) const;
    bool scroll(std::int64_t delta) const;
    bool scrollToBottom() const;
    bool jumpToPrompt(std::int64_t delta) const;
    bool clearScreen() const;
    void reportFocus(bool focused) const;
    bool compressScrollbackIfIdle() const;
    void setFoldSummaryTemplates(TermEngine::FoldSummary::Templates templates) const;

    bool isMouseReportingActive() const;
    bool isAlternateScreenActive() const;
    bool screenshotModeOn() const;
    std::pair<int, bool> bidiLogicalColumn(int column, int row) const;
    void setBidiEnabled(bool enabled) const;
    std::optional<TermEngine::TerminalLink> link(std::int64_t column, std::int64_t viewRow) const;
    std::optional<std::int64_t> promptCursorOffset(std::int64_t column, std::int64_t viewRow) const;
    // The typed command line of a prompt row (trailing blanks removed) and the cell's place in it
    // in grapheme clusters; none for a cell outside the typed part of a prompt line.
    struct HoveredCommand {
        std::string line;
        std::int64_t offset = 0;
        friend bool operator==(const HoveredCommand&, const HoveredCommand&) = default;
    };
    std::optional<HoveredCommand> hoveredCommand(std::int64_t column, std::int64_t viewRow) const;
    std::optional<std::string> selectionText() const;
    bool hasSelection() const;
    // The existing file or folder named by the text under the cell, resolved against the working
    // directory and the home folder, with the line and column it names; none when there is none.
    std::optional<TermEngine::TerminalPath> path(std::int64_t column, std::int64_t viewRow,
                                                 const std::optional<std::string>& workingDirectory,
                                                 const std::string& homeDirectory) const;
    // Whether the cell lies in a command's output that can be read.
    bool hasCommandOutput(std::int64_t column, std::int64_t viewRow) const;
    // The text of that output; none outside one.
    std::optional<std::string> commandOutput(std::int64_t column, std::int64_t viewRow) const;
    // The plain text of the output of the command block before the current prompt, when its
    // typed command is exactly `command`; none when the engine gives no text for it (alternate
    // screen, too long, excluded from capture, another command).
    std::optional<std::string> lastCommandOutput(std::string_view command) const;
    // The alternate screen's text for reading; no text while the primary screen is shown.
    TermEngine::ScreenReading screenReading() const;
    // Whether the alternate screen is active, askable from any thread (a render queue); it
    // holds the engine weakly and answers none once the engine is gone.
    std::function<std::optional<bool>()> alternateScreenProbe() const;
    bool selectAll() const;
    bool clearSelection() const;

    bool canFold() const;
    bool isFoldSummary(std::int64_t viewRow) const;
    std::optional<bool> isFolded(std::int64_t viewRow) const;
    bool toggleFold(std::int64_t viewRow) const;
    void foldAll() const;
    void unfoldAll() const;
    // The last command's output: folds or unfolds it (false when it cannot fold), or tells
    // whether it is folded (none when it cannot fold).
    bool toggleLastCommandFold() const;
    std::optional<bool> isLastCommandFolded() const;
    // Rescans the command blocks, which re-applies their folds.
    void rescanCommandBlocks() const;
    // The head and tail of the folded block at a view cell (`lines` per end); none elsewhere.
    std::optional<TermEngine::CommandFolds::FoldPeek> foldPeek(std::int64_t viewRow,
                                                               std::int64_t column,
                                                               std::int64_t lines) const;
    // Whether the last finished command's output may show a secret; `check` runs first, under
    // the engine lock, and the scan runs only when it holds. Any thread.
    bool lastOutputMayHoldSecret(const std::function<bool()>& check) const;
    // The revision of the pane's output, read before deciding to hide the last output.
    std::uint64_t outputRevision() const;
    // Hides the last finished command's output from the pane, its search, captures and folds,
    // when nothing was written since `revision` and the last command is `command`; otherwise the
    // pane holds hidden output it cannot locate.
    void excludeLastOutput(std::uint64_t revision, std::string_view command) const;
    bool hiddenOutputUnlocatable() const;

    // ---- Screenshot mode, as the engine's screenshot operations ----
    // The three texts of a capture of the screenshot view.
    struct ScreenshotTexts {
        std::string plain;
        std::string markdown;
        std::string html;
    };
    void setScreenshotModeActive(bool on) const;
    // On, and its capture is blocked: a review is pending or an exclusion is unresolved.
    bool screenshotNeedsReview() const;
    bool hasUnresolvedScreenshotExclusion() const;
    std::optional<std::uint64_t> screenshotRevision() const;
    void setScreenshotTopInsetRows(std::int64_t rows) const;
    void configureScreenshot(const TermPrivacy::ScreenshotRedaction& redaction) const;
    bool screenshotAnonymizesPrompts() const;
    void setScreenshotAnonymizesPrompts(bool anonymize) const;
    std::int64_t screenshotHiddenPartCount() const;
    bool toggleScreenshotHiddenPart(std::int64_t viewRow,
                                    TermEngine::ScreenshotHiddenPart part) const;
    bool screenshotShowOnly(std::int64_t viewRow) const;
    void screenshotShowAll() const;
    std::int64_t screenshotHideMatching(std::string_view text) const;
    // The command blocks, the last one being the live prompt's.
    std::size_t commandBlockCount() const;
    // The prompt rows of the command blocks, top to bottom (the live prompt's last).
    std::vector<std::int64_t> commandBlockPromptRows() const;
    // The screenshot view walked into a text collector, at most maxRows rows; none when the
    // engine captured nothing.
    std::optional<ScreenshotTexts> screenshotTexts(std::int64_t maxRows) const;
    // Folds or unfolds the command whose prompt is at the row (the sticky header's toggle).
    void toggleFoldAtPromptRow(std::int64_t promptRow) const;

    // Lays the colours over the terminal's default colours and palette and keeps what they
    // replaced as the one saved state (an empty set changes nothing); false when the engine
    // refuses them. Restoring puts the saved state back and drops it; false without one or when
    // the engine refuses it (the saved state is then kept).
    bool applyThemeColors(const TermEngine::TerminalThemeColors& colors) const;
    // The application's colour theme for this pane (empty: the built-in colours); a colour
    // import on the pane stays on top of it.
    bool setBaseThemeColors(const TermEngine::TerminalThemeColors& colors) const;
    bool canRestoreThemeColors() const;
    bool restoreThemeColors() const;

  private:
    // The engine every forward above reaches; only this class calls it.
    virtual const std::shared_ptr<TermEngine::TerminalEngine>& forwardedEngine() const = 0;
};

// The pixel size a transport gets: columns x cellWidth and rows x cellHeight, each capped.
struct TransportPixels {
    static constexpr std::uint64_t maximum = 65535;
    static std::uint16_t of(std::uint16_t cells, std::uint32_t cellPixels) {
        const std::uint64_t product = std::uint64_t{cells} * cellPixels;
        return static_cast<std::uint16_t>(product < maximum ? product : maximum);
    }
};

}  // namespace TermSession
