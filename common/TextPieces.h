// The pieces of a text between one separator character, empty pieces dropped: "a::b:" is "a" "b".
#pragma once

#include <algorithm>
#include <string_view>
#include <vector>

namespace OmbryCommon {

// Views into `text`, which must outlive them.
inline std::vector<std::string_view> nonEmptyPieces(std::string_view text, char separator) {
    std::vector<std::string_view> pieces;
    for (std::size_t start = 0; start <= text.size();) {
        const std::size_t end = std::min(text.find(separator, start), text.size());
        if (end > start) pieces.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

}  // namespace OmbryCommon
