/*
 * Gives the server-side model a default service that reports the device as not eligible and fails
 * each request. The model asks its service for a backend once, at construction, and wraps it in
 * the SystemLanguageModel its sessions use, so session requests reach the backend without passing
 * through the service again.
 */
#include "platform/foundation_models/PrivateCloudComputeLanguageModel.h"

namespace OmbryFoundationModels {

namespace {

PrivateCloudComputeError serviceUnavailable() {
    return PrivateCloudComputeError(PrivateCloudComputeErrorCase::serviceUnavailable);
}

// Where the requests of a system that cannot reach the servers go: nowhere.
class UnreachableBackend final : public LanguageModelBackend {
  public:
    ModelAvailability availability() override {
        return ModelAvailability::unavailable(
            ModelAvailability::UnavailableReason::deviceNotEligible);
    }
    bool supportsLanguage(std::string_view) const override { return false; }
    std::optional<std::int64_t> contextSize() const override { return std::nullopt; }
    OmbryAsync::Awaitable<LanguageModelReply> respond(LanguageModelRequest) override {
        throw serviceUnavailable();
        // Never reached, but its presence makes this function a coroutine: the error then goes
        // through the awaitable's promise instead of leaving the call as an ordinary exception.
        co_return LanguageModelReply{};
    }
    OmbryAsync::Awaitable<std::int64_t> tokenCount(std::string) override {
        throw serviceUnavailable();
        co_return 0;
    }
};

// Not eligible; every question fails as the service being unavailable.
class UnreachableService final : public PrivateCloudComputeLanguageModel::Service {
  public:
    PrivateCloudComputeLanguageModel::Availability availability() override {
        return {PrivateCloudComputeLanguageModel::UnavailableReason::deviceNotEligible};
    }
    PrivateCloudComputeLanguageModel::QuotaUsage quotaUsage() override { return {}; }
    OmbryAsync::Awaitable<bool> supportsLocale(icu::Locale) override {
        throw serviceUnavailable();
        co_return false;
    }
    OmbryAsync::Awaitable<std::int64_t> contextSize() override {
        throw serviceUnavailable();
        co_return 0;
    }
    std::shared_ptr<LanguageModelBackend> backend() override { return backend_; }

  private:
    // One backend is kept for the service's lifetime, so repeated calls to backend() return the
    // same object.
    std::shared_ptr<LanguageModelBackend> backend_ = std::make_shared<UnreachableBackend>();
};

}  // namespace

PrivateCloudComputeLanguageModel::PrivateCloudComputeLanguageModel()
    : PrivateCloudComputeLanguageModel(std::make_shared<UnreachableService>()) {}

// The service must not be null. service_ is declared before sessionModel_ and so is set first; the
// backend has to be read through the member, since the parameter has been moved from.
PrivateCloudComputeLanguageModel::PrivateCloudComputeLanguageModel(std::shared_ptr<Service> service)
    : service_(std::move(service)),
      sessionModel_(std::make_shared<SystemLanguageModel>(service_->backend())) {}

}  // namespace OmbryFoundationModels
