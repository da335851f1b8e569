/*
 * Checks the walks over a page list by comparing the rows they give with ranges worked out by
 * hand, and checks how a selection orders its two ends. Page walks give half-open row ranges that
 * stay inside one node, while prompt walks give one pin for each run of prompt rows. Limits are
 * inclusive in both, and the walking direction decides the order of the results but not the order
 * inside a range. The tests build small lists through the shared fixture and drain each iterator
 * into a vector, so order and count are compared together.
 */
#include <gtest/gtest.h>

#include <vector>

#include "page-list/PageIterator.h"
#include "page-list/PageList.h"
#include "page-list/PromptIterator.h"
#include "page-list/Selection.h"
#include "support/PageListTestSupport.h"

namespace zaririrovi {
namespace {

using testing::PageListTest;

// Rows in a full page of 80 columns. The tests that use it build lists of that width, so perPage -
// 1 is the last row of a full node.
const uint16_t perPage = PageList::baseCapacity(80).rows;

// The end row is exclusive, so rows 3 to 5 are written as 3, 6. Nodes compare by address, which
// tells equal row ranges in different pages apart.
struct Span {
    PageNode* node;
    uint16_t start;
    uint16_t end;
    friend bool operator==(const Span&, const Span&) = default;
};

// Takes the iterator by value and runs it until it gives nothing more, so the result holds the
// whole walk in order.
std::vector<Span> walk(PageIterator it) {
    std::vector<Span> spans;
    while (std::optional<RowChunk> chunk = it.next()) {
        spans.push_back({chunk->node, chunk->start, chunk->end});
    }
    return spans;
}

using WalkerTest = PageListTest;

TEST_F(WalkerTest, PageIteratorWithinOneNode) {
    PageList& l = make(80, 24);
    PageNode* n = l.first();
    const Pin row5{n, 5, 0}, row3{n, 3, 0};
    // The limit lies behind the start in walking direction, so there is nothing to give.
    EXPECT_TRUE(walk(PageIterator::until(row5, WalkDirection::down, row3)).empty());
    // Walking up still gives a range with start below end: from row 5 to row 3 it is 3, 6, the
    // same as walking down from 3 to 5.
    EXPECT_EQ(walk(PageIterator::until(row5, WalkDirection::up, row3)), (std::vector<Span>{{n, 3, 6}}));
    EXPECT_EQ(walk(PageIterator::until(row3, WalkDirection::down, row5)), (std::vector<Span>{{n, 3, 6}}));
    // The start row counts as the first, so two rows up from 5 are 5 and 4.
    EXPECT_EQ(walk(PageIterator::counting(row5, WalkDirection::up, 2)), (std::vector<Span>{{n, 4, 6}}));
    EXPECT_EQ(walk(PageIterator::unlimited(row5, WalkDirection::down)), (std::vector<Span>{{n, 5, 24}}));
    // More rows asked than are left: the walk ends at the list's last row.
    EXPECT_EQ(walk(PageIterator::counting(row5, WalkDirection::down, 1000)),
              (std::vector<Span>{{n, 5, 24}}));
}

TEST_F(WalkerTest, PageIteratorChunksNeverSpanNodes) {
    PageList& l = make(80, 24);
    addPages(l, 2);
    PageNode* a = l.first();
    PageNode* b = a->next;
    PageNode* c = l.last();
    const Pin start{a, static_cast<uint16_t>(perPage - 2), 0};
    // Two rows are left in the first node, so the other three of the five come from the second as
    // 0, 3.
    EXPECT_EQ(walk(PageIterator::counting(start, WalkDirection::down, 5)),
              (std::vector<Span>{{a, static_cast<uint16_t>(perPage - 2), perPage}, {b, 0, 3}}));
    EXPECT_EQ(walk(PageIterator::until(start, WalkDirection::down, Pin{c, 0, 0})),
              (std::vector<Span>{{a, static_cast<uint16_t>(perPage - 2), perPage}, {b, 0, perPage}, {c, 0, 1}}));
    // Going up, the first chunk ends just after the start row, and the node above is given from
    // its last row to its first.
    EXPECT_EQ(walk(PageIterator::unlimited(Pin{b, 1, 0}, WalkDirection::up)),
              (std::vector<Span>{{b, 0, 2}, {a, 0, perPage}}));
    EXPECT_EQ(walk(PageIterator::until(Pin{c, 0, 0}, WalkDirection::up, Pin{b, 7, 0})),
              (std::vector<Span>{{c, 0, 1}, {b, 7, perPage}}));
}

class PromptTest : public PageListTest {
protected:
    // One page of 12 rows marked with the given prompt kinds (0 none, 1 prompt, 2 continuation).
    PageList& marked(std::vector<int> kinds) {
        // The list is as tall as kinds is long, so row y carries kinds[y]. The numbers are cast
        // straight to PromptKind and have to match its values.
        PageList& l = make(20, static_cast<uint16_t>(kinds.size()));
        Page& page = l.first()->access();
        for (uint16_t y = 0; y < kinds.size(); ++y) {
            page.row(y).set_prompt_kind(static_cast<PromptKind>(kinds[y]));
        }
        return l;
    }
    // Keeps only the row number, which is enough because the marked rows share one page.
    std::vector<int> rows(PromptIterator it) {
        std::vector<int> found;
        while (std::optional<Pin> pin = it.next()) {
            found.push_back(pin->y);
        }
        return found;
    }
};

TEST_F(PromptTest, DownGivesEachPromptOnce) {
    PageList& l = marked({0, 1, 2, 2, 0, 2, 0, 1, 0, 1, 2});
    PageNode* n = l.first();
    // Rows 2 and 3 continue the prompt at 1, and row 10 the one at 9, so they are skipped. Row 5
    // is a continuation with no prompt above it and is given as the start of its own run.
    EXPECT_EQ(rows(PromptIterator(Pin{n, 0, 0}, WalkDirection::down)), (std::vector<int>{1, 5, 7, 9}));
    // The limit row ends the walk: a prompt on it is still given.
    EXPECT_EQ(rows(PromptIterator(Pin{n, 0, 0}, WalkDirection::down, Pin{n, 7, 0})), (std::vector<int>{1, 5, 7}));
    EXPECT_EQ(rows(PromptIterator(Pin{n, 0, 0}, WalkDirection::down, Pin{n, 6, 0})), (std::vector<int>{1, 5}));
}

TEST_F(PromptTest, UpFindsTheHeadOfEachRun) {
    PageList& l = marked({2, 2, 0, 2, 2, 0, 1, 2, 2, 0});
    PageNode* n = l.first();
    // Rows 7-8 are headed by the prompt at 6; rows 3-4 by a row without prompt (the topmost
    // continuation is given); rows 0-1 reach the top first (the row where the walk began).
    EXPECT_EQ(rows(PromptIterator(Pin{n, 9, 0}, WalkDirection::up)), (std::vector<int>{6, 3, 1}));
    // The limit at row 7 stops the search before it reaches the prompt at 6, so the row where this
    // run was entered, 8, is given.
    EXPECT_EQ(rows(PromptIterator(Pin{n, 8, 0}, WalkDirection::up, Pin{n, 7, 0})), (std::vector<int>{8}));
}

TEST_F(WalkerTest, SelectionOrder) {
    PageList& l = make(80, 24);
    addPages(l, 1);
    PageNode* a = l.first();
    PageNode* b = l.last();
    auto pin = [](PageNode* node, uint16_t y, uint16_t x) { return Pin{node, y, x, false}; };
    struct Case {
        Pin start, end;
        bool rectangle;
        SelectionOrder order;
    };
    // Node order comes before row numbers: row 0 of the second page lies after row 9 of the first.
    // A rectangle is mirrored when rows and columns run in opposite directions, as from row 3,
    // column 9 to row 8, column 5. Within a single row only the columns decide, giving plain
    // reverse.
    const Case cases[] = {
        {pin(a, 3, 5), pin(a, 3, 5), false, SelectionOrder::forward},
        {pin(a, 3, 5), pin(a, 3, 4), false, SelectionOrder::reverse},
        {pin(b, 0, 0), pin(a, 9, 70), false, SelectionOrder::reverse},
        {pin(a, 9, 70), pin(b, 0, 0), false, SelectionOrder::forward},
        {pin(a, 3, 5), pin(a, 3, 2), true, SelectionOrder::reverse},
        {pin(a, 3, 5), pin(a, 8, 9), true, SelectionOrder::forward},
        {pin(a, 3, 9), pin(a, 8, 5), true, SelectionOrder::mirroredForward},
        {pin(a, 8, 5), pin(a, 3, 9), true, SelectionOrder::mirroredReverse},
        {pin(a, 8, 9), pin(a, 3, 5), true, SelectionOrder::reverse},
    };
    for (const Case& c : cases) {
        Selection selection{{c.start}, {c.end}, c.rectangle};
        EXPECT_EQ(selection.order(l), c.order) << c.start.y << "," << c.start.x;
    }

    // In a mirrored rectangle neither end is the top left corner. It takes the smaller row and the
    // smaller column, 3 and 5, and the bottom right takes the larger ones, 8 and 9.
    Selection mirrored{{pin(a, 3, 9)}, {pin(a, 8, 5)}, true};
    EXPECT_TRUE(mirrored.topLeft(l).samePosition(pin(a, 3, 5)));
    EXPECT_TRUE(mirrored.bottomRight(l).samePosition(pin(a, 8, 9)));
    Selection mirroredReverse{{pin(a, 8, 5)}, {pin(a, 3, 9)}, true};
    EXPECT_TRUE(mirroredReverse.topLeft(l).samePosition(pin(a, 3, 5)));
    EXPECT_TRUE(mirroredReverse.bottomRight(l).samePosition(pin(a, 8, 9)));

    // An end held by a tracked pin follows it.
    Pin* tracked = *l.trackPin(pin(b, 0, 0));
    // The tracked pin takes the place of the plain one beside it, which is left empty. Moving it
    // from the second page to row 1 of the first puts it above the start at row 5, so the order
    // flips without a change to the selection.
    Selection followed{{pin(a, 5, 0)}, {Pin{}, tracked}, false};
    EXPECT_EQ(followed.order(l), SelectionOrder::forward);
    *tracked = pin(a, 1, 0);
    EXPECT_EQ(followed.order(l), SelectionOrder::reverse);
    EXPECT_TRUE(followed.topLeft(l).samePosition(pin(a, 1, 0)));
}

}  // namespace
}  // namespace zaririrovi
