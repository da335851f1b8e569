/*
 * Serves each answer from a copy of the current settings, so a test can change them between calls.
 * Replacing the settings leaves the recorded locale queries and the backend as they were.
 */
#include "platform/foundation_models/ScriptedPrivateCloudComputeService.h"

namespace OmbryFoundationModels {

void ScriptedPrivateCloudComputeService::set(Settings settings) {
    const std::lock_guard lock(mutex_);
    settings_ = std::move(settings);
}

ScriptedPrivateCloudComputeService::Settings ScriptedPrivateCloudComputeService::current() const {
    const std::lock_guard lock(mutex_);
    return settings_;
}

std::vector<std::string> ScriptedPrivateCloudComputeService::localeQueries() const {
    const std::lock_guard lock(mutex_);
    return localeQueries_;
}

PrivateCloudComputeLanguageModel::Availability ScriptedPrivateCloudComputeService::availability() {
    return current().availability;
}

PrivateCloudComputeLanguageModel::QuotaUsage ScriptedPrivateCloudComputeService::quotaUsage() {
    return {current().quotaLimitReached};
}

OmbryAsync::Awaitable<bool> ScriptedPrivateCloudComputeService::supportsLocale(icu::Locale locale) {
    {
        // This block has to close before current() runs, because current() locks the same
        // non-recursive mutex. The query is recorded even when the settings then make the call
        // fail.
        const std::lock_guard lock(mutex_);
        localeQueries_.emplace_back(locale.getName());
    }
    const auto settings = current();
    if (settings.localeFailure) std::rethrow_exception(settings.localeFailure);
    co_return settings.supportsLocale;
}

OmbryAsync::Awaitable<std::int64_t> ScriptedPrivateCloudComputeService::contextSize() {
    // One copy supplies both the failure and the size, so a concurrent set cannot mix two
    // settings.
    const auto settings = current();
    if (settings.contextSizeFailure) std::rethrow_exception(settings.contextSizeFailure);
    co_return settings.contextSize;
}

}  // namespace OmbryFoundationModels
