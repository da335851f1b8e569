// The frame walk through the fold view: view rows instead of the core's viewport, the cursor on
// the view row that shows it, and a stale frame left empty.
#include <algorithm>

#include "TermEngine/engine/TerminalEngine.h"

namespace TermEngine {
void TerminalEngine::visitFoldedFrame(FrameHeader header,
                                      const TesseltRenderStateColors& renderColors,
                                      std::vector<ViewRow> rows, FrameVisitor& visitor) {
    CommandFolds::ViewRowWalk walk;
    std::uint64_t outputMaskRevision = 0;
    // These revisions are read before the first row is walked, so the check after the walk can
    // tell whether the exclusions changed in between.
    locked([&] {
        walk.screenshot = exclusions_.state().active;
        walk.stateMatters = exclusions_.screenshotStateMatters();
        walk.revision = exclusions_.state().revision;
        walk.gridRevision = exclusions_.state().gridRevision;
        outputMaskRevision = exclusions_.state().outputMaskRevision;
        walk.templates = folds_.summaryTemplates();
        if (walk.screenshot) walk.redactor = exclusions_.state().redactor;
    });

    // The header arrives with the cursor in core viewport coordinates, which do not fit the view
    // rows. It stays hidden unless the lookup below finds its row; with the screenshot state
    // active there is no lookup.
    header.cursor.visible = false;
    header.cursor.inViewport = false;
    header.damage = FrameDamage::full;
    if (!walk.screenshot) {
        locked([&] {
            // The cursor's y counts from the top of the last viewportRowCount() rows: with 1000
            // rows in total, 40 in the viewport and y 5, the screen row is 965.
            const std::int64_t cursorRow =
                core_.totalRows() - core_.viewportRowCount() +
                static_cast<std::int64_t>(
                    core_.readCoreData<std::uint16_t>(TESSELT_DATA_CURSOR_Y).value_or(0));
            const auto shown = std::find(rows.begin(), rows.end(), ViewRow::screen(cursorRow));
            // A cursor on a row the view does not list has no position to show, so the header
            // keeps it hidden.
            if (shown == rows.end() ||
                shown - rows.begin() > static_cast<std::ptrdiff_t>(CommandFolds::kMaxViewRows))
                return;
            header.cursor.inViewport = true;
            header.cursor.row = static_cast<std::uint16_t>(shown - rows.begin());
            header.cursor.col =
                core_.readCoreData<std::uint16_t>(TESSELT_DATA_CURSOR_X).value_or(0);
            header.cursor.visible =
                core_.readCoreData<bool>(TESSELT_DATA_CURSOR_VISIBLE).value_or(true);
        });
    }
    visitor.beginFrame(header);

    CommandFolds::FoldedFrameColors colors;
    colors.foreground = header.foreground;
    colors.background = header.background;
    colors.palette = renderColors.palette;
    folds_.walkViewRows(visitor, rows, header.cols, colors, walk);

    // A changed output mask makes the frame stale in either mode; the screenshot revisions count
    // only when the walk depended on them.
    const bool stale = locked([&] {
        if (exclusions_.state().outputMaskRevision != outputMaskRevision) return true;
        return walk.stateMatters &&
               !exclusions_.screenshotStillValid(walk.revision, walk.gridRevision);
    });
    if (stale) {
        // A second beginFrame with no rows after it replaces what was already walked under the
        // older exclusions.
        FrameHeader empty = header;
        empty.cursor.visible = false;
        empty.cursor.inViewport = false;
        visitor.beginFrame(empty);
    }
    visitor.endFrame();
}

}  // namespace TermEngine
