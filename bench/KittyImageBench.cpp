/*
 * Builds the escape strings of one synthetic image and measures how fast they are taken in. The
 * pixels go to transmission either as they are or through png, and the Stream that results carries
 * the payload size on which all three rates are based. Two benchmarks hand their stream to a
 * terminal through sendImage; the third sends the raw one through a child process. The streams are
 * function statics because the library may call a benchmark function several times while it
 * settles on an iteration count.
 */
#include <benchmark/benchmark.h>
#include <poll.h>
#include <pty.h>
#include <spng.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/Base64Encoder.h"
#include "zaririrovi.h"

// A 4K RGBA image sent to a terminal as kitty graphics APC strings of 4,096 base64 characters:
// raw pixels, and a PNG of the same pixels. Throughput is counted in base64 payload bytes, so it
// compares directly with BM_KittyPayloadThroughPty, a `cat` of the same bytes through a
// pseudo-terminal (the rate at which such a payload can arrive at all).

namespace {

// The key strings of the raw transmissions repeat these sizes as s=3840 and v=2160, so they have
// to change together.
constexpr uint32_t width = 3840;
constexpr uint32_t height = 2160;
// A multiple of 4, so a full chunk ends on a whole base64 group: 4,096 characters carry 3,072
// bytes.
constexpr size_t chunkCharacters = 4096;

std::string pixels() {
    // size_t{width} makes the product a size_t from the start; it comes to 33,177,600 bytes.
    std::string out(size_t{width} * height * 4, '\0');
    size_t i = 0;
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            // The casts keep the low byte, so the pattern wraps: x = 300, y = 2 gives 44, 2, 9 and
            // an alpha of 255.
            out[i++] = static_cast<char>(x);
            out[i++] = static_cast<char>(y);
            out[i++] = static_cast<char>((x * y) >> 6);
            out[i++] = static_cast<char>(0xFF);
        }
    }
    return out;
}

std::string png(const std::string& rgba) {
    spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
    spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1);
    spng_ihdr ihdr{};
    ihdr.width = width;
    ihdr.height = height;
    ihdr.bit_depth = 8;
    ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
    spng_set_ihdr(ctx, &ihdr);
    // SPNG_FMT_PNG says that the input already has the layout set in ihdr. SPNG_ENCODE_FINALIZE
    // writes the closing chunk, without which the PNG would be incomplete.
    spng_encode_image(ctx, rgba.data(), rgba.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
    size_t length = 0;
    int error = 0;
    void* buffer = spng_get_png_buffer(ctx, &length, &error);
    std::string out(static_cast<const char*>(buffer), length);
    // spng_get_png_buffer passes ownership to the caller, so freeing the context would not release
    // this memory.
    std::free(buffer);
    spng_ctx_free(ctx);
    return out;
}

// The whole transmission as the terminal receives it, and its base64 payload size.
struct Stream {
    std::string bytes;
    size_t payload = 0;
};

// Only the first chunk carries the keys; m=1 announces more and m=0 ends the image. 10,000
// characters become chunks of 4,096, 4,096 and 1,808 with m=1, 1 and 0. Empty data gives no chunk
// at all.
Stream transmission(const std::string& data, const std::string& keys) {
    std::string encoded(zaririrovi::base64EncodedLength(data.size()), '\0');
    zaririrovi::base64Encode(reinterpret_cast<const uint8_t*>(data.data()), data.size(), encoded.data());
    Stream s;
    s.payload = encoded.size();
    for (size_t at = 0; at < encoded.size(); at += chunkCharacters) {
        // With >=, a length of exactly 8,192 marks its second chunk as last, and no empty chunk
        // follows.
        const bool last = at + chunkCharacters >= encoded.size();
        s.bytes += "\x1b_G";
        s.bytes += at == 0 ? keys + ",m=" : std::string("m=");
        s.bytes += last ? "0;" : "1;";
        s.bytes.append(encoded, at, chunkCharacters);
        s.bytes += "\x1b\\";
    }
    return s;
}

const std::string& sourcePixels() {
    static const std::string p = pixels();
    return p;
}

void sendImage(benchmark::State& state, const Stream& stream) {
    TesseltTerminal terminal = nullptr;
    tesselt_terminal_new(nullptr, &terminal, 80, 24);
    // Has to exceed one decoded image, 33,177,600 bytes. The same terminal takes every iteration,
    // and each sends the image again under id 1.
    const uint64_t limit = 400'000'000;
    tesselt_terminal_set(terminal, TESSELT_OPT_IMAGE_STORAGE_LIMIT, &limit);
    for (auto _ : state) {
        tesselt_terminal_vt_write(terminal, reinterpret_cast<const uint8_t*>(stream.bytes.data()),
                                  stream.bytes.size());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stream.payload));
    tesselt_terminal_free(terminal);
}

void BM_KittyRgba4KDirect(benchmark::State& state) {
    static const Stream stream = transmission(sourcePixels(), "a=t,i=1,q=2,f=32,s=3840,v=2160");
    sendImage(state, stream);
}
BENCHMARK(BM_KittyRgba4KDirect)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_KittyRgba4KPng(benchmark::State& state) {
    // The payload here is the compressed data, so compare time per iteration, not bytes per
    // second, with the raw run to see which form delivers the image sooner.
    static const Stream stream = transmission(png(sourcePixels()), "a=t,i=1,q=2,f=100");
    sendImage(state, stream);
}
BENCHMARK(BM_KittyRgba4KPng)->Unit(benchmark::kMillisecond)->UseRealTime();

// `cat` of the raw transmission's bytes through a pseudo-terminal, read as fast as possible.
void BM_KittyPayloadThroughPty(benchmark::State& state) {
    static const Stream stream = transmission(sourcePixels(), "a=t,i=1,q=2,f=32,s=3840,v=2160");
    const std::filesystem::path file = std::filesystem::temp_directory_path() / "ombry-kitty-bench.bin";
    std::ofstream(file, std::ios::binary) << stream.bytes;
    std::vector<char> buffer(1 << 16);
    for (auto _ : state) {
        int master = -1;
        const pid_t cat = forkpty(&master, nullptr, nullptr, nullptr);
        if (cat == 0) {
            // The path arrives as $0 and is quoted, so spaces in it do no harm. cat starts only
            // once stty has succeeded.
            execlp("sh", "sh", "-c", "stty raw -echo && exec cat \"$0\"", file.c_str(),
                   static_cast<char*>(nullptr));
            // Reached only when execlp fails; _exit keeps the child from running the exit handlers
            // it copied from the benchmark process.
            _exit(127);
        }
        size_t total = 0;
        while (true) {
            const ssize_t n = read(master, buffer.data(), buffer.size());
            // On Linux a read from the master fails with EIO once the child's side is closed, so a
            // negative result is the usual end here, as much as 0.
            if (n <= 0) break;
            total += static_cast<size_t>(n);
        }
        benchmark::DoNotOptimize(total);
        close(master);
        // Reaps the child; otherwise every iteration would leave a zombie process.
        waitpid(cat, nullptr, 0);
    }
    // Counts the payload and not total, which also holds the escape framing, to stay on the same
    // scale as sendImage. The time includes starting the shell.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stream.payload));
    std::filesystem::remove(file);
}
BENCHMARK(BM_KittyPayloadThroughPty)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
