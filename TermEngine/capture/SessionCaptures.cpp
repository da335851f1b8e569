// Offscreen capture: the whole session planned as screenshot mode presents it, trimmed of blank
// rows at both ends, limited to the newest rows and walked into any visitor, with the content
// width measured on the way. Revisions taken with the plan turn a capture that raced with output
// or a screenshot change into no result.
#include "TermEngine/capture/SessionCaptures.h"

#include <algorithm>
#include <cassert>

namespace TermEngine {
namespace {

// View rows asked for when planning: more than any scrollback holds.
constexpr std::int64_t kEveryViewRow = std::int64_t{1} << 30;
// The colour record of the render state, as large as the core's record is.
static_assert(sizeof(TesseltRenderStateColors) == 792);

// Forwards the walk to the caller's visitor and measures the columns its cells cover. Spaces of
// summary and replaced-command rows (text the engine lays out itself) do not count.
class ExtentMeasure final : public FrameVisitor {
  public:
    ExtentMeasure(FrameVisitor& inner, const std::vector<ViewRow>& rows)
        : inner_(inner), rows_(rows) {}

    void visitCell(std::uint16_t column, const RowDescriptor& row, const std::uint32_t* codepoints,
                   std::size_t count, RGB foreground, std::optional<RGB> background,
                   CellFlags flags, std::optional<RGB> underlineColor) override {
        const bool laidOut = row.row < rows_.size() && rows_[row.row].kind != ViewRow::Kind::row;
        const bool space = count == 1 && codepoints != nullptr && codepoints[0] == ' ' &&
                           !flags.contains(CellFlags::redacted);
        if (!(laidOut && space)) {
            extent_ =
                std::max<std::int64_t>(extent_, column + (flags.contains(CellFlags::wide) ? 2 : 1));
        }
        inner_.visitCell(column, row, codepoints, count, foreground, background, flags,
                         underlineColor);
    }
    void foldMarker(std::uint16_t row, bool folded) override { inner_.foldMarker(row, folded); }

    std::int64_t extent() const { return extent_; }

  private:
    FrameVisitor& inner_;
    const std::vector<ViewRow>& rows_;
    std::int64_t extent_ = 0;
};

}  // namespace

std::optional<std::pair<RGB, RGB>> SessionCaptures::captureColors() {
    if (tesselt_render_state_update(core_.renderState(), core_.terminal()) != TESSELT_SUCCESS)
        return std::nullopt;
    return core_.effectiveDefaultColors();
}

bool SessionCaptures::isBlankScreenRow(const ViewRow& row) const {
    return row.kind == ViewRow::Kind::row && !core_.rowHasText(row.first, core_.columnCount());
}

std::optional<SessionCaptures::CapturePlan> SessionCaptures::capturePlan() {
    ScreenshotState& shot = exclusions_.state();
    if (shot.needsReview || core_.alternateScreenActive() || !exclusions_.excludedRanges())
        return std::nullopt;
    // Plan as screenshot mode would at the bottom of the view, then put everything back.
    const bool active = shot.active;
    const std::int64_t inset = shot.topInsetRows;
    const std::int64_t scrolled = folds_.state().scrollFromBottom;
    shot.active = true;
    shot.topInsetRows = 0;
    folds_.state().scrollFromBottom = 0;
    std::vector<ViewRow> rows = folds_.visibleViewRows(kEveryViewRow);
    shot.active = active;
    shot.topInsetRows = inset;
    folds_.state().scrollFromBottom = scrolled;

    const auto firstKept = std::find_if_not(
        rows.begin(), rows.end(), [&](const ViewRow& row) { return isBlankScreenRow(row); });
    rows.erase(rows.begin(), firstKept);
    while (!rows.empty() && isBlankScreenRow(rows.back())) rows.pop_back();
    if (shot.needsReview) return std::nullopt;
    return CapturePlan{std::move(rows), core_.columnCount(), shot.revision, shot.gridRevision};
}

std::optional<SessionCaptures::CaptureResult> SessionCaptures::captureFrame(FrameVisitor& visitor,
                                                                            std::int64_t maxRows) {
    assert(maxRows >= 0 && "a capture keeps a row count, not a negative one");
    if (core_.locked([&] { return core_.alternateScreenActive(); })) return std::nullopt;
    const auto limit =
        static_cast<std::size_t>(std::clamp<std::int64_t>(maxRows, 0, kMaxCaptureRows));
    // A render state that could not be brought up to date would capture a stale palette.
    const auto defaultColors = core_.locked([&] { return captureColors(); });
    if (!defaultColors) return std::nullopt;
    const auto [foreground, background] = *defaultColors;

    // The render state's colours (palette included) with the engine's default colours.
    TesseltRenderStateColors record{};
    record.size = sizeof record;
    if (tesselt_render_state_apply_color_spans(core_.renderState()) != TESSELT_SUCCESS ||
        tesselt_render_state_get(core_.renderState(), TESSELT_RENDER_STATE_DATA_COLORS, &record) !=
            TESSELT_SUCCESS) {
        return std::nullopt;
    }
    record.background = {background.r, background.g, background.b};
    record.foreground = {foreground.r, foreground.g, foreground.b};

    CommandFolds::ViewRowWalk walk;
    std::optional<CapturePlan> plan = core_.locked([&] {
        std::optional<CapturePlan> planned = capturePlan();
        walk.templates = folds_.summaryTemplates();
        walk.redactor = exclusions_.state().redactor;
        return planned;
    });
    if (!plan || plan->rows.empty()) return std::nullopt;
    CaptureResult result;
    std::vector<ViewRow> kept = std::move(plan->rows);
    if (kept.size() > limit) {
        kept.erase(kept.begin(), kept.end() - static_cast<std::ptrdiff_t>(limit));
        result.truncated = true;
    }
    result.rows = static_cast<std::int64_t>(kept.size());

    FrameHeader header;
    header.cols = plan->columns;
    header.rows = static_cast<std::uint16_t>(kept.size());
    header.background = background;
    header.foreground = foreground;
    header.cursor.inViewport = true;
    header.damage = FrameDamage::full;
    visitor.beginFrame(header);

    walk.screenshot = true;
    walk.stateMatters = true;
    walk.checkEveryRow = true;
    walk.revision = plan->revision;
    walk.gridRevision = plan->gridRevision;
    const CommandFolds::FoldedFrameColors colors{foreground, background, record.palette};
    ExtentMeasure measure(visitor, kept);
    folds_.walkViewRows(measure, kept, plan->columns, colors, walk);
    visitor.endFrame();

    if (!core_.locked(
            [&] { return exclusions_.screenshotStillValid(plan->revision, plan->gridRevision); }))
        return std::nullopt;
    result.columns = std::max<std::int64_t>(1, measure.extent());
    return result;
}

}  // namespace TermEngine
