#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "base/Allocator.h"
#include "page/Cell.h"
#include "page/Page.h"
#include "page/PagePool.h"

using namespace zaririrovi;

// Scanning a standard-width row that holds no text (background colours only).
static void BM_CellAnyHasTextBackgroundRow(benchmark::State& state) {
    std::vector<Cell> row(215, Cell::backgroundPalette(4));
    for (auto _ : state) {
        benchmark::DoNotOptimize(Cell::anyHasText(row.data(), row.size()));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(row.size()));
}
BENCHMARK(BM_CellAnyHasTextBackgroundRow);

// Interning a style already in the set and dropping the reference again.
static void BM_PageStyleAddExisting(benchmark::State& state) {
    const PageCapacity capacity = PageCapacity::standard();
    auto* memory = static_cast<std::byte*>(pageAllocator().allocate(capacity.pageSize(), systemPageSize));
    Page page = *Page::init(memory, capacity.pageSize(), capacity);
    for (uint8_t i = 0; i < 64; ++i) {
        Style s;
        s.set_fg_color(StyleColor::palette(i));
        (void)page.addStyle(s);
    }
    Style probe;
    probe.set_fg_color(StyleColor::palette(33));
    for (auto _ : state) {
        uint16_t id = *page.addStyle(probe);
        page.releaseStyle(id);
        benchmark::DoNotOptimize(id);
    }
    pageAllocator().deallocate(memory, capacity.pageSize(), systemPageSize);
}
BENCHMARK(BM_PageStyleAddExisting);

// Colour-dense output's register path: the cursor drops its style and registers a new one that
// the page has not seen (random truecolour and attributes), then 1 to 8 cells take it. A page
// the size such output grows (288 rows of 160 columns, 8,192 styles) starts over when its set
// is full, as a recycled page would.
static void BM_PageStyleRegisterNew(benchmark::State& state) {
    PageCapacity capacity = PageCapacity::standard();
    capacity.cols = 160;
    capacity.rows = 288;
    capacity.styles = 8192;
    const uint64_t size = capacity.pageSize();
    auto* memory = static_cast<std::byte*>(pageAllocator().allocate(size, systemPageSize));
    std::vector<Style> styles(1 << 20);
    std::vector<uint8_t> uses(styles.size());
    uint64_t seed = 0x5EED'0000'0000'0001ull;
    auto next = [&seed] {
        seed ^= seed << 13;
        seed ^= seed >> 7;
        seed ^= seed << 17;
        return seed;
    };
    for (size_t i = 0; i < styles.size(); ++i) {
        const uint64_t r = next();
        styles[i].words[0] = (r & 0xFFFFFF00FFFFFF00ull) | 0x0000000200000002ull;
        styles[i].set_flags(static_cast<uint8_t>(next() & 0x13));
        uses[i] = static_cast<uint8_t>(next() % 8);
    }
    std::memset(memory, 0, size);
    Page page = *Page::init(memory, size, capacity);
    uint16_t cursor = 0;
    size_t i = 0;
    for (auto _ : state) {
        if (cursor != 0) page.releaseStyle(cursor);
        Result<uint16_t> id = page.addStyle(styles[i]);
        if (!id) {
            state.PauseTiming();
            std::memset(memory, 0, size);
            page = *Page::init(memory, size, capacity);
            id = page.addStyle(styles[i]);
            state.ResumeTiming();
        }
        cursor = *id;
        page.useStyle(cursor, 1u + uses[i]);
        i = (i + 1) & (styles.size() - 1);
    }
    pageAllocator().deallocate(memory, size, systemPageSize);
}
BENCHMARK(BM_PageStyleRegisterNew);

// Recycling one standard page block through the pool (zeroing and handing it back included).
static void BM_PagePoolTakeRelease(benchmark::State& state) {
    PagePool pool(heapAllocator(), pageAllocator());
    (void)pool.preheat(1);
    for (auto _ : state) {
        std::byte* block = *pool.take();
        block[0] = std::byte{1};
        pool.release(block);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(standardPageSize));
}
BENCHMARK(BM_PagePoolTakeRelease);
