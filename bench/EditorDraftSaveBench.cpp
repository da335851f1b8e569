#include <benchmark/benchmark.h>

#include <vector>

#include "OmbryLibrary/editor/EditorDraftStore.h"
#include "bench/BenchFolder.h"
#include "platform/crypto/AesGcm256.h"

// One editor draft save with 0, 10 and 100 drafts of 1 MiB already in the folder (a save reads
// and authenticates every other draft before it writes), beside raw AES-256-GCM over the same
// bytes: decrypting every draft present and encrypting the new one. The goal is a save within
// 1.5 times the raw time.
namespace {

using OmbryLibrary::EditorDraft;
using OmbryLibrary::EditorDraftStore;
using VarekAICore::UUID;

constexpr std::size_t draftTextBytes = 1 << 20;

OmbryCrypto::SymmetricKey benchKey() {
    return OmbryCrypto::SymmetricKey(std::vector<std::uint8_t>(32, 0x42));
}

EditorDraft draftOf(const UUID& id) {
    EditorDraft draft;
    draft.id = id;
    draft.path = "/home/someone/notes.txt";
    draft.baseline.resolvedPath = draft.path;
    draft.text = std::string(draftTextBytes, 'd');
    draft.updatedAt = 800'000'000;
    return draft;
}

// With drafts present the saved one replaces the first of them (a 101st draft would be over
// the count limit), so every present draft is read and opened once per save.
void BM_EditorDraftSave(benchmark::State& state) {
    const auto present = static_cast<std::size_t>(state.range(0));
    BenchFolder folder("drafts");
    EditorDraftStore store(folder.path / "Editor Recovery", benchKey());
    std::vector<UUID> ids;
    for (std::size_t i = 0; i < present; ++i) {
        ids.push_back(UUID::random());
        store.save(draftOf(ids.back()));
    }
    const auto saved = draftOf(present ? ids.front() : UUID::random());
    for (auto _ : state) {
        store.save(saved);
        if (!present) {
            state.PauseTiming();
            store.remove(saved.id);
            state.ResumeTiming();
        }
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) *
                            std::int64_t(std::max<std::size_t>(present, 1) * draftTextBytes));
}
BENCHMARK(BM_EditorDraftSave)->Arg(0)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

void BM_EditorDraftRawGCM(benchmark::State& state) {
    const auto present = static_cast<std::size_t>(state.range(0));
    const auto key = benchKey();
    std::vector<std::uint8_t> plaintext(draftTextBytes, 'd');
    std::array<std::uint8_t, OmbryCrypto::AesGcm256::nonceLength> nonce{};
    std::array<std::uint8_t, OmbryCrypto::AesGcm256::tagLength> tag{};
    std::vector<std::uint8_t> ciphertext(draftTextBytes);
    OmbryCrypto::AesGcm256::seal(key.bytes(), nonce, {}, plaintext, ciphertext, tag);
    std::vector<std::uint8_t> opened(draftTextBytes);
    for (auto _ : state) {
        for (std::size_t i = 0; i < present; ++i) {
            const bool ok =
                OmbryCrypto::AesGcm256::open(key.bytes(), nonce, {}, ciphertext, tag, opened);
            benchmark::DoNotOptimize(ok);
        }
        std::array<std::uint8_t, OmbryCrypto::AesGcm256::tagLength> newTag{};
        OmbryCrypto::AesGcm256::seal(key.bytes(), nonce, {}, plaintext, opened, newTag);
        benchmark::DoNotOptimize(newTag);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) *
                            std::int64_t(std::max<std::size_t>(present, 1) * draftTextBytes));
}
BENCHMARK(BM_EditorDraftRawGCM)->Arg(0)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace
