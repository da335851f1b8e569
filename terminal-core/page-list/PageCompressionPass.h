#pragma once

#include <concepts>
#include <cstdint>
#include <optional>

namespace zaririrovi {

// Where a page list's viewport is: following the active area, at the top of the scrollback, or
// pinned to a row of a node.
enum class CompressionViewportKind : uint8_t { active, top, pin };

template <typename Node>
struct CompressionViewport {
    CompressionViewportKind kind = CompressionViewportKind::active;
    Node* node = nullptr;  // the pinned node (kind pin)
    uint64_t row = 0;      // the pinned row in that node
};

// What a compression pass needs of a page list. Nodes are in order from first (oldest) to last;
// next and previous give null past the ends. The serial counter is the serial number the next
// node made will get, so every node made later has a serial number not below it.
template <typename List>
concept CompressiblePageList = requires(List& list, typename List::Node* node) {
    { list.firstNode() } -> std::same_as<typename List::Node*>;
    { list.lastNode() } -> std::same_as<typename List::Node*>;
    { list.nextNode(node) } -> std::same_as<typename List::Node*>;
    { list.previousNode(node) } -> std::same_as<typename List::Node*>;
    { list.rowCount(node) } -> std::convertible_to<uint64_t>;
    { list.serialNumber(node) } -> std::convertible_to<uint64_t>;
    { list.isCompressed(node) } -> std::same_as<bool>;
    // Compresses one node (PageCompression::compress on its page): true when it now is.
    { list.compressNode(node) } -> std::same_as<bool>;
    { list.nodeSerialCounter() } -> std::convertible_to<uint64_t>;
    { list.activeRows() } -> std::convertible_to<uint64_t>;
    { list.viewport() } -> std::same_as<CompressionViewport<typename List::Node>>;
};

// A list that also counts its reshapes: every change other than nodes added at the end and
// nodes removed from the front (linking a node elsewhere, a node's rows or the active height
// changing otherwise). While the count stays, the nodes made since a step all lie after the
// nodes that existed then, and a step resumes at its cursor without scanning for them. Nodes
// must stay readable (serial numbers) while the list lives.
template <typename List>
concept ResumablePageList = CompressiblePageList<List> && requires(List& list) {
    { list.reshapeCount() } -> std::convertible_to<uint64_t>;
};

// What a host call reports: 1 more work remains, 2 the run of steps is complete.
enum class CompressionProgress : int { moreWork = 1, complete = 2 };

// One incremental step, or a full pass over the scrollback.
enum class CompressionMode : uint8_t { step = 0, fullPass = 1 };

// The nodes that bound the selection: nodes before the active-top node and outside the viewport
// range (inclusive) may be compressed; the active-top node and every node after it never are.
template <typename Node>
struct CompressionBounds {
    Node* activeTop = nullptr;
    Node* viewportTop = nullptr;
    Node* viewportBottom = nullptr;
};

template <CompressiblePageList List>
CompressionBounds<typename List::Node> findCompressionBounds(List& list) {
    using Node = typename List::Node;
    CompressionBounds<Node> bounds;
    Node* node = list.lastNode();
    if (node == nullptr) {
        return bounds;
    }
    // The active area's first row: walk back from the end over its rows.
    const uint64_t activeRows = list.activeRows();
    uint64_t remaining = activeRows;
    uint64_t activeTopRow = 0;
    for (;;) {
        const uint64_t rows = list.rowCount(node);
        if (rows >= remaining) {
            activeTopRow = rows - remaining;
            break;
        }
        remaining -= rows;
        Node* previous = list.previousNode(node);
        if (previous == nullptr) {
            break;  // fewer rows than the active area: it starts at the first row
        }
        node = previous;
    }
    bounds.activeTop = node;

    const CompressionViewport<Node> viewport = list.viewport();
    uint64_t row = activeTopRow;
    bounds.viewportTop = bounds.activeTop;
    if (viewport.kind == CompressionViewportKind::top) {
        bounds.viewportTop = list.firstNode();
        row = 0;
    } else if (viewport.kind == CompressionViewportKind::pin && viewport.node != nullptr) {
        bounds.viewportTop = viewport.node;
        row = viewport.row;
    }
    // The viewport's last row lies activeRows - 1 rows below its first, or at the list's end.
    remaining = row + (activeRows > 0 ? activeRows - 1 : 0);
    node = bounds.viewportTop;
    for (;;) {
        const uint64_t rows = list.rowCount(node);
        if (remaining < rows) {
            break;
        }
        remaining -= rows;
        Node* next = list.nextNode(node);
        if (next == nullptr) {
            break;
        }
        node = next;
    }
    bounds.viewportBottom = node;
    return bounds;
}

// Walks the nodes before the active area that lie outside the viewport, from the first on.
template <CompressiblePageList List>
class CompressionCandidates {
  public:
    using Node = typename List::Node;

    CompressionCandidates(List& list, const CompressionBounds<Node>& bounds)
        : list_(&list), bounds_(bounds), node_(list.firstNode()) {}
    // Positioned at start, which lies outside the viewport range.
    CompressionCandidates(List& list, const CompressionBounds<Node>& bounds, Node* start)
        : list_(&list), bounds_(bounds), node_(start) {}

    // The next candidate, or null once the active-top node is reached.
    Node* next() {
        while (node_ != nullptr && node_ != bounds_.activeTop) {
            Node* node = node_;
            node_ = list_->nextNode(node);
            if (node == bounds_.viewportTop) {
                inViewport_ = true;
            }
            const bool skipped = inViewport_;
            if (node == bounds_.viewportBottom) {
                inViewport_ = false;
            }
            if (!skipped) {
                return node;
            }
        }
        return nullptr;
    }

  private:
    List* list_;
    CompressionBounds<Node> bounds_;
    Node* node_;
    bool inViewport_ = false;
};

// The host-driven compression of one page list's scrollback, in small steps between other
// work. A step visits at most eight nodes and compresses at most one page, resuming where the
// previous step stopped; a run of steps ends only after a whole pass in which no page became
// compressed, so a page that could not be compressed is tried again in every pass. One per page
// list; all state starts cleared.
class PageCompressionPass {
  public:
    static constexpr unsigned maxNodesPerStep = 8;

    template <CompressiblePageList List>
    CompressionProgress run(List& list, CompressionMode mode) {
        return mode == CompressionMode::fullPass ? fullPass(list) : step(list);
    }

    // Compresses every candidate node at once.
    template <CompressiblePageList List>
    CompressionProgress fullPass(List& list) {
        const auto bounds = findCompressionBounds(list);
        CompressionCandidates<List> candidates(list, bounds);
        while (auto* node = candidates.next()) {
            if (!list.isCompressed(node)) {
                (void)list.compressNode(node);
            }
        }
        clearCursor();
        return CompressionProgress::complete;
    }

    // One incremental step.
    template <CompressiblePageList List>
    CompressionProgress step(List& list) {
        const auto bounds = findCompressionBounds(list);
        CompressionCandidates<List> candidates(list, bounds);
        if (cursorValid_) {
            if (auto resume = resumeAtCursor(list, bounds, candidates)) {
                candidates = *resume;
            } else {
                // Nodes were made since the previous step, or the cursor's node is gone or no
                // longer a candidate: the pass starts again from the first node.
                cursorValid_ = false;
            }
        }
        watermark_ = list.nodeSerialCounter();
        if constexpr (ResumablePageList<List>) {
            reshapes_ = list.reshapeCount();
        }
        for (unsigned visited = 0; visited < maxNodesPerStep; ++visited) {
            auto* node = candidates.next();
            if (node == nullptr) {
                return finishPass();
            }
            cursorSerial_ = list.serialNumber(node);
            cursorNode_ = node;
            cursorValid_ = true;
            if (list.isCompressed(node)) {
                continue;
            }
            if (list.compressNode(node)) {
                compressedInPass_ = true;
            }
            return CompressionProgress::moreWork;
        }
        return CompressionProgress::moreWork;
    }

    bool cursorValid() const noexcept { return cursorValid_; }
    uint64_t cursorSerial() const noexcept { return cursorSerial_; }

  private:
    // Where a step resumes: past the cursor's node, or nothing when the pass starts again.
    // Found from the cursor's node itself when the list was not reshaped since the previous
    // step, else by scanning the candidates.
    template <CompressiblePageList List>
    std::optional<CompressionCandidates<List>> resumeAtCursor(
        List& list, const CompressionBounds<typename List::Node>& bounds,
        const CompressionCandidates<List>& scan) const {
        if constexpr (ResumablePageList<List>) {
            if (list.reshapeCount() == reshapes_) {
                return resumeUnreshaped(list, bounds);
            }
        }
        return resumePoint(list, scan);
    }

    // resumePoint for a list only grown at the end and pruned at the front since the previous
    // step: the cursor's node is still a candidate when it is alive and outside the viewport,
    // and nodes made since then form the list's tail, so only the candidates at the end of
    // that tail need looking at.
    template <ResumablePageList List>
    std::optional<CompressionCandidates<List>> resumeUnreshaped(
        List& list, const CompressionBounds<typename List::Node>& bounds) const {
        using Node = typename List::Node;
        auto inViewport = [&](Node* node) {
            for (Node* at = bounds.viewportTop; at != nullptr; at = list.nextNode(at)) {
                if (at == node) {
                    return true;
                }
                if (at == bounds.viewportBottom) {
                    break;
                }
            }
            return false;
        };
        Node* cursor = static_cast<Node*>(cursorNode_);
        if (bounds.activeTop == nullptr || list.serialNumber(cursor) != cursorSerial_ ||
            inViewport(cursor)) {
            return std::nullopt;
        }
        for (Node* node = list.previousNode(bounds.activeTop);
             node != nullptr && list.serialNumber(node) >= watermark_;
             node = list.previousNode(node)) {
            if (!inViewport(node)) {
                return std::nullopt;
            }
        }
        return CompressionCandidates<List>(list, bounds, list.nextNode(cursor));
    }

    // The candidates positioned just past the cursor's node; nothing when the cursor's node is
    // not among the candidates or some candidate was made since the previous step.
    template <CompressiblePageList List>
    std::optional<CompressionCandidates<List>> resumePoint(List& list,
                                                           CompressionCandidates<List> scan) const {
        std::optional<CompressionCandidates<List>> resume;
        while (auto* node = scan.next()) {
            const uint64_t serial = list.serialNumber(node);
            if (serial >= watermark_) {
                return std::nullopt;
            }
            if (serial == cursorSerial_ && !resume) {
                resume = scan;
            }
        }
        return resume;
    }

    CompressionProgress finishPass() noexcept {
        clearCursor();
        if (passCompleted_ && !compressedInPass_) {
            passCompleted_ = false;
            return CompressionProgress::complete;
        }
        passCompleted_ = true;
        compressedInPass_ = false;
        return CompressionProgress::moreWork;
    }

    void clearCursor() noexcept {
        cursorValid_ = false;
        cursorSerial_ = 0;
        cursorNode_ = nullptr;
        watermark_ = 0;
    }

    uint64_t cursorSerial_ = 0;
    // The cursor's node, read only when the list was not reshaped since (its nodes then stay
    // allocated, and a node laid out again has another serial number).
    void* cursorNode_ = nullptr;
    uint64_t reshapes_ = 0;
    uint64_t watermark_ = 0;
    bool cursorValid_ = false;
    bool compressedInPass_ = false;
    bool passCompleted_ = false;
};

}  // namespace zaririrovi
