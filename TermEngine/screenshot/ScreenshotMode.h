#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "TermEngine/core/EngineCore.h"
#include "TermEngine/exclusions/OutputExclusions.h"
#include "TermEngine/exclusions/ScreenshotState.h"
#include "TermEngine/folds/CommandBlock.h"
#include "TermEngine/folds/CommandFolds.h"
#include "privacy/redaction/ScreenshotRedaction.h"

namespace TermEngine {

// Screenshot mode on a live pane: turning it on and off, its settings and revisions, the parts of
// blocks it hides, and the request that excludes the last command's output.
//
// Invariants: each operation takes the core lock once (setScreenshotMode twice: the scroll back
// to the bottom after the mode went off runs in a second section). View rows are those of the
// last frame. Operations on hidden parts return false (or 0) while the mode is off or a review is
// pending.
class ScreenshotMode final {
  public:
    ScreenshotMode(EngineCore& core, CommandFolds& folds, OutputExclusions& exclusions)
        : core_(core), folds_(folds), exclusions_(exclusions) {}
    ScreenshotMode(const ScreenshotMode&) = delete;
    ScreenshotMode& operator=(const ScreenshotMode&) = delete;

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

    // Excludes the last finished command's output from the pane, captures and sharing. The
    // caller passes the grid revision it read when it decided and the command it means; any
    // mismatch leaves the exclusions unresolvable (see hasUnresolvedOutputExclusion).
    void excludeLastOutput(std::uint64_t gridRevision, std::string_view command);

  private:
    // The block at the view row, unless it is the newest (the prompt being typed at).
    std::optional<CommandBlock> screenshotBlock(std::int64_t viewRow);

    EngineCore& core_;
    CommandFolds& folds_;
    OutputExclusions& exclusions_;
};

}  // namespace TermEngine
