// Terminal-wide search through the C interface, checked against an independent finder over the
// text that was written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "c-api/TerminalHandle.h"
#include "page-list/PageList.h"
#include "zaririrovi.h"

namespace {

using Cell = std::pair<uint32_t, uint16_t>;  // screen row, column

// Overlapping, ASCII-case-insensitive occurrences of needle in text.
std::vector<size_t> findAll(const std::string& text, const std::string& needle) {
    // Folds ASCII letters only; other bytes stay as they are, so É and é remain different.
    auto fold = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c | 0x20) : c; };
    std::vector<size_t> at;
    // Adding on the left avoids an unsigned underflow when the needle is longer than the text. The
    // start advances by one, so aa is found in aaaa at 0, 1 and 2.
    for (size_t i = 0; i + needle.size() <= text.size(); ++i) {
        size_t k = 0;
        while (k < needle.size() && fold(text[i + k]) == fold(needle[k])) ++k;
        if (k == needle.size()) at.push_back(i);
    }
    return at;
}

// Holds one terminal and one search attached to it. A test calls make first, then writes, sets a
// needle and calls runToEnd before reading results; expected() gives the positions to compare with
// matchStarts().
class SearchTest : public ::testing::Test {
  protected:
    void TearDown() override {
        // The search goes first, while the terminal it is attached to still exists.
        tesselt_search_free(search);
        tesselt_terminal_free(term);
    }

    // A failed ASSERT in here leaves only make, not the test. cols_ is kept because expected()
    // needs the wrap width.
    void make(uint16_t cols, uint16_t rows, uint64_t scrollbackBytes = UINT64_MAX) {
        cols_ = cols;
        ASSERT_EQ(tesselt_terminal_new(nullptr, &term, cols, rows), TESSELT_SUCCESS);
        ASSERT_EQ(tesselt_terminal_set(term, TESSELT_OPT_MAX_SCROLLBACK_BYTES, &scrollbackBytes),
                  TESSELT_SUCCESS);
        ASSERT_EQ(tesselt_search_new(nullptr, &search, term), TESSELT_SUCCESS);
    }
    void write(const std::string& bytes) {
        tesselt_terminal_vt_write(term, reinterpret_cast<const uint8_t*>(bytes.data()),
                                  bytes.size());
    }
    // Lines written from the top of a fresh screen, each followed by CR LF; the expected match
    // starts are recorded as screen cells (ASCII lines soft-wrap at the column count).
    void writeLines(const std::vector<std::string>& lines) {
        std::string bytes;
        for (const std::string& line : lines) bytes += line + "\r\n";
        write(bytes);
    }
    // Turns offsets in the written text into screen cells: with 20 columns, offset 45 lies two
    // rows below the start of its line, in column 5. This holds only for text with one byte per
    // cell.
    std::vector<Cell> expected(const std::vector<std::string>& lines, const std::string& needle,
                               uint32_t firstRow = 0) const {
        std::vector<Cell> cells;
        uint32_t row = firstRow;
        for (const std::string& line : lines) {
            for (size_t at : findAll(line, needle)) {
                cells.emplace_back(row + uint32_t(at / cols_), uint16_t(at % cols_));
            }
            // Rounds up without adding a row to an exactly full line: 80 bytes in 80 columns give
            // (80 + 79) / 80 = 1. An empty line still takes one row.
            row += line.empty() ? 1 : uint32_t((line.size() + cols_ - 1) / cols_);
        }
        std::sort(cells.begin(), cells.end());
        return cells;
    }
    TesseltResult setNeedle(const std::string& needle) {
        TesseltString s{reinterpret_cast<const uint8_t*>(needle.data()), needle.size()};
        return tesselt_search_set(search, TESSELT_SEARCH_OPT_NEEDLE, &s);
    }
    // update + tick until complete; returns the number of steps.
    size_t runToEnd(size_t limit = 1000000) {
        // The limit ends the loop if the search never completes, and the check after it then fails
        // instead of the test hanging.
        size_t steps = 0;
        int32_t progress = 0;
        do {
            EXPECT_EQ(tesselt_search_update(search), TESSELT_SUCCESS);
            EXPECT_EQ(tesselt_search_tick(search, &progress), TESSELT_SUCCESS);
            ++steps;
        } while (progress != TESSELT_SEARCH_PROGRESS_COMPLETE && steps < limit);
        EXPECT_EQ(progress, TESSELT_SEARCH_PROGRESS_COMPLETE);
        return steps;
    }
    uint64_t total() {
        uint64_t n = 0;
        EXPECT_EQ(tesselt_search_get(search, TESSELT_SEARCH_DATA_TOTAL, &n), TESSELT_SUCCESS);
        return n;
    }
    // Screen rows count from the oldest row still held, so matches in history and in the visible
    // area share one numbering. The row comes first in the pair, which makes sorting follow
    // reading order.
    Cell screenCell(const TesseltGridRef& ref) {
        TesseltPointCoordinate c{};
        EXPECT_EQ(tesselt_terminal_grid_ref_point(term, &ref, TESSELT_POINT_SCREEN, &c),
                  TESSELT_SUCCESS);
        return {c.y, c.x};
    }
    std::vector<TesseltSelection> matches() {
        TesseltSelectionArray array{nullptr, 0, 0};
        // The first call has no buffer: len comes back as the number of matches, with
        // TESSELT_OUT_OF_SPACE unless it is zero. The second call fills a buffer of just that
        // size, so the search must not change in between.
        const TesseltResult sized = tesselt_search_get(search, TESSELT_SEARCH_DATA_MATCHES, &array);
        EXPECT_EQ(sized, array.len == 0 ? TESSELT_SUCCESS : TESSELT_OUT_OF_SPACE);
        std::vector<TesseltSelection> out(array.len);
        array.ptr = out.data();
        array.capacity = out.size();
        EXPECT_EQ(tesselt_search_get(search, TESSELT_SEARCH_DATA_MATCHES, &array), TESSELT_SUCCESS);
        return out;
    }
    std::vector<Cell> matchStarts() {
        std::vector<Cell> cells;
        for (const TesseltSelection& s : matches()) cells.push_back(screenCell(s.start));
        // The order in which matches are returned is not compared, so both sides are sorted.
        std::sort(cells.begin(), cells.end());
        return cells;
    }
    std::optional<uint64_t> selectedIndex() {
        uint64_t index = 0;
        if (tesselt_search_get(search, TESSELT_SEARCH_DATA_SELECTED_INDEX, &index) !=
            TESSELT_SUCCESS) {
            return std::nullopt;
        }
        return index;
    }
    size_t compressedPages() {
        size_t n = 0;
        // Walks the primary screen's pages, whichever screen is showing.
        for (auto* node = term->terminal.primary().pages().first(); node; node = node->next) {
            n += node->isCompressed();
        }
        return n;
    }
    size_t pageCount() {
        size_t n = 0;
        for (auto* node = term->terminal.primary().pages().first(); node; node = node->next) ++n;
        return n;
    }

    // Mixed text: words, mixed-case needles, overlapping runs and lines that soft-wrap.
    static std::vector<std::string> corpus(size_t count, uint32_t seed, uint16_t cols) {
        static const char* words[] = {"Error:", "error", "ERROR", "aaaa", "warning", "ok",
                                      "ls -la", "fooBar", "/usr/lib", "x", "eRRor42", "done."};
        std::mt19937 random(seed);
        std::vector<std::string> lines;
        lines.reserve(count);
        for (size_t i = 0; i < count; ++i) {
            std::string line;
            // About one line in eight aims past two widths, 167 bytes for 80 columns, and takes
            // three rows. The others aim at 79, but the last word may overshoot: 78 bytes and an
            // eight-byte word make 86 and wrap too.
            const size_t limit = random() % 8 == 0 ? cols * 2 + 7 : cols - 1;
            while (line.size() < limit) {
                line += words[random() % std::size(words)];
                if (line.size() < limit) line += ' ';
            }
            while (!line.empty() && line.back() == ' ') line.pop_back();
            if (random() % 50 == 0) line.clear();
            lines.push_back(line);
        }
        return lines;
    }

    TesseltTerminal term = nullptr;
    TesseltSearch search = nullptr;
    uint16_t cols_ = 0;
};

TEST_F(SearchTest, MatchesEqualAnIndependentFinderOverCompressedScrollback) {
    make(80, 24);
    const std::vector<std::string> lines = corpus(100000, 7, 80);
    writeLines(lines);
    uint32_t progress = 0;
    ASSERT_EQ(tesselt_terminal_compress_pages(term, TESSELT_COMPRESS_FULL_PASS, &progress),
              TESSELT_SUCCESS);
    const size_t compressed = compressedPages();
    // Without compressed pages the comparison of their count after the search would prove nothing.
    ASSERT_GT(compressed, 10u);

    // err meets mixed case, aa overlaps itself, and r ls matches only across the space between two
    // words.
    for (const std::string needle : {"err", "aa", "r ls"}) {
        SCOPED_TRACE(needle);
        ASSERT_EQ(setNeedle(needle), TESSELT_SUCCESS);
        const size_t steps = runToEnd();
        // Each feed takes one page for a short needle: the steps follow the page count.
        EXPECT_GE(steps + 2, pageCount());
        // The upper bound leaves a few steps to start and finish but no room for a second pass
        // over the pages.
        EXPECT_LE(steps, pageCount() + 4);
        EXPECT_EQ(matchStarts(), expected(lines, needle));
        EXPECT_EQ(compressedPages(), compressed);  // read through copies, never restored
    }
}

TEST_F(SearchTest, NextAndPreviousWrapOnBothScreens) {
    make(20, 4);
    // Six lines and the cursor's empty row make seven rows on a four-row screen, so rows 0 to 2
    // are history.
    writeLines({"foo 1", "bar", "foo 2", "foo 3", "x", "foo 4"});  // 1 and 2 in history
    ASSERT_EQ(setNeedle("FOO"), TESSELT_SUCCESS);
    runToEnd();
    ASSERT_EQ(total(), 4u);
    EXPECT_EQ(tesselt_search_select_next(search), TESSELT_SUCCESS);
    // Indexes grow upwards from the bottom, so foo 1 in row 0 has index 3. Next counts down and
    // previous counts up.
    EXPECT_EQ(selectedIndex(), 3u);  // the highest match first
    TesseltSelection selected{};
    ASSERT_EQ(tesselt_search_get(search, TESSELT_SEARCH_DATA_SELECTED, &selected), TESSELT_SUCCESS);
    EXPECT_EQ(screenCell(selected.start), Cell(0, 0));
    // The end is inclusive: three letters from column 0 end in column 2.
    EXPECT_EQ(screenCell(selected.end), Cell(0, 2));
    EXPECT_EQ(tesselt_search_select_next(search), TESSELT_SUCCESS);
    EXPECT_EQ(selectedIndex(), 2u);
    EXPECT_EQ(tesselt_search_select_previous(search), TESSELT_SUCCESS);
    EXPECT_EQ(tesselt_search_select_previous(search), TESSELT_SUCCESS);
    EXPECT_EQ(selectedIndex(), 0u);  // wrapped from the highest to the lowest
    EXPECT_EQ(tesselt_search_select_next(search), TESSELT_SUCCESS);
    EXPECT_EQ(selectedIndex(), 3u);  // and back down past the lowest

    // Switches to the alternate screen and homes the cursor. Only that screen's matches count now,
    // and the primary screen's selection does not show.
    write("\x1b[?1049h\x1b[Hfoo alt\r\nfoo\r\n");
    runToEnd();
    EXPECT_EQ(total(), 2u);
    EXPECT_EQ(selectedIndex(), std::nullopt);
    EXPECT_EQ(tesselt_search_select_previous(search), TESSELT_SUCCESS);
    // With nothing selected, previous starts at the lowest index, where next starts at the
    // highest.
    EXPECT_EQ(selectedIndex(), 0u);
    EXPECT_EQ(tesselt_search_select_previous(search), TESSELT_SUCCESS);
    EXPECT_EQ(selectedIndex(), 1u);
    EXPECT_EQ(tesselt_search_select_previous(search), TESSELT_SUCCESS);
    EXPECT_EQ(selectedIndex(), 0u);
    write("\x1b[?1049l");
    runToEnd();
    EXPECT_EQ(total(), 4u);
}

TEST_F(SearchTest, MatchesSurviveBurstsAndGoWithPrunedRows) {
    make(40, 6, 1'000'000);  // a few pages of scrollback
    std::vector<std::string> lines;
    for (int i = 0; i < 3000; ++i) lines.push_back("line " + std::to_string(i) + (i % 3 ? "" : " hit"));
    writeLines(lines);
    ASSERT_EQ(setNeedle("hit"), TESSELT_SUCCESS);
    runToEnd();
    ASSERT_EQ(tesselt_search_select_next(search), TESSELT_SUCCESS);  // the oldest match
    const uint64_t before = total();

    // A burst: the old rows are discarded, the new ones searched as they arrive.
    std::vector<std::string> burst;
    for (int i = 3000; i < 9000; ++i) burst.push_back("line " + std::to_string(i) + (i % 3 ? "" : " hit"));
    writeLines(burst);
    runToEnd();
    uint64_t totalRows = 0;
    ASSERT_EQ(tesselt_terminal_get(term, TESSELT_DATA_TOTAL_ROWS, &totalRows), TESSELT_SUCCESS);
    lines.insert(lines.end(), burst.begin(), burst.end());
    // Short lines take one row each; the last row is the cursor's empty one.
    const size_t kept = size_t(totalRows) - 1;
    // Rows must really have been pruned for the checks below to mean anything.
    ASSERT_LT(kept, lines.size());
    // The survivors are the last lines written. With 4001 total rows, kept is 4000 and the first
    // expected line is number 5000, now in screen row 0.
    const std::vector<std::string> remaining(lines.end() - std::ptrdiff_t(kept), lines.end());
    EXPECT_EQ(matchStarts(), expected(remaining, "hit"));
    EXPECT_NE(total(), before);
    EXPECT_EQ(selectedIndex(), std::nullopt);  // its rows were pruned
}

TEST_F(SearchTest, HostileNeedlesAreTakenOrRefused) {
    make(40, 5);
    writeLines({"abc \xff\xfe", "nul", "\xc3\xa9t\xc3\xa9"});
    TesseltString missing{nullptr, 3};
    EXPECT_EQ(tesselt_search_set(search, TESSELT_SEARCH_OPT_NEEDLE, &missing), TESSELT_INVALID_VALUE);
    // The second string needs its explicit length, as the zero byte would otherwise end it after
    // the a. The last is É and T, which must not match é and t.
    for (const std::string& needle : {std::string("\xff\xfe"), std::string("a\0b", 3),
                                     std::string(65536, 'a'), std::string("\xc3\x89T")}) {
        ASSERT_EQ(setNeedle(needle), TESSELT_SUCCESS);
        runToEnd();
        EXPECT_EQ(total(), 0u);  // invalid bytes were replaced; accents do not fold
    }
    ASSERT_EQ(setNeedle("\xc3"), TESSELT_SUCCESS);  // bytes, not characters: inside each é
    runToEnd();
    EXPECT_EQ(total(), 2u);
    // The T folds, so the first é with its t matches; the second é has no t after it.
    ASSERT_EQ(setNeedle("\xc3\xa9T"), TESSELT_SUCCESS);
    runToEnd();
    EXPECT_EQ(total(), 1u);
    TesseltString needle{};
    ASSERT_EQ(tesselt_search_get(search, TESSELT_SEARCH_DATA_NEEDLE, &needle), TESSELT_SUCCESS);
    EXPECT_EQ(needle.len, 3u);
}

TEST_F(SearchTest, ArgumentsNeedlesAndLifecycle) {
    make(30, 5);
    writeLines({"aaaa", "AAAA x", "b", "c aa"});
    int32_t progress = -1;
    EXPECT_EQ(tesselt_search_get(search, TESSELT_SEARCH_DATA_PROGRESS, &progress), TESSELT_SUCCESS);
    EXPECT_EQ(progress, TESSELT_SEARCH_PROGRESS_COMPLETE);  // inactive
    EXPECT_EQ(tesselt_search_get(search, 0, &progress), TESSELT_INVALID_VALUE);
    EXPECT_EQ(tesselt_search_get(search, 9, &progress), TESSELT_UNKNOWN_ID);
    EXPECT_EQ(tesselt_search_get(search, TESSELT_SEARCH_DATA_TOTAL, nullptr), TESSELT_INVALID_VALUE);
    EXPECT_EQ(tesselt_search_set(search, 0, nullptr), TESSELT_INVALID_VALUE);
    EXPECT_EQ(tesselt_search_set(search, 5, nullptr), TESSELT_UNKNOWN_ID);
    const int32_t two = 2;
    EXPECT_EQ(tesselt_search_set(search, TESSELT_SEARCH_OPT_NO_SCROLL, &two), TESSELT_INVALID_VALUE);
    // The handle is valid but no needle is set, so there is nothing to select.
    EXPECT_EQ(tesselt_search_select_next(search), TESSELT_NO_VALUE);

    ASSERT_EQ(setNeedle("aa"), TESSELT_SUCCESS);
    ASSERT_EQ(tesselt_search_get(search, TESSELT_SEARCH_DATA_PROGRESS, &progress), TESSELT_SUCCESS);
    EXPECT_EQ(progress, TESSELT_SEARCH_PROGRESS_UPDATE);
    runToEnd();
    EXPECT_EQ(total(), 7u);  // three, three and one, overlapping
    TesseltSelectionArray small{nullptr, 0, 0};
    EXPECT_EQ(tesselt_search_get(search, TESSELT_SEARCH_DATA_MATCHES, &small), TESSELT_OUT_OF_SPACE);
    EXPECT_EQ(small.len, 7u);
    // A capacity without a buffer is refused instead of being written through the null pointer.
    small.capacity = 7;
    EXPECT_EQ(tesselt_search_get(search, TESSELT_SEARCH_DATA_MATCHES, &small), TESSELT_INVALID_VALUE);
    TesseltSelectionArray viewport{nullptr, 0, 0};
    tesselt_search_get(search, TESSELT_SEARCH_DATA_VIEWPORT_MATCHES, &viewport);
    // Four lines and the cursor's row just fill the five-row screen, so all seven matches are in
    // the viewport.
    EXPECT_EQ(viewport.len, 7u);

    ASSERT_EQ(tesselt_search_select_next(search), TESSELT_SUCCESS);
    ASSERT_EQ(setNeedle("AA"), TESSELT_SUCCESS);  // the same search: selection stays
    EXPECT_EQ(selectedIndex(), 6u);
    ASSERT_EQ(setNeedle("a"), TESSELT_SUCCESS);
    // A different needle drops the old results at once: the zero is read before any update or
    // tick.
    EXPECT_EQ(total(), 0u);
    EXPECT_EQ(selectedIndex(), std::nullopt);
    ASSERT_EQ(setNeedle(""), TESSELT_SUCCESS);
    EXPECT_EQ(tesselt_search_get(search, TESSELT_SEARCH_DATA_NEEDLE, &small), TESSELT_NO_VALUE);

    ASSERT_EQ(setNeedle("aa"), TESSELT_SUCCESS);
    runToEnd();
    tesselt_terminal_free(term);  // the search is detached, not freed
    // Cleared so that TearDown does not free the terminal a second time; the search is still freed
    // there.
    term = nullptr;
    EXPECT_EQ(tesselt_search_update(search), TESSELT_INVALID_VALUE);
    EXPECT_EQ(tesselt_search_select_next(search), TESSELT_INVALID_VALUE);
    EXPECT_EQ(setNeedle("b"), TESSELT_INVALID_VALUE);
}

TEST_F(SearchTest, SelectingScrollsTheViewportUnlessAskedNotTo) {
    make(20, 4);
    // One match in row 0 with 40 filler rows below it on a four-row screen: it lies in history, so
    // showing it takes a scroll.
    std::vector<std::string> lines{"needle top"};
    for (int i = 0; i < 40; ++i) lines.push_back("filler");
    writeLines(lines);
    ASSERT_EQ(setNeedle("needle"), TESSELT_SUCCESS);
    runToEnd();
    const int32_t one = 1;
    ASSERT_EQ(tesselt_search_set(search, TESSELT_SEARCH_OPT_NO_SCROLL, &one), TESSELT_SUCCESS);
    ASSERT_EQ(tesselt_search_select_next(search), TESSELT_SUCCESS);
    EXPECT_EQ(term->terminal.primary().pages().viewportKind(), zaririrovi::ViewportKind::active);
    const int32_t zero = 0;
    ASSERT_EQ(tesselt_search_set(search, TESSELT_SEARCH_OPT_NO_SCROLL, &zero), TESSELT_SUCCESS);
    // With a single match, next wraps onto the same one, and selecting it again scrolls now that
    // the option is off. The match is in the first row, so the viewport lands at the top.
    ASSERT_EQ(tesselt_search_select_next(search), TESSELT_SUCCESS);
    EXPECT_EQ(term->terminal.primary().pages().viewportKind(), zaririrovi::ViewportKind::top);
}

}  // namespace
