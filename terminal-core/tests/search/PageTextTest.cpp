// Page text as the search reads it, checked byte by byte (and cell by cell) against a plain
// reading of the text rules over pages written by a real terminal: ASCII in every case, tabs,
// coloured blanks, wide characters (also where they wrap), combining marks and soft wraps.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "c-api/TerminalHandle.h"
#include "page-list/PageList.h"
#include "page/Cell.h"
#include "page/Page.h"
#include "page/Row.h"
#include "parser/SimdVariant.h"
#include "search/PageText.h"
#include "zaririrovi.h"

namespace zaririrovi {
namespace {

struct Byte {
    uint8_t value;
    uint16_t x;
    uint32_t y;
};

bool operator==(const Byte& a, const Byte& b) {
    return a.value == b.value && a.x == b.x && a.y == b.y;
}

// The text rules read one cell at a time: blanks stay only with text after them on their line
// (or at the end of a page whose line goes on), a line feed ends each unwrapped row but the
// last and belongs to the last cell with text written before it.
std::vector<Byte> plainReading(const Page& page) {
    std::vector<Byte> out;
    std::vector<Byte> blanks;  // waiting for text on the same line
    uint16_t lastX = 0;
    for (uint16_t y = 0; y < page.rows; ++y) {
        const Row& row = page.row(y);
        const Cell* cells = page.cells(row);
        for (uint16_t x = 0; x < page.cols; ++x) {
            const Cell cell = cells[x];
            const WidthKind kind = cell.width_kind();
            if (kind == WidthKind::spacerTail || kind == WidthKind::spacerHead) continue;
            const uint32_t cp = cell.codepoint();
            if (cp == 0 || cp == ' ' || cp == '\t') {
                blanks.push_back(Byte{' ', x, y});
                continue;
            }
            out.insert(out.end(), blanks.begin(), blanks.end());
            blanks.clear();
            std::vector<uint32_t> cps{cp};
            if (cell.content_tag() == ContentTag::textWithGrapheme) {
                for (uint32_t extra : page.grapheme(cells[x])) cps.push_back(extra);
            }
            for (uint32_t c : cps) {
                uint8_t bytes[4];
                const unsigned n = encodeUtf8(c, bytes);
                for (unsigned i = 0; i < n; ++i) {
                    const uint8_t b = bytes[i];
                    out.push_back(Byte{uint8_t(b >= 'A' && b <= 'Z' ? b | 0x20 : b), x, y});
                }
            }
            lastX = x;
        }
        if (!row.soft_wrapped()) {
            blanks.clear();
            if (y + 1 < page.rows) out.push_back(Byte{'\n', lastX, y});
        }
    }
    out.insert(out.end(), blanks.begin(), blanks.end());
    return out;
}

std::vector<Byte> searchReading(const Page& page) {
    SearchArray<uint8_t> text(heapAllocator());
    SearchArray<TextRun> runs(heapAllocator());
    EXPECT_TRUE(appendPageText(page, text, runs));
    std::vector<Byte> out;
    for (size_t i = 0; i < text.size(); ++i) {
        const CellCoordinate cell = cellOfByte(runs.data(), runs.size(), i);
        out.push_back(Byte{text[i], cell.x, cell.y});
    }
    // Lookups from a hint agree, whether it lies before, after or far from the byte's run.
    std::mt19937 random(uint32_t(text.size()));
    size_t hint = 0;
    size_t disagreeing = 0;
    for (size_t k = 0; k < text.size(); ++k) {
        const size_t i = k % 3 == 0 ? random() % text.size() : text.size() - 1 - k;
        const CellCoordinate cell = cellOfByte(runs.data(), runs.size(), i, hint);
        disagreeing += !(Byte{text[i], cell.x, cell.y} == out[i]);
    }
    EXPECT_EQ(disagreeing, 0u);
    return out;
}

// Random output of every kind the text rules treat apart.
std::string mixedOutput(uint32_t seed, size_t lines) {
    static const char* pieces[] = {"Error",
                                   "ok",
                                   "MiXeD",
                                   "a\tb",
                                   "\x1b[44m  \x1b[0m",
                                   "\xe4\xb8\xad",
                                   "e\xcc\x81",
                                   "\xf0\x9f\x98\x80",
                                   "\x1b[42m\x1b[K\x1b[0m",
                                   "  ",
                                   "x86_64",
                                   "\xc3\xa9T\xc3\xa9",
                                   "[]{}~",
                                   "Z",
                                   "\t"};
    std::mt19937 random(seed);
    std::string bytes;
    for (size_t line = 0; line < lines; ++line) {
        const size_t count = random() % 40;
        for (size_t i = 0; i < count; ++i) bytes += pieces[random() % std::size(pieces)];
        bytes += random() % 7 == 0 ? "\n" : "\r\n";
    }
    return bytes;
}

// Every page of a terminal of the given width after mixed output reads the same both ways.
void expectPlainReadings(uint16_t cols) {
    TesseltTerminal term = nullptr;
    ASSERT_EQ(tesselt_terminal_new(nullptr, &term, cols, 10), TESSELT_SUCCESS);
    const uint64_t unlimited = UINT64_MAX;
    ASSERT_EQ(tesselt_terminal_set(term, TESSELT_OPT_MAX_SCROLLBACK_BYTES, &unlimited),
              TESSELT_SUCCESS);
    const std::string output = mixedOutput(cols, 3000);
    tesselt_terminal_vt_write(term, reinterpret_cast<const uint8_t*>(output.data()), output.size());
    size_t pages = 0;
    for (PageNode* node = term->terminal.primary().pages().first(); node; node = node->next) {
        const Page& page = node->header();
        EXPECT_EQ(searchReading(page), plainReading(page)) << "page " << pages;
        ++pages;
    }
    EXPECT_GT(pages, 1u);
    tesselt_terminal_free(term);
}

TEST(PageTextTest, MatchesAPlainReadingOfEveryCellOnEveryVariant) {
    for (SimdVariant variant : allSimdVariants) {
        if (!forceSimdVariant(variant)) continue;
        // Odd widths put wide characters on the last column; short rows and long lines occur.
        for (uint16_t cols : {uint16_t(7), uint16_t(33), uint16_t(160)}) {
            SCOPED_TRACE(std::string(simdVariantName(variant)) + " " + std::to_string(cols));
            expectPlainReadings(cols);
        }
    }
    resetSimdVariant();
}

}  // namespace
}  // namespace zaririrovi
