#pragma once

#include <cstdint>

#include "TermEngine/core/EngineCore.h"
#include "TermEngine/exclusions/OutputExclusions.h"
#include "TermEngine/snapshot/TerminalSessionSnapshot.h"

namespace TermEngine {

// Snapshots of a pane's terminal in the core's snapshot format, for keeping a session across a
// restart. Output excluded in screenshot mode never leaves inside one.
//
// Invariants: each snapshot is taken under the core lock, in one piece.
class SessionSnapshots final {
  public:
    SessionSnapshots(EngineCore& core, const OutputExclusions& exclusions)
        : core_(core), exclusions_(exclusions) {}
    SessionSnapshots(const SessionSnapshots&) = delete;
    SessionSnapshots& operator=(const SessionSnapshots&) = delete;

    // The terminal in the core's snapshot format; maxBytes from 1 to
    // TerminalSessionSnapshot::kMaxSnapshotBytes. Refused while screenshot mode holds excluded
    // output. Throws TerminalSessionSnapshot::Failure.
    TerminalSessionSnapshot makeSnapshot(std::int64_t maxBytes);

  private:
    EngineCore& core_;
    const OutputExclusions& exclusions_;
};

}  // namespace TermEngine
