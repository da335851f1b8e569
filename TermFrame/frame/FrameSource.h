#pragma once

#include "TermFrame/frame/FrameVisitor.h"

namespace TermEngine {

// What a renderer draws from: something that walks its current frame into a visitor. The
// renderer sees nothing else of what produces the frame.
//
// Invariants: called from one render queue at a time; without force, a walk that finds nothing
// changed since the previous one returns false and gives the visitor at most the search spans;
// a forced walk gives a whole frame (beginFrame ... endFrame) whenever it returns true.
class FrameSource {
public:
    virtual ~FrameSource() = default;

    virtual bool visitFrame(FrameVisitor& visitor, bool force) = 0;
};

}  // namespace TermEngine
