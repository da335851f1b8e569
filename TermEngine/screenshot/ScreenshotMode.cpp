// Screenshot mode: turning it on and off, its settings and revisions, and the parts of blocks it
// hides.
#include "TermEngine/screenshot/ScreenshotMode.h"

#include <unicode/unistr.h>

#include <algorithm>

namespace TermEngine {
namespace {

bool horizontalSpace(char c) {
    return c == ' ' || c == '\t';
}

// The reverse search yields the position just past the last character that is not blank. For blank
// or empty text the first position is the end and the last is the beginning, so the comparison
// fails and the result is empty.
std::string trimmedHorizontally(std::string_view text) {
    const auto first = std::find_if_not(text.begin(), text.end(), horizontalSpace);
    const auto last = std::find_if_not(text.rbegin(), text.rend(), horizontalSpace).base();
    return first < last ? std::string(first, last) : std::string();
}

// Case-insensitive containment without a locale (full Unicode case folding).
bool containsFolded(const std::string& text, const std::string& query) {
    // Both sides are folded, since folding can change the length: a sharp s becomes ss, so STRASSE
    // is found in Straße.
    icu::UnicodeString haystack = icu::UnicodeString::fromUTF8(text);
    icu::UnicodeString needle = icu::UnicodeString::fromUTF8(query);
    haystack.foldCase();
    needle.foldCase();
    return haystack.indexOf(needle) >= 0;
}

}  // namespace

void ScreenshotMode::setScreenshotMode(bool on) {
    core_.locked([&] {
        ScreenshotState& shot = exclusions_.state();
        // This leaves only the first section. Setting the current value again changes no revision,
        // so a capture in progress stays valid.
        if (on == shot.active) return;
        if (on) {
            // Tested before the mode is marked active, so the answer is that of the view the user
            // is coming from; a fold view already in effect keeps its scroll position.
            if (!folds_.foldViewActive()) folds_.state().scrollFromBottom = 0;
            shot.active = true;
            ++shot.revision;
        } else {
            // Hidden parts and a pending review do not outlive the mode. The revision rises here
            // too, so a capture that spans off and on again notices: from 7 it goes to 8 and then
            // 9.
            shot.active = false;
            shot.needsReview = false;
            ++shot.revision;
            shot.hidden.clear();
        }
    });
    if (on) return;
    core_.locked([&] {
        if (!folds_.foldViewActive()) folds_.scrollToBottomLocked();
    });
}

bool ScreenshotMode::screenshotModeOn() const {
    return core_.locked([&] { return exclusions_.state().active; });
}

// Resolving the exclusions is part of the answer, so the method is not const: the query may drop
// exclusions whose rows are gone. It is skipped when the mode is off or a review is already
// pending.
bool ScreenshotMode::screenshotNeedsReview() {
    return core_.locked([&] {
        return exclusions_.state().active &&
               (exclusions_.state().needsReview || !exclusions_.excludedOutputRanges());
    });
}

std::optional<std::uint64_t> ScreenshotMode::screenshotRevision() {
    return core_.locked([&]() -> std::optional<std::uint64_t> {
        const ScreenshotState& shot = exclusions_.state();
        // The same conditions as in screenshotNeedsReview, so while the mode is on exactly one of
        // the two applies: a review is needed or a revision is available.
        if (!shot.active || shot.needsReview || !exclusions_.excludedOutputRanges())
            return std::nullopt;
        return shot.revision;
    });
}

std::uint64_t ScreenshotMode::screenshotGridRevision() const {
    return core_.locked([&] { return exclusions_.state().gridRevision; });
}

bool ScreenshotMode::screenshotAnonymizesPrompts() const {
    return core_.locked([&] { return exclusions_.state().anonymizePrompts; });
}

void ScreenshotMode::setScreenshotAnonymizesPrompts(bool anonymize) {
    core_.locked([&] {
        if (exclusions_.state().anonymizePrompts == anonymize) return;
        exclusions_.state().anonymizePrompts = anonymize;
        ++exclusions_.state().revision;
    });
}

std::int64_t ScreenshotMode::screenshotTopInsetRows() const {
    return core_.locked([&] { return exclusions_.state().topInsetRows; });
}

// A negative inset becomes 0. Unlike the other setters here, this one leaves the revision alone.
void ScreenshotMode::setScreenshotTopInsetRows(std::int64_t rows) {
    core_.locked([&] { exclusions_.state().topInsetRows = std::max<std::int64_t>(0, rows); });
}

TermPrivacy::ScreenshotRedaction ScreenshotMode::screenshotRedaction() const {
    return core_.locked([&] { return exclusions_.state().redaction; });
}

void ScreenshotMode::configureScreenshot(const TermPrivacy::ScreenshotRedaction& redaction) {
    // The expressions are compiled before the lock is taken.
    std::optional<TermPrivacy::Redactor> redactor = TermPrivacy::Redactor::make(redaction);
    core_.locked([&] {
        // The settings and the redactor built from them are replaced in one section, so no reader
        // sees one without the other. The revision rises even if the settings are equal to the old
        // ones.
        exclusions_.state().redaction = redaction;
        exclusions_.state().redactor = std::move(redactor);
        ++exclusions_.state().revision;
    });
}

std::int64_t ScreenshotMode::screenshotHiddenPartCount() const {
    return core_.locked(
        [&] { return static_cast<std::int64_t>(exclusions_.state().hidden.size()); });
}

// Takes no lock itself; its callers hold it. The block is returned as a copy, so it stays usable
// if the list of blocks is rebuilt afterwards.
std::optional<CommandBlock> ScreenshotMode::screenshotBlock(std::int64_t viewRow) {
    const std::optional<std::int64_t> row = folds_.blockRowOfViewRow(viewRow);
    if (!row) return std::nullopt;
    const CommandBlock* block = folds_.lastBlockAtOrAbove(*row);
    // The pointer leads into the list of blocks, so comparing addresses is enough to recognise the
    // newest one.
    if (block == nullptr || block == &folds_.state().blocks.back()) return std::nullopt;
    return *block;
}

bool ScreenshotMode::toggleScreenshotHidden(ScreenshotHiddenPart part, std::int64_t viewRow) {
    return core_.locked([&] {
        ScreenshotState& shot = exclusions_.state();
        if (!shot.active || shot.needsReview) return false;
        const std::optional<CommandBlock> block = screenshotBlock(viewRow);
        // The flag is tested a second time because the lookup goes through the folds: a review
        // raised meanwhile must stop the change as well.
        if (!block || shot.needsReview) return false;
        if (part == ScreenshotHiddenPart::output && !block->foldable()) return false;
        const auto found = shot.hidden.find(block->promptRow);
        // One prompt row holds one hidden part. Asking for the same part again shows it; asking
        // for the other part replaces it. With the output hidden at row 40, hiding the block turns
        // the entry into block, and repeating that removes it.
        if (found != shot.hidden.end() && found->second == part) {
            shot.hidden.erase(found);
        } else {
            shot.hidden[block->promptRow] = part;
        }
        ++shot.revision;
        return true;
    });
}

bool ScreenshotMode::showOnlyScreenshotBlock(std::int64_t viewRow) {
    return core_.locked([&] {
        ScreenshotState& shot = exclusions_.state();
        if (!shot.active || shot.needsReview) return false;
        const std::optional<CommandBlock> block = screenshotBlock(viewRow);
        if (!block || shot.needsReview) return false;
        // Built from scratch, so earlier choices are dropped, including one on the block that
        // stays visible. With four blocks and the second chosen, the first and third are hidden;
        // the fourth is the newest and is never entered.
        std::map<std::int64_t, ScreenshotHiddenPart> hidden;
        for (std::size_t i = 0; i + 1 < folds_.state().blocks.size(); ++i) {
            if (folds_.state().blocks[i].promptRow != block->promptRow) {
                hidden[folds_.state().blocks[i].promptRow] = ScreenshotHiddenPart::block;
            }
        }
        shot.hidden = std::move(hidden);
        folds_.state().scrollFromBottom = 0;
        ++shot.revision;
        return true;
    });
}

void ScreenshotMode::showAllScreenshotBlocks() {
    core_.locked([&] {
        if (exclusions_.state().hidden.empty()) return;
        exclusions_.state().hidden.clear();
        ++exclusions_.state().revision;
    });
}

// The query is trimmed before the lock is taken, and a blank one hides nothing instead of being
// searched for.
std::int64_t ScreenshotMode::hideScreenshotBlocks(std::string_view matching) {
    const std::string query = trimmedHorizontally(matching);
    if (query.empty()) return 0;
    return core_.locked([&]() -> std::int64_t {
        ScreenshotState& shot = exclusions_.state();
        if (shot.needsReview) return 0;
        // Rows and commands must be current before they are matched, since the hidden parts are
        // keyed by prompt row. The review flag is checked again because the rescan may have
        // changed the state.
        folds_.rescanCommandBlocks();
        if (shot.needsReview) return 0;
        std::int64_t count = 0;
        for (std::size_t i = 0; i + 1 < folds_.state().blocks.size(); ++i) {
            const CommandBlock block = folds_.state().blocks[i];
            if (!containsFolded(folds_.cachedCommandText(block), query)) continue;
            // Overwrites an entry that hid only the output. Blocks that were hidden already are
            // counted too, so the result is the number of matches, not of changes.
            shot.hidden[block.promptRow] = ScreenshotHiddenPart::block;
            ++count;
        }
        if (count > 0) ++shot.revision;
        return count;
    });
}

void ScreenshotMode::excludeLastOutput(std::uint64_t gridRevision, std::string_view command) {
    core_.locked([&] {
        ScreenshotState& shot = exclusions_.state();
        // Raised before any check, so captures and views notice the request even if it ends
        // unresolved.
        ++shot.revision;
        ++shot.outputMaskRevision;
        // A selection the core keeps cannot copy the excluded output: selectionText refuses it.
        [[maybe_unused]] const bool selectionCleared = core_.setSelection(nullptr);
        // The unresolved state is final for this method: one more pinned output could not make the
        // whole resolvable again.
        if (shot.hasUnresolvedExclusion) return;
        folds_.rescanCommandBlocks();
        auto unresolved = [&] { shot.hasUnresolvedExclusion = true; };
        // Each of these means the last block may not be the one the caller decided on: the grid
        // changed, a command is running or has just finished unprocessed, or there is no finished
        // block before the prompt.
        if (shot.gridRevision != gridRevision || core_.alternateScreenActive() ||
            folds_.state().running || !folds_.state().finished.empty() ||
            folds_.state().blocks.size() < 2) {
            return unresolved();
        }
        // The last block is the prompt being typed at, so the finished command is the one before
        // it. With five blocks, that is index 3, and the prompt row of index 4 ends its output.
        const CommandBlock block = folds_.state().blocks[folds_.state().blocks.size() - 2];
        const std::int64_t nextPrompt = folds_.state().blocks.back().promptRow;
        if (folds_.commandInputText(block.promptRow, block.outputStart) != command)
            return unresolved();
        // A command without output to fold leaves nothing to exclude, which is a success and not
        // an unresolved request.
        if (!block.foldable()) return;
        if (shot.excludedOutputs.size() >= ScreenshotState::kExcludedOutputLimit)
            return unresolved();
        const auto start = exclusions_.trackedScreenPin(block.outputStart);
        if (!start) return unresolved();
        const auto end = exclusions_.trackedScreenPin(nextPrompt);
        if (!end) {
            // Until both pins exist nobody else holds the first one, so it has to be freed here.
            tesselt_tracked_pin_free(*start);
            return unresolved();
        }
        shot.excludedOutputs.push_back(std::make_shared<ExcludedCaptureOutput>(*start, *end));
    });
}

}  // namespace TermEngine
