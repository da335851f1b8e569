/*
 * Feeds intact and damaged copies of the tiny model to the file check. The intact file is checked
 * directly and its summary compared; damaged bytes are written to a temporary folder and opened
 * through LlamaLanguageModel, the way a user's file would be. Known damage must end in
 * malformedModelFile, while random damage may also load or fail with another LocalLMFailure.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "platform/local_runtime/GgufFileCheck.h"
#include "platform/local_runtime/LocalLMFailure.h"
#include "platform/local_runtime/module/LlamaLanguageModel.h"
#include "platform/local_runtime/tests/support/TinyModel.h"

namespace OmbryLocalLM {
namespace {

using OmbryLibrary::Testing::TemporaryFolder;
using Testing::find;
using Testing::tinyModelBytes;
using Testing::writeBytes;

// Requires the failure case of the structure check. A file that passed the check and was then
// turned down by the runtime would give modelLoadFailed and fail here.
void expectRefused(const std::filesystem::path& file) {
    try {
        LlamaLanguageModel::open(file, {});
        FAIL() << "a damaged model file was loaded";
    } catch (const LocalLMFailure& failure) {
        EXPECT_EQ(failure.failureCase(), LocalLMFailureCase::malformedModelFile) << failure.what();
    }
}

// Overwrites bytes in place and never grows the vector, so at + sizeof value must stay within it.
// Callers name Value explicitly because it sets the field's width: put<std::uint32_t> writes 4
// bytes. memcpy is used since these offsets need not be aligned.
template <typename Value>
void put(std::vector<char>& bytes, std::size_t at, Value value) {
    std::memcpy(bytes.data() + at, &value, sizeof value);
}

TEST(GgufFileCheck, acceptsTheTinyModel) {
    const auto summary = GgufFileCheck::check(Testing::tinyModel());
    EXPECT_EQ(summary.version, 3u);
    EXPECT_EQ(summary.architecture, "qwen3");
    EXPECT_EQ(summary.tensorCount, 2u + 2u * 11u);
}

TEST(GgufFileCheck, refusesCutAndTinyFiles) {
    TemporaryFolder folder("local-lm");
    const auto bytes = tinyModelBytes();
    const std::vector<std::pair<const char*, std::size_t>> cuts{
        {"cut at 1,000,000 bytes", 1000000},
        {"16 bytes", 16},
        {"empty", 0},
        {"one byte short", bytes.size() - 1}};
    for (const auto& [name, length] : cuts) {
        SCOPED_TRACE(name);
        const auto file = folder.path / "cut.gguf";
        writeBytes(file, std::vector<char>(bytes.begin(),
                                           bytes.begin() + static_cast<std::ptrdiff_t>(length)));
        expectRefused(file);
    }
    // weakly_canonical accepts a path that does not exist, so a missing file also gets as far as
    // the check and is refused with the same case.
    expectRefused(folder.path / "missing.gguf");
}

TEST(GgufFileCheck, refusesMutatedHeaderFields) {
    TemporaryFolder folder("local-lm");
    const auto original = tinyModelBytes();
    // The first tensor record follows the last key-value entry; its name is "token_embd.weight".
    const auto tensorName = find(original, "token_embd.weight");
    ASSERT_NE(tensorName, std::string::npos);
    // A GGUF tensor record holds the name, a 4-byte dimension count, 8 bytes per dimension, a
    // 4-byte type and an 8-byte offset. With the name ending at N and two dimensions, the count is
    // at N, the first dimension at N + 4, the type at N + 20 and the offset at N + 24.
    const auto dimensions = tensorName + std::strlen("token_embd.weight");
    const auto firstDimension = dimensions + 4;
    const auto tensorType = firstDimension + 2 * 8;
    const auto tensorOffset = tensorType + 4;
    // The fixed GGUF header is 4 bytes of magic, 4 of version, 8 of tensor count and 8 of key
    // count, so the first key's length starts at 24.
    const auto firstKeyLength = std::size_t{24};

    struct Mutation {
        const char* name;
        std::function<void(std::vector<char>&)> apply;
    };
    const std::vector<Mutation> mutations{
        {"magic", [](auto& b) { b[0] = 'X'; }},
        {"version 1", [](auto& b) { put<std::uint32_t>(b, 4, 1); }},
        {"version 99", [](auto& b) { put<std::uint32_t>(b, 4, 99); }},
        {"tensor count huge", [](auto& b) { put<std::uint64_t>(b, 8, ~0ull); }},
        {"tensor count one more", [&](auto& b) { put<std::uint64_t>(b, 8, 2u + 2u * 11u + 1u); }},
        {"key count huge", [](auto& b) { put<std::uint64_t>(b, 16, 1ull << 40); }},
        {"key length huge", [&](auto& b) { put<std::uint64_t>(b, firstKeyLength, ~0ull >> 1); }},
        {"tensor dimensions 0", [&](auto& b) { put<std::uint32_t>(b, dimensions, 0); }},
        {"tensor dimensions 9", [&](auto& b) { put<std::uint32_t>(b, dimensions, 9); }},
        {"tensor shape huge", [&](auto& b) { put<std::uint64_t>(b, firstDimension, 1ull << 40); }},
        {"tensor type unknown", [&](auto& b) { put<std::uint32_t>(b, tensorType, 200); }},
        {"tensor offset past the end",
         [&](auto& b) { put<std::uint64_t>(b, tensorOffset, 1ull << 40); }},
        {"tensor offset misaligned", [&](auto& b) { put<std::uint64_t>(b, tensorOffset, 3); }},
    };
    for (const auto& mutation : mutations) {
        SCOPED_TRACE(mutation.name);
        // A fresh copy for each mutation, so a refusal can come only from the one field changed.
        auto bytes = original;
        mutation.apply(bytes);
        const auto file = folder.path / "mutated.gguf";
        writeBytes(file, bytes);
        expectRefused(file);
    }
}

// Random byte changes anywhere in the header and tables: each file is refused cleanly or loads;
// nothing crashes (the sanitizer build runs this too).
TEST(GgufFileCheck, survivesRandomHeaderMutations) {
    constexpr int rounds = 40;
    TemporaryFolder folder("local-lm");
    const auto original = tinyModelBytes();
    const auto tablesEnd = find(original, "ffn_down.weight") + 64;  // the last tensor record
    // The fixed seed repeats the same mutations on each run, so a failing round can be reproduced.
    std::mt19937 random(7);
    int refused = 0;
    for (int round = 0; round < rounds; ++round) {
        auto bytes = original;
        // Gives 1 to 4 changes in turn. Round 5 makes 2: change 0 lands in the first 64 bytes,
        // change 1 anywhere before tablesEnd.
        const int changes = 1 + round % 4;
        for (int change = 0; change < changes; ++change) {
            // Half the changes hit the fixed header, the rest anywhere in the tables.
            const auto limit = change % 2 == 0 ? std::size_t{64} : tablesEnd;
            bytes[std::uniform_int_distribution<std::size_t>(0, limit - 1)(random)] =
                static_cast<char>(random());
        }
        const auto file = folder.path / "random.gguf";
        writeBytes(file, bytes);
        // A load is accepted too, since a changed byte may be harmless or equal to the old one. An
        // exception of another type escapes and fails the test.
        try {
            LlamaLanguageModel::open(file, {});
        } catch (const LocalLMFailure&) {
            ++refused;
        }
    }
    EXPECT_GT(refused, 0);
}

}  // namespace
}  // namespace OmbryLocalLM
