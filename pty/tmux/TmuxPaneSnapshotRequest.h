#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "pty/tmux/TmuxReaderFailure.h"

namespace TermPTY {

enum class TmuxPaneSnapshotFailureCase : std::uint8_t {
    invalidRowCount,    // rows outside 1...256
    sizeLimitExceeded,  // a reply body longer than maximumResponseBytes
    malformedResponse,  // a reply that breaks the reply format
};
const char* describe(TmuxPaneSnapshotFailureCase failureCase);

// The visible lines of one tmux pane as plain text: the one capture command that asks for them,
// and the reading of tmux's reply. The command is the form tmux 3.3a knows,
// "capture-pane -p -S 0 -E <rows-1> -t '$S:@W.%P'", whose reply is exactly `rows` lines, each
// ended by a line feed, with no prefix. Rendering and recognising the command live here only,
// so the read-only transport admits exactly what the client writes.
struct TmuxPaneSnapshotRequest {
    using Failure = TmuxReaderFailure<TmuxPaneSnapshotFailureCase>;
    using Bytes = std::span<const std::uint8_t>;

    static constexpr std::uint16_t maximumRows = 256;
    static constexpr std::size_t maximumResponseBytes = 131072;
    // No rendered command is longer.
    static constexpr std::size_t maximumCommandBytes = 96;

    std::uint32_t sessionID = 0;
    std::uint32_t windowID = 0;
    std::uint32_t paneID = 0;
    std::uint16_t rows = 0;

    // Throws invalidRowCount unless 1 <= rows <= 256.
    static TmuxPaneSnapshotRequest make(std::uint32_t sessionID, std::uint32_t windowID,
                                        std::uint32_t paneID, std::uint16_t rows);

    // The request whose command text is exactly these bytes; nothing for any other bytes.
    static std::optional<TmuxPaneSnapshotRequest> recognise(Bytes command);

    std::vector<std::uint8_t> commandText() const;

    // The snapshot text from the reply body (lines joined by line feeds, no final one); throws
    // sizeLimitExceeded or malformedResponse.
    std::string text(Bytes responseBody) const;

    bool operator==(const TmuxPaneSnapshotRequest&) const = default;
};

}  // namespace TermPTY
