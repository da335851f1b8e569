// How big the next page of a growing list is made: measured on the page that just filled up,
// merged with the last three capacities, and fitted into a standard block where that costs
// little.
#include <algorithm>
#include <limits>

#include "page-list/PageList.h"
#include "page/PageLayout.h"

namespace zaririrovi {

namespace {

constexpr uint64_t ceilDiv(uint64_t a, uint64_t b) { return (a + b - 1) / b; }
// ceil(n / 0.8125): the table that keeps a set below its load limit.
constexpr uint64_t tableFor(uint64_t n) { return ceilDiv(n * 16, 13); }

constexpr uint64_t maxU16 = std::numeric_limits<uint16_t>::max();
constexpr uint64_t maxU32 = std::numeric_limits<uint32_t>::max();
// A standard block keeps at least nine tenths of the rows per byte of an oversized page.
constexpr uint64_t standardRowsPerByteFactor = standardPageSize * 9;

// The five figures a capacity record carries, in one order.
enum Figure { styles, graphemes, strings, hyperlinks, hyperlinkCells, figureCount };

uint64_t figure(const PageCapacity& c, int f) {
    switch (f) {
        case styles:
            return c.styles;
        case graphemes:
            return c.grapheme_bytes;
        case strings:
            return c.string_bytes;
        case hyperlinks:
            return c.hyperlink_bytes;
        default:
            return c.hyperlink_cells;
    }
}

void setFigure(PageCapacity& c, int f, uint64_t value) {
    switch (f) {
        case styles:
            c.styles = static_cast<uint16_t>(std::min(value, maxU16));
            break;
        case graphemes:
            c.grapheme_bytes = static_cast<uint32_t>(std::min(value, maxU32));
            break;
        case strings:
            c.string_bytes = static_cast<uint32_t>(std::min(value, maxU32));
            break;
        case hyperlinks:
            c.hyperlink_bytes = static_cast<uint16_t>(std::min(value, maxU16));
            break;
        default:
            c.hyperlink_cells = static_cast<uint16_t>(std::min(value, maxU16));
            break;
    }
}

bool& inUse(CapacityRecord& r, int f) {
    switch (f) {
        case styles:
            return r.stylesInUse;
        case graphemes:
            return r.graphemesInUse;
        case strings:
            return r.stringsInUse;
        case hyperlinks:
            return r.hyperlinksInUse;
        default:
            return r.hyperlinkCellsInUse;
    }
}

// The capacity measured on a live page, scaled from its rows in use to rows.
CapacityRecord measure(const Page& page, const PageCapacity& base) {
    const uint64_t rowsInUse = std::max<uint64_t>(page.rows, 1);
    auto scaled = [&](uint64_t used, uint64_t cap) {
        return std::min(used * base.rows / rowsInUse, cap);
    };
    const PageCapacity& own = page.capacity;
    CapacityRecord record;
    PageCapacity& estimate = record.capacity;
    estimate = base;

    const uint64_t styleCap = page.styles.itemsCapacity;
    const uint64_t u0 = scaled(page.styles.liveCount, styleCap);
    const uint64_t s = u0 + u0 / 2;
    setFigure(estimate, styles, 3 * u0 < styleCap ? (s == 0 ? 0 : tableFor(s + 1)) : own.styles);

    const uint64_t graphemeUsed = page.graphemeAlloc.usedChunks(page.memory);
    const uint64_t graphemeCap = page.graphemeAlloc.chunkCount() * GraphemeAllocator::chunkSize;
    const uint64_t u1 = scaled(graphemeUsed * GraphemeAllocator::chunkSize, graphemeCap);
    setFigure(estimate, graphemes, 3 * u1 < graphemeCap ? u1 + u1 / 2 : own.grapheme_bytes);

    const uint64_t stringUsed = page.stringAlloc.usedChunks(page.memory);
    const uint64_t stringCap = page.stringAlloc.chunkCount() * StringAllocator::chunkSize;
    const uint64_t u2 = scaled(stringUsed * StringAllocator::chunkSize, stringCap);
    setFigure(estimate, strings, 3 * u2 < stringCap ? u2 + u2 / 2 : own.string_bytes);

    const uint64_t linkCap = page.hyperlinkSet.itemsCapacity;
    const uint64_t u3 = scaled(page.hyperlinkSet.liveCount, linkCap);
    setFigure(estimate, hyperlinks,
              3 * u3 < linkCap
                  ? (u3 == 0 ? 0 : 48 * tableFor(std::max<uint64_t>(u3 + u3 / 2, 32) + 1))
                  : own.hyperlink_bytes);

    const uint64_t mapLive = page.hyperlinkMap.liveCount(page.memory);
    const uint64_t mapCap = page.hyperlinkMap.maxLive();
    const uint64_t u4 = scaled(mapLive, mapCap);
    setFigure(estimate, hyperlinkCells, 3 * u4 < mapCap ? u4 + u4 / 2 : own.hyperlink_cells);

    for (int f = 0; f < figureCount; ++f) {
        setFigure(estimate, f, std::max(figure(estimate, f), figure(base, f)));
    }
    record.stylesInUse = page.styles.liveCount != 0;
    record.graphemesInUse = graphemeUsed != 0;
    record.stringsInUse = stringUsed != 0;
    record.hyperlinksInUse = page.hyperlinkSet.liveCount != 0;
    record.hyperlinkCellsInUse = mapLive != 0;
    return record;
}

// Fewer rows so that the page fits a standard block, when that keeps nine tenths of the rows
// per byte; otherwise the oversized page (a big page), or the base when even that is too big.
PageCapacity fitStandardBlock(PageCapacity capacity, const PageCapacity& base) {
    const uint64_t size = capacity.pageSize();
    if (size <= standardPageSize) {
        return capacity;
    }
    const uint64_t regions = PageLayout::of(capacity).total;
    const uint64_t rowBytes = static_cast<uint64_t>(capacity.cols) * 8 + 8;
    if (regions + rowBytes <= standardPageSize) {
        PageCapacity reduced = capacity;
        for (uint64_t n = std::min((standardPageSize - regions) / rowBytes, maxU16); n > 0; --n) {
            reduced.rows = static_cast<uint16_t>(n);
            if (reduced.pageSize() <= standardPageSize) {
                if (n * size * 10 >= capacity.rows * standardRowsPerByteFactor) {
                    return reduced;
                }
                break;
            }
        }
    }
    return size <= maxU32 ? capacity : base;
}

}  // namespace

PageCapacity PageList::nextPageCapacity(CapacityRecord& record) const noexcept {
    const PageCapacity base = ownBaseCapacity();
    if (last_ == nullptr || last_->compressed) {
        record = CapacityRecord{base, true, true, true, true, true, true};
        if (last_ == nullptr) {
            record = CapacityRecord{base, false, false, false, false, false, true};
        }
    } else {
        // Reading the allocation bitmaps is a content access.
        record = measure(last_->access(), base);
        record.valid = true;
    }
    record.capacity.cols = base.cols;
    record.capacity.rows = base.rows;

    PageCapacity capacity = record.capacity;
    bool anyValid = false;
    PageCapacity maximum;
    for (const CapacityRecord& recent : recentCapacities_) {
        if (!recent.valid) {
            continue;
        }
        anyValid = true;
        for (int f = 0; f < figureCount; ++f) {
            setFigure(maximum, f, std::max(figure(maximum, f), figure(recent.capacity, f)));
        }
    }
    if (anyValid) {
        CapacityRecord latest = recentCapacities_[(recentIndex_ + 2) % 3];
        for (int f = 0; f < figureCount; ++f) {
            const bool used = inUse(record, f) || (latest.valid && inUse(latest, f));
            const uint64_t candidate = used ? figure(maximum, f) : figure(latest.capacity, f);
            setFigure(capacity, f, std::max(figure(capacity, f), candidate));
        }
    }
    return fitStandardBlock(capacity, base);
}

void PageList::rememberCapacity(const CapacityRecord& record) noexcept {
    recentCapacities_[recentIndex_] = record;
    recentIndex_ = static_cast<uint8_t>((recentIndex_ + 1) % 3);
}

}  // namespace zaririrovi
