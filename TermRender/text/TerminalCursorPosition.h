#pragma once

namespace TermRender {

// Where the renderer drew the cursor: a viewport row and the display column (after the row's
// bidirectional map). Inline suggestions are anchored to it.
struct TerminalCursorPosition {
    int column = 0;
    int row = 0;

    bool operator==(const TerminalCursorPosition&) const = default;
};

}  // namespace TermRender
