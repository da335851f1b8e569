// The failures of the local language-model runtime layer, each with the sentence shown to the user.
#pragma once

#include <cstdint>
#include <string>

#include "common/CaseFailure.h"

namespace OmbryLocalLM {

enum class LocalLMFailureCase : std::uint8_t {
    processorUnsupported,  // the processor lacks AVX2, FMA or F16C, which the runtime needs
    malformedModelFile,    // not a GGUF file, or its header or tensor table does not fit the file
    modelLoadFailed,       // the runtime could not build a model from the file
    contextFailed,         // no inference context could be made (memory)
    missingChatTemplate,   // the model file carries no chat template
    chatRenderFailed,      // the chat template could not render the messages
    promptTooLong,         // prompt and answer do not fit the context
    invalidGrammar,        // a grammar the runtime could not parse
    decodeFailed,          // the runtime failed while evaluating tokens
    runtimeNotBuilt,       // the runtime module is not beside the program (still being built)
    runtimeMismatch,       // the runtime module is from another build, or not one at all
};

class LocalLMFailure final : public OmbryCommon::CaseFailure<LocalLMFailureCase, std::string> {
  public:
    // detail: a short reason added to the sentence (a field name, a count), never file content.
    explicit LocalLMFailure(Case failureCase, std::string detail = {});
    const char* what() const noexcept override { return message_.c_str(); }

  private:
    std::string message_;
};

}  // namespace OmbryLocalLM
