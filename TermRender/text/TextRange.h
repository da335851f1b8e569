#pragma once

#include <cstdint>

namespace TermRender {

// A range of UTF-16 units. `notFound` as the location marks "no range".
struct TextRange {
    static constexpr std::int64_t notFound = INT64_MAX;

    std::int64_t location = 0;
    std::int64_t length = 0;

    std::int64_t end() const { return location + length; }
    bool operator==(const TextRange&) const = default;
};

}  // namespace TermRender
