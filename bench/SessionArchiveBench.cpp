/*
 * Five benchmark cases share one set of fixtures: a key, a payload, four identifiers and a
 * plaintext length, each a function-local static built on first use and kept until the process
 * ends. The codec cases pair the one payload with each identifier in turn, while the raw cipher
 * cases take only its plaintext length and fill a buffer of their own. Those four report
 * throughput through countBytes(), so their rates compare directly. The inventory case fills a
 * store in a folder before its timed loop and reports time alone.
 */
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/BenchFolder.h"
#include "OmbryLibrary/archive/SessionArchiveCodec.h"
#include "OmbryLibrary/archive/SessionArchiveStore.h"
#include "platform/async/ManualRunLoop.h"
#include "platform/crypto/AesGcm256.h"

// Sealing and opening 64 MiB of archive content (four archives at the format's largest size)
// through the archive codec, beside raw AES-256-GCM over the same bytes with the same key: the
// codec should cost its framing and one key derivation per archive, not extra passes. And the
// archive store's inventory of 100 archives of 1 MiB.
namespace {

using OmbryLibrary::SessionArchiveCodec;
using OmbryLibrary::SessionArchivePayload;
using OmbryLibrary::SessionArchiveStore;
using VarekAICore::UUID;

constexpr int archivesPerRound = 4;
constexpr int inventoryArchives = 100;
constexpr std::size_t inventoryArchiveBytes = 1 << 20;

const OmbryCrypto::SymmetricKey& benchKey() {
    // Parentheses matter here: they make 32 copies of 0x42, the 256 bits that AES-256 needs, where
    // braces would make a vector of two bytes.
    static const OmbryCrypto::SymmetricKey key(std::vector<std::uint8_t>(32, 0x42));
    return key;
}

// The largest payload: every field at its limit.
const SessionArchivePayload& largestPayload() {
    static const SessionArchivePayload payload = [] {
        SessionArchivePayload p;
        p.capturedAt = 789'000'000;
        p.engineBuild = std::string(SessionArchiveCodec::maximumEngineBuildBytes, 'b');
        p.title = std::string(SessionArchiveCodec::maximumTitleBytes, 't');
        p.directory = std::string(SessionArchiveCodec::maximumDirectoryBytes, 'd');
        p.terminalState.assign(SessionArchiveCodec::maximumTerminalStateBytes, 0x5a);
        p.fallbackText = std::string(SessionArchiveCodec::maximumFallbackTextBytes, 'f');
        return p;
    }();
    return payload;
}

const std::vector<UUID>& identifiers() {
    // Holds one identifier per archive of a round. The loops index it unchecked, so raising
    // archivesPerRound above 4 needs more entries here. The values are random per process but stay
    // fixed within it.
    static const std::vector<UUID> ids{UUID::random(), UUID::random(), UUID::random(),
                                       UUID::random()};
    return ids;
}

// The plaintext length of the largest archive: the file less its header and envelope.
std::size_t largestPlaintextBytes() {
    // Measured by sealing one archive and subtracting what surrounds the plaintext, so a changed
    // field limit carries over to the raw cases without an edit. The first call pays for a whole
    // encode; the raw cases make that call before their timed loops.
    static const std::size_t length =
        SessionArchiveCodec::encode(largestPayload(), identifiers()[0], benchKey()).size() -
        SessionArchiveCodec::headerLength - 62;
    return length;
}

void countBytes(benchmark::State& state) {
    // The library wants the total for the run, so this is called after the loop: 10 iterations
    // count as 10 * 4 = 40 plaintext lengths.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * archivesPerRound *
                            static_cast<std::int64_t>(largestPlaintextBytes()));
}

}  // namespace

static void BM_SessionArchiveSeal4Largest(benchmark::State& state) {
    for (auto _ : state) {
        for (int i = 0; i < archivesPerRound; ++i) {
            auto file = SessionArchiveCodec::encode(largestPayload(), identifiers()[i], benchKey());
            benchmark::DoNotOptimize(file.data());
        }
    }
    countBytes(state);
}
BENCHMARK(BM_SessionArchiveSeal4Largest)->Unit(benchmark::kMillisecond);

static void BM_SessionArchiveOpen4Largest(benchmark::State& state) {
    std::vector<std::vector<std::uint8_t>> files;
    // All sealing happens before the timed loop. The position in files ties each archive to the
    // identifier at the same index, and decode below is given that same pair.
    for (int i = 0; i < archivesPerRound; ++i)
        files.push_back(
            SessionArchiveCodec::encode(largestPayload(), identifiers()[i], benchKey()));
    for (auto _ : state) {
        for (int i = 0; i < archivesPerRound; ++i) {
            auto payload = SessionArchiveCodec::decode(files[i], identifiers()[i], benchKey());
            benchmark::DoNotOptimize(payload.terminalState.data());
        }
    }
    countBytes(state);
}
BENCHMARK(BM_SessionArchiveOpen4Largest)->Unit(benchmark::kMillisecond);

// The reference: AES-256-GCM over the same plaintext length into a fresh buffer, four times.
static void BM_RawAesGcm256Seal4Largest(benchmark::State& state) {
    const std::vector<std::uint8_t> plaintext(largestPlaintextBytes(), 0x5a);
    std::array<std::uint8_t, 12> nonce{};
    for (auto _ : state) {
        for (int i = 0; i < archivesPerRound; ++i) {
            // One allocation holds both results: the ciphertext, as long as the plaintext, and
            // then the 16-byte tag.
            std::vector<std::uint8_t> output(plaintext.size() + 16);
            // GCM must not repeat a nonce under one key, so each seal draws its own, and the draw
            // is part of the measured time.
            OmbryCrypto::AesGcm256::drawNonce(nonce);
            OmbryCrypto::AesGcm256::seal(benchKey().bytes(), nonce, {}, plaintext,
                                         std::span(output).first(plaintext.size()),
                                         std::span(output).last<16>());
            benchmark::DoNotOptimize(output.data());
        }
    }
    countBytes(state);
}
BENCHMARK(BM_RawAesGcm256Seal4Largest)->Unit(benchmark::kMillisecond);

static void BM_RawAesGcm256Open4Largest(benchmark::State& state) {
    const std::vector<std::uint8_t> plaintext(largestPlaintextBytes(), 0x5a);
    std::vector<std::uint8_t> sealed(plaintext.size() + 16);
    std::array<std::uint8_t, 12> nonce{};
    OmbryCrypto::AesGcm256::drawNonce(nonce);
    // Sealed once, outside the timing; each open below reads this same buffer and nonce, and only
    // the output buffer is new.
    OmbryCrypto::AesGcm256::seal(benchKey().bytes(), nonce, {}, plaintext,
                                 std::span(sealed).first(plaintext.size()),
                                 std::span(sealed).last<16>());
    for (auto _ : state) {
        for (int i = 0; i < archivesPerRound; ++i) {
            std::vector<std::uint8_t> opened(plaintext.size());
            const bool verified = OmbryCrypto::AesGcm256::open(
                benchKey().bytes(), nonce, {}, std::span(sealed).first(plaintext.size()),
                std::span<const std::uint8_t>(sealed).last<16>(), opened);
            // A tag mismatch shows only in the returned flag, so it is turned into a benchmark
            // error here.
            if (!verified) state.SkipWithError("the reference did not open");
            benchmark::DoNotOptimize(opened.data());
        }
    }
    countBytes(state);
}
BENCHMARK(BM_RawAesGcm256Open4Largest)->Unit(benchmark::kMillisecond);

// One inventory of a store holding 100 archives of 1 MiB terminal state each: every file read,
// opened and hashed.
static void BM_SessionArchiveInventory100Of1MiB(benchmark::State& state) {
    BenchFolder folder("archives");
    OmbryAsync::ManualRunLoop loop;
    // The store gets a key object of its own, built from the shared key's bytes. As the last of
    // the three locals it is also destroyed first, before the run loop and the folder that holds
    // its files.
    const auto store = loop.run(SessionArchiveStore::make(
        folder.path / "Session Archives", OmbryCrypto::SymmetricKey(benchKey().bytes())));
    SessionArchivePayload payload;
    payload.capturedAt = 1;
    payload.engineBuild = "ombry-text-v1";
    payload.terminalState.assign(inventoryArchiveBytes, 0x33);
    // Each save uses a new random identifier, so the archives are separate entries, and capturedAt
    // runs from 0 to 99.
    for (int i = 0; i < inventoryArchives; ++i) {
        payload.capturedAt = i;
        store->save(payload, UUID::random());
    }
    for (auto _ : state) {
        auto inventory = store->inventory();
        // The count guards the result: an inventory that left archives out would otherwise look
        // faster.
        if (inventory.records.size() != inventoryArchives) state.SkipWithError("archives missing");
        benchmark::DoNotOptimize(inventory.records.data());
    }
}
BENCHMARK(BM_SessionArchiveInventory100Of1MiB)->Unit(benchmark::kMillisecond);
