#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "privacy/redaction/Redactor.h"
#include "zaririrovi.h"

namespace TermEngine {

// What screenshot mode hides of one command block.
enum class ScreenshotHiddenPart : std::uint8_t {
    // Prompt, command and output rows.
    block = 0,
    // The prompt and command rows; the output stays.
    command = 1,
    // The output rows; prompt and command stay.
    output = 2,
};

// One command output excluded from captures and sharing: two tracked pins of the core at column
// 0 of the output's first row and of the prompt row after it. Owns and frees both pins.
class ExcludedCaptureOutput final {
  public:
    ExcludedCaptureOutput(TesseltTrackedPin start, TesseltTrackedPin nextPrompt)
        : start_(start), nextPrompt_(nextPrompt) {}
    ~ExcludedCaptureOutput() {
        tesselt_tracked_pin_free(start_);
        tesselt_tracked_pin_free(nextPrompt_);
    }
    ExcludedCaptureOutput(const ExcludedCaptureOutput&) = delete;
    ExcludedCaptureOutput& operator=(const ExcludedCaptureOutput&) = delete;

    TesseltTrackedPin start() const { return start_; }
    TesseltTrackedPin nextPrompt() const { return nextPrompt_; }

  private:
    TesseltTrackedPin start_;
    TesseltTrackedPin nextPrompt_;
};

// Screenshot mode's state, kept in the fold state and carried over a resize.
//
// Invariants: `hidden` holds only prompt rows of existing blocks and is empty while
// `needsReview` is set; `redactor` is always the redactor built from `redaction`; the revision
// counters only grow.
struct ScreenshotState {
    // Exclusions kept at most.
    static constexpr std::size_t kExcludedOutputLimit = 64;

    bool active = false;
    bool needsReview = false;
    // What screenshot mode shows; see the engine's screenshot operations for what moves it.
    std::uint64_t revision = 0;
    // The terminal's grid: output, relaunch reset, resize, scrollback row limit.
    std::uint64_t gridRevision = 0;
    bool anonymizePrompts = true;
    std::map<std::int64_t, ScreenshotHiddenPart> hidden;
    TermPrivacy::ScreenshotRedaction redaction;
    // Blank rows drawn above the content (never below 0).
    std::int64_t topInsetRows = 0;
    // The defaults' redactor shares its compiled rules: every frame's walk makes a state.
    std::optional<TermPrivacy::Redactor> redactor = TermPrivacy::Redactor::defaults();
    std::vector<std::shared_ptr<ExcludedCaptureOutput>> excludedOutputs;
    bool hasUnresolvedExclusion = false;
    // Moves with every exclusion request.
    std::uint64_t outputMaskRevision = 0;

    // Empties `hidden` with a review when mode is on and something was hidden (rows under
    // hidden parts were thrown away).
    void reviewHiddenParts() {
        if (active && !hidden.empty()) {
            hidden.clear();
            needsReview = true;
            ++revision;
        }
    }

    // The redactor is derived from the redaction, so it takes no part in the comparison.
    friend bool operator==(const ScreenshotState& a, const ScreenshotState& b) {
        return a.active == b.active && a.needsReview == b.needsReview && a.revision == b.revision &&
               a.gridRevision == b.gridRevision && a.anonymizePrompts == b.anonymizePrompts &&
               a.hidden == b.hidden && a.redaction == b.redaction &&
               a.topInsetRows == b.topInsetRows && a.excludedOutputs == b.excludedOutputs &&
               a.hasUnresolvedExclusion == b.hasUnresolvedExclusion &&
               a.outputMaskRevision == b.outputMaskRevision;
    }
};

}  // namespace TermEngine
