#pragma once

#include <cstdint>
#include <optional>

#include "TermFrame/frame/FrameFeatures.h"
#include "TermFrame/frame/FrameVisitor.h"

namespace TermEngine {

// What a renderer draws from: something that walks its current frame into a visitor, with the
// frame's sticky command and an offscreen capture of its whole history beside it. The renderer
// sees nothing else of what produces the frame.
//
// Invariants: called from one render queue at a time; without force, a walk that finds nothing
// changed since the previous one returns false and gives the visitor at most the search spans;
// a forced walk gives a whole frame (beginFrame ... endFrame) whenever it returns true. A search
// the source did not make adds no spans and never fails the walk.
class FrameSource {
  public:
    virtual ~FrameSource() = default;

    virtual bool visitFrame(FrameVisitor& visitor, bool force) = 0;
    // The same walk, handing the visitor the spans of the search's matches in the viewport.
    virtual bool visitFrame(FrameVisitor& visitor, bool force, ViewportSearch* search) {
        (void)search;
        return visitFrame(visitor, force);
    }
    // The next walk visits the cursor's rows (a partial frame) even when nothing else changed:
    // the renderer draws the cursor differently (a blink's phase, the keyboard focus).
    virtual void redrawCursor() {}
    // The command whose output fills the top row of the viewport; none by default.
    virtual std::optional<StickyCommand> stickyCommand() { return std::nullopt; }
    // Walks the newest at most maxRows rows of the whole history into the visitor as one frame;
    // none when nothing can be captured (a partial frame in the visitor is then discarded).
    virtual std::optional<CaptureResult> captureFrame(FrameVisitor& visitor, std::int64_t maxRows) {
        (void)visitor;
        (void)maxRows;
        return std::nullopt;
    }
};

}  // namespace TermEngine
