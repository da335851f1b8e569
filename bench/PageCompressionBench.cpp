// Page compression of a realistic scrollback: 100,000 lines of shell output, coloured listings
// and source code laid out as standard page blocks of packed cell words. Each page is compressed
// (encoded into a pooled scratch block, copied out at its exact length, its block handed back to
// the system with its 2 MiB stretch of page memory) and restored (block taken back, decoded in
// place), as the page list does it.
// Throughput counts uncompressed page bytes; "ratio" is page bytes over compressed bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "base/Allocator.h"
#include "page-list/PageCompression.h"
#include "support/ScrollbackCorpus.h"

namespace {

using namespace zaririrovi;
using testsupport::ScrollbackCorpus;

constexpr std::size_t scrollbackLines = 100'000;
constexpr std::uint64_t corpusSeed = 2024;
constexpr std::uint16_t pageColumns = 120;

// The scrollback's pages in page memory, each with the place for its compressed form.
class Scrollback {
  public:
    Scrollback() : pool_(heapAllocator(), pageAllocator()) {
        const std::string text = ScrollbackCorpus::scrollback(scrollbackLines, corpusSeed);
        for (const auto& packed : ScrollbackCorpus::packPages(text, pageColumns)) {
            Page page;
            page.memorySize = standardPageSize;
            page.memory =
                static_cast<std::byte*>(pageAllocator().allocate(standardPageSize, systemPageSize));
            std::memcpy(page.memory, packed.data(), std::min(packed.size(), standardPageSize));
            pages_.push_back(page);
        }
        compressed_.resize(pages_.size());
        (void)pool_.preheat(1);
    }
    ~Scrollback() {
        for (std::size_t i = 0; i < pages_.size(); ++i) {
            PageCompression::discard(pages_[i], compressed_[i]);
            pageAllocator().deallocate(pages_[i].memory, standardPageSize, systemPageSize);
        }
    }

    // Compresses every page; the number of pages that stayed plain.
    std::size_t compressAll() {
        std::size_t plain = 0;
        for (std::size_t i = 0; i < pages_.size(); ++i) {
            if (!PageCompression::compress(pages_[i], compressed_[i], pool_, heapAllocator(),
                                           nullptr, BlockRelease::byStretch))
                ++plain;
        }
        return plain;
    }
    bool restoreAll() {
        bool ok = true;
        for (std::size_t i = 0; i < pages_.size(); ++i)
            ok &= PageCompression::restore(pages_[i], compressed_[i]).ok();
        return ok;
    }
    std::uint64_t compressedBytes() const {
        std::uint64_t n = 0;
        for (const CompressedPage& c : compressed_) n += c.size();
        return n;
    }
    std::uint64_t pageBytes() const { return pages_.size() * standardPageSize; }
    std::size_t pageCount() const { return pages_.size(); }

  private:
    PagePool pool_;
    std::vector<Page> pages_;
    std::vector<CompressedPage> compressed_;
};

Scrollback& scrollback() {
    static Scrollback instance;
    return instance;
}

enum class Timed { compress, restore, both };

void BM_PageCompression(benchmark::State& state, Timed timed) {
    Scrollback& pages = scrollback();
    std::uint64_t compressedBytes = 0;
    std::size_t plain = 0;
    for (auto _ : state) {
        if (timed == Timed::restore) state.PauseTiming();
        plain = pages.compressAll();
        compressedBytes = pages.compressedBytes();
        if (timed == Timed::restore) state.ResumeTiming();
        if (timed == Timed::compress) state.PauseTiming();
        const bool restored = pages.restoreAll();
        if (timed == Timed::compress) state.ResumeTiming();
        if (!restored) {
            state.SkipWithError("a page did not restore");
            return;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * pages.pageBytes()));
    state.counters["ratio"] =
        static_cast<double>(pages.pageBytes()) / static_cast<double>(compressedBytes);
    state.counters["pages"] = static_cast<double>(pages.pageCount());
    state.counters["plain"] = static_cast<double>(plain);
}

BENCHMARK_CAPTURE(BM_PageCompression, compress, Timed::compress)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PageCompression, restore, Timed::restore)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PageCompression, compress_and_restore, Timed::both)
    ->Unit(benchmark::kMillisecond);

}  // namespace
