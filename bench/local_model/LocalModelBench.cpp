// The local model's speed on the tiny test model with one thread: prompt evaluation (128 tokens in
// one batch) and generation (64 tokens), through the application's layer (MLXCommandModel's
// runtime, LlamaLanguageModel) and through a reference loop written directly on llama.h, which
// measures what the runtime's own benchmark tool measures. The two alternate within the run, each
// repeated, and the medians are reported with the peak resident memory. Run with
// --benchmark_enable_random_interleaving=true so the two alternate within the run.
#include <benchmark/benchmark.h>
#include <llama.h>
#include <sys/resource.h>

#include <vector>

#include "platform/local_runtime/module/LlamaLanguageModel.h"

namespace {

constexpr int promptTokens = 128;
constexpr int generatedTokens = 64;
constexpr std::uint32_t contextTokens = 512;

std::vector<OmbryLocalLM::Token> fixedPrompt(const OmbryLocalLM::LanguageModel& model) {
    std::string text;
    while (model.tokenize(text, false).size() < promptTokens)
        text += "list the files in this folder and count them ";
    auto tokens = model.tokenize(text, false);
    tokens.resize(promptTokens);
    return tokens;
}

double peakResidentMiB() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

std::shared_ptr<OmbryLocalLM::LlamaWeights> weights() {
    static auto shared = OmbryLocalLM::LlamaWeights::open(OMBRY_TINY_MODEL);
    return shared;
}

// Through the application's layer: a new conversation each time (no reused prefix).
void BM_LocalModel_Ombry_Prompt(benchmark::State& state) {
    OmbryLocalLM::LlamaLanguageModel model(weights(), {contextTokens, 1});
    const auto prompt = fixedPrompt(model);
    const auto unrelated = model.tokenize("x", false);
    OmbryLocalLM::GenerationParameters parameters;
    parameters.maximumTokens = 1;
    for (auto _ : state) {
        state.PauseTiming();
        model.generate(unrelated, parameters);  // forget the prompt's prefix
        state.ResumeTiming();
        model.generate(prompt, parameters);
    }
    state.counters["tokens/s"] = benchmark::Counter(
        promptTokens * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["peak MiB"] = peakResidentMiB();
}

void BM_LocalModel_Ombry_Generate(benchmark::State& state) {
    OmbryLocalLM::LlamaLanguageModel model(weights(), {contextTokens, 1});
    const auto prompt = model.tokenize("git", false);
    OmbryLocalLM::GenerationParameters parameters;
    parameters.maximumTokens = generatedTokens;
    for (auto _ : state) {
        const auto generation = model.generate(prompt, parameters);
        benchmark::DoNotOptimize(generation.tokens.data());
    }
    state.counters["tokens/s"] = benchmark::Counter(
        generatedTokens * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["peak MiB"] = peakResidentMiB();
}

// The reference: the runtime's calls alone, greedy, one thread.
struct ReferenceContext {
    ReferenceContext() {
        auto parameters = llama_context_default_params();
        parameters.n_ctx = contextTokens;
        parameters.n_batch = contextTokens;
        parameters.n_ubatch = contextTokens;
        parameters.n_threads = 1;
        parameters.n_threads_batch = 1;
        parameters.no_perf = true;
        context = llama_init_from_model(weights()->model(), parameters);
        sampler = llama_sampler_chain_init(llama_sampler_chain_default_params());
        llama_sampler_chain_add(sampler, llama_sampler_init_greedy());
    }
    ~ReferenceContext() {
        llama_sampler_free(sampler);
        llama_free(context);
    }
    llama_context* context;
    llama_sampler* sampler;
};

void BM_LocalModel_Reference_Prompt(benchmark::State& state) {
    ReferenceContext reference;
    OmbryLocalLM::LlamaLanguageModel tokenizer(weights(), {contextTokens, 1});
    auto prompt = fixedPrompt(tokenizer);
    for (auto _ : state) {
        state.PauseTiming();
        llama_memory_clear(llama_get_memory(reference.context), true);
        state.ResumeTiming();
        llama_decode(reference.context, llama_batch_get_one(prompt.data(), promptTokens));
        benchmark::DoNotOptimize(llama_sampler_sample(reference.sampler, reference.context, -1));
    }
    state.counters["tokens/s"] = benchmark::Counter(
        promptTokens * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["peak MiB"] = peakResidentMiB();
}

void BM_LocalModel_Reference_Generate(benchmark::State& state) {
    ReferenceContext reference;
    OmbryLocalLM::LlamaLanguageModel tokenizer(weights(), {contextTokens, 1});
    auto prompt = tokenizer.tokenize("git", false);
    for (auto _ : state) {
        llama_memory_clear(llama_get_memory(reference.context), true);
        llama_decode(reference.context,
                     llama_batch_get_one(prompt.data(), static_cast<int>(prompt.size())));
        for (int index = 0; index < generatedTokens; ++index) {
            llama_token token = llama_sampler_sample(reference.sampler, reference.context, -1);
            if (index + 1 < generatedTokens)
                llama_decode(reference.context, llama_batch_get_one(&token, 1));
        }
    }
    state.counters["tokens/s"] = benchmark::Counter(
        generatedTokens * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["peak MiB"] = peakResidentMiB();
}

// Alternating: each pair runs back to back, repeated; compare the medians.
BENCHMARK(BM_LocalModel_Ombry_Prompt)
    ->Repetitions(12)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LocalModel_Reference_Prompt)
    ->Repetitions(12)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LocalModel_Ombry_Generate)
    ->Repetitions(12)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LocalModel_Reference_Generate)
    ->Repetitions(12)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

}  // namespace
