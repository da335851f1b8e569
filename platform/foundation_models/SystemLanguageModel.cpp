/*
 * Keeps the process-wide default backend and builds models over it. A placeholder backend fills
 * the slot until a real one is set, so code that asks for the default model gets a working object
 * that reports itself unavailable.
 */
#include "platform/foundation_models/SystemLanguageModel.h"

#include <mutex>

namespace OmbryFoundationModels {

namespace {

// Answers "model not ready" until the application sets the real backend.
class AbsentBackend final : public LanguageModelBackend {
  public:
    ModelAvailability availability() override {
        return ModelAvailability::unavailable(ModelAvailability::UnavailableReason::modelNotReady);
    }
    bool supportsLanguage(std::string_view) const override { return false; }
    std::optional<std::int64_t> contextSize() const override { return std::nullopt; }
    OmbryAsync::Awaitable<LanguageModelReply> respond(LanguageModelRequest) override {
        throw SystemLanguageModelError(SystemLanguageModelErrorCase::modelUnavailable);
        // Unreachable, but it makes the body a coroutine; without it this would be a plain
        // function that throws straight from the call.
        co_return LanguageModelReply{};
    }
    OmbryAsync::Awaitable<std::int64_t> tokenCount(std::string) override {
        throw SystemLanguageModelError(SystemLanguageModelErrorCase::modelUnavailable);
        co_return 0;
    }
};

struct DefaultBackend {
    std::mutex mutex;
    std::shared_ptr<LanguageModelBackend> backend = std::make_shared<AbsentBackend>();
};

DefaultBackend& defaultBackend() {
    // Built on first use, and the language makes that initialization thread-safe.
    static DefaultBackend shared;
    return shared;
}

}  // namespace

SystemLanguageModel::SystemLanguageModel(std::shared_ptr<LanguageModelBackend> backend,
                                         UseCase useCase)
    : backend_(std::move(backend)), useCase_(useCase) {}

std::shared_ptr<SystemLanguageModel> SystemLanguageModel::defaultModel() {
    auto& shared = defaultBackend();
    const std::lock_guard lock(shared.mutex);
    // The model takes the backend that is set at this moment; a later setDefaultBackend does not
    // reach models already handed out.
    return std::make_shared<SystemLanguageModel>(shared.backend);
}

void SystemLanguageModel::setDefaultBackend(std::shared_ptr<LanguageModelBackend> backend) {
    auto& shared = defaultBackend();
    const std::lock_guard lock(shared.mutex);
    // Null puts the placeholder back, so the slot never holds a null pointer.
    shared.backend = backend ? std::move(backend) : std::make_shared<AbsentBackend>();
}

bool SystemLanguageModel::supportsLocale(const icu::Locale& locale) const {
    const char* language = locale.getLanguage();
    // Only the language part is asked about, so "en_US" asks for "en". A locale without a language
    // is refused without asking the backend.
    return language && *language && backend_->supportsLanguage(language);
}

}  // namespace OmbryFoundationModels
