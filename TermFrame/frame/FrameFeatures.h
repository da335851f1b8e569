#pragma once

#include <cstdint>
#include <string>

namespace TermEngine {

// The command whose output fills the top row of the viewport: what a pane's sticky header shows.
struct StickyCommand {
    std::int64_t promptRow = 0;
    std::string command;
    std::int64_t lines = 0;
    bool folded = false;
    friend bool operator==(const StickyCommand&, const StickyCommand&) = default;
};

// What an offscreen capture of a whole session walked.
struct CaptureResult {
    // A capture keeps at most this many rows, whatever the caller asks.
    static constexpr std::int64_t kMaxCaptureRows = 65'535;
    // The content width: the largest column extent drawn (at least 1).
    std::int64_t columns = 1;
    // View rows walked (at most kMaxCaptureRows).
    std::int64_t rows = 0;
    // Older rows were cut off by the row limit.
    bool truncated = false;
    friend bool operator==(const CaptureResult&, const CaptureResult&) = default;
};

// A search whose matches a frame walk hands its visitor as search spans. Opaque to a renderer: only
// the frame source that made it reads it, and a walk of any other source ignores it.
class ViewportSearch {
  public:
    virtual ~ViewportSearch() = default;
};

}  // namespace TermEngine
