/*
 * Shares one loaded model per file among its users. open turns the path into a key and looks it
 * up, under one lock, in a process-wide table of weak pointers; on a miss it checks the file,
 * starts the runtime and loads the model. The returned shared pointer owns the model, and the
 * destructor frees it.
 */
#include "platform/local_runtime/module/LlamaWeights.h"

#include <llama.h>

#include <map>
#include <mutex>

#include "platform/local_runtime/GgufFileCheck.h"
#include "platform/local_runtime/LocalLMFailure.h"
#include "platform/local_runtime/ProcessorSupport.h"

namespace OmbryLocalLM {

namespace {

// The runtime's own log lines would land on the terminal's stderr; only errors are kept there.
void quietLog(ggml_log_level level, const char* text, void*) {
    if (level == GGML_LOG_LEVEL_ERROR) std::fputs(text, stderr);
}

void startRuntimeOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        llama_log_set(quietLog, nullptr);
        llama_backend_init();
    });
}

// Open files by canonical path; an entry outlives its weights only until the next open.
struct Registry {
    std::mutex mutex;
    std::map<std::filesystem::path, std::weak_ptr<LlamaWeights>> loaded;
};

Registry& registry() {
    // Allocated once and never deleted, so the mutex and map stay valid even for an open during
    // static destruction.
    static auto* shared = new Registry();
    return *shared;
}

}  // namespace

std::shared_ptr<LlamaWeights> LlamaWeights::open(const std::filesystem::path& file) {
    requireProcessorSupport();
    std::error_code error;
    auto key = std::filesystem::weakly_canonical(file, error);
    if (error) key = file;
    auto& shared = registry();
    // Held through the check and the load, so two threads opening the same file cannot both load
    // it; opens of other files wait as well.
    std::lock_guard lock(shared.mutex);
    // A new key gets an empty entry here. If the check or load then throws, lock() finds that
    // entry expired and the next open tries again.
    if (auto existing = shared.loaded[key].lock()) return existing;
    GgufFileCheck::check(key);
    startRuntimeOnce();
    auto parameters = llama_model_default_params();
    parameters.n_gpu_layers = 0;
    parameters.use_extra_bufts = false;
    auto* model = llama_model_load_from_file(key.c_str(), parameters);
    if (model == nullptr) throw LocalLMFailure(LocalLMFailureCase::modelLoadFailed);
    std::shared_ptr<LlamaWeights> weights(new LlamaWeights(key, model));
    shared.loaded[key] = weights;
    std::erase_if(shared.loaded, [](const auto& entry) { return entry.second.expired(); });
    return weights;
}

LlamaWeights::LlamaWeights(std::filesystem::path file, llama_model* model)
    : file_(std::move(file)), model_(model) {}

LlamaWeights::~LlamaWeights() {
    llama_model_free(model_);
}

const llama_vocab* LlamaWeights::vocabulary() const {
    return llama_model_get_vocab(model_);
}

}  // namespace OmbryLocalLM
