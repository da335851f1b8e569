#pragma once

#include <cstdint>
#include <optional>

#include "page-list/Pin.h"

namespace zaririrovi {

enum class WalkDirection : uint8_t { down, up };

// Rows [start, end) of one node.
struct RowChunk {
    PageNode* node = nullptr;
    uint16_t start = 0;
    uint16_t end = 0;
};

// Hands out the rows from a position, downward or upward, as chunks that never span a node.
// The walk ends at the end of the list, after a number of rows, or at a limit pin (inclusive).
// Nodes with no rows in use give empty chunks when walking down without a row count; the other
// walks pass over them.
class PageIterator {
public:
    static PageIterator unlimited(const Pin& start, WalkDirection direction) noexcept {
        return PageIterator(start, direction, Limit::none, 0, Pin{});
    }
    static PageIterator counting(const Pin& start, WalkDirection direction,
                                 uint64_t rows) noexcept {
        return PageIterator(start, direction, Limit::count, rows, Pin{});
    }
    static PageIterator until(const Pin& start, WalkDirection direction,
                              const Pin& limit) noexcept {
        return PageIterator(start, direction, Limit::pin, 0, limit);
    }

    std::optional<RowChunk> next() noexcept;

private:
    enum class Limit : uint8_t { none, count, pin };

    PageIterator(const Pin& start, WalkDirection direction, Limit limit, uint64_t count,
                 const Pin& limitPin) noexcept
        : position_(start), direction_(direction), limit_(limit), count_(count), limitPin_(limitPin) {
        if (start.node == nullptr) {
            position_.reset();
        }
    }

    std::optional<RowChunk> nextDown() noexcept;
    std::optional<RowChunk> nextUp() noexcept;

    std::optional<Pin> position_;
    WalkDirection direction_;
    Limit limit_;
    uint64_t count_;
    Pin limitPin_;
};

}  // namespace zaririrovi
