// One mirrored tmux pane: an engine fed with what tmux reports for the pane, its render flag and
// the grid tmux gave it. Read-only: nothing is attached to the engine's write-back side, so
// replies the terminal would send to the program and encoded input are dropped; a resize from
// the view changes nothing, since tmux alone decides a pane's size.
//
// Invariants: the engine's size is the stored grid's; the grid changes only under its lock.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "TermSession/session/TerminalSurfaceSession.h"
#include "common/Locked.h"
#include "pty/SessionTransportSize.h"

namespace TermSession {

class TmuxPaneSurfaceSession final : public TerminalSurfaceSession {
  public:
    using Bytes = std::span<const std::uint8_t>;
    using GridSize = TermPTY::SessionTransportSize;

    static constexpr std::int64_t scrollbackBytes = 1'048'576;

    // An engine of the grid's columns and rows and a clear render flag. Throws the engine's
    // EngineError.
    explicit TmuxPaneSurfaceSession(GridSize grid);

    // The session's own engine, for whoever made the session; the view and the application
    // go through the operations of TerminalSurfaceSession instead.
    const std::shared_ptr<TermEngine::TerminalEngine>& engine() const { return engine_; }
    RenderFlag& needsRender() const override { return *needsRender_; }
    bool concealsInputComposition() const override { return true; }
    void resize(std::uint16_t, std::uint16_t, std::uint32_t, std::uint32_t) override {}
    void setFailureHandlers(Rejected, ExitObservationFailed) override {}

    // Resizes the engine to a grid that differs from the stored one (cells of widthPx / cols by
    // heightPx / rows pixels) and answers whether it did.
    bool applyGrid(GridSize grid);
    GridSize grid();
    // Pane output into the engine; the caller raises the render flag.
    void feed(Bytes bytes);

  private:
    const std::shared_ptr<TermEngine::TerminalEngine>& forwardedEngine() const override {
        return engine_;
    }

    std::shared_ptr<RenderFlag> needsRender_;
    std::shared_ptr<TermEngine::TerminalEngine> engine_;
    OmbryCommon::Locked<GridSize> grid_;
};

}  // namespace TermSession
