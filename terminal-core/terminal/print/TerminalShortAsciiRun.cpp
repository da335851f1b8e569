// Short runs of ASCII, the text between colour changes: in the common case (no pending wrap,
// no translating character set, cells that can be overwritten in place, the run ending before
// the right limit) one pass reads, checks and writes each cell, without the set-up of the
// general segment writers. A run of at most a block's cells over blank cells, whose bytes can
// be read a word at a time, is written as one fixed block with no branch on its length.
#include <algorithm>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "terminal/Terminal.h"
#include "terminal/print/BulkPrint.h"

namespace zaririrovi {

namespace {

// Longer runs go to the vector writers.
constexpr size_t shortRun = 16;

// The cells of one fixed block, and the bytes read for it (one word).
constexpr size_t blockCells = 8;
static_assert(blockCells == sizeof(uint64_t));

// The high bit of each byte of `word` below 0x10 (bytes the cell writers leave to print).
// Exact for the lowest such byte; bytes above it may be flagged wrongly (borrows only move
// upward), which does not change whether any byte of a leading lane range is flagged.
constexpr uint64_t bytesBelowCellRange(uint64_t word) noexcept {
    constexpr uint64_t ones = 0x0101010101010101ull;
    constexpr uint64_t highs = 0x8080808080808080ull;
    return (word - 0x10 * ones) & ~word & highs;
}

#if defined(__SSE2__)
// Writes the first `room` (1..blockCells) bytes of `word` as cells of `printed` over a block of
// blank cells, the block's other cells staying blank: the run's length only selects values, so
// the block costs the same whatever the run. Returns false, writing nothing, when a byte of the
// run is below 0x10 or a cell of the block is not blank (the general loops then take the run).
bool writeBlankBlock(uint64_t word, size_t room, uint64_t printed, Cell* cells) noexcept {
    const uint64_t lanes = ~uint64_t{0} >> (8 * (blockCells - room));  // the run's bytes
    auto* block = reinterpret_cast<__m128i*>(cells);
    const __m128i zero = _mm_setzero_si128();
    const __m128i used = _mm_or_si128(
        _mm_or_si128(_mm_loadu_si128(block), _mm_loadu_si128(block + 1)),
        _mm_or_si128(_mm_loadu_si128(block + 2), _mm_loadu_si128(block + 3)));
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(used, zero)) != 0xFFFF ||
        (bytesBelowCellRange(word) & lanes) != 0) {
        return false;
    }
    // The run's bytes widened to 64-bit lanes; the lanes after the run hold zero bytes, which
    // (every byte of the run being at least 0x10) mark the cells that stay blank.
    const __m128i bytes = _mm_cvtsi64_si128(static_cast<long long>(word & lanes));
    const __m128i words = _mm_unpacklo_epi8(bytes, zero);
    const __m128i low = _mm_unpacklo_epi16(words, zero);
    const __m128i high = _mm_unpackhi_epi16(words, zero);
    const __m128i pattern = _mm_set1_epi64x(static_cast<long long>(printed));
    const auto store = [&](__m128i* at, __m128i pair) {
        // Each lane's low half compared, the result copied to its high half.
        const __m128i blank =
            _mm_shuffle_epi32(_mm_cmpeq_epi32(pair, zero), _MM_SHUFFLE(2, 2, 0, 0));
        const __m128i cell = _mm_or_si128(_mm_slli_epi64(pair, Cell::codepointShift), pattern);
        _mm_storeu_si128(at, _mm_andnot_si128(blank, cell));
    };
    store(block, _mm_unpacklo_epi32(low, zero));
    store(block + 1, _mm_unpackhi_epi32(low, zero));
    store(block + 2, _mm_unpacklo_epi32(high, zero));
    store(block + 3, _mm_unpackhi_epi32(high, zero));
    return true;
}
#else
bool writeBlankBlock(uint64_t, size_t, uint64_t, Cell*) noexcept { return false; }
#endif

}  // namespace

// Forced in line: the call and its register saves cost as much as a short run's cells.
[[gnu::always_inline]] inline size_t Terminal::printShortAsciiRun(const uint8_t* bytes,
                                                                  size_t count,
                                                                  size_t readable) noexcept {
    if (count > shortRun || count == 0) {
        return 0;
    }
    const uint16_t limit = inPlaceTextLimit();
    if (limit == 0) {
        return 0;
    }
    ScreenCursor& cursor = screen().cursor();
    const size_t room = std::min<size_t>(count, limit - 1 - cursor.x);

    Page& page = cursor.pin->node->access();
    Row& row = *cursor.row;
    Cell* cells = page.cells(row) + cursor.x;
    const uint16_t style = cursor.styleId;
    const Cell word = cursor.printedCell();

    uint32_t replaced = 0;  // cells of another style than the cursor's
    size_t n = 0;
    uint64_t block = 0;
    const bool fits = room > 1 && room <= blockCells && readable >= blockCells &&
                      cursor.x + blockCells <= page.cols;
    if (fits) {
        std::memcpy(&block, bytes, sizeof block);
    }
    if (room == 1) {
        // One cell, as colour-dense output writes them between its colour changes.
        const Cell old = cells[0];
        if (bytes[0] >= 0x10 && (old.raw == 0 || overwritable(old))) {
            if (old.style_id() != style) {
                if (old.style_id() != 0) {
                    page.releaseStyle(old.style_id());
                }
                replaced = 1;
            }
            cells[0].raw = word.raw | (uint64_t{bytes[0]} << Cell::codepointShift);
            n = 1;
        }
    } else if (fits && writeBlankBlock(block, room, word.raw, cells)) {
        // Blank cells, of the default style.
        n = room;
        replaced = static_cast<uint32_t>(n);
    } else if (row.known_blank()) {
        // All zero cells, of the default style.
        for (; n < room && bytes[n] >= 0x10; ++n) {
            cells[n].raw = word.raw | (uint64_t{bytes[n]} << Cell::codepointShift);
        }
        replaced = static_cast<uint32_t>(n);
    } else {
        StyleReleases releases(page);
        const uint32_t styledCursor = style != 0 ? 1 : 0;
        for (; n < room && bytes[n] >= 0x10; ++n) {
            const Cell old = cells[n];
            if (old.raw == 0) {
                // A blank of the default style: nothing to release.
                replaced += styledCursor;
            } else {
                if (!overwritable(old)) {
                    break;
                }
                if (old.style_id() != style) {
                    releases.add(old.style_id());
                    ++replaced;
                }
            }
            cells[n].raw = word.raw | (uint64_t{bytes[n]} << Cell::codepointShift);
        }
    }
    if (n == 0) {
        return 0;
    }
    useRunStyle(page, row, style, replaced);
    endBulkSegment(row, cells - cursor.x, bytes[n - 1], static_cast<uint16_t>(cursor.x + n), limit);
    return n;
}

Status Terminal::printAsciiRun(const uint8_t* bytes, size_t length) noexcept {
    return printAsciiRun(bytes, length, length);
}

// The short-run writer in line, and the general path for what it leaves.
Status Terminal::printAsciiRun(const uint8_t* bytes, size_t length, size_t readable) noexcept {
    const size_t quick = printShortAsciiRun(bytes, length, readable);
    return quick == length ? Status::success()
                           : printAsciiRunGeneral(bytes + quick, length - quick);
}

}  // namespace zaririrovi
