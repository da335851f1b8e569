// The layout model shared by tabs, saved layouts and tmux windows: the two split axes, a
// rectangle in a flipped coordinate system (y grows downward), and a layout tree generic over
// its leaf values, with its frames in a rectangle, evenly divided chains and the rebuilds that
// transform or drop leaves. Pure values, any thread.
// Invariants: a shape is a leaf holding one value or a split holding an axis, a ratio (the
// first child's share) and exactly two children.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace OmbryLibrary {

// horizontal: the two children stand side by side, the first on the left.
// vertical: the children are stacked, the first on top.
enum class LayoutAxis { horizontal, vertical };

// The stored raw text of an axis ("horizontal", "vertical"), compared exactly.
constexpr std::string_view layoutAxisRawValue(LayoutAxis axis) {
    return axis == LayoutAxis::horizontal ? "horizontal" : "vertical";
}
constexpr std::optional<LayoutAxis> layoutAxisFromRawValue(std::string_view text) {
    if (text == "horizontal") return LayoutAxis::horizontal;
    if (text == "vertical") return LayoutAxis::vertical;
    return std::nullopt;
}

struct LayoutRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    double minX() const { return x; }
    double minY() const { return y; }
    double maxX() const { return x + width; }
    double maxY() const { return y + height; }
    double midX() const { return x + width / 2; }
    double midY() const { return y + height / 2; }

    friend bool operator==(const LayoutRect&, const LayoutRect&) = default;
};

template <typename Leaf>
class LayoutShape {
  public:
    static LayoutShape leaf(Leaf value) { return LayoutShape(std::move(value)); }
    static LayoutShape split(LayoutAxis axis, double ratio, LayoutShape first, LayoutShape second) {
        return LayoutShape(Split{axis, ratio, std::make_shared<const LayoutShape>(std::move(first)),
                                 std::make_shared<const LayoutShape>(std::move(second))});
    }

    bool isLeaf() const { return std::holds_alternative<Leaf>(node_); }
    // The leaf's value; a split has none (throws std::logic_error).
    const Leaf& value() const {
        if (!isLeaf()) throw std::logic_error("LayoutShape::value on a split");
        return std::get<Leaf>(node_);
    }
    // The split's parts; a leaf has none (throws std::logic_error).
    LayoutAxis axis() const { return splitPart().axis; }
    double ratio() const { return splitPart().ratio; }
    const LayoutShape& first() const { return *splitPart().first; }
    const LayoutShape& second() const { return *splitPart().second; }

    // The leaf values in leaf order: the first child's leaves before the second's.
    std::vector<Leaf> leaves() const {
        std::vector<Leaf> out;
        collect(out);
        return out;
    }

    // The same tree with every leaf passed through the callback, in leaf order; splits keep
    // axis and ratio. An exception of the callback stops the walk and is passed on.
    template <typename F>
    auto map(F&& transform) const -> LayoutShape<std::invoke_result_t<F&, const Leaf&>> {
        using Out = LayoutShape<std::invoke_result_t<F&, const Leaf&>>;
        if (isLeaf()) return Out::leaf(transform(value()));
        auto first = this->first().map(transform);
        auto second = this->second().map(transform);
        return Out::split(axis(), ratio(), std::move(first), std::move(second));
    }

    // The same tree keeping only the leaves for which the callback returns a value: a split
    // with one surviving child becomes that child, one with none disappears; nothing when no
    // leaf survives.
    template <typename F>
    auto compactMap(F&& transform) const
        -> std::optional<LayoutShape<typename std::invoke_result_t<F&, const Leaf&>::value_type>> {
        using Out = LayoutShape<typename std::invoke_result_t<F&, const Leaf&>::value_type>;
        if (isLeaf()) {
            auto kept = transform(value());
            if (!kept) return std::nullopt;
            return Out::leaf(std::move(*kept));
        }
        auto first = this->first().compactMap(transform);
        auto second = this->second().compactMap(transform);
        if (first && second)
            return Out::split(axis(), ratio(), std::move(*first), std::move(*second));
        if (first) return first;
        return second;
    }

    // Every leaf with its rectangle, in leaf order: a split gives its first child ratio × the
    // extent along its axis and the second the rest; no rounding, no gap.
    std::vector<std::pair<Leaf, LayoutRect>> frames(const LayoutRect& in) const {
        std::vector<std::pair<Leaf, LayoutRect>> out;
        collectFrames(in, out);
        return out;
    }

    // Every leaf an equal share along the axis: a split at 1/n of the first leaf and the chain
    // of the others; nothing for no leaves.
    static std::optional<LayoutShape> evenChain(const std::vector<Leaf>& leaves, LayoutAxis axis) {
        if (leaves.empty()) return std::nullopt;
        LayoutShape chain = leaf(leaves.back());
        for (std::size_t i = leaves.size() - 1; i-- > 0;) {
            const double ratio = 1.0 / double(leaves.size() - i);
            chain = split(axis, ratio, leaf(leaves[i]), std::move(chain));
        }
        return chain;
    }

    friend bool operator==(const LayoutShape& a, const LayoutShape& b) {
        if (a.isLeaf() != b.isLeaf()) return false;
        if (a.isLeaf()) return a.value() == b.value();
        return a.axis() == b.axis() && a.ratio() == b.ratio() && a.first() == b.first() &&
               a.second() == b.second();
    }

  private:
    struct Split {
        LayoutAxis axis;
        double ratio;
        std::shared_ptr<const LayoutShape> first;  // shared: the shape is an immutable value
        std::shared_ptr<const LayoutShape> second;
    };

    explicit LayoutShape(Leaf value) : node_(std::move(value)) {}
    explicit LayoutShape(Split split) : node_(std::move(split)) {}

    const Split& splitPart() const {
        if (isLeaf()) throw std::logic_error("LayoutShape split part of a leaf");
        return std::get<Split>(node_);
    }
    void collect(std::vector<Leaf>& out) const {
        if (isLeaf()) {
            out.push_back(value());
            return;
        }
        first().collect(out);
        second().collect(out);
    }

    void collectFrames(const LayoutRect& r, std::vector<std::pair<Leaf, LayoutRect>>& out) const {
        if (isLeaf()) {
            out.emplace_back(value(), r);
            return;
        }
        const double share = ratio();
        if (axis() == LayoutAxis::vertical) {
            const double h = share * r.height;
            first().collectFrames({r.x, r.y, r.width, h}, out);
            second().collectFrames({r.x, r.y + h, r.width, r.height - h}, out);
        } else {
            const double w = share * r.width;
            first().collectFrames({r.x, r.y, w, r.height}, out);
            second().collectFrames({r.x + w, r.y, r.width - w, r.height}, out);
        }
    }

    std::variant<Leaf, Split> node_;
};

}  // namespace OmbryLibrary
