#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace TermEngine {

// Where the cells of one row are drawn when it holds right-to-left text. All lists have one
// entry per column of the frame.
struct BidiRowMap {
    std::vector<std::uint16_t> visualOfLogical;
    // The logical start column of the cell drawn at each visual column.
    std::vector<std::uint16_t> logicalOfVisual;
    // Logical columns that belong to a right-to-left run.
    std::vector<bool> rtl;

    // Lookups that give the column itself (or false) outside the map.
    static int column(int logical, const BidiRowMap& map) {
        return logical >= 0 && static_cast<std::size_t>(logical) < map.visualOfLogical.size()
                   ? map.visualOfLogical[static_cast<std::size_t>(logical)]
                   : logical;
    }
    static int logicalColumn(int visual, const BidiRowMap& map) {
        return visual >= 0 && static_cast<std::size_t>(visual) < map.logicalOfVisual.size()
                   ? map.logicalOfVisual[static_cast<std::size_t>(visual)]
                   : visual;
    }
    static bool isRightToLeft(int logical, const BidiRowMap& map) {
        return logical >= 0 && static_cast<std::size_t>(logical) < map.rtl.size() &&
               map.rtl[static_cast<std::size_t>(logical)];
    }

    friend bool operator==(const BidiRowMap&, const BidiRowMap&) = default;
};

}  // namespace TermEngine
