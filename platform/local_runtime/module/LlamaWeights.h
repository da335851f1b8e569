// A model file loaded by the runtime: its weights and vocabulary, shared by every user of the same
// file and freed with its last user. Opening checks the processor and the file's structure before
// the runtime reads it.
#pragma once

#include <filesystem>
#include <memory>

struct llama_model;
struct llama_vocab;

namespace OmbryLocalLM {

class LlamaWeights final {
  public:
    // The loaded weights of the file, loading them when no one holds them. Throws LocalLMFailure
    // (processorUnsupported, malformedModelFile, modelLoadFailed).
    static std::shared_ptr<LlamaWeights> open(const std::filesystem::path& file);

    LlamaWeights(const LlamaWeights&) = delete;
    LlamaWeights& operator=(const LlamaWeights&) = delete;
    ~LlamaWeights();

    llama_model* model() const { return model_; }
    const llama_vocab* vocabulary() const;
    const std::filesystem::path& file() const { return file_; }

  private:
    LlamaWeights(std::filesystem::path file, llama_model* model);

    std::filesystem::path file_;
    llama_model* model_;
};

}  // namespace OmbryLocalLM
