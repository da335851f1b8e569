// The LZ4 block codec against the system's liblz4 on the same data in the same run: a
// scrollback of 100,000 lines of shell output, coloured listings and source code, once as raw
// text (one block) and once as page blocks of packed cell words. Throughput is counted in
// uncompressed bytes; "ratio" is uncompressed size over compressed size.
#include <benchmark/benchmark.h>
#include <lz4.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "base/Lz4Block.h"
#include "support/ScrollbackCorpus.h"

namespace {

using zaririrovi::Lz4Block;
using zaririrovi::testsupport::ScrollbackCorpus;
using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t scrollbackLines = 100'000;
// A fixed seed gives both input forms the same session, and repeated runs the same data.
constexpr std::uint64_t corpusSeed = 2024;
constexpr std::uint16_t pageColumns = 120;

// The values of both enums index the cache in blocks(), so a new enumerator needs a larger array
// there.
enum class Data { Text, Pages };
enum class Codec { Ours, Liblz4 };

// Both forms are built on the first call, whichever is asked for, and kept until exit. Callers
// fetch their input before the timed loop, so this cost is not measured.
const std::vector<Bytes>& inputs(Data data) {
    static const std::vector<Bytes> text = [] {
        const std::string session = ScrollbackCorpus::scrollback(scrollbackLines, corpusSeed);
        // The whole session becomes a single block, while packPages below supplies the blocks of
        // the paged form.
        return std::vector<Bytes>{Bytes(session.begin(), session.end())};
    }();
    static const std::vector<Bytes> pages = [] {
        const std::string session = ScrollbackCorpus::scrollback(scrollbackLines, corpusSeed);
        return ScrollbackCorpus::packPages(session, pageColumns);
    }();
    return data == Data::Text ? text : pages;
}

std::size_t totalSize(const std::vector<Bytes>& blocks) {
    std::size_t n = 0;
    for (const Bytes& b : blocks) n += b.size();
    return n;
}

// Encodes `input` into `out` (sized for the worst case); returns the block length.
std::size_t encodeWith(Codec codec, const Bytes& input, Bytes& out) {
    if (codec == Codec::Ours) {
        // The size of `out` is the room the encoder may use, so callers pass buffers at full
        // worst-case length.
        const auto length = Lz4Block::encode(input, out);
        if (!length) throw std::runtime_error("block does not fit its worst-case bound");
        return *length;
    }
    const int length = LZ4_compress_default(
        reinterpret_cast<const char*>(input.data()), reinterpret_cast<char*>(out.data()),
        static_cast<int>(input.size()), static_cast<int>(out.size()));
    // LZ4_compress_default returns 0 when the result does not fit, so zero is a failure here and
    // not an empty block.
    if (length <= 0) throw std::runtime_error("liblz4 failed to compress");
    return static_cast<std::size_t>(length);
}

// Sizes the buffer by liblz4's bound, n + n/255 + 16, for either codec: 1,000 input bytes get
// 1,019 bytes of room.
Bytes worstCaseBuffer(const Bytes& input) {
    return Bytes(static_cast<std::size_t>(LZ4_compressBound(static_cast<int>(input.size()))));
}

// Compresses each input once per pair of encoder and data, then returns the cached result. The
// references stay valid because the cache is static and a filled entry is not changed again.
const std::vector<Bytes>& blocks(Codec encoder, Data data) {
    static std::vector<Bytes> cache[2][2];
    std::vector<Bytes>& blocks = cache[static_cast<int>(encoder)][static_cast<int>(data)];
    if (blocks.empty()) {
        for (const Bytes& input : inputs(data)) {
            Bytes out = worstCaseBuffer(input);
            // Cuts the buffer to the encoded length, because the decoders take the vector's size
            // as the length of the block.
            out.resize(encodeWith(encoder, input, out));
            blocks.push_back(std::move(out));
        }
    }
    return blocks;
}

// Call it after the timed loop, when the iteration count is final and blocks() may still have to
// compress for the ratio. A ratio of 4 means 1,000 bytes became 250.
void reportSizes(benchmark::State& state, Data data, Codec encoder) {
    const std::size_t raw = totalSize(inputs(data));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * raw));
    state.counters["ratio"] =
        static_cast<double>(raw) / static_cast<double>(totalSize(blocks(encoder, data)));
    state.counters["blocks"] = static_cast<double>(inputs(data).size());
}

void BM_Encode(benchmark::State& state, Codec codec, Data data) {
    const std::vector<Bytes>& in = inputs(data);
    std::vector<Bytes> out;
    // Buffers are allocated up front and keep their full size, so the loop times encoding without
    // allocation.
    for (const Bytes& input : in) out.push_back(worstCaseBuffer(input));
    for (auto _ : state) {
        for (std::size_t i = 0; i < in.size(); ++i)
            benchmark::DoNotOptimize(encodeWith(codec, in[i], out[i]));
        // Makes the compiler treat the written buffers as read, so the stores cannot be dropped.
        benchmark::ClobberMemory();
    }
    reportSizes(state, data, codec);
}

// Decodes the blocks made by `encoder` with `decoder`.
void BM_Decode(benchmark::State& state, Codec decoder, Codec encoder, Data data) {
    const std::vector<Bytes>& in = inputs(data);
    const std::vector<Bytes>& compressed = blocks(encoder, data);
    std::vector<Bytes> out;
    // Each output has exactly the length of its input, which lets a short decode be told from a
    // complete one.
    for (const Bytes& input : in) out.emplace_back(input.size());
    for (auto _ : state) {
        for (std::size_t i = 0; i < in.size(); ++i) {
            bool ok;
            if (decoder == Codec::Ours) {
                ok = Lz4Block::decode(compressed[i], out[i]) == zaririrovi::Status::success();
            } else {
                // liblz4 returns the number of bytes written, or a negative value on malformed
                // data, so only the exact full length counts as success.
                ok = LZ4_decompress_safe(reinterpret_cast<const char*>(compressed[i].data()),
                                         reinterpret_cast<char*>(out[i].data()),
                                         static_cast<int>(compressed[i].size()),
                                         static_cast<int>(out[i].size())) ==
                     static_cast<int>(out[i].size());
            }
            if (!ok) {
                state.SkipWithError("decode failed");
                return;
            }
        }
        benchmark::ClobberMemory();
    }
    // Compares contents once, outside the timing. The check in the loop covers only status and
    // length, so wrong bytes of the right length are caught here.
    if (out != in) state.SkipWithError("decoded bytes differ from the input");
    reportSizes(state, data, encoder);
}

// These short names are the arguments of the captures below. The case name in each capture is only
// turned into text, which is why ours_of_liblz4 needs no declaration.
constexpr Codec ours = Codec::Ours, liblz4 = Codec::Liblz4;
constexpr Data text = Data::Text, pages = Data::Pages;

BENCHMARK_CAPTURE(BM_Encode, text / ours, ours, text)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Encode, text / liblz4, liblz4, text)->Unit(benchmark::kMillisecond);
// Decode cases read as decoder of encoder, the same order as the arguments. The mixed pairs also
// check that each codec reads the blocks of the other.
BENCHMARK_CAPTURE(BM_Decode, text / ours_of_ours, ours, ours, text)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Decode, text / liblz4_of_ours, liblz4, ours, text)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Decode, text / ours_of_liblz4, ours, liblz4, text)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Decode, text / liblz4_of_liblz4, liblz4, liblz4, text)
    ->Unit(benchmark::kMillisecond);

// The same six cases over the page blocks, where per-block costs recur for every page.
BENCHMARK_CAPTURE(BM_Encode, pages / ours, ours, pages)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Encode, pages / liblz4, liblz4, pages)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Decode, pages / ours_of_ours, ours, ours, pages)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Decode, pages / liblz4_of_ours, liblz4, ours, pages)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Decode, pages / ours_of_liblz4, ours, liblz4, pages)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Decode, pages / liblz4_of_liblz4, liblz4, liblz4, pages)
    ->Unit(benchmark::kMillisecond);

}  // namespace
