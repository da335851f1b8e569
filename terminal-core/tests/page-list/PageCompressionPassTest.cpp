#include <gtest/gtest.h>

#include <algorithm>
#include <list>
#include <vector>

#include "page-list/PageCompressionPass.h"

namespace zaririrovi {
namespace {

// A page list reduced to what a compression pass sees: nodes with a serial number, a row count
// and a compressed flag; compressing succeeds for nodes marked compressible.
class FakeList {
  public:
    struct Node {
        uint64_t serial;
        uint64_t rows;
        bool compressible = true;
        bool compressed = false;
    };

    FakeList(std::vector<uint64_t> rows, uint64_t activeRows) : activeRows_(activeRows) {
        for (uint64_t r : rows) append(r);
    }

    Node& append(uint64_t rows) { return nodes_.emplace_back(Node{counter_++, rows}); }
    Node& at(size_t index) { return *std::next(nodes_.begin(), static_cast<long>(index)); }
    // Replaces the node at index by a new one (a reflow makes new nodes).
    void replace(size_t index) { at(index).serial = counter_++; }
    void erase(size_t index) { nodes_.erase(std::next(nodes_.begin(), static_cast<long>(index))); }
    size_t indexOf(const Node* node) const {
        size_t i = 0;
        for (const Node& n : nodes_) {
            if (&n == node) return i;
            ++i;
        }
        return SIZE_MAX;
    }

    void setViewport(CompressionViewportKind kind, size_t index = 0, uint64_t row = 0) {
        viewport_ = {kind, kind == CompressionViewportKind::pin ? &at(index) : nullptr, row};
    }

    // Indexes of the nodes given to compressNode, in order.
    std::vector<size_t> attempts;
    std::vector<size_t> compressedIndexes() {
        std::vector<size_t> out;
        for (const Node& n : nodes_)
            if (n.compressed) out.push_back(indexOf(&n));
        return out;
    }

    // --- what the pass needs
    Node* firstNode() { return nodes_.empty() ? nullptr : &nodes_.front(); }
    Node* lastNode() { return nodes_.empty() ? nullptr : &nodes_.back(); }
    Node* nextNode(Node* node) { return step(node, 1); }
    Node* previousNode(Node* node) { return step(node, -1); }
    uint64_t rowCount(Node* node) { return node->rows; }
    uint64_t serialNumber(Node* node) { return node->serial; }
    bool isCompressed(Node* node) { return node->compressed; }
    bool compressNode(Node* node) {
        attempts.push_back(indexOf(node));
        if (node->compressed || !node->compressible) return false;
        node->compressed = true;
        return true;
    }
    uint64_t nodeSerialCounter() { return counter_; }
    uint64_t activeRows() { return activeRows_; }
    CompressionViewport<Node> viewport() { return viewport_; }

  private:
    Node* step(Node* node, int direction) {
        auto it =
            std::find_if(nodes_.begin(), nodes_.end(), [&](const Node& n) { return &n == node; });
        if (direction < 0) return it == nodes_.begin() ? nullptr : &*std::prev(it);
        ++it;
        return it == nodes_.end() ? nullptr : &*it;
    }

    std::list<Node> nodes_;
    uint64_t counter_ = 100;
    uint64_t activeRows_;
    CompressionViewport<Node> viewport_;
};

static_assert(CompressiblePageList<FakeList>);

constexpr auto more = CompressionProgress::moreWork;
constexpr auto complete = CompressionProgress::complete;

TEST(CompressionBounds, FindTheActiveAreaAndTheViewport) {
    struct Case {
        const char* name;
        std::vector<uint64_t> rows;
        uint64_t activeRows;
        CompressionViewportKind viewport;
        size_t pinNode;
        uint64_t pinRow;
        size_t activeTop, viewportTop, viewportBottom;
    };
    using K = CompressionViewportKind;
    const Case cases[] = {
        {"viewport follows the active area", {10, 10, 10, 10}, 15, K::active, 0, 0, 2, 2, 3},
        {"active area starts on a node's first row",
         {10, 10, 10, 10},
         20,
         K::active,
         0,
         0,
         2,
         2,
         3},
        {"active area one row into the previous node",
         {10, 10, 10, 10},
         21,
         K::active,
         0,
         0,
         1,
         1,
         3},
        {"viewport at the top", {10, 10, 10, 10}, 15, K::top, 0, 0, 2, 0, 1},
        {"viewport pinned across nodes", {10, 10, 10, 10, 10, 10}, 15, K::pin, 1, 8, 4, 1, 3},
        {"viewport pinned inside one node", {10, 30, 10, 10}, 15, K::pin, 1, 2, 2, 1, 1},
        {"list shorter than the active area", {5, 5}, 15, K::active, 0, 0, 0, 0, 1},
        {"viewport runs past the end", {10, 10, 10}, 15, K::pin, 2, 3, 1, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeList list(c.rows, c.activeRows);
        list.setViewport(c.viewport, c.pinNode, c.pinRow);
        const auto bounds = findCompressionBounds(list);
        EXPECT_EQ(list.indexOf(bounds.activeTop), c.activeTop);
        EXPECT_EQ(list.indexOf(bounds.viewportTop), c.viewportTop);
        EXPECT_EQ(list.indexOf(bounds.viewportBottom), c.viewportBottom);
    }
}

TEST(CompressionBounds, AnEmptyListHasNoCandidates) {
    FakeList list({}, 10);
    PageCompressionPass pass;
    EXPECT_EQ(pass.fullPass(list), complete);
    EXPECT_EQ(pass.step(list), more);
    EXPECT_EQ(pass.step(list), complete);
    EXPECT_TRUE(list.attempts.empty());
}

// Ten nodes of ten rows, the active area in the last two (from node 8), the viewport pinned
// over nodes 3 and 4: nodes 0-2 and 5-7 are the candidates.
FakeList scrolledBack() {
    FakeList list({10, 10, 10, 10, 10, 10, 10, 10, 10, 10}, 15);
    list.setViewport(CompressionViewportKind::pin, 3, 5);
    return list;
}

TEST(PageCompressionPass, AFullPassCompressesEveryNodeOutsideTheActiveAreaAndViewport) {
    FakeList list = scrolledBack();
    PageCompressionPass pass;
    EXPECT_EQ(pass.run(list, CompressionMode::fullPass), complete);
    EXPECT_EQ(list.compressedIndexes(), (std::vector<size_t>{0, 1, 2, 5, 6, 7}));
    EXPECT_FALSE(pass.cursorValid());
    // A second full pass finds nothing left to do.
    list.attempts.clear();
    EXPECT_EQ(pass.run(list, CompressionMode::fullPass), complete);
    EXPECT_TRUE(list.attempts.empty());
}

TEST(PageCompressionPass, StepsCompressOnePageEachUntilAPassChangesNothing) {
    FakeList list = scrolledBack();
    PageCompressionPass pass;
    std::vector<CompressionProgress> reports;
    for (int i = 0; i < 20 && (reports.empty() || reports.back() != complete); ++i)
        reports.push_back(pass.run(list, CompressionMode::step));
    // Six steps compress a node each, the seventh ends the pass, the next pass finds nothing.
    EXPECT_EQ(reports, (std::vector<CompressionProgress>{more, more, more, more, more, more, more,
                                                         complete}));
    EXPECT_EQ(list.attempts, (std::vector<size_t>{0, 1, 2, 5, 6, 7}));
    EXPECT_EQ(list.compressedIndexes(), (std::vector<size_t>{0, 1, 2, 5, 6, 7}));
    // A new run starts cleanly.
    EXPECT_EQ(pass.step(list), more);
    EXPECT_EQ(pass.step(list), complete);
}

TEST(PageCompressionPass, PagesThatCannotBeCompressedAreTriedInEveryPass) {
    FakeList list({10, 10, 10, 10}, 10);  // candidates 0-2
    for (size_t i = 0; i < 4; ++i) list.at(i).compressible = false;
    PageCompressionPass pass;
    std::vector<CompressionProgress> reports;
    for (int i = 0; i < 8; ++i) reports.push_back(pass.step(list));
    EXPECT_EQ(reports, (std::vector<CompressionProgress>{more, more, more, more, more, more, more,
                                                         complete}));
    EXPECT_EQ(list.attempts, (std::vector<size_t>{0, 1, 2, 0, 1, 2}));
}

TEST(PageCompressionPass, AStepVisitsAtMostEightNodes) {
    FakeList list(std::vector<uint64_t>(21, 10), 10);  // candidates 0-19
    for (size_t i = 0; i < 20; ++i) list.at(i).compressed = i != 15;
    PageCompressionPass pass;
    EXPECT_EQ(pass.step(list), more);
    EXPECT_TRUE(list.attempts.empty());
    EXPECT_EQ(pass.cursorSerial(), list.at(7).serial);
    EXPECT_EQ(pass.step(list), more);
    EXPECT_EQ(list.attempts, std::vector<size_t>{15});
    EXPECT_EQ(pass.step(list), more);  // 16-19, then the end of the pass
    EXPECT_EQ(pass.step(list), more);  // 0-7
    EXPECT_EQ(pass.step(list), more);  // 8-15
    EXPECT_EQ(pass.step(list), complete);
}

TEST(PageCompressionPass, StepsNeverTouchTheViewportOrTheActiveArea) {
    using K = CompressionViewportKind;
    for (const K kind : {K::active, K::top, K::pin}) {
        SCOPED_TRACE(static_cast<int>(kind));
        FakeList list(std::vector<uint64_t>(12, 10), 25);  // active area from node 9
        list.setViewport(kind, 6, 0);
        PageCompressionPass pass;
        for (int i = 0; i < 40 && pass.step(list) != complete; ++i) {
        }
        const std::vector<size_t> expected =
            kind == K::active ? std::vector<size_t>{0, 1, 2, 3, 4, 5, 6, 7, 8}
            : kind == K::top  ? std::vector<size_t>{3, 4, 5, 6, 7, 8}
                              : std::vector<size_t>{0, 1, 2, 3, 4, 5};
        EXPECT_EQ(list.compressedIndexes(), expected);
    }
}

TEST(PageCompressionPass, NodesMadeSinceTheLastStepRestartThePass) {
    FakeList list(std::vector<uint64_t>(8, 10), 15);  // candidates 0-5
    for (size_t i = 0; i < 8; ++i) list.at(i).compressible = false;
    PageCompressionPass pass;
    ASSERT_EQ(pass.step(list), more);
    ASSERT_EQ(pass.step(list), more);
    ASSERT_EQ(list.attempts, (std::vector<size_t>{0, 1}));

    // One more page of output: the new node is still in the active area, the pass goes on.
    list.append(10).compressible = false;
    EXPECT_EQ(pass.step(list), more);
    EXPECT_EQ(list.attempts.back(), 2u);

    // Output scrolled new nodes into the scrollback: the pass starts again from the first node.
    for (int i = 0; i < 3; ++i) list.append(10).compressible = false;
    EXPECT_EQ(pass.step(list), more);
    EXPECT_EQ(list.attempts.back(), 0u);

    // A node before the cursor was remade (a reflow): again from the first node.
    EXPECT_EQ(pass.step(list), more);
    EXPECT_EQ(list.attempts.back(), 1u);
    list.replace(0);
    EXPECT_EQ(pass.step(list), more);
    EXPECT_EQ(list.attempts.back(), 0u);

    // The cursor's node is gone (pruned): again from the first node.
    EXPECT_EQ(pass.step(list), more);
    EXPECT_EQ(list.attempts.back(), 1u);
    list.erase(1);
    EXPECT_EQ(pass.step(list), more);
    EXPECT_EQ(list.attempts.back(), 0u);
}

}  // namespace
}  // namespace zaririrovi
