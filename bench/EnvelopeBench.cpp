#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <vector>

#include "VarekSecurity/envelope/Envelope.h"

// Sealing and opening 1 MiB with the envelope, beside OpenSSL's own AES-256-GCM over the same
// bytes: the envelope should cost one key derivation and its framing, not extra passes or copies.
namespace {

constexpr std::size_t payloadLength = 1 << 20;

const VarekSecurity::SymmetricKey& benchKey() {
    static const VarekSecurity::SymmetricKey key(std::vector<std::uint8_t>(32, 0x42));
    return key;
}

void countBytes(benchmark::State& state) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * payloadLength));
}

}  // namespace

static void BM_EnvelopeSeal1MiB(benchmark::State& state) {
    const std::vector<std::uint8_t> plaintext(payloadLength, 0x61);
    for (auto _ : state) {
        auto sealed = VarekSecurity::Envelope::seal(plaintext, benchKey(), "bench");
        benchmark::DoNotOptimize(sealed.data());
    }
    countBytes(state);
}
BENCHMARK(BM_EnvelopeSeal1MiB);

static void BM_EnvelopeOpen1MiB(benchmark::State& state) {
    const std::vector<std::uint8_t> plaintext(payloadLength, 0x61);
    const auto sealed = VarekSecurity::Envelope::seal(plaintext, benchKey(), "bench");
    for (auto _ : state) {
        auto opened = VarekSecurity::Envelope::open(sealed, benchKey(), "bench");
        benchmark::DoNotOptimize(opened.data());
    }
    countBytes(state);
}
BENCHMARK(BM_EnvelopeOpen1MiB);

// The reference: one EVP AES-256-GCM encryption of the same bytes into a fresh buffer.
static void BM_OpenSslAesGcm256Raw1MiB(benchmark::State& state) {
    const std::vector<std::uint8_t> plaintext(payloadLength, 0x61);
    const std::vector<std::uint8_t> key(32, 0x42);
    const std::vector<std::uint8_t> nonce(12, 0x24);
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    for (auto _ : state) {
        std::vector<std::uint8_t> output(payloadLength + 16);
        int written = 0;
        EVP_EncryptInit_ex(context, EVP_aes_256_gcm(), nullptr, key.data(), nonce.data());
        EVP_EncryptUpdate(context, output.data(), &written, plaintext.data(),
                          static_cast<int>(plaintext.size()));
        EVP_EncryptFinal_ex(context, output.data() + written, &written);
        EVP_CIPHER_CTX_ctrl(context, EVP_CTRL_GCM_GET_TAG, 16, output.data() + payloadLength);
        benchmark::DoNotOptimize(output.data());
    }
    EVP_CIPHER_CTX_free(context);
    countBytes(state);
}
BENCHMARK(BM_OpenSslAesGcm256Raw1MiB);
