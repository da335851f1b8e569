/*
 * Keys, ciphertexts and sealed messages that an operation needs are made before the timed loop, so
 * the loop holds one library call whose result goes to DoNotOptimize and cannot be dropped.
 * countItems then turns the iteration count into a rate. The node benchmark works the other way
 * round: it starts a script process once and copies the numbers of its JSON result into counters.
 * The benchmarks share no state, so a filter can pick out any of them.
 */
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "VarekSecurity/hybrid/HybridEnvelope.h"
#include "VarekSecurity/mlkem/MlKem768.h"
#include "VarekSecurity/tests/support/ScriptRun.h"

// ML-KEM-768 operations and hybrid seal and open of 1 MiB, beside the same operations of the
// independent node implementations (BM_NodeReference, measured in the same run; the build
// installs their packages from the fixtures' lock file). Compare items_per_second with the node
// figures.
namespace {

using VarekSecurity::HybridEnvelope;
using VarekSecurity::MlKem768;
using VarekSecurity::XWing;

constexpr std::size_t payloadLength = 1 << 20;

// Must run after the timed loop, when iterations() holds the final count. One iteration is one
// item: 500 iterations in 2 s show as 250 items per second. For the envelope an item is a whole 1
// MiB message, so the figure also reads as MiB per second.
void countItems(benchmark::State& state) {
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

}  // namespace

static void BM_MlKem768KeyGeneration(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(MlKem768::generateKeyPair());
    countItems(state);
}
BENCHMARK(BM_MlKem768KeyGeneration);

static void BM_MlKem768Encapsulation(benchmark::State& state) {
    const auto keys = MlKem768::generateKeyPair();
    for (auto _ : state) benchmark::DoNotOptimize(MlKem768::encapsulate(keys.encapsulationKey));
    countItems(state);
}
BENCHMARK(BM_MlKem768Encapsulation);

static void BM_MlKem768Decapsulation(benchmark::State& state) {
    const auto keys = MlKem768::generateKeyPair();
    // The ciphertext has to belong to this key pair. ML-KEM answers a mismatched one with a
    // pseudorandom secret instead of an error, so a mix-up here would go unnoticed.
    const auto encapsulation = MlKem768::encapsulate(keys.encapsulationKey);
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            MlKem768::decapsulate(keys.decapsulationKey, encapsulation.ciphertext));
    }
    countItems(state);
}
BENCHMARK(BM_MlKem768Decapsulation);

static void BM_HybridEnvelopeSeal1MiB(benchmark::State& state) {
    const auto key = HybridEnvelope::generatePrivateKey();
    const std::vector<std::uint8_t> plaintext(payloadLength, 0x61);
    for (auto _ : state) {
        benchmark::DoNotOptimize(HybridEnvelope::seal(plaintext, key.publicKey(), "bench"));
    }
    countItems(state);
}
BENCHMARK(BM_HybridEnvelopeSeal1MiB);

static void BM_HybridEnvelopeOpen1MiB(benchmark::State& state) {
    const auto key = HybridEnvelope::generatePrivateKey();
    // Sealed for the public half of the key that opens it, and with the same last argument that
    // open gets below.
    const auto sealed = HybridEnvelope::seal(std::vector<std::uint8_t>(payloadLength, 0x61),
                                             key.publicKey(), "bench");
    for (auto _ : state) benchmark::DoNotOptimize(HybridEnvelope::open(sealed, key, "bench"));
    countItems(state);
}
BENCHMARK(BM_HybridEnvelopeOpen1MiB);

// One run of the node reference; its counters are operations per second.
static void BM_NodeReference(benchmark::State& state) {
    const std::string node = VAREK_NODE;
    const std::string folder = VAREK_FIXTURE_PACKAGES_DIR;
    if (node.empty() || !std::filesystem::exists(folder + "/node_modules/@hpke/core")) {
        const std::string reason = "node or the fixture packages are missing in " + folder +
                                   " (the build's npm ci of VarekSecurity/tests/fixtures failed)";
        state.SkipWithError(reason.c_str());
        // The state is already marked as skipped, so this loop ends without entering its body.
        for (auto _ : state) {
        }
        return;
    }
    for (auto _ : state) {
        const auto figures = VarekSecurity::Testing::runScript(
            node, folder + "/bench.mjs", nlohmann::json::object());
        if (!figures) {
            state.SkipWithError("the node reference failed");
            // An empty result must not reach the dereference below. With a single iteration,
            // continue also ends the loop.
            continue;
        }
        // The names come from the script, so a new figure there appears here without a change. A
        // value that is not a number makes get<double> throw.
        for (const auto& [name, value] : figures->items())
            state.counters[name] = value.get<double>();
    }
}
BENCHMARK(BM_NodeReference)->Iterations(1)->Unit(benchmark::kSecond);
