#include <benchmark/benchmark.h>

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
