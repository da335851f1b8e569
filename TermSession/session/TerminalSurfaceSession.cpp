// The surface session's terminal operations: each is the engine's operation of the same name.
#include "TermSession/session/TerminalSurfaceSession.h"

#include "TermEngine/engine/TerminalEngine.h"
#include "TermEngine/export/ScreenshotTextCollector.h"
#include "TermEngine/keyboard/PastedText.h"
#include "TermEngine/search/TerminalSearch.h"
#include "TermShell/integration/ShellIntegration.h"
#include "TermShell/quote/ShellQuote.h"

namespace TermSession {

// Passes a pane's terminal operations to the engine that forwardedEngine() supplies, either to the
// engine itself or to its parts for folds, command line, output text, screenshots, exclusions and
// theme. The session's own state is not changed here, so even operations that alter the terminal
// are const: that speaks for the session object, not for the engine behind it. The factories for
// selection, search and mouse reporting turn an EngineError into a null pointer, which callers
// must test for. Where a method makes several engine calls, the terminal may change between them.
// The first three helpers work on their arguments alone and need no engine.
std::string TerminalSurfaceSession::pastedText(std::string_view text) {
    return TermEngine::pastedText(text);
}

std::string TerminalSurfaceSession::quotedPath(const std::string& path, const std::string& home) {
    return TermShell::ShellQuote::quotePath(path, home);
}

std::optional<std::string> TerminalSurfaceSession::reportedDirectory(std::string_view report) {
    return TermShell::ShellIntegration::workingDirectory(report);
}

std::shared_ptr<TermEngine::FrameSource> TerminalSurfaceSession::frameSource() const {
    // The engine is itself the frame source. The result shares ownership, so a holder keeps the
    // engine alive even after the session has gone.
    return forwardedEngine();
}

std::unique_ptr<TermEngine::SelectionController> TerminalSurfaceSession::makeSelectionController()
    const {
    try {
        return forwardedEngine()->makeSelectionController();
    } catch (const TermEngine::TerminalEngine::EngineError&) {
        // Only EngineError becomes null; an exception of another type still reaches the caller.
        // makeSearch() and makeMouseReporter() follow the same rule.
        return nullptr;
    }
}

std::shared_ptr<TermEngine::TerminalSearch> TerminalSurfaceSession::makeSearch() const {
    try {
        return forwardedEngine()->makeSearch();
    } catch (const TermEngine::TerminalEngine::EngineError&) {
        return nullptr;
    }
}

std::shared_ptr<SessionSearch> TerminalSurfaceSession::makeSessionSearch() const {
    auto search = makeSearch();
    // Tested before wrapping, so that an engine failure reaches the caller as null and not as a
    // SessionSearch around an empty pointer.
    if (!search) return nullptr;
    return std::make_shared<SessionSearch>(std::move(search));
}

std::optional<TermEngine::CommandFolds::FoldPeek> TerminalSurfaceSession::foldPeek(
    std::int64_t viewRow, std::int64_t column, std::int64_t lines) const {
    return forwardedEngine()->folds().foldPeek(viewRow, column, lines);
}

bool TerminalSurfaceSession::lastOutputMayHoldSecret(const std::function<bool()>& check) const {
    return forwardedEngine()->outputText().lastOutputContainsSecret(check);
}

std::uint64_t TerminalSurfaceSession::outputRevision() const {
    // This is the grid revision, a plain number. screenshotRevision() asks the engine for a
    // different one, which may have no value, so the two must not be compared or swapped.
    return forwardedEngine()->screenshot().screenshotGridRevision();
}

void TerminalSurfaceSession::excludeLastOutput(std::uint64_t revision,
                                               std::string_view command) const {
    forwardedEngine()->screenshot().excludeLastOutput(revision, command);
}

bool TerminalSurfaceSession::hiddenOutputUnlocatable() const {
    // The same engine query as in hasUnresolvedScreenshotExclusion(): both names give one answer,
    // so a change of meaning here has to be weighed there too.
    return forwardedEngine()->exclusions().hasUnresolvedOutputExclusion();
}

std::unique_ptr<TermEngine::MouseReporter> TerminalSurfaceSession::makeMouseReporter() const {
    try {
        return forwardedEngine()->makeMouseReporter();
    } catch (const TermEngine::TerminalEngine::EngineError&) {
        return nullptr;
    }
}

bool TerminalSurfaceSession::send(const TermEngine::KeyInput& key) const {
    return forwardedEngine()->send(key);
}

bool TerminalSurfaceSession::insertText(std::string_view text) const {
    return forwardedEngine()->insertText(text);
}

bool TerminalSurfaceSession::paste(std::string_view text, bool allowUnsafe) const {
    return forwardedEngine()->paste(text, allowUnsafe);
}

bool TerminalSurfaceSession::admitInput(std::string_view bytes) const {
    // Views the caller's characters as unsigned bytes without copying them, so they must stay
    // valid during the call. The size is in bytes, not characters: "é" in UTF-8 counts as 2.
    return forwardedEngine()->admitInput(TermEngine::TerminalEngine::Bytes(
        reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

bool TerminalSurfaceSession::insertCommand(std::string_view command) const {
    return forwardedEngine()->insertCommand(command);
}

bool TerminalSurfaceSession::canInsertCommand(std::string_view command) const {
    return forwardedEngine()->canInsertCommand(command);
}

std::optional<std::string> TerminalSurfaceSession::promptCommandLine() const {
    return forwardedEngine()->commandLine().promptCommandLine();
}

bool TerminalSurfaceSession::replaceCommandLine(std::string_view text) const {
    return forwardedEngine()->commandLine().replaceCommandLine(text);
}

bool TerminalSurfaceSession::scroll(std::int64_t delta) const {
    return forwardedEngine()->scroll(delta);
}

bool TerminalSurfaceSession::scrollToBottom() const {
    return forwardedEngine()->scrollToBottom();
}

bool TerminalSurfaceSession::jumpToPrompt(std::int64_t delta) const {
    return forwardedEngine()->folds().jumpToPrompt(delta);
}

bool TerminalSurfaceSession::clearScreen() const {
    return forwardedEngine()->clearScreen();
}

void TerminalSurfaceSession::reportFocus(bool focused) const {
    forwardedEngine()->reportFocus(focused);
}

bool TerminalSurfaceSession::compressScrollbackIfIdle() const {
    return forwardedEngine()->compressScrollbackIfIdle();
}

void TerminalSurfaceSession::setFoldSummaryTemplates(
    TermEngine::FoldSummary::Templates templates) const {
    forwardedEngine()->folds().setFoldSummaryTemplates(std::move(templates));
}

bool TerminalSurfaceSession::isMouseReportingActive() const {
    return forwardedEngine()->isMouseReportingActive();
}

bool TerminalSurfaceSession::isAlternateScreenActive() const {
    return forwardedEngine()->isAlternateScreenActive();
}

bool TerminalSurfaceSession::screenshotModeOn() const {
    return forwardedEngine()->screenshot().screenshotModeOn();
}

std::pair<int, bool> TerminalSurfaceSession::bidiLogicalColumn(int column, int row) const {
    return forwardedEngine()->bidiLogicalColumn(column, row);
}

void TerminalSurfaceSession::setBidiEnabled(bool enabled) const {
    forwardedEngine()->setBidiEnabled(enabled);
}

std::optional<TermEngine::TerminalLink> TerminalSurfaceSession::link(std::int64_t column,
                                                                     std::int64_t viewRow) const {
    return forwardedEngine()->link(column, viewRow);
}

std::optional<std::int64_t> TerminalSurfaceSession::promptCursorOffset(std::int64_t column,
                                                                       std::int64_t viewRow) const {
    return forwardedEngine()->commandLine().promptCursorOffset(column, viewRow);
}

std::optional<TerminalSurfaceSession::HoveredCommand> TerminalSurfaceSession::hoveredCommand(
    std::int64_t column, std::int64_t viewRow) const {
    // The engine's result is a local of this method, so its line can be moved out below instead of
    // copied; the offset goes along unchanged.
    auto hovered = forwardedEngine()->commandLine().commandText(column, viewRow);
    if (!hovered) return std::nullopt;
    return HoveredCommand{std::move(hovered->line), hovered->offset};
}

std::optional<std::string> TerminalSurfaceSession::selectionText() const {
    return forwardedEngine()->selectionText();
}

bool TerminalSurfaceSession::hasSelection() const {
    return forwardedEngine()->hasSelection();
}

std::optional<TermEngine::TerminalPath> TerminalSurfaceSession::path(
    std::int64_t column, std::int64_t viewRow, const std::optional<std::string>& workingDirectory,
    const std::string& homeDirectory) const {
    return forwardedEngine()->path(column, viewRow, workingDirectory, homeDirectory);
}

bool TerminalSurfaceSession::hasCommandOutput(std::int64_t column, std::int64_t viewRow) const {
    // Runs the same engine call as commandOutput() and throws the text away, so it is no cheaper.
    // A command with an empty text still counts as having output, since only the presence of a
    // value is tested.
    return forwardedEngine()->outputText().commandOutput(column, viewRow).has_value();
}

std::optional<std::string> TerminalSurfaceSession::commandOutput(std::int64_t column,
                                                                 std::int64_t viewRow) const {
    return forwardedEngine()->outputText().commandOutput(column, viewRow);
}

std::optional<std::string> TerminalSurfaceSession::lastCommandOutput(
    std::string_view command) const {
    return forwardedEngine()->outputText().lastCommandOutput(command);
}

TermEngine::ScreenReading TerminalSurfaceSession::screenReading() const {
    // On the ordinary screen the reading is empty. The second check below gives the same empty
    // result, so callers cannot tell a program that ended during the read from one that was not
    // there.
    if (!forwardedEngine()->isAlternateScreenActive()) return {};
    auto reading = TermEngine::ScreenReading::compose(forwardedEngine()->viewportLines());
    // The program may have left the alternate screen while its rows were read.
    if (!forwardedEngine()->isAlternateScreenActive()) return {};
    return reading;
}

std::function<std::optional<bool>()> TerminalSurfaceSession::alternateScreenProbe() const {
    // Held weakly so that a stored probe does not keep the engine alive. The probe has three
    // answers: true or false from a living engine, and no value once it has gone, which callers
    // should not take for the ordinary screen.
    std::weak_ptr<TermEngine::TerminalEngine> weak = forwardedEngine();
    return [weak]() -> std::optional<bool> {
        // The lock holds the engine for the length of the call, so it cannot be destroyed between
        // the test and the query.
        const auto engine = weak.lock();
        if (!engine) return std::nullopt;
        return engine->isAlternateScreenActive();
    };
}

bool TerminalSurfaceSession::selectAll() const {
    return forwardedEngine()->selectAll();
}

bool TerminalSurfaceSession::clearSelection() const {
    return forwardedEngine()->clearSelection();
}

bool TerminalSurfaceSession::canFold() const {
    return forwardedEngine()->folds().canFold();
}

bool TerminalSurfaceSession::isFoldSummary(std::int64_t viewRow) const {
    return forwardedEngine()->folds().isFoldSummary(viewRow);
}

std::optional<bool> TerminalSurfaceSession::isFolded(std::int64_t viewRow) const {
    return forwardedEngine()->folds().isFolded(viewRow);
}

bool TerminalSurfaceSession::toggleFold(std::int64_t viewRow) const {
    return forwardedEngine()->folds().toggleFold(viewRow);
}

void TerminalSurfaceSession::foldAll() const {
    forwardedEngine()->folds().foldAll();
}

void TerminalSurfaceSession::unfoldAll() const {
    forwardedEngine()->folds().unfoldAll();
}

bool TerminalSurfaceSession::toggleLastCommandFold() const {
    return forwardedEngine()->folds().toggleLastCommandFold();
}

std::optional<bool> TerminalSurfaceSession::isLastCommandFolded() const {
    return forwardedEngine()->folds().isLastCommandFolded();
}

void TerminalSurfaceSession::rescanCommandBlocks() const {
    // The returned list is dropped; the call is made only for the work the engine does while
    // producing it. It is the same call that commandBlockCount() and commandBlockPromptRows()
    // make.
    forwardedEngine()->folds().commandBlocks();
}

void TerminalSurfaceSession::setScreenshotModeActive(bool on) const {
    forwardedEngine()->screenshot().setScreenshotMode(on);
}

bool TerminalSurfaceSession::screenshotNeedsReview() const {
    return forwardedEngine()->screenshot().screenshotNeedsReview();
}

bool TerminalSurfaceSession::hasUnresolvedScreenshotExclusion() const {
    return forwardedEngine()->exclusions().hasUnresolvedOutputExclusion();
}

std::optional<std::uint64_t> TerminalSurfaceSession::screenshotRevision() const {
    return forwardedEngine()->screenshot().screenshotRevision();
}

void TerminalSurfaceSession::setScreenshotTopInsetRows(std::int64_t rows) const {
    forwardedEngine()->screenshot().setScreenshotTopInsetRows(rows);
}

void TerminalSurfaceSession::configureScreenshot(
    const TermPrivacy::ScreenshotRedaction& redaction) const {
    forwardedEngine()->screenshot().configureScreenshot(redaction);
}

bool TerminalSurfaceSession::screenshotAnonymizesPrompts() const {
    return forwardedEngine()->screenshot().screenshotAnonymizesPrompts();
}

void TerminalSurfaceSession::setScreenshotAnonymizesPrompts(bool anonymize) const {
    forwardedEngine()->screenshot().setScreenshotAnonymizesPrompts(anonymize);
}

std::int64_t TerminalSurfaceSession::screenshotHiddenPartCount() const {
    return forwardedEngine()->screenshot().screenshotHiddenPartCount();
}

bool TerminalSurfaceSession::toggleScreenshotHiddenPart(
    std::int64_t viewRow, TermEngine::ScreenshotHiddenPart part) const {
    // The arguments change places: this method takes the row first, the engine takes the part
    // first.
    return forwardedEngine()->screenshot().toggleScreenshotHidden(part, viewRow);
}

bool TerminalSurfaceSession::screenshotShowOnly(std::int64_t viewRow) const {
    return forwardedEngine()->screenshot().showOnlyScreenshotBlock(viewRow);
}

void TerminalSurfaceSession::screenshotShowAll() const {
    forwardedEngine()->screenshot().showAllScreenshotBlocks();
}

std::int64_t TerminalSurfaceSession::screenshotHideMatching(std::string_view text) const {
    return forwardedEngine()->screenshot().hideScreenshotBlocks(text);
}

std::size_t TerminalSurfaceSession::commandBlockCount() const {
    // Fetches the list for itself, so a count taken here may differ from the length of a later
    // commandBlockPromptRows(). A caller that needs both should take the rows and use their size.
    return forwardedEngine()->folds().commandBlocks().size();
}

std::vector<std::int64_t> TerminalSurfaceSession::commandBlockPromptRows() const {
    std::vector<std::int64_t> rows;
    // Keeps the engine's order and leaves nothing out: blocks with prompt rows 3, 9 and 14 give
    // {3, 9, 14}, and no blocks give an empty vector.
    for (const TermEngine::CommandBlock& block : forwardedEngine()->folds().commandBlocks())
        rows.push_back(block.promptRow);
    return rows;
}

std::optional<TerminalSurfaceSession::ScreenshotTexts> TerminalSurfaceSession::screenshotTexts(
    std::int64_t maxRows) const {
    TermEngine::ScreenshotTextCollector collector;
    // One capture fills the collector and the three texts are then drawn from it, so plain text,
    // Markdown and HTML describe the same frame. If the capture fails, the collector is discarded
    // and no partial text gets out.
    if (!forwardedEngine()->captureFrame(collector, maxRows)) return std::nullopt;
    return ScreenshotTexts{collector.plainText(), collector.markdown(), collector.html()};
}

void TerminalSurfaceSession::toggleFoldAtPromptRow(std::int64_t promptRow) const {
    // Expects a block's prompt row, as commandBlockPromptRows() lists them, whereas toggleFold()
    // takes a row of the view. Mixing the two could fold another block.
    forwardedEngine()->folds().toggleFoldAtPromptRow(promptRow);
}

bool TerminalSurfaceSession::applyThemeColors(const TermEngine::TerminalThemeColors& colors) const {
    // The colours are passed one by one here, while setBaseThemeColors() hands over the whole
    // struct. A field added to TerminalThemeColors would therefore reach the base theme but not
    // this call until it is listed here.
    return forwardedEngine()->theme().applyTheme(colors.foreground, colors.background,
                                                 colors.cursor, colors.palette);
}

bool TerminalSurfaceSession::setBaseThemeColors(
    const TermEngine::TerminalThemeColors& colors) const {
    return forwardedEngine()->theme().setBaseTheme(colors);
}

bool TerminalSurfaceSession::canRestoreThemeColors() const {
    // Tells whether the engine holds a snapshot of its default theme, which is what
    // restoreThemeColors() asks it to go back to.
    return forwardedEngine()->theme().hasDefaultThemeSnapshot();
}

bool TerminalSurfaceSession::restoreThemeColors() const {
    return forwardedEngine()->theme().restoreDefaultTheme();
}

}  // namespace TermSession
