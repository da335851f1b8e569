#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace TermEngine {

// An existing file or directory named by the text under a cell. `line` and `column` are those
// of a trailing ":12:5" or "(12,5)" suffix (in the file, not on the screen); the screen columns
// cover only the name, inclusive.
struct TerminalPath {
    std::string path;  // absolute and standardized
    bool isDirectory = false;
    std::optional<std::int64_t> line;
    std::optional<std::int64_t> column;
    std::int64_t row = 0;
    std::int64_t startCol = 0;
    std::int64_t endCol = 0;
    friend bool operator==(const TerminalPath&, const TerminalPath&) = default;
};

}  // namespace TermEngine
