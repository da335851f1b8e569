// The compressed page image (cell planes, text first) over pages a real terminal wrote: whole
// round trips, text views that read as the whole page, prefix decodes that agree with the whole
// decode, and damaged bytes refused inside their buffers.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "base/Lz4Block.h"
#include "base/PageArena.h"
#include "c-api/TerminalHandle.h"
#include "page-list/CompressedPageLayout.h"
#include "page-list/PageCompression.h"
#include "page-list/PageList.h"
#include "page/PageLayout.h"
#include "search/PageText.h"
#include "support/FailingAllocator.h"
#include "support/SamplePage.h"
#include "support/TestPage.h"
#include "support/TestRandom.h"
#include "zaririrovi.h"

namespace zaririrovi {
namespace {

using Bytes = std::vector<uint8_t>;
using testing::FailingAllocator;
using testsupport::TestRandom;

// Output with every kind of cell: plain and coloured text, wide characters (also at the last
// column), combining marks, hyperlinks, coloured blanks and erased stretches, prompts.
std::string mixedOutput(uint32_t seed, size_t lines) {
    // Each piece that sets a colour, style or link also resets it, so pieces can follow each other
    // in any random order without one changing how the next is drawn.
    static const char* pieces[] = {"plain words",
                                   "\x1b[31mred\x1b[0m",
                                   "\x1b[38;5;200;48;2;1;2;3mrich\x1b[0m",
                                   "\x1b[1;4mbold\x1b[0m",
                                   "\xe4\xb8\xad\xe6\x96\x87",
                                   "\xf0\x9f\x98\x80",
                                   "cafe\xcc\x81",
                                   "\x1b]8;;https://example.test/x\x1b\\link\x1b]8;;\x1b\\",
                                   "\x1b[44m  \x1b[0m",
                                   "\x1b[42m\x1b[K\x1b[0m",
                                   "\x1b]133;A\x07$ \x1b]133;B\x07",
                                   "\t",
                                   "x86_64"};
    // The standard fixes the sequence std::mt19937 gives for a seed, so one seed yields the same
    // output on each run and a failure can be repeated.
    std::mt19937 random(seed);
    std::string bytes;
    for (size_t line = 0; line < lines; ++line) {
        // The count runs from 0 to 29. A zero gives a line with no pieces, which leaves blank rows
        // among the full ones.
        const size_t count = random() % 30;
        for (size_t i = 0; i < count; ++i) {
            bytes += pieces[random() % std::size(pieces)];
            bytes += ' ';
        }
        // About one line in nine ends in a bare line feed. That moves down without returning to
        // the first column, so the next line starts further right and the pieces meet the right
        // edge at varying columns.
        bytes += random() % 9 == 0 ? "\n" : "\r\n";
    }
    return bytes;
}

// A terminal of the given width holding that output, its scrollback unlimited.
class MixedTerminal {
  public:
    // The width doubles as the seed, so terminals of different widths hold different output. With
    // 10 rows on screen, almost all of the 2500 lines end up in the scrollback, where pages can be
    // compressed.
    explicit MixedTerminal(uint16_t cols) {
        EXPECT_EQ(tesselt_terminal_new(nullptr, &term_, cols, 10), TESSELT_SUCCESS);
        const uint64_t unlimited = UINT64_MAX;
        // The limit has to be lifted before the output is written, or early pages could be pruned
        // while later lines arrive.
        tesselt_terminal_set(term_, TESSELT_OPT_MAX_SCROLLBACK_BYTES, &unlimited);
        const std::string output = mixedOutput(cols, 2500);
        tesselt_terminal_vt_write(term_, reinterpret_cast<const uint8_t*>(output.data()),
                                  output.size());
    }
    ~MixedTerminal() { tesselt_terminal_free(term_); }
    PageList& pages() { return term_->terminal.primary().pages(); }
    // A failed ASSERT returns from this helper only. The calling test goes on, and its own count
    // of compressed pages then reports that nothing was compressed.
    void compressHistory() {
        uint32_t progress = 0;
        ASSERT_EQ(tesselt_terminal_compress_pages(term_, TESSELT_COMPRESS_FULL_PASS, &progress),
                  TESSELT_SUCCESS);
    }

  private:
    TesseltTerminal term_ = nullptr;
};

// Both members are owned copies, so the text read from a view can still be compared after the view
// is gone.
struct PageText {
    Bytes text;
    std::vector<TextRun> runs;
};

// The form of std::equal that takes both ends also returns false when the lengths differ, so a
// missing or extra run counts as a difference.
bool sameRuns(const std::vector<TextRun>& a, const std::vector<TextRun>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const TextRun& l, const TextRun& r) {
        return l.offset == r.offset && l.x == r.x && l.y == r.y && l.advancing == r.advancing;
    });
}

// A view with text planes is read through them, any other through the cells of its page. Comparing
// the results for a text view and a whole clone therefore checks the two ways of reading against
// each other.
PageText textOf(const PageView& view) {
    SearchArray<uint8_t> text(heapAllocator());
    SearchArray<TextRun> runs(heapAllocator());
    const CellTextPlanes* planes = view.textPlanes();
    EXPECT_TRUE(planes != nullptr ? appendPageText(view.page(), *planes, text, runs)
                                  : appendPageText(view.page(), text, runs));
    return {Bytes(text.begin(), text.end()), std::vector<TextRun>(runs.begin(), runs.end())};
}

// Copies all memorySize bytes, including the parts no row or cell uses, so comparing two blocks is
// stricter than comparing their visible content.
Bytes blockOf(const Page& page) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(page.memory);
    return Bytes(bytes, bytes + page.memorySize);
}

// What the fixture's pages hold, so that a test can tell it covered every kind of cell.
struct Kinds {
    size_t graphemes = 0, styled = 0, links = 0, wide = 0;
};

// Reads the cells themselves, so the page's memory must hold the decoded block, not just a valid
// header.
void countKinds(const Page& page, Kinds& kinds) {
    for (uint16_t y = 0; y < page.rows; ++y) {
        for (uint16_t x = 0; x < page.cols; ++x) {
            const Cell cell = page.cell(x, y);
            kinds.graphemes += cell.content_tag() == ContentTag::textWithGrapheme;
            kinds.styled += cell.hasStyling();
            kinds.links += cell.has_hyperlink();
            kinds.wide += cell.width_kind() == WidthKind::wide;
        }
    }
}

// Each width goes through three stages: copy the blocks, compress the history, then check every
// compressed node first through clones and last by restoring the node itself.
TEST(CompressedPageLayout, RealPagesComeBackByteForByteAndTheirTextViewsReadAsTheWholePage) {
    for (uint16_t cols : {uint16_t(7), uint16_t(33), uint16_t(160)}) {
        SCOPED_TRACE(cols);
        MixedTerminal term(cols);
        PageList& list = term.pages();
        std::vector<Bytes> before;
        Kinds kinds;
        for (PageNode* node = list.first(); node != nullptr; node = node->next) {
            before.push_back(blockOf(node->access()));
            countKinds(node->header(), kinds);
        }
        term.compressHistory();

        size_t compressed = 0;
        size_t index = 0;
        FailingAllocator copies(pageAllocator());
        // The index advances in the loop header, so nodes skipped by the continue below are still
        // counted and before[index] stays the copy of the same node.
        for (PageNode* node = list.first(); node != nullptr; node = node->next, ++index) {
            if (!node->isCompressed()) continue;
            ++compressed;
            SCOPED_TRACE(index);
            ASSERT_TRUE(CompressedPageLayout::of(node->header()).planar());
            {
                // Both clones live only in this inner scope, so their memory is given back before
                // the node itself is restored.
                Result<PageView> whole = list.cloneCompressed(node, copies);
                Result<PageView> view = list.cloneText(node, copies);
                ASSERT_TRUE(whole.ok() && view.ok());
                ASSERT_NE(view->textPlanes(), nullptr);
                EXPECT_EQ(blockOf(whole->page()), before[index]);
                const PageText expected = textOf(*whole);
                const PageText read = textOf(*view);
                EXPECT_EQ(read.text, expected.text);
                EXPECT_TRUE(sameRuns(read.runs, expected.runs));
            }
            // This check must come before access(), which restores the page and so ends its
            // compressed state.
            EXPECT_TRUE(node->isCompressed()) << "reading left the node compressed";
            EXPECT_EQ(blockOf(node->access()), before[index]);
        }
        // Each clone took its memory from this allocator, so a block still live here would be one
        // that a view failed to release.
        EXPECT_EQ(copies.liveBlocks(), 0u);
        // Without these lower bounds the test could pass while checking nothing, for instance if
        // no page was compressed or the output held no links.
        EXPECT_GT(compressed, 3u);
        EXPECT_GT(kinds.graphemes, 0u);
        EXPECT_GT(kinds.styled, 0u);
        EXPECT_GT(kinds.links, 0u);
        EXPECT_GT(kinds.wide, 0u);
    }
}

// Restoring takes no memory: a thread that never compressed a page decodes through the
// process's reserved image and gets every page back whole.
TEST(CompressedPageLayout, AThreadThatNeverCompressedRestoresPagesWhole) {
    MixedTerminal term(160);
    PageList& list = term.pages();
    std::vector<Bytes> before;
    for (PageNode* node = list.first(); node != nullptr; node = node->next) {
        before.push_back(blockOf(node->access()));
    }
    term.compressHistory();
    std::vector<Bytes> after;
    size_t restored = 0;
    uint64_t pageMemoryBefore = 0, pageMemoryAfter = 0;
    // The main thread only waits in join() while this thread walks the list, so the captured list
    // and vectors need no lock.
    std::thread reader([&] {
        pageMemoryBefore = processPageArena().counts().bytesInUse;
        for (PageNode* node = list.first(); node != nullptr; node = node->next) {
            // The flag is counted before access(), since afterwards the node is no longer
            // compressed.
            restored += node->isCompressed();
            after.push_back(blockOf(node->access()));
        }
        pageMemoryAfter = processPageArena().counts().bytesInUse;
    });
    reader.join();
    EXPECT_GT(restored, 3u);
    // Comparing the outer vectors also checks the number and order of the pages, not only the
    // bytes of each.
    EXPECT_EQ(after, before);
    EXPECT_EQ(pageMemoryAfter, pageMemoryBefore) << "restoring took page memory";
}

TEST(CompressedPageLayout, TheImageRearrangesTheBlockWithTheTextFirst) {
    struct Case {
        const char* name;
        PageCapacity capacity;
    };
    const Case cases[] = {
        {"standard", PageCapacity::standard()},
        {"many styles and links", PageCapacity{32768, 16384, 160, 120, 512, 48 * 128, 1024}},
        {"no graphemes", PageCapacity{0, 0, 80, 24, 16, 0, 0}},
        {"one cell", PageCapacity{0, 0, 1, 1, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TestPage page(c.capacity);
        testsupport::fillPage(*page, 5);
        const CompressedPageLayout layout = CompressedPageLayout::of(*page);
        ASSERT_TRUE(layout.planar());
        // The shorter text prefix must lie within the longer one, and both within the image,
        // because a text view decodes only the front of the image.
        EXPECT_LE(layout.textEnd(false), layout.textEnd(true));
        EXPECT_LE(layout.textEnd(true), layout.length());
        const Bytes block = blockOf(*page);
        Bytes image(layout.length());
        layout.toImage(page->memory, image.data());
        // Rows first, where they lie; then plane 0, holding each cell's codepoint low byte.
        EXPECT_EQ(std::memcmp(image.data(), block.data(), page->cellsOffset), 0);
        const Cell last = page->cell(page->capacity.cols - 1, page->capacity.rows - 1);
        // The two shifts rotate the word right by 2, and the cast keeps the low byte, which is
        // bits 2 to 9 of raw. A raw value of 0x184 gives 0x61. Using the last cell also checks
        // that the plane reaches its full length.
        EXPECT_EQ(image[layout.planeStart(0) + layout.cellCount() - 1],
                  uint8_t(last.raw >> 2 | last.raw << 62));
        // Bits move, none is made or lost.
        const auto ones = [](const Bytes& bytes) {
            size_t n = 0;
            for (uint8_t b : bytes) n += static_cast<size_t>(std::popcount(b));
            return n;
        };
        // Equal bit counts do not show that bytes went to the right place; the round trip below
        // covers that.
        EXPECT_EQ(ones(image), ones(block));
        Bytes back(layout.length());
        layout.fromImage(image.data(), reinterpret_cast<std::byte*>(back.data()));
        EXPECT_EQ(back, block);
    }
    // Without cells the block is its own image.
    Page bare;
    std::vector<std::byte> memory(4096);
    bare.memory = memory.data();
    bare.memorySize = memory.size();
    EXPECT_FALSE(CompressedPageLayout::of(bare).planar());
}

TEST(CompressedPageLayout, StyleItemsAreStoredAsBytePlanes) {
    const PageCapacity capacities[] = {PageCapacity::standard(),
                                       PageCapacity{0, 0, 160, 288, 8192, 0, 0},
                                       PageCapacity{0, 0, 80, 24, 0, 0, 0}};
    for (const PageCapacity& capacity : capacities) {
        SCOPED_TRACE(capacity.styles);
        testing::TestPage page(capacity);
        testsupport::fillPage(*page, 9);
        const CompressedPageLayout layout = CompressedPageLayout::of(*page);
        ASSERT_TRUE(layout.planar());
        const PageLayout regions = PageLayout::of(capacity);
        // The expected count comes from PageLayout, computed from the capacity alone, so the image
        // layout is checked against a separate source.
        ASSERT_EQ(layout.itemCount(), regions.styleSet.itemsCapacity);
        const Bytes block = blockOf(*page);
        Bytes image(layout.length());
        layout.toImage(page->memory, image.data());
        const uint64_t items = layout.itemCount();
        size_t itemBytesSet = 0;
        // In memory the bytes of an item lie together; in the image, byte k of all items does.
        // With 16 items, byte 2 of item 3 is at itemsImage() + 2 * 16 + 3, which is offset 35 in
        // the region.
        for (uint64_t i = 0; i < items; ++i) {
            for (uint64_t k = 0; k < CompressedPageLayout::itemSize; ++k) {
                const uint8_t byte =
                    block[layout.itemsMemory() + i * CompressedPageLayout::itemSize + k];
                ASSERT_EQ(image[layout.itemsImage() + k * items + i], byte)
                    << "item " << i << " byte " << k;
                itemBytesSet += byte != 0;
            }
        }
        if (capacity.styles != 0) {
            EXPECT_GT(itemBytesSet, 0u) << "the page holds no style to move";
        }
        // The nonzero fill exposes bytes that fromImage leaves unwritten. In a zeroed buffer, a
        // skipped byte that is zero in the block would go unnoticed.
        Bytes back(layout.length(), 0x77);
        layout.fromImage(image.data(), reinterpret_cast<std::byte*>(back.data()));
        EXPECT_EQ(back, block);
    }
}

// The compressed bytes of the history pages of a real terminal.
std::vector<std::pair<Page, Bytes>> compressedPages(MixedTerminal& term) {
    term.compressHistory();
    std::vector<std::pair<Page, Bytes>> out;
    for (PageNode* node = term.pages().first(); node != nullptr; node = node->next) {
        if (!node->isCompressed()) continue;
        const auto bytes = node->compressed.bytes();
        // Header and bytes are both copied, so tests can damage or decode them without touching
        // the list.
        out.emplace_back(node->header(), Bytes(bytes.begin(), bytes.end()));
    }
    return out;
}

TEST(CompressedPageLayout, APrefixDecodedInStepsIsTheWholeDecodeSoFar) {
    MixedTerminal term(33);
    TestRandom rng(3);
    for (const auto& [header, bytes] : compressedPages(term)) {
        const CompressedPageLayout layout = CompressedPageLayout::of(header);
        Bytes whole(layout.length());
        ASSERT_EQ(Lz4Block::decode(bytes, whole), Status::success());
        Bytes part(layout.length(), 0xEE);
        // The position is carried from call to call, so each decodePrefix continues where the
        // previous one stopped. Both it and the part buffer must be kept between steps.
        Lz4Block::DecodePosition at;
        std::vector<size_t> wanted = {layout.textEnd(false), layout.textEnd(true)};
        // Steps of random size follow the two text lengths until the whole image is wanted. From
        // 30000 with a length of 90000, draws of 39999 and 25000 add 69999 and then 90000, capped
        // by the minimum. A draw of 0 repeats a length, which must succeed as well.
        while (wanted.back() < layout.length()) {
            wanted.push_back(std::min<size_t>(layout.length(), wanted.back() + rng.below(40000)));
        }
        for (size_t want : wanted) {
            ASSERT_EQ(Lz4Block::decodePrefix(bytes, part, want, at), Status::success());
            ASSERT_GE(at.written, want);
            // A call may decode beyond what was asked, so the comparison covers everything
            // written, not just the wanted bytes.
            ASSERT_EQ(std::memcmp(part.data(), whole.data(), at.written), 0) << want;
        }
        EXPECT_EQ(at.sourceRead, bytes.size());
        EXPECT_EQ(part, whole);
    }
}

TEST(CompressedPageLayout, DamagedBytesAreRefusedInsideTheirBuffers) {
    MixedTerminal term(160);
    const auto pages = compressedPages(term);
    ASSERT_FALSE(pages.empty());
    TestRandom rng(8);
    FailingAllocator copies(pageAllocator());
    size_t refused = 0;
    for (int round = 0; round < 200; ++round) {
        const auto& [header, original] = pages[rng.below(pages.size())];
        Bytes bytes = original;
        // One to six bytes are overwritten. A random byte can equal the one it replaces, so a
        // round may leave the data unchanged.
        for (size_t i = 0, n = 1 + rng.below(6); i < n; ++i) {
            bytes[rng.below(bytes.size())] = rng.byte();
        }
        // The new size is between 1 and the old size, so the data is never empty: for 5 bytes,
        // below(5) gives 0 to 4 and the result is 1 to 5.
        if (rng.chance(40)) bytes.resize(1 + rng.below(bytes.size()));
        // Exactly sized copies: the address sanitizer sees any read past them.
        Result<CompressedPage> damaged = CompressedPage::copyOf(bytes, heapAllocator());
        ASSERT_TRUE(damaged.ok());
        Result<PageView> view = PageCompression::cloneText(header, *damaged, copies);
        // Both outcomes are allowed. An LZ4 block carries no checksum, so a changed literal byte
        // can still decode, only to different content.
        if (!view) {
            ++refused;
            continue;
        }
        // Whatever decoded is read as text without leaving the view.
        (void)textOf(*view);
    }
    // Refused decodes count here too: a failed cloneText must release whatever it had taken from
    // the allocator.
    EXPECT_EQ(copies.liveBlocks(), 0u);
    // Shows that the damage often reached the decoder's checks; if nearly every round decoded, the
    // test would say little about refusal.
    EXPECT_GT(refused, 20u);

    // A position no earlier call could have left is refused before anything is read.
    const auto& [header, bytes] = pages.front();
    Bytes out(header.memorySize);
    Lz4Block::DecodePosition beyond{bytes.size() + 1, 0, 0, 0};
    EXPECT_EQ(Lz4Block::decodePrefix(bytes, out, out.size(), beyond),
              Status(CoreError::invalidValue));
    // Nothing has been written at this position, so a match that reaches back has no earlier
    // output to copy from.
    Lz4Block::DecodePosition farMatch{0, 0, 4, 10};
    EXPECT_EQ(Lz4Block::decodePrefix(bytes, out, out.size(), farMatch),
              Status(CoreError::invalidValue));
}

}  // namespace
}  // namespace zaririrovi
