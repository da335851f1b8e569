#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace TermEngine::TerminalInlineText {

// One grapheme cluster of text laid out in terminal cells.
struct Cluster {
    std::string text;
    std::int64_t column = 0;
    std::int64_t width = 0;

    friend bool operator==(const Cluster&, const Cluster&) = default;
};

// Text longer than this lays out nothing.
inline constexpr std::size_t kMaximumBytes = 4096;
// Columns laid out at most.
inline constexpr std::int64_t kMaximumColumns = 512;

// Lays out text that is not part of the terminal (an inline suggestion) into cells the way the
// terminal would: clusters with their widths at consecutive columns, stopping before a cluster
// that would pass maxColumns or holds a control or bidirectional formatting character.
std::vector<Cluster> clusters(std::string_view text, std::int64_t maxColumns);

}  // namespace TermEngine::TerminalInlineText
