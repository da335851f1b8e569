// The runtime module's entry points (LocalRuntimeABI.h): no exception leaves them.
#include <algorithm>
#include <new>
#include <string>

#include "platform/local_runtime/LocalRuntimeABI.h"
#include "platform/local_runtime/module/LlamaLanguageModel.h"

namespace {

void report(OmbryLocalLM::LocalLMFailureCase failureCase, const std::string& text,
            OmbryLocalLM::LocalLMFailureCase* into, char* detail, std::size_t detailBytes) {
    *into = failureCase;
    // With no room, detail is left untouched; going on would make detailBytes - 1 wrap around to a
    // huge value.
    if (detailBytes == 0) return;
    // One byte is held back for the terminator: with detailBytes 8, a text of 10 characters is cut
    // to 7 and followed by '\0'.
    const auto kept = std::min(text.size(), detailBytes - 1);
    std::copy_n(text.data(), kept, detail);
    detail[kept] = '\0';
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) const char* ombry_local_runtime_key() noexcept {
    return OmbryLocalLM::LocalRuntimeABI::buildKey();
}

__attribute__((visibility("default"))) OmbryLocalLM::LanguageModel* ombry_local_runtime_open(
    const char* file, OmbryLocalLM::LocalLMFailureCase* failureCase, char* detail,
    std::size_t detailBytes) noexcept {
    using OmbryLocalLM::LocalLMFailureCase;
    try {
        // release() hands the model to the caller as a raw pointer; from here on nothing in this
        // function frees it.
        return OmbryLocalLM::LlamaLanguageModel::open(file, {}).release();
    } catch (const OmbryLocalLM::LocalLMFailure& failure) {
        report(failure.failureCase(), failure.payload(), failureCase, detail, detailBytes);
    } catch (const std::bad_alloc&) {
        // The empty text needs no allocation, which matters when memory has just run out.
        report(LocalLMFailureCase::contextFailed, {}, failureCase, detail, detailBytes);
    } catch (...) {
        report(LocalLMFailureCase::modelLoadFailed, {}, failureCase, detail, detailBytes);
    }
    return nullptr;
}

}  // extern "C"
