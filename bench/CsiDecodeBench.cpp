// Throughput of CSI decoding over a mix of the sequences programs send most (cursor motion,
// erase, SGR with 256-colour and direct colours, modes), of walking SGR parameters, and of the
// stream's whole-sequence scan with the application of SGR to a style.

#include <benchmark/benchmark.h>

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "parser/CsiDecoder.h"
#include "parser/SgrParser.h"
#include "parser/SgrScan.h"
#include "parser/ShortCsiScan.h"
#include "support/StreamCorpus.h"
#include "terminal/SgrStyle.h"

namespace {

using zaririrovi::CsiParameters;
using zaririrovi::CsiSequence;

// A sequence body after ESC [, final byte last.
CsiSequence collect(std::string_view body) {
    CsiSequence csi;
    std::uint32_t pending = 0;
    bool digits = false;
    for (const char c : body.substr(0, body.size() - 1)) {
        if (c >= '0' && c <= '9') {
            pending = pending * 10 + static_cast<std::uint32_t>(c - '0');
            digits = true;
        } else if (c == ';' || c == ':') {
            auto& p = csi.parameters;
            if (c == ':') p.colonBits |= 1u << p.count;
            p.values[p.count++] = static_cast<std::uint16_t>(pending);
            pending = 0;
            digits = false;
        } else {
            csi.intermediates[csi.intermediateCount++] = static_cast<std::uint8_t>(c);
        }
    }
    csi.finalByte = static_cast<std::uint8_t>(body.back());
    return *CsiSequence::completed(csi, static_cast<std::uint16_t>(pending), digits);
}

std::vector<CsiSequence> mixedSequences() {
    constexpr std::array<std::string_view, 16> bodies = {
        "H", "12;40H", "K",    "2J",     "0m", "1;31m", "38;5;208m", "38:2::10:20:30m",
        "A", "5C",     "?25l", "?2026h", "r",  "3;20r", "?1049h",    "4:3m",
    };
    std::vector<CsiSequence> sequences;
    for (const auto body : bodies) sequences.push_back(collect(body));
    return sequences;
}

void BM_DecodeCsi(benchmark::State& state) {
    const auto sequences = mixedSequences();
    for (auto _ : state) {
        for (const auto& csi : sequences) benchmark::DoNotOptimize(zaririrovi::decodeCsi(csi));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(sequences.size()));
}
BENCHMARK(BM_DecodeCsi);

void BM_SgrParse(benchmark::State& state) {
    const CsiParameters parameters =
        collect("0;1;3;4:3;38;5;208;48:2::10:20:30;58;2;1;2;3;9m").parameters;
    for (auto _ : state) {
        zaririrovi::SgrParser parser(parameters);
        while (auto attribute = parser.next()) benchmark::DoNotOptimize(*attribute);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SgrParse);

// Whole sequences back to back, each followed by one printable byte, with room after the last
// for the scan's window; bodies from `body` (after ESC [, final byte included).
template <typename Body>
std::string sequenceRun(Body body) {
    ombry::corpus::Random random(0x5C4A'0001);
    std::string out;
    for (int i = 0; i < 4096; ++i) out += "\x1b[" + body(random) + "x";
    return out + std::string(zaririrovi::sgrScanWindow + 8, 'x');
}

// A colour-dense mix: resets, attributes, 16-colour, 256-colour and truecolour foreground and
// background, sometimes two colours and an attribute in one sequence.
std::string colourBody(ombry::corpus::Random& random) {
    const auto n = [&random](uint32_t bound) { return std::to_string(random.below(bound)); };
    const auto colour = [&](int base) {
        switch (random.below(3)) {
            case 0: return std::to_string(base + static_cast<int>(random.below(8)));
            case 1: return std::to_string(base + 8) + ";5;" + n(256);
            default: return std::to_string(base + 8) + ";2;" + n(256) + ";" + n(256) + ";" + n(256);
        }
    };
    switch (random.below(10)) {
        case 0: return std::string("0m");
        case 1: return n(10) + "m";
        default: {
            std::string body = random.below(3) == 0 ? n(8) + ";" : "";
            body += colour(30);
            if (random.below(3) == 0) body += ";" + colour(40);
            return body + "m";
        }
    }
}

// The window scan, as a callable for scanEach.
struct WindowScan {
    zaririrovi::CsiParameterScan operator()(const std::uint8_t* p, std::size_t length,
                                            CsiParameters& parameters) const noexcept {
        return zaririrovi::scanCsiParameters(p, length, parameters);
    }
};

// The short scan the stream tries first.
struct ShortScan {
    zaririrovi::CsiParameterScan operator()(const std::uint8_t* p, std::size_t length,
                                            CsiParameters& parameters) const noexcept {
        return zaririrovi::scanShortCsi(p, length, parameters);
    }
};

// Scans every sequence of a run from sequenceRun, calling `use` with each one's parameters
// (completed as the parser completes them) and counting them; false when the scan declines one.
template <typename Use, typename Scan = WindowScan>
bool scanEach(const std::string& run, std::int64_t& sequences, Use use, Scan scanOne = {}) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(run.data());
    const std::size_t end = run.size() - zaririrovi::sgrScanWindow - 8;
    for (std::size_t at = 0; at < end; ++sequences) {
        CsiParameters parameters;
        const zaririrovi::CsiParameterScan scan = scanOne(bytes + at, run.size() - at, parameters);
        if (scan.length == 0 || !zaririrovi::completeScannedParameters(scan, parameters)) {
            return false;
        }
        use(parameters);
        at += scan.length + 1;
    }
    return true;
}

// The stream's scan of each sequence and its application to a style.
void BM_ScanAndApplySgr(benchmark::State& state) {
    const std::string run = sequenceRun(colourBody);
    zaririrovi::Style style;
    std::int64_t sequences = 0;
    for (auto _ : state) {
        const bool scanned = scanEach(run, sequences, [&style](const CsiParameters& parameters) {
            style = zaririrovi::applySgrAttributes(style, parameters);
            benchmark::DoNotOptimize(style);
        });
        if (!scanned) {
            state.SkipWithError("a sequence the scan declines");
            return;
        }
    }
    state.SetItemsProcessed(sequences);
}
BENCHMARK(BM_ScanAndApplySgr);

// The scan of cursor positioning, as full-screen redraws send it, by the window scan and by the
// short scan.
template <typename Scan>
void BM_ScanCursorPosition(benchmark::State& state) {
    const std::string run = sequenceRun([](ombry::corpus::Random& random) {
        return std::to_string(1 + random.below(50)) + ";" + std::to_string(1 + random.below(160)) +
               "H";
    });
    std::int64_t sequences = 0;
    for (auto _ : state) {
        const bool scanned = scanEach(
            run, sequences,
            [](const CsiParameters& parameters) { benchmark::DoNotOptimize(parameters); }, Scan{});
        if (!scanned) {
            state.SkipWithError("a sequence the scan declines");
            return;
        }
    }
    state.SetItemsProcessed(sequences);
}
BENCHMARK_TEMPLATE(BM_ScanCursorPosition, WindowScan);
BENCHMARK_TEMPLATE(BM_ScanCursorPosition, ShortScan);

}  // namespace
