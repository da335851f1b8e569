// Screenshot mode: turning it on and off, its settings and revisions, and the parts of blocks it
// hides.
#include <unicode/unistr.h>

#include <algorithm>

#include "TermEngine/engine/TerminalEngine.h"

namespace TermEngine {
namespace {

// Changes and reads the screenshot state in core_.folds under the engine lock, and counts up its
// revision when the mode, the hidden parts, the redaction or the prompt setting change. Hidden
// parts are kept by prompt row, one part per block, and the methods that hide blocks pass over the
// last one. They also refuse while needsReview is set, and ask again after a step that looks up or
// rescans blocks.
bool horizontalSpace(char c) {
    return c == ' ' || c == '\t';
}

std::string trimmedHorizontally(std::string_view text) {
    const auto first = std::find_if_not(text.begin(), text.end(), horizontalSpace);
    const auto last = std::find_if_not(text.rbegin(), text.rend(), horizontalSpace).base();
    // For blank text first is the end and last the beginning, so the comparison gives an empty
    // string instead of a reversed range.
    return first < last ? std::string(first, last) : std::string();
}

// Case-insensitive containment without a locale (full Unicode case folding).
bool containsFolded(const std::string& text, const std::string& query) {
    icu::UnicodeString haystack = icu::UnicodeString::fromUTF8(text);
    icu::UnicodeString needle = icu::UnicodeString::fromUTF8(query);
    // Both sides must be folded, as folding can change the length: "ß" becomes "ss", so "STRASSE"
    // is found in "straße".
    haystack.foldCase();
    needle.foldCase();
    return haystack.indexOf(needle) >= 0;
}

}  // namespace

void TerminalEngine::setScreenshotMode(bool on) {
    locked([&] {
        ScreenshotState& shot = core_.folds.screenshot;
        if (on == shot.active) return;
        if (on) {
            // Asked before active changes, so the answer is about the view as it was; a fold view
            // already showing keeps its scroll offset.
            if (!foldViewActive()) core_.folds.scrollFromBottom = 0;
            shot.active = true;
            ++shot.revision;
        } else {
            shot.active = false;
            shot.needsReview = false;
            // The revision goes on counting across sessions, so a number from an earlier one does
            // not come back.
            ++shot.revision;
            shot.hidden.clear();
        }
    });
    if (on) return;
    locked([&] {
        // The early return above leaves only its lambda, so this runs even when the mode was
        // already off.
        if (!foldViewActive()) scrollToBottomLocked();
    });
}

bool TerminalEngine::screenshotModeOn() const {
    return locked([&] { return core_.folds.screenshot.active; });
}

// Exclusions that cannot be resolved count as needing review, even with the flag unset.
bool TerminalEngine::screenshotNeedsReview() {
    return locked([&] {
        return core_.folds.screenshot.active &&
               (core_.folds.screenshot.needsReview || !excludedOutputRanges());
    });
}

std::optional<std::uint64_t> TerminalEngine::screenshotRevision() {
    return locked([&]() -> std::optional<std::uint64_t> {
        const ScreenshotState& shot = core_.folds.screenshot;
        // Absent exactly when the mode is off or screenshotNeedsReview would be true, so no
        // revision is given out for such a state.
        if (!shot.active || shot.needsReview || !excludedOutputRanges()) return std::nullopt;
        return shot.revision;
    });
}

std::uint64_t TerminalEngine::screenshotGridRevision() const {
    return locked([&] { return core_.folds.screenshot.gridRevision; });
}

bool TerminalEngine::screenshotAnonymizesPrompts() const {
    return locked([&] { return core_.folds.screenshot.anonymizePrompts; });
}

void TerminalEngine::setScreenshotAnonymizesPrompts(bool anonymize) {
    locked([&] {
        if (core_.folds.screenshot.anonymizePrompts == anonymize) return;
        core_.folds.screenshot.anonymizePrompts = anonymize;
        ++core_.folds.screenshot.revision;
    });
}

std::int64_t TerminalEngine::screenshotTopInsetRows() const {
    return locked([&] { return core_.folds.screenshot.topInsetRows; });
}

void TerminalEngine::setScreenshotTopInsetRows(std::int64_t rows) {
    // Negative values become 0. The revision stays as it is.
    locked([&] { core_.folds.screenshot.topInsetRows = std::max<std::int64_t>(0, rows); });
}

TermPrivacy::ScreenshotRedaction TerminalEngine::screenshotRedaction() const {
    return locked([&] { return core_.folds.screenshot.redaction; });
}

void TerminalEngine::configureScreenshot(const TermPrivacy::ScreenshotRedaction& redaction) {
    // The expressions are compiled before the lock is taken.
    std::optional<TermPrivacy::Redactor> redactor = TermPrivacy::Redactor::make(redaction);
    locked([&] {
        // Settings and compiled redactor change under one lock, so a reader never sees a mixed
        // pair. The revision counts up even for equal settings.
        core_.folds.screenshot.redaction = redaction;
        core_.folds.screenshot.redactor = std::move(redactor);
        ++core_.folds.screenshot.revision;
    });
}

std::int64_t TerminalEngine::screenshotHiddenPartCount() const {
    return locked([&] { return static_cast<std::int64_t>(core_.folds.screenshot.hidden.size()); });
}

// Takes no lock itself; the callers here hold it. The last block gives no result, and the others
// come back as a copy.
std::optional<CommandBlock> TerminalEngine::screenshotBlock(std::int64_t viewRow) {
    const std::optional<std::int64_t> row = blockRowOfViewRow(viewRow);
    if (!row) return std::nullopt;
    const CommandBlock* block = lastBlockAtOrAbove(*row);
    if (block == nullptr || block == &core_.folds.blocks.back()) return std::nullopt;
    return *block;
}

bool TerminalEngine::toggleScreenshotHidden(ScreenshotHiddenPart part, std::int64_t viewRow) {
    return locked([&] {
        ScreenshotState& shot = core_.folds.screenshot;
        if (!shot.active || shot.needsReview) return false;
        const std::optional<CommandBlock> block = screenshotBlock(viewRow);
        // The lookup ran since the first check, so a review raised meanwhile also stops the
        // change.
        if (!block || shot.needsReview) return false;
        if (part == ScreenshotHiddenPart::output && !block->foldable()) return false;
        const auto found = shot.hidden.find(block->promptRow);
        // Choosing the same part again shows it. Another part replaces the old one: with the
        // output hidden, choosing the command hides the command and shows the output.
        if (found != shot.hidden.end() && found->second == part) {
            shot.hidden.erase(found);
        } else {
            shot.hidden[block->promptRow] = part;
        }
        ++shot.revision;
        return true;
    });
}

bool TerminalEngine::showOnlyScreenshotBlock(std::int64_t viewRow) {
    return locked([&] {
        ScreenshotState& shot = core_.folds.screenshot;
        if (!shot.active || shot.needsReview) return false;
        const std::optional<CommandBlock> block = screenshotBlock(viewRow);
        if (!block || shot.needsReview) return false;
        // A fresh map also drops what was hidden in the chosen block. With prompt rows 0, 5, 9 and
        // 14, choosing 5 hides 0 and 9, and 14 stays as the last block.
        std::map<std::int64_t, ScreenshotHiddenPart> hidden;
        for (std::size_t i = 0; i + 1 < core_.folds.blocks.size(); ++i) {
            if (core_.folds.blocks[i].promptRow != block->promptRow) {
                hidden[core_.folds.blocks[i].promptRow] = ScreenshotHiddenPart::block;
            }
        }
        shot.hidden = std::move(hidden);
        core_.folds.scrollFromBottom = 0;
        ++shot.revision;
        return true;
    });
}

void TerminalEngine::showAllScreenshotBlocks() {
    locked([&] {
        if (core_.folds.screenshot.hidden.empty()) return;
        core_.folds.screenshot.hidden.clear();
        ++core_.folds.screenshot.revision;
    });
}

// Returns how many blocks matched, including those already hidden. A match hides the whole block,
// even where only its command or output was hidden before. A blank query hides nothing.
std::int64_t TerminalEngine::hideScreenshotBlocks(std::string_view matching) {
    const std::string query = trimmedHorizontally(matching);
    if (query.empty()) return 0;
    return locked([&]() -> std::int64_t {
        ScreenshotState& shot = core_.folds.screenshot;
        if (shot.needsReview) return 0;
        // Brings the block list up to date before matching, and the flag is read again afterwards.
        rescanCommandBlocks();
        if (shot.needsReview) return 0;
        std::int64_t count = 0;
        for (std::size_t i = 0; i + 1 < core_.folds.blocks.size(); ++i) {
            const CommandBlock block = core_.folds.blocks[i];
            if (!containsFolded(cachedCommandText(block), query)) continue;
            shot.hidden[block.promptRow] = ScreenshotHiddenPart::block;
            ++count;
        }
        if (count > 0) ++shot.revision;
        return count;
    });
}

}  // namespace TermEngine
