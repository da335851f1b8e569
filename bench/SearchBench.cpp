// Whole-terminal search over 1,000,000 rows of 160 columns of mixed text, beside GNU grep
// (-F -i -c, byte locale) over the same text written to a file, in the same run. Throughput
// counts the cell text (the bytes of the rows' text, line feeds included). "worst_step_us" is the
// longest single update + tick step of a search in thread CPU time, each step taken at its least
// over the iterations (the work of one step, not the time a busy machine kept the thread
// waiting), "worst_step_at" its place in the search, "heaviest_page_step_us" the same over the
// steps that each read one history page; "worst_step_wall_us" is the longest step
// seen in wall time. A search keeps memory from one needle to the next: "first_search_ms" is the
// first search of the run, on memory not mapped yet. The search runs over the scrollback kept
// compressed, as a long session's would be (its pages read through private decoded text views),
// and over the same rows with every page plain. "ratio_to_grep" divides its throughput by grep's
// best of three runs over the file, timed once beside it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "c-api/TerminalHandle.h"
#include "page-list/PageList.h"
#include "search/PageText.h"
#include "search/ReusedBlockAllocator.h"
#include "zaririrovi.h"

namespace {

constexpr uint16_t columns = 160;
constexpr uint16_t screenRows = 50;
constexpr size_t totalRows = 1'000'000;
constexpr size_t linesPerChunk = 20'000;
constexpr const char* needle = "segfault";

// The terminal holding the rows, and the same text in a file for grep.
class Corpus {
  public:
    Corpus() {
        path_ = std::filesystem::current_path() / "search-bench-corpus.txt";
        std::ofstream file(path_, std::ios::binary);
        tesselt_terminal_new(nullptr, &terminal_, columns, screenRows);
        const uint64_t unlimited = UINT64_MAX;
        tesselt_terminal_set(terminal_, TESSELT_OPT_MAX_SCROLLBACK_BYTES, &unlimited);
        static const char* words[] = {"error",  "Warning", "ok",    "/usr/local/lib", "build",
                                      "SEGFAULT", "done",  "cafe\xcc\x81", "42",       "make[2]:",
                                      "linking", "\xe4\xb8\xad\xe6\x96\x87", "test", "passed",
                                      "segfaulted", "x86_64", "--verbose", "Compiling"};
        std::mt19937 random(20261216);
        std::string chunk;
        for (size_t line = 0; line < totalRows; ++line) {
            std::string text;
            const size_t length = 40 + random() % 115;  // below the width: one row per line
            while (text.size() < length) {
                text += words[random() % std::size(words)];
                text += ' ';
            }
            text.pop_back();
            bytes_ += text.size() + 1;
            file << text << '\n';
            chunk += text;
            chunk += "\r\n";
            if ((line + 1) % linesPerChunk == 0) flush(chunk);
        }
        flush(chunk);
    }
    ~Corpus() {
        tesselt_terminal_free(terminal_);
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }
    TesseltTerminal terminal() const { return terminal_; }
    uint64_t bytes() const { return bytes_; }
    // Every history page compressed (a full pass), or every page plain.
    void compressHistory(bool compressed) {
        if (compressed) {
            uint32_t progress = 0;
            tesselt_terminal_compress_pages(terminal_, TESSELT_COMPRESS_FULL_PASS, &progress);
            return;
        }
        zaririrovi::PageList& list = terminal_->terminal.primary().pages();
        for (zaririrovi::PageNode* node = list.first(); node != nullptr; node = node->next) {
            (void)node->access();
        }
    }
    // grep's throughput over the file in bytes per second, the best of three runs.
    double grepBytesPerSecond() {
        if (grepSpeed_ == 0) {
            for (int run = 0; run < 3; ++run) {
                const auto start = std::chrono::steady_clock::now();
                if (grepCount() < 0) return 0;
                const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
                grepSpeed_ = std::max(grepSpeed_, double(bytes_) / took.count());
            }
        }
        return grepSpeed_;
    }
    // The matching lines grep counts; -1 when it did not run.
    long grepCount() const {
        const std::string command =
            "LC_ALL=C grep -F -i -c '" + std::string(needle) + "' '" + path_.string() + "'";
        long lines = -1;
        FILE* pipe = popen(command.c_str(), "r");
        if (pipe == nullptr) return -1;
        if (std::fscanf(pipe, "%ld", &lines) != 1) lines = -1;
        pclose(pipe);
        return lines;
    }
    const std::filesystem::path& path() const { return path_; }

  private:
    void flush(std::string& chunk) {
        tesselt_terminal_vt_write(terminal_, reinterpret_cast<const uint8_t*>(chunk.data()),
                                  chunk.size());
        chunk.clear();
        uint32_t progress = 0;
        tesselt_terminal_compress_pages(terminal_, TESSELT_COMPRESS_FULL_PASS, &progress);
    }

    TesseltTerminal terminal_ = nullptr;
    uint64_t bytes_ = 0;
    std::filesystem::path path_;
    double grepSpeed_ = 0;
};

double threadMicroseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e6 + double(now.tv_nsec) / 1e3;
}

Corpus& corpus() {
    static Corpus instance;
    return instance;
}

// Argument 1: the history compressed; 0: every page plain.
void BM_TerminalSearch(benchmark::State& state) {
    Corpus& c = corpus();
    c.compressHistory(state.range(0) == 1);
    TesseltSearch search = nullptr;
    tesselt_search_new(nullptr, &search, c.terminal());
    const TesseltString empty{nullptr, 0};
    const TesseltString text{reinterpret_cast<const uint8_t*>(needle), std::char_traits<char>::length(needle)};
    // Each step's CPU time, the least over the iterations: what the step's own work costs,
    // without the times a loaded machine took the processor away in the middle of it.
    std::vector<double> stepBest;
    double worstWall = 0;
    double firstSearch = 0;
    double searchSeconds = 0;
    uint64_t matches = 0;
    uint64_t steps = 0;
    for (auto _ : state) {
        const auto searchStart = std::chrono::steady_clock::now();
        tesselt_search_set(search, TESSELT_SEARCH_OPT_NEEDLE, &empty);
        tesselt_search_set(search, TESSELT_SEARCH_OPT_NEEDLE, &text);
        int32_t progress = 0;
        size_t step = 0;
        do {
            const auto start = std::chrono::steady_clock::now();
            const double cpuStart = threadMicroseconds();
            tesselt_search_update(search);
            tesselt_search_tick(search, &progress);
            const double cpu = threadMicroseconds() - cpuStart;
            const std::chrono::duration<double, std::micro> took =
                std::chrono::steady_clock::now() - start;
            worstWall = std::max(worstWall, took.count());
            if (step == stepBest.size()) stepBest.push_back(cpu);
            stepBest[step] = std::min(stepBest[step], cpu);
            ++step;
            ++steps;
        } while (progress != TESSELT_SEARCH_PROGRESS_COMPLETE);
        tesselt_search_get(search, TESSELT_SEARCH_DATA_TOTAL, &matches);
        searchSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() -
                                                       searchStart).count();
        if (firstSearch == 0) {
            const std::chrono::duration<double, std::milli> took =
                std::chrono::steady_clock::now() - searchStart;
            firstSearch = took.count();
        }
    }
    tesselt_search_free(search);
    const auto worst = std::max_element(stepBest.begin(), stepBest.end());
    state.SetBytesProcessed(int64_t(state.iterations() * c.bytes()));
    state.counters["matches"] = double(matches);
    state.counters["worst_step_us"] = worst == stepBest.end() ? 0 : *worst;
    state.counters["worst_step_at"] = double(worst - stepBest.begin());
    // Every step after the first reads one history page: the first is measured against them.
    const auto heaviestPage = stepBest.size() > 1
                                  ? *std::max_element(stepBest.begin() + 1, stepBest.end())
                                  : 0.0;
    state.counters["heaviest_page_step_us"] = heaviestPage;
    state.counters["worst_step_wall_us"] = worstWall;
    state.counters["first_search_ms"] = firstSearch;
    state.counters["steps"] = double(steps) / double(state.iterations());
    state.counters["ratio_to_grep"] =
        double(c.bytes()) * double(state.iterations()) / searchSeconds / c.grepBytesPerSecond();
    c.compressHistory(true);
}
BENCHMARK(BM_TerminalSearch)->ArgName("compressed")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// Reading every history page's text as the search does, per way of reading it: 0 a whole
// decoded copy read cell by cell, 1 the text view (rows and text planes only), 2 decoding only
// (whole copy), 3 decoding only (text view).
void BM_PageTextRead(benchmark::State& state) {
    using namespace zaririrovi;
    Corpus& c = corpus();
    c.compressHistory(true);
    const PageList& list = c.terminal()->terminal.primary().pages();
    ReusedBlockAllocator copies(heapAllocator());
    SearchArray<uint8_t> text(heapAllocator());
    SearchArray<TextRun> runs(heapAllocator());
    const int64_t way = state.range(0);
    uint64_t bytes = 0;
    for (auto _ : state) {
        bytes = 0;
        for (PageNode* node = list.first(); node != nullptr; node = node->next) {
            if (!node->isCompressed()) continue;
            Result<PageView> view = way % 2 == 0 ? list.cloneCompressed(node, copies)
                                                 : list.cloneText(node, copies);
            if (!view) {
                state.SkipWithError("page did not decode");
                return;
            }
            if (way >= 2) continue;
            text.clear();
            runs.clear();
            const CellTextPlanes* planes = view->textPlanes();
            (void)(planes != nullptr ? appendPageText(view->page(), *planes, text, runs)
                                     : appendPageText(view->page(), text, runs));
            bytes += text.size();
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations() * c.bytes()));
    state.counters["text_bytes"] = double(bytes);
}
BENCHMARK(BM_PageTextRead)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

void BM_GrepFixedCaseless(benchmark::State& state) {
    Corpus& c = corpus();
    long lines = 0;
    for (auto _ : state) {
        lines = c.grepCount();
        if (lines < 0) {
            state.SkipWithError("grep did not run");
            break;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations() * c.bytes()));
    state.counters["matching_lines"] = double(lines);
}
BENCHMARK(BM_GrepFixedCaseless)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
