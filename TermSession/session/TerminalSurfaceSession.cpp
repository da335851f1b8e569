// The surface session's terminal operations: each is the engine's operation of the same name.
#include "TermSession/session/TerminalSurfaceSession.h"

#include "TermEngine/engine/TerminalEngine.h"
#include "TermEngine/export/ScreenshotTextCollector.h"
#include "TermEngine/search/TerminalSearch.h"
#include "TermShell/integration/ShellIntegration.h"
#include "TermShell/quote/ShellQuote.h"

namespace TermSession {

std::string TerminalSurfaceSession::quotedPath(const std::string& path, const std::string& home) {
    return TermShell::ShellQuote::quotePath(path, home);
}

std::optional<std::string> TerminalSurfaceSession::reportedDirectory(std::string_view report) {
    return TermShell::ShellIntegration::workingDirectory(report);
}

std::shared_ptr<TermEngine::FrameSource> TerminalSurfaceSession::frameSource() const {
    return engine();
}

std::unique_ptr<TermEngine::SelectionController> TerminalSurfaceSession::makeSelectionController()
    const {
    try {
        return engine()->makeSelectionController();
    } catch (const TermEngine::TerminalEngine::EngineError&) {
        return nullptr;
    }
}

std::shared_ptr<TermEngine::TerminalSearch> TerminalSurfaceSession::makeSearch() const {
    try {
        return engine()->makeSearch();
    } catch (const TermEngine::TerminalEngine::EngineError&) {
        return nullptr;
    }
}

std::shared_ptr<SessionSearch> TerminalSurfaceSession::makeSessionSearch() const {
    auto search = makeSearch();
    if (!search) return nullptr;
    return std::make_shared<SessionSearch>(std::move(search));
}

std::optional<TermEngine::CommandFolds::FoldPeek> TerminalSurfaceSession::foldPeek(
    std::int64_t viewRow, std::int64_t column, std::int64_t lines) const {
    return engine()->folds().foldPeek(viewRow, column, lines);
}

bool TerminalSurfaceSession::lastOutputMayHoldSecret(const std::function<bool()>& check) const {
    return engine()->outputText().lastOutputContainsSecret(check);
}

std::uint64_t TerminalSurfaceSession::outputRevision() const {
    return engine()->screenshot().screenshotGridRevision();
}

void TerminalSurfaceSession::excludeLastOutput(std::uint64_t revision,
                                               std::string_view command) const {
    engine()->screenshot().excludeLastOutput(revision, command);
}

bool TerminalSurfaceSession::hiddenOutputUnlocatable() const {
    return engine()->exclusions().hasUnresolvedOutputExclusion();
}

std::unique_ptr<TermEngine::MouseReporter> TerminalSurfaceSession::makeMouseReporter() const {
    try {
        return engine()->makeMouseReporter();
    } catch (const TermEngine::TerminalEngine::EngineError&) {
        return nullptr;
    }
}

bool TerminalSurfaceSession::send(const TermEngine::KeyInput& key) const {
    return engine()->send(key);
}

bool TerminalSurfaceSession::insertText(std::string_view text) const {
    return engine()->insertText(text);
}

bool TerminalSurfaceSession::paste(std::string_view text, bool allowUnsafe) const {
    return engine()->paste(text, allowUnsafe);
}

bool TerminalSurfaceSession::admitInput(std::string_view bytes) const {
    return engine()->admitInput(TermEngine::TerminalEngine::Bytes(
        reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

bool TerminalSurfaceSession::insertCommand(std::string_view command) const {
    return engine()->insertCommand(command);
}

bool TerminalSurfaceSession::canInsertCommand(std::string_view command) const {
    return engine()->canInsertCommand(command);
}

std::optional<std::string> TerminalSurfaceSession::promptCommandLine() const {
    return engine()->commandLine().promptCommandLine();
}

bool TerminalSurfaceSession::replaceCommandLine(std::string_view text) const {
    return engine()->commandLine().replaceCommandLine(text);
}

bool TerminalSurfaceSession::scroll(std::int64_t delta) const {
    return engine()->scroll(delta);
}

bool TerminalSurfaceSession::scrollToBottom() const {
    return engine()->scrollToBottom();
}

bool TerminalSurfaceSession::jumpToPrompt(std::int64_t delta) const {
    return engine()->folds().jumpToPrompt(delta);
}

bool TerminalSurfaceSession::clearScreen() const {
    return engine()->clearScreen();
}

void TerminalSurfaceSession::reportFocus(bool focused) const {
    engine()->reportFocus(focused);
}

bool TerminalSurfaceSession::compressScrollbackIfIdle() const {
    return engine()->compressScrollbackIfIdle();
}

void TerminalSurfaceSession::setFoldSummaryTemplates(
    TermEngine::FoldSummary::Templates templates) const {
    engine()->folds().setFoldSummaryTemplates(std::move(templates));
}

bool TerminalSurfaceSession::isMouseReportingActive() const {
    return engine()->isMouseReportingActive();
}

bool TerminalSurfaceSession::isAlternateScreenActive() const {
    return engine()->isAlternateScreenActive();
}

bool TerminalSurfaceSession::screenshotModeOn() const {
    return engine()->screenshot().screenshotModeOn();
}

std::pair<int, bool> TerminalSurfaceSession::bidiLogicalColumn(int column, int row) const {
    return engine()->bidiLogicalColumn(column, row);
}

void TerminalSurfaceSession::setBidiEnabled(bool enabled) const {
    engine()->setBidiEnabled(enabled);
}

std::optional<TermEngine::TerminalLink> TerminalSurfaceSession::link(std::int64_t column,
                                                                     std::int64_t viewRow) const {
    return engine()->link(column, viewRow);
}

std::optional<std::int64_t> TerminalSurfaceSession::promptCursorOffset(std::int64_t column,
                                                                       std::int64_t viewRow) const {
    return engine()->commandLine().promptCursorOffset(column, viewRow);
}

std::optional<TerminalSurfaceSession::HoveredCommand> TerminalSurfaceSession::hoveredCommand(
    std::int64_t column, std::int64_t viewRow) const {
    auto hovered = engine()->commandLine().commandText(column, viewRow);
    if (!hovered) return std::nullopt;
    return HoveredCommand{std::move(hovered->line), hovered->offset};
}

std::optional<std::string> TerminalSurfaceSession::selectionText() const {
    return engine()->selectionText();
}

bool TerminalSurfaceSession::hasSelection() const {
    return engine()->hasSelection();
}

std::optional<TermEngine::TerminalPath> TerminalSurfaceSession::path(
    std::int64_t column, std::int64_t viewRow, const std::optional<std::string>& workingDirectory,
    const std::string& homeDirectory) const {
    return engine()->path(column, viewRow, workingDirectory, homeDirectory);
}

bool TerminalSurfaceSession::hasCommandOutput(std::int64_t column, std::int64_t viewRow) const {
    return engine()->outputText().commandOutput(column, viewRow).has_value();
}

std::optional<std::string> TerminalSurfaceSession::commandOutput(std::int64_t column,
                                                                 std::int64_t viewRow) const {
    return engine()->outputText().commandOutput(column, viewRow);
}

TermEngine::ScreenReading TerminalSurfaceSession::screenReading() const {
    if (!engine()->isAlternateScreenActive()) return {};
    auto reading = TermEngine::ScreenReading::compose(engine()->viewportLines());
    // The program may have left the alternate screen while its rows were read.
    if (!engine()->isAlternateScreenActive()) return {};
    return reading;
}

std::function<std::optional<bool>()> TerminalSurfaceSession::alternateScreenProbe() const {
    std::weak_ptr<TermEngine::TerminalEngine> weak = engine();
    return [weak]() -> std::optional<bool> {
        const auto engine = weak.lock();
        if (!engine) return std::nullopt;
        return engine->isAlternateScreenActive();
    };
}

bool TerminalSurfaceSession::selectAll() const {
    return engine()->selectAll();
}

bool TerminalSurfaceSession::clearSelection() const {
    return engine()->clearSelection();
}

bool TerminalSurfaceSession::canFold() const {
    return engine()->folds().canFold();
}

bool TerminalSurfaceSession::isFoldSummary(std::int64_t viewRow) const {
    return engine()->folds().isFoldSummary(viewRow);
}

std::optional<bool> TerminalSurfaceSession::isFolded(std::int64_t viewRow) const {
    return engine()->folds().isFolded(viewRow);
}

bool TerminalSurfaceSession::toggleFold(std::int64_t viewRow) const {
    return engine()->folds().toggleFold(viewRow);
}

void TerminalSurfaceSession::unfoldAll() const {
    engine()->folds().unfoldAll();
}

bool TerminalSurfaceSession::toggleLastCommandFold() const {
    return engine()->folds().toggleLastCommandFold();
}

std::optional<bool> TerminalSurfaceSession::isLastCommandFolded() const {
    return engine()->folds().isLastCommandFolded();
}

void TerminalSurfaceSession::rescanCommandBlocks() const {
    engine()->folds().commandBlocks();
}

void TerminalSurfaceSession::setScreenshotModeActive(bool on) const {
    engine()->screenshot().setScreenshotMode(on);
}

bool TerminalSurfaceSession::screenshotNeedsReview() const {
    return engine()->screenshot().screenshotNeedsReview();
}

bool TerminalSurfaceSession::hasUnresolvedScreenshotExclusion() const {
    return engine()->exclusions().hasUnresolvedOutputExclusion();
}

std::optional<std::uint64_t> TerminalSurfaceSession::screenshotRevision() const {
    return engine()->screenshot().screenshotRevision();
}

void TerminalSurfaceSession::setScreenshotTopInsetRows(std::int64_t rows) const {
    engine()->screenshot().setScreenshotTopInsetRows(rows);
}

void TerminalSurfaceSession::configureScreenshot(
    const TermPrivacy::ScreenshotRedaction& redaction) const {
    engine()->screenshot().configureScreenshot(redaction);
}

bool TerminalSurfaceSession::screenshotAnonymizesPrompts() const {
    return engine()->screenshot().screenshotAnonymizesPrompts();
}

void TerminalSurfaceSession::setScreenshotAnonymizesPrompts(bool anonymize) const {
    engine()->screenshot().setScreenshotAnonymizesPrompts(anonymize);
}

std::int64_t TerminalSurfaceSession::screenshotHiddenPartCount() const {
    return engine()->screenshot().screenshotHiddenPartCount();
}

bool TerminalSurfaceSession::toggleScreenshotHiddenPart(
    std::int64_t viewRow, TermEngine::ScreenshotHiddenPart part) const {
    return engine()->screenshot().toggleScreenshotHidden(part, viewRow);
}

bool TerminalSurfaceSession::screenshotShowOnly(std::int64_t viewRow) const {
    return engine()->screenshot().showOnlyScreenshotBlock(viewRow);
}

void TerminalSurfaceSession::screenshotShowAll() const {
    engine()->screenshot().showAllScreenshotBlocks();
}

std::int64_t TerminalSurfaceSession::screenshotHideMatching(std::string_view text) const {
    return engine()->screenshot().hideScreenshotBlocks(text);
}

std::size_t TerminalSurfaceSession::commandBlockCount() const {
    return engine()->folds().commandBlocks().size();
}

std::vector<std::int64_t> TerminalSurfaceSession::commandBlockPromptRows() const {
    std::vector<std::int64_t> rows;
    for (const TermEngine::CommandBlock& block : engine()->folds().commandBlocks())
        rows.push_back(block.promptRow);
    return rows;
}

std::optional<TerminalSurfaceSession::ScreenshotTexts> TerminalSurfaceSession::screenshotTexts(
    std::int64_t maxRows) const {
    TermEngine::ScreenshotTextCollector collector;
    if (!engine()->captureFrame(collector, maxRows)) return std::nullopt;
    return ScreenshotTexts{collector.plainText(), collector.markdown(), collector.html()};
}

void TerminalSurfaceSession::toggleFoldAtPromptRow(std::int64_t promptRow) const {
    engine()->folds().toggleFoldAtPromptRow(promptRow);
}

bool TerminalSurfaceSession::applyThemeColors(const TermEngine::TerminalThemeColors& colors) const {
    return engine()->theme().applyTheme(colors.foreground, colors.background, colors.cursor,
                                        colors.palette);
}

bool TerminalSurfaceSession::canRestoreThemeColors() const {
    return engine()->theme().hasDefaultThemeSnapshot();
}

bool TerminalSurfaceSession::restoreThemeColors() const {
    return engine()->theme().restoreDefaultTheme();
}

}  // namespace TermSession
