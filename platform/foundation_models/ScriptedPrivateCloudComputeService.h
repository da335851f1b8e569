// A Private Cloud Compute service that answers from settings, for the tests of the model's users:
// availability, quota, locale answers (or a failure), a context size (or a failure), and requests
// served by a scripted backend. Records the locales it was asked about.
#pragma once

#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/foundation_models/PrivateCloudComputeLanguageModel.h"
#include "platform/foundation_models/ScriptedLanguageModelBackend.h"

namespace OmbryFoundationModels {

class ScriptedPrivateCloudComputeService final : public PrivateCloudComputeLanguageModel::Service {
  public:
    struct Settings {
        PrivateCloudComputeLanguageModel::Availability availability;
        bool quotaLimitReached = false;
        bool supportsLocale = true;
        std::exception_ptr localeFailure;
        std::int64_t contextSize = 8192;
        std::exception_ptr contextSizeFailure;
    };

    void set(Settings settings);
    std::vector<std::string> localeQueries() const;
    const std::shared_ptr<ScriptedLanguageModelBackend>& scripted() const { return backend_; }

    PrivateCloudComputeLanguageModel::Availability availability() override;
    PrivateCloudComputeLanguageModel::QuotaUsage quotaUsage() override;
    OmbryAsync::Awaitable<bool> supportsLocale(icu::Locale locale) override;
    OmbryAsync::Awaitable<std::int64_t> contextSize() override;
    std::shared_ptr<LanguageModelBackend> backend() override { return backend_; }

  private:
    Settings current() const;

    mutable std::mutex mutex_;
    Settings settings_;                       // guarded by mutex_
    std::vector<std::string> localeQueries_;  // guarded by mutex_
    std::shared_ptr<ScriptedLanguageModelBackend> backend_ =
        std::make_shared<ScriptedLanguageModelBackend>();
};

}  // namespace OmbryFoundationModels
