// Throughput of answering XTGETTCAP requests: a capability query as a program sends it at start
// (every key and colour capability it cares about, in one request), through collection, upper-
// casing, splitting and table lookup; and DECRQSS SGR answers.

#include <benchmark/benchmark.h>

#include <string>

#include "base/Allocator.h"
#include "reply/XtgettcapTable.h"
#include "stream/DcsState.h"

namespace {

using namespace zaririrovi;

void countWrite(void* count, const uint8_t*, size_t length) {
    *static_cast<size_t*>(count) += length;
}

// Every table name, lower-cased, joined by ';' with a few unknown names among them.
std::string startupQuery() {
    std::string query;
    for (size_t i = 0; i < XtgettcapTable::entryCount; ++i) {
        std::string name(XtgettcapTable::entry(i).hexName);
        for (char& c : name) c = static_cast<char>(c >= 'A' && c <= 'F' ? c + 32 : c);
        query += name + ";";
        if (i % 16 == 0) query += "5A5A5A;";
    }
    return query;
}

void answer(benchmark::State& state, const uint8_t intermediate, const std::string& body) {
    DcsState dcs;
    size_t written = 0;
    const ReplySink sink{&written, countWrite};
    const DecrqssSettings settings;
    const Parser::Dcs hook{{&intermediate, 1}, {}, 'q'};
    for (auto _ : state) {
        dcs.hook(hook, heapAllocator());
        for (char c : body) dcs.put(static_cast<uint8_t>(c));
        dcs.unhook(DcsEnd::terminated, sink, "ombry", settings);
    }
    benchmark::DoNotOptimize(written);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body.size()));
}

void BM_XtgettcapStartupQuery(benchmark::State& state) {
    answer(state, '+', startupQuery());
}
BENCHMARK(BM_XtgettcapStartupQuery);

void BM_DecrqssSgr(benchmark::State& state) {
    answer(state, '$', "m");
}
BENCHMARK(BM_DecrqssSgr);

}  // namespace
