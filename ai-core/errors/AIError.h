#pragma once

#include <chrono>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>

#include "ai-core/base/StringRecord.h"

namespace VarekAICore {

// Why a model cannot be used now.
struct AIUnavailability : StringRecord<AIUnavailability> {
    using StringRecord::StringRecord;
    static const AIUnavailability osTooOld, platformUnsupported, deviceNotEligible,
        appleIntelligenceNotEnabled, modelNotReady, systemNotReady, entitlementMissing,
        credentialMissing, networkRequired, unsupportedLocale, notConfigured, quotaExhausted;
    // True for the reasons that may clear up by themselves.
    bool isTransient() const;
};

// How a provider failed.
struct AIProviderErrorCategory : StringRecord<AIProviderErrorCategory> {
    using StringRecord::StringRecord;
    static const AIProviderErrorCategory network, authentication, permission, badRequest,
        requestTooLarge, responseTooLarge, server, overloaded, invalidResponse,
        unsupportedCapability, unsupportedContent, unknown;
};

// Why an output validator rejected an answer; only code takes part in an error's identity.
struct AIValidationFailure {
    std::string code;
    std::optional<std::int64_t> limit;
    bool operator==(const AIValidationFailure&) const = default;
};

// The one failure type of the AI layer. Two errors are equal exactly when their codes are equal.
// Invariant: each constructor sets the kind and at most the detail fields named with it.
class AIError final : public std::exception {
  public:
    struct Kind : StringRecord<Kind> {
        using StringRecord::StringRecord;
        static const Kind contextLimit, guardrail, refusal, rateLimited, quotaExceeded, timeout,
            unavailable, consentMissing, policyDenied, cancelled, busy, outputTruncated,
            invalidOutput, outputRejected, toolRoundsExceeded, provider;
    };
    using Date = std::chrono::system_clock::time_point;

    static AIError contextLimit(std::optional<std::int64_t> contextSize,
                                std::optional<std::int64_t> requiredTokens);
    static AIError rateLimited(std::optional<Date> resetAt);
    static AIError quotaExceeded(std::optional<Date> resetAt);
    static AIError unavailable(AIUnavailability reason);
    static AIError outputRejected(AIValidationFailure failure);
    static AIError provider(AIProviderErrorCategory category);

    // The constant errors, each built once on first use.
    static const AIError& guardrail();
    static const AIError& refusal();
    static const AIError& timeout();
    static const AIError& consentMissing();
    static const AIError& policyDenied();
    static const AIError& cancelled();
    static const AIError& busy();
    static const AIError& outputTruncated();
    static const AIError& invalidOutput();
    static const AIError& toolRoundsExceeded();

    // Turns any failure that reaches the layer's boundary into an AIError.
    static AIError normalizing(std::exception_ptr failure);

    const Kind& kind() const { return kind_; }
    const std::optional<std::int64_t>& contextSize() const { return contextSize_; }
    const std::optional<std::int64_t>& requiredTokens() const { return requiredTokens_; }
    const std::optional<Date>& resetAt() const { return resetAt_; }
    const std::optional<AIUnavailability>& unavailability() const { return unavailability_; }
    const std::optional<AIProviderErrorCategory>& providerCategory() const {
        return providerCategory_;
    }
    const std::optional<AIValidationFailure>& validationFailure() const {
        return validationFailure_;
    }

    // The kind, or the kind, "." and the first present detail.
    std::string code() const;
    // "AIError(" + code + ")".
    std::string description() const;
    const char* what() const noexcept override { return description_.c_str(); }

    friend bool operator==(const AIError& a, const AIError& b) { return a.code() == b.code(); }

  private:
    explicit AIError(Kind kind) : kind_(std::move(kind)) { refreshDescription(); }
    void refreshDescription() { description_ = "AIError(" + code() + ")"; }

    Kind kind_;
    std::optional<std::int64_t> contextSize_;
    std::optional<std::int64_t> requiredTokens_;
    std::optional<Date> resetAt_;
    std::optional<AIUnavailability> unavailability_;
    std::optional<AIProviderErrorCategory> providerCategory_;
    std::optional<AIValidationFailure> validationFailure_;
    std::string description_;
};

// A failure of the URL-loading client, as the network layer reports it to the AI layer.
class URLLoadingError final : public std::exception {
  public:
    enum class Code { cancelled, timedOut, other };
    explicit URLLoadingError(Code code) : code_(code) {}
    Code code() const { return code_; }
    const char* what() const noexcept override { return "URL loading failed"; }

  private:
    Code code_;
};

// Whether a model can answer now.
class AIAvailability final {
  public:
    static AIAvailability available() { return AIAvailability(std::nullopt); }
    static AIAvailability unavailable(AIUnavailability reason) {
        return AIAvailability(std::move(reason));
    }

    bool isAvailable() const { return !reason_; }
    const std::optional<AIUnavailability>& unavailability() const { return reason_; }
    bool operator==(const AIAvailability&) const = default;

  private:
    explicit AIAvailability(std::optional<AIUnavailability> reason) : reason_(std::move(reason)) {}
    std::optional<AIUnavailability> reason_;
};

}  // namespace VarekAICore

template <>
struct std::hash<VarekAICore::AIError> {
    std::size_t operator()(const VarekAICore::AIError& error) const noexcept {
        return std::hash<std::string>()(error.code());
    }
};
