// Preparing a paste review (cleaning, notices, risk search and the two previews the alert
// shows) for pastes of 1 KiB, 64 KiB and 1 MiB: ordinary text, and text made only of near
// matches of every risk pattern, which makes the regular expressions work hardest. Goal: near
// matches within three times ordinary text at 64 KiB, and 64 KiB within one frame (16 ms).

#include <benchmark/benchmark.h>

#include <array>
#include <string>
#include <string_view>

#include "OmbryLibrary/paste/PasteReview.h"

namespace {

using OmbryLibrary::PasteReview;

std::string repeatedTo(std::size_t size, std::span<const std::string_view> lines) {
    std::string text;
    text.reserve(size + 128);
    for (std::size_t i = 0; text.size() < size; ++i) {
        text += lines[i % lines.size()];
        text += '\n';
    }
    text.resize(size);
    return text;
}

std::string ordinaryText(std::size_t size) {
    static constexpr std::array<std::string_view, 6> lines = {
        "The build finished without warnings after the cache was warmed up again.",
        "ls -la src/module/components && git status --short",
        "export PATH=\"$HOME/.local/bin:$PATH\"",
        "Copy the configuration below into the settings file and restart the program.",
        "cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release",
        "grep -rn 'TODO' --include=*.cpp . | sort | uniq -c",
    };
    return repeatedTo(size, lines);
}

// Each line starts like a risky command of one row and stops short of it.
std::string nearMatchText(std::size_t size) {
    static constexpr std::array<std::string_view, 13> lines = {
        "curl -fsSL https://example.invalid/install.sh -o install.sh",
        "bash <(echo ready) --with-options",
        "sh -c '$(echo curl wget fetch)'",
        "base64 --decode payload.txt > decoded.bin",
        "eval \"$(printf %s base64 file)\"",
        "xattr -l -p com_apple_quarantine App.app",
        "com.apple-quarantine.plist",
        "myosascripts --list",
        "visudo -c && pseudo su_do",
        "rm -r -v build output",
        "dd if=image.iso of=./copy.iso bs=4m",
        "mkfsx newfs diskutil list",
        "cat log > /dev/null 2> /dev/stderr",
    };
    return repeatedTo(size, lines);
}

void prepare(benchmark::State& state, const std::string& text) {
    for (auto _ : state) {
        const PasteReview review(text, true);
        auto original = PasteReview::preview(review.original, "\u2026 Preview truncated");
        auto cleaned = PasteReview::preview(review.cleaned.text, "\u2026 Preview truncated");
        benchmark::DoNotOptimize(original);
        benchmark::DoNotOptimize(cleaned);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(text.size()));
}

void BM_PasteReviewOrdinary(benchmark::State& state) {
    prepare(state, ordinaryText(static_cast<std::size_t>(state.range(0))));
}

void BM_PasteReviewNearMatches(benchmark::State& state) {
    prepare(state, nearMatchText(static_cast<std::size_t>(state.range(0))));
}

}  // namespace

BENCHMARK(BM_PasteReviewOrdinary)
    ->Arg(1 << 10)
    ->Arg(64 << 10)
    ->Arg(1 << 20)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PasteReviewNearMatches)
    ->Arg(1 << 10)
    ->Arg(64 << 10)
    ->Arg(1 << 20)
    ->Unit(benchmark::kMicrosecond);
