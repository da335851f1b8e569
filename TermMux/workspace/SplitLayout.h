// The model of how one tab's area is divided among its panes: a tree of two-way splits whose
// leaves hold panes. It owns no views; it answers the frame of every pane, the frame of every
// divider and the nearest pane in a direction, and offers the edits that splitting, closing,
// replacing and equalising need, and those of rearranging: inserting a pane beside another,
// moving, swapping, nudging a divider and taking a whole new shape. Generic over the pane type;
// panes are compared by identity and not owned. Invariants: a node is a leaf (pane set, no
// children) or a split (no pane, exactly two children); each child's parent is the split that lists
// it, the root has none; a pane stands in at most one leaf. Every change of structure or ratio adds
// 1 to revision. Main thread only; no locks.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "OmbryLibrary/layout/LayoutShape.h"

namespace TermMux {

using OmbryLibrary::LayoutAxis;
using OmbryLibrary::LayoutRect;
using OmbryLibrary::LayoutShape;

enum class SplitDirection { left, right, up, down };
inline constexpr std::array<SplitDirection, 4> allSplitDirections = {
    SplitDirection::left, SplitDirection::right, SplitDirection::up, SplitDirection::down};

template <typename Pane>
class SplitLayout {
  public:
    using Direction = SplitDirection;

    class Node : public std::enable_shared_from_this<Node> {
      public:
        Pane* pane = nullptr;  // set on a leaf only
        LayoutAxis axis = LayoutAxis::horizontal;
        double ratio = 0.5;  // the first child's share of the space left after the gap
        std::vector<std::shared_ptr<Node>> children;  // empty, or exactly first and second
        std::weak_ptr<Node> parent;

        static std::shared_ptr<Node> leaf(Pane* pane) {
            auto node = std::make_shared<Node>();
            node->pane = pane;
            return node;
        }
        // A split of two nodes; both children take it as their parent.
        static std::shared_ptr<Node> split(LayoutAxis axis, std::shared_ptr<Node> first,
                                           std::shared_ptr<Node> second, double ratio) {
            auto node = std::make_shared<Node>();
            node->axis = axis;
            node->ratio = ratio;
            node->children = {std::move(first), std::move(second)};
            for (auto& child : node->children) child->parent = node;
            return node;
        }
        // A subtree from a shape; split ratios are clamped to 0.05 ... 0.95.
        static std::shared_ptr<Node> fromShape(const LayoutShape<Pane*>& shape) {
            if (shape.isLeaf()) return leaf(shape.value());
            auto first = fromShape(shape.first());
            auto second = fromShape(shape.second());
            double ratio = std::fmin(std::fmax(shape.ratio(), 0.05), 0.95);
            return split(shape.axis(), std::move(first), std::move(second), ratio);
        }

        bool isLeaf() const { return children.empty(); }
        const Node& first() const { return *requireSplit().children[0]; }
        const Node& second() const { return *requireSplit().children[1]; }

        // Leaves depth first, first child before second; a leaf yields itself.
        std::vector<const Node*> leaves() const {
            std::vector<const Node*> out;
            collectLeaves(out);
            return out;
        }

        struct ChildFrames {
            LayoutRect first;
            LayoutRect divider;
            LayoutRect second;
        };
        // The first child takes ratio × (extent − gap) rounded half away from zero, the second
        // the rest, so first + gap + second equals the extent whenever the extent ≥ gap. The
        // ratio is applied as it stands.
        ChildFrames childFrames(const LayoutRect& r, double gap) const {
            requireSplit();
            const bool across = axis == LayoutAxis::horizontal;
            const double extent = across ? r.width : r.height;
            const double space = std::fmax(extent - gap, 0.0);
            const double f = std::round(ratio * space);
            if (across) {
                return {{r.x, r.y, f, r.height},
                        {r.x + f, r.y, gap, r.height},
                        {r.x + f + gap, r.y, space - f, r.height}};
            }
            return {{r.x, r.y, r.width, f},
                    {r.x, r.y + f, r.width, gap},
                    {r.x, r.y + f + gap, r.width, space - f}};
        }

        // Every leaf's pane with its frame, in leaf order.
        void forEachLeafFrame(const LayoutRect& r, double gap,
                              const std::function<void(Pane*, const LayoutRect&)>& body) const {
            if (isLeaf()) {
                body(pane, r);
                return;
            }
            auto frames = childFrames(r, gap);
            first().forEachLeafFrame(frames.first, gap, body);
            second().forEachLeafFrame(frames.second, gap, body);
        }

        struct Divider {
            std::shared_ptr<Node> node;  // the split the divider belongs to
            LayoutRect divider;
            LayoutRect frame;  // the split's own rectangle
        };
        // One entry per split node, parent before its descendants.
        void collectDividers(const LayoutRect& r, double gap, std::vector<Divider>& into) {
            if (isLeaf()) return;
            auto frames = childFrames(r, gap);
            into.push_back({this->shared_from_this(), frames.divider, r});
            children[0]->collectDividers(frames.first, gap, into);
            children[1]->collectDividers(frames.second, gap, into);
        }

      private:
        const Node& requireSplit() const {
            if (children.size() != 2) {
                std::fputs("SplitLayout: a split node without two children\n", stderr);
                std::abort();
            }
            return *this;
        }
        void collectLeaves(std::vector<const Node*>& out) const {
            if (isLeaf()) {
                out.push_back(this);
                return;
            }
            first().collectLeaves(out);
            second().collectLeaves(out);
        }
    };

    explicit SplitLayout(Pane* pane) { setRoot(Node::leaf(pane)); }
    // A tree from a shape with at least one leaf: revision 1.
    explicit SplitLayout(const LayoutShape<Pane*>& shape) : SplitLayout(shape.leaves().front()) {
        setRoot(Node::fromShape(shape));
        ++revision_;
    }
    SplitLayout(const SplitLayout&) = delete;
    SplitLayout& operator=(const SplitLayout&) = delete;

    std::uint64_t revision() const { return revision_; }
    const std::shared_ptr<Node>& root() const { return root_; }

    // The panes in leaf order: the order of every list of a tab's panes.
    std::vector<Pane*> panes() const {
        std::vector<Pane*> out;
        for (const Node* leaf : root_->leaves()) out.push_back(leaf->pane);
        return out;
    }
    bool contains(const Pane* pane) const { return findLeaf(pane) != nullptr; }
    // The tree as a shape: its panes, axes and ratios.
    LayoutShape<Pane*> shape() const { return shapeOf(*root_); }

    // The target's leaf becomes a split at ratio 0.5 of the target and the new pane, the new
    // pane first or second. The node keeps its identity and its parent.
    void split(Pane* target, Pane* newPane, LayoutAxis axis, bool newFirst) {
        Node* node = findLeaf(target);
        if (!node) return;
        auto targetLeaf = Node::leaf(target);
        auto newLeaf = Node::leaf(newPane);
        node->pane = nullptr;
        node->axis = axis;
        node->ratio = 0.5;
        node->children =
            newFirst ? std::vector{newLeaf, targetLeaf} : std::vector{targetLeaf, newLeaf};
        for (auto& child : node->children) child->parent = node->shared_from_this();
        ++revision_;
    }

    // Removes the pane's leaf; its parent takes over the sibling's contents, so the sibling's
    // subtree moves up one level. False only when the pane is the last one (nothing changes);
    // true when the pane is not in the tree (nothing changes either).
    bool remove(const Pane* pane) {
        Node* leaf = findLeaf(pane);
        if (!leaf) return true;
        auto parent = leaf->parent.lock();
        if (!parent) return false;
        std::shared_ptr<Node> sibling =
            parent->children[0].get() != leaf ? parent->children[0] : parent->children[1];
        parent->pane = sibling->pane;
        parent->axis = sibling->axis;
        parent->ratio = sibling->ratio;
        parent->children = sibling->children;
        for (auto& child : parent->children) child->parent = parent;
        ++revision_;
        return true;
    }

    void replace(const Pane* oldPane, Pane* newPane) {
        if (oldPane == newPane) return;
        Node* leaf = findLeaf(oldPane);
        if (!leaf) return;
        leaf->pane = newPane;
        ++revision_;
    }

    // Every ratio under the node becomes the share of the leaves in its first child; answers
    // the number of leaves under the node.
    int equalize(Node& node) {
        if (node.isLeaf()) return 1;
        int a = equalize(*node.children[0]);
        int b = equalize(*node.children[1]);
        double ratio = double(a) / double(a + b);
        if (ratio != node.ratio) {  // also true for a ratio that is not a number
            node.ratio = ratio;
            ++revision_;
        }
        return a + b;
    }
    int equalize() { return equalize(*root_); }

    // Sets a split's ratio (a divider drag); answers whether it changed.
    bool setRatio(Node& node, double ratio) {
        if (node.ratio == ratio) return false;
        node.ratio = ratio;
        ++revision_;
        return true;
    }

    // ---- Rearranging ----
    // The axis a direction splits or searches, and whether the pane on that side comes first.
    static LayoutAxis axisOf(Direction direction) {
        return direction == Direction::left || direction == Direction::right
                   ? LayoutAxis::horizontal
                   : LayoutAxis::vertical;
    }
    static bool comesFirst(Direction direction) {
        return direction == Direction::left || direction == Direction::up;
    }

    // Splits the target's leaf at 0.5 with the new pane on the direction's side; nothing when the
    // pane is already in the tree or the target is not.
    void insert(Pane* pane, const Pane* target, Direction direction) {
        if (contains(pane) || !contains(target)) return;
        split(const_cast<Pane*>(target), pane, axisOf(direction), comesFirst(direction));
    }

    // Takes the pane's leaf out and splits the target's leaf with it on the direction's side.
    // False (nothing changes) for the pane itself, a pane or target not in the tree, or fewer
    // than two panes.
    bool move(Pane* pane, const Pane* target, Direction direction) {
        if (pane == target || !contains(pane) || !contains(target) || panes().size() < 2)
            return false;
        remove(pane);
        split(const_cast<Pane*>(target), pane, axisOf(direction), comesFirst(direction));
        return true;
    }

    // Exchanges the panes of two leaves; shape and ratios stay.
    void swap(Pane* a, Pane* b) {
        if (a == b) return;
        Node* leafA = findLeaf(a);
        Node* leafB = findLeaf(b);
        if (!leafA || !leafB) return;
        leafA->pane = b;
        leafB->pane = a;
        ++revision_;
    }

    // Moves the divider of the nearest enclosing split of the direction's axis by the amount
    // (towards the second child for right and down), kept within 0.1 ... 0.9. False when there
    // is no such split; true also when the limit left the ratio as it was.
    static constexpr double nudgeMinimum = 0.1;
    static constexpr double nudgeMaximum = 0.9;
    bool nudge(const Pane* pane, Direction direction, double amount) {
        Node* leaf = findLeaf(pane);
        if (!leaf) return false;
        for (auto node = leaf->parent.lock(); node; node = node->parent.lock()) {
            if (node->axis != axisOf(direction)) continue;
            const double delta = comesFirst(direction) ? -amount : amount;
            setRatio(*node, std::fmin(std::fmax(node->ratio + delta, nudgeMinimum), nudgeMaximum));
            return true;
        }
        return false;
    }

    // The tree becomes the shape (ratios clamped as fromShape does).
    void replaceRoot(const LayoutShape<Pane*>& shape) {
        setRoot(Node::fromShape(shape));
        ++revision_;
    }

    // The nearest pane in a direction within the bounds: candidates lie beyond the facing edge
    // (1 point of tolerance) and overlap strictly across; the nearest centre wins, the earlier
    // in leaf order on a tie.
    Pane* neighbor(const Pane* pane, Direction direction, const LayoutRect& bounds) const {
        struct Entry {
            Pane* pane;
            LayoutRect frame;
        };
        std::vector<Entry> entries;
        root_->forEachLeafFrame(bounds, 0, [&](Pane* p, const LayoutRect& r) {
            entries.push_back({p, r});
        });
        const Entry* self = nullptr;
        for (const auto& e : entries)
            if (e.pane == pane) {
                self = &e;
                break;
            }
        if (!self) return nullptr;
        const LayoutRect c = self->frame;
        Pane* best = nullptr;
        double bestDistance = 0;
        for (const auto& e : entries) {
            if (&e == self) continue;
            const LayoutRect& r = e.frame;
            const bool overlapsY = r.minY() < c.maxY() && r.maxY() > c.minY();
            const bool overlapsX = r.minX() < c.maxX() && r.maxX() > c.minX();
            bool qualifies = false;
            switch (direction) {
                case Direction::left:
                    qualifies = r.maxX() <= c.minX() + 1 && overlapsY;
                    break;
                case Direction::right:
                    qualifies = r.minX() >= c.maxX() - 1 && overlapsY;
                    break;
                case Direction::up:
                    qualifies = r.maxY() <= c.minY() + 1 && overlapsX;
                    break;
                case Direction::down:
                    qualifies = r.minY() >= c.maxY() - 1 && overlapsX;
                    break;
            }
            if (!qualifies) continue;
            double distance = std::hypot(r.midX() - c.midX(), r.midY() - c.midY());
            if (!best || distance < bestDistance) {
                best = e.pane;
                bestDistance = distance;
            }
        }
        return best;
    }

  private:
    static LayoutShape<Pane*> shapeOf(const Node& node) {
        if (node.isLeaf()) return LayoutShape<Pane*>::leaf(node.pane);
        return LayoutShape<Pane*>::split(node.axis, node.ratio, shapeOf(node.first()),
                                         shapeOf(node.second()));
    }
    void setRoot(std::shared_ptr<Node> root) {
        root->parent.reset();
        root_ = std::move(root);
    }
    Node* findLeaf(const Pane* pane) const {
        for (const Node* leaf : root_->leaves())
            if (leaf->pane == pane) return const_cast<Node*>(leaf);
        return nullptr;
    }

    std::shared_ptr<Node> root_;
    std::uint64_t revision_ = 0;
};

}  // namespace TermMux
