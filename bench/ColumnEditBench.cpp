// Column insertion and deletion (CSI n ' } and CSI n ' ~) against insert character (CSI n @) on
// a full 400x200 screen, in the same run: each sequence shifts the cells of every row of the
// region, where insert character shifts one row. Reported as MB/s of sequence bytes.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "stream/TerminalVtStream.h"
#include "terminal/Terminal.h"

namespace {

using namespace zaririrovi;

constexpr uint16_t kCols = 400;
constexpr uint16_t kRows = 200;

class ColumnTerminal {
public:
    ColumnTerminal() : terminal_(heapAllocator(), pageAllocator()) {
        TerminalOptions options;
        options.columns = kCols;
        options.rows = kRows;
        if (!terminal_.init(std::move(options)).ok()) std::abort();
        stream_ = std::make_unique<TerminalVtStream>(terminal_);
        stream_->handler().host.writePty = ReplySink{nullptr, [](void*, const uint8_t*, size_t) {}};
        // A full screen of text, the cursor in the middle of it.
        std::string fill;
        for (uint16_t y = 0; y < kRows; ++y) {
            fill += "\x1b[" + std::to_string(y + 1) + ";1H";
            for (uint16_t x = 0; x < kCols; ++x) fill += static_cast<char>('a' + (x + y) % 26);
        }
        fill += "\x1b[100;200H";
        write(fill);
    }
    void write(const std::string& bytes) {
        stream_->write(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }
    uint64_t check() { return terminal_.screen().cursor().x; }

private:
    Terminal terminal_;
    std::unique_ptr<TerminalVtStream> stream_;
};

// 10,000 sequences alternating an insertion and its deletion, so the screen keeps its text.
void run(benchmark::State& state, const char* insert, const char* remove) {
    std::string input;
    for (int i = 0; i < 5'000; ++i) {
        input += insert;
        input += remove;
    }
    ColumnTerminal terminal;
    for (auto _ : state) {
        terminal.write(input);
        benchmark::DoNotOptimize(terminal.check());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * input.size()));
}

void BM_InsertDeleteColumns(benchmark::State& state) { run(state, "\x1b[3'}", "\x1b[3'~"); }
void BM_InsertDeleteCharacters(benchmark::State& state) { run(state, "\x1b[3@", "\x1b[3P"); }

BENCHMARK(BM_InsertDeleteColumns)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InsertDeleteCharacters)->Unit(benchmark::kMillisecond);

}  // namespace
