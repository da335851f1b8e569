// Latency of page-list resizes over a filled scrollback: a reflow from 80 to 120 columns and
// back, and height changes without reflow.

#include <benchmark/benchmark.h>

#include <cstdint>

#include "base/Allocator.h"
#include "page-list/PageList.h"

namespace {

using namespace zaririrovi;

// A list of `scrollback` rows above 24 active rows, every row holding a line of text that is
// 60 to 110 columns long (long lines soft-wrap at 80 columns).
void fill(PageList& list, int64_t scrollback) {
    for (int64_t i = 0; i < scrollback; ++i) {
        (void)list.grow();
    }
    uint64_t n = 0;
    for (PageNode* node = list.first(); node != nullptr; node = node->next) {
        Page& page = node->access();
        for (uint16_t y = 0; y < page.rows; ++y, ++n) {
            const uint16_t length = static_cast<uint16_t>(60 + (n * 37) % 50);
            bool wrapped = false;
            for (uint16_t x = 0; x < length && x < page.cols; ++x) {
                page.cell(x, y) = Cell::text('a' + static_cast<uint32_t>((n + x) % 26));
            }
            wrapped = length > page.cols;
            page.row(y).set_known_blank(false);
            page.row(y).set_soft_wrapped(wrapped);
        }
    }
}

PageListResizeRequest request(std::optional<uint16_t> cols, std::optional<uint16_t> rows,
                              bool reflow) {
    PageListResizeRequest r;
    r.cols = cols;
    r.rows = rows;
    r.reflow = reflow;
    r.cursor = PageListResizeCursor{nullptr, 0, 23};
    return r;
}

void BM_ReflowWidenAndBack(benchmark::State& state) {
    PageList list(heapAllocator(), pageAllocator());
    (void)list.init(80, 24);
    fill(list, state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(list.resize(request(120, std::nullopt, true)));
        benchmark::DoNotOptimize(list.resize(request(80, std::nullopt, true)));
    }
    state.counters["rows"] = static_cast<double>(list.totalRows());
}
BENCHMARK(BM_ReflowWidenAndBack)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

void BM_HeightGrowAndShrink(benchmark::State& state) {
    PageList list(heapAllocator(), pageAllocator());
    (void)list.init(80, 24);
    fill(list, state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(list.resize(request(std::nullopt, 50, true)));
        benchmark::DoNotOptimize(list.resize(request(std::nullopt, 24, true)));
    }
}
BENCHMARK(BM_HeightGrowAndShrink)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMicrosecond);

}  // namespace
