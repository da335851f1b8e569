/*
 * Builds the text of a local-model failure: the case picks a fixed sentence, and an optional
 * detail is appended in parentheses. The whole message is put together in the constructor, so
 * what() just hands out a pointer into message_, valid as long as the failure object lives
 * unchanged.
 */
#include "platform/local_runtime/LocalLMFailure.h"

#include <utility>

namespace OmbryLocalLM {

namespace {

const char* sentence(LocalLMFailureCase failureCase) {
    switch (failureCase) {
        case LocalLMFailureCase::processorUnsupported:
            return "This processor lacks the AVX2, FMA or F16C instructions the local model needs.";
        case LocalLMFailureCase::malformedModelFile:
            return "The model file is damaged or is not a GGUF model.";
        case LocalLMFailureCase::modelLoadFailed:
            return "The model file could not be loaded.";
        case LocalLMFailureCase::contextFailed:
            return "There is not enough memory to run the local model.";
        case LocalLMFailureCase::missingChatTemplate:
            return "The model file has no chat template.";
        case LocalLMFailureCase::chatRenderFailed:
            return "The model's chat template could not render the conversation.";
        case LocalLMFailureCase::promptTooLong:
            return "The request does not fit the model's context.";
        case LocalLMFailureCase::invalidGrammar:
            return "The output grammar is not valid.";
        case LocalLMFailureCase::decodeFailed:
            return "The local model failed while generating.";
        case LocalLMFailureCase::runtimeNotBuilt:
            return "The local model runtime is not built yet: scripts/run builds it in the "
                   "background (its log: local-runtime.log in the build folder), or build it with "
                   "scripts/build ombry_local_runtime.";
        case LocalLMFailureCase::runtimeMismatch:
            return "The local model runtime does not belong to this build of Ombry: rebuild it "
                   "with scripts/build ombry_local_runtime.";
    }
    // Reached when the value matches no enumerator, which a cast or a write through a pointer can
    // produce; such a failure still gets a sentence.
    return "The local model failed.";
}

}  // namespace

LocalLMFailure::LocalLMFailure(Case failureCase, std::string detail)
    : CaseFailure(failureCase, detail), message_(sentence(failureCase)) {
    // The base was given detail as a named value, not moved, so it can still be read here. For
    // promptTooLong with "empty prompt" the message ends in "context. (empty prompt)".
    if (!detail.empty()) message_ += " (" + detail + ")";
}

}  // namespace OmbryLocalLM
