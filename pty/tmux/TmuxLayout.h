#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <variant>
#include <vector>

#include "pty/tmux/TmuxReaderFailure.h"

namespace TermPTY {

enum class TmuxLayoutFailureCase : std::uint8_t {
    invalidHeader,      // short, no comma after four bytes, or a non-hexadecimal checksum digit
    checksumMismatch,   // the tree text does not fold to the header's checksum
    invalidSyntax,      // a number, separator or bracket wrong or missing; bytes after the tree
    invalidGeometry,    // empty or oversized cells, splits that do not tile, a root off (0, 0)
    duplicatePaneID,    // a pane number twice in one string
    unsupportedFormat,  // the string begins with "{"
    limitExceeded,      // too long, too many cells or too deep
};
const char* describe(TmuxLayoutFailureCase failureCase);

class TmuxLayout;

enum class TmuxLayoutAxis : std::uint8_t {
    leftRight,  // side by side, written between braces
    topBottom,  // stacked, written between square brackets
};

// In character cells, origin top left.
struct TmuxLayoutFrame {
    std::int64_t x = 0;
    std::int64_t y = 0;
    std::int64_t width = 0;
    std::int64_t height = 0;
    bool operator==(const TmuxLayoutFrame&) const = default;
};

struct TmuxLayoutPane {
    std::uint32_t id = 0;
    TmuxLayoutFrame frame;
    bool operator==(const TmuxLayoutPane&) const = default;
};

struct TmuxLayoutSplit {
    TmuxLayoutAxis axis = TmuxLayoutAxis::leftRight;
    TmuxLayoutFrame frame;
    std::vector<TmuxLayout> children;  // first to last along the axis
    bool operator==(const TmuxLayoutSplit& other) const;
};

// A tmux window layout: a tree of cells, each a pane or a row or column of two or more cells
// that tile it with one border cell between neighbours. Built only by parse(), which checks the
// checksum, the grammar and the geometry within fixed limits.
//
// Invariants: every frame lies within 0...65535 with a width and height of at least 1; a split
// has two or more children that tile its frame along its axis; pane numbers are unique.
class TmuxLayout {
  public:
    using Failure = TmuxReaderFailure<TmuxLayoutFailureCase>;

    static constexpr std::size_t maximumBytes = 65536;
    static constexpr std::size_t maximumCells = 512;
    static constexpr std::size_t maximumDepth = 32;  // levels below the root
    static constexpr std::int64_t extentLimit = 65536;  // x + width and y + height stay below

    using Axis = TmuxLayoutAxis;
    using Frame = TmuxLayoutFrame;
    using Pane = TmuxLayoutPane;
    using Split = TmuxLayoutSplit;

    // Parses a layout string; throws Failure.
    static TmuxLayout parse(std::span<const std::uint8_t> text);

    // The checksum tmux writes before the tree text.
    static std::uint16_t checksum(std::span<const std::uint8_t> treeText);

    explicit TmuxLayout(Pane pane) : value_(std::move(pane)) {}
    explicit TmuxLayout(Split split) : value_(std::move(split)) {}

    const Frame& frame() const;
    const Pane* pane() const { return std::get_if<Pane>(&value_); }
    const Split* split() const { return std::get_if<Split>(&value_); }

    // The panes, depth first, children in order.
    template <typename Visit>
    void forEachPane(Visit&& visit) const {
        if (const auto* leaf = pane()) {
            visit(*leaf);
            return;
        }
        for (const auto& child : split()->children) child.forEachPane(visit);
    }

    bool operator==(const TmuxLayout& other) const { return value_ == other.value_; }

  private:
    std::variant<Pane, Split> value_;
};

}  // namespace TermPTY
