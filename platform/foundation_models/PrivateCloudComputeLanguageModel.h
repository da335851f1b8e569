// The server-side model: its availability, the person's quota, the locales and context size it
// serves, and the model its sessions run on, all answered by a service. This system reaches no
// such service: the default one is never available and answers nothing; tests script one.
#pragma once

#include <unicode/locid.h>

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/async/Async.h"
#include "platform/foundation_models/LanguageModelBackend.h"
#include "platform/foundation_models/SystemLanguageModel.h"

namespace OmbryFoundationModels {

class PrivateCloudComputeLanguageModel final {
  public:
    enum class UnavailableReason { deviceNotEligible, systemNotReady };
    struct Availability {
        std::optional<UnavailableReason> unavailableReason;
        bool isAvailable() const { return !unavailableReason; }
    };
    struct QuotaUsage {
        bool isLimitReached = false;
    };

    class Service {
      public:
        virtual ~Service() = default;
        virtual Availability availability() = 0;
        virtual QuotaUsage quotaUsage() = 0;
        // May fail with the service's errors.
        virtual OmbryAsync::Awaitable<bool> supportsLocale(icu::Locale locale) = 0;
        virtual OmbryAsync::Awaitable<std::int64_t> contextSize() = 0;
        // What the model's sessions send their requests to.
        virtual std::shared_ptr<LanguageModelBackend> backend() = 0;
    };

    // Over the unreachable service.
    PrivateCloudComputeLanguageModel();
    explicit PrivateCloudComputeLanguageModel(std::shared_ptr<Service> service);

    Availability availability() const { return service_->availability(); }
    QuotaUsage quotaUsage() const { return service_->quotaUsage(); }
    OmbryAsync::Awaitable<bool> supportsLocale(icu::Locale locale) const {
        return service_->supportsLocale(std::move(locale));
    }
    OmbryAsync::Awaitable<std::int64_t> contextSize() const { return service_->contextSize(); }
    // The language model a session over this model runs on.
    const std::shared_ptr<SystemLanguageModel>& sessionModel() const { return sessionModel_; }

  private:
    std::shared_ptr<Service> service_;
    std::shared_ptr<SystemLanguageModel> sessionModel_;
};

}  // namespace OmbryFoundationModels
