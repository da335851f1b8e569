/*
 * Couples one engine to a stored grid, so that a size change reaches both under the grid's lock,
 * while pane output goes to the engine without that lock.
 */
#include "TermSession/tmux/TmuxPaneSurfaceSession.h"

#include "TermEngine/engine/TerminalEngine.h"

namespace TermSession {

TmuxPaneSurfaceSession::TmuxPaneSurfaceSession(GridSize grid)
    : needsRender_(std::make_shared<RenderFlag>()),
      engine_(std::make_shared<TermEngine::TerminalEngine>(grid.cols, grid.rows, scrollbackBytes)),
      grid_(grid) {
    // A new pane's view draws when it appears; nothing is pending before that.
    needsRender_->consume();
}

bool TmuxPaneSurfaceSession::applyGrid(GridSize grid) {
    return grid_.withLock([&](GridSize& current) {
        if (current == grid) return false;
        // Zero columns give a cell width of 0 instead of a division by zero; otherwise the
        // quotient rounds down, so 805 pixels over 100 columns give 8.
        const std::uint32_t cellWidth = grid.cols == 0 ? 0 : grid.widthPx / grid.cols;
        const std::uint32_t cellHeight = grid.rows == 0 ? 0 : grid.heightPx / grid.rows;
        engine_->resize(grid.cols, grid.rows, cellWidth, cellHeight);
        // Stored after the engine's resize: should that throw, the old grid stays and the same
        // grid can be applied again.
        current = grid;
        return true;
    });
}

TmuxPaneSurfaceSession::GridSize TmuxPaneSurfaceSession::grid() {
    return grid_.withLock([](const GridSize& current) { return current; });
}

void TmuxPaneSurfaceSession::feed(Bytes bytes) {
    engine_->feedOutput(bytes);
}

}  // namespace TermSession
