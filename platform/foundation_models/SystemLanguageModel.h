// The on-device system model: its availability, the languages it serves, its context size and
// token counts, over a backend. The default model's backend is set once by the application (the
// local runtime over the person's model file); until then it is not ready.
#pragma once

#include <unicode/locid.h>

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/async/Async.h"
#include "platform/foundation_models/LanguageModelBackend.h"
#include "platform/foundation_models/ModelAvailability.h"

namespace OmbryFoundationModels {

class SystemLanguageModel final {
  public:
    enum class UseCase { general, contentTagging };

    explicit SystemLanguageModel(std::shared_ptr<LanguageModelBackend> backend,
                                 UseCase useCase = UseCase::general);

    // The default model over the default backend.
    static std::shared_ptr<SystemLanguageModel> defaultModel();
    static void setDefaultBackend(std::shared_ptr<LanguageModelBackend> backend);

    ModelAvailability availability() const { return backend_->availability(); }
    bool isAvailable() const { return availability().isAvailable(); }
    bool supportsLocale(const icu::Locale& locale) const;
    std::optional<std::int64_t> contextSize() const { return backend_->contextSize(); }
    OmbryAsync::Awaitable<std::int64_t> tokenCount(std::string text) const {
        return backend_->tokenCount(std::move(text));
    }

    UseCase useCase() const { return useCase_; }
    const std::shared_ptr<LanguageModelBackend>& backend() const { return backend_; }

  private:
    std::shared_ptr<LanguageModelBackend> backend_;
    UseCase useCase_;
};

}  // namespace OmbryFoundationModels
