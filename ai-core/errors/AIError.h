#pragma once

#include <chrono>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>

#include "ai-core/base/StringRecord.h"
#include "common/CaseFailure.h"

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

// What an AIError is: its kind, an open vocabulary of codes.
struct AIErrorKind : StringRecord<AIErrorKind> {
    using StringRecord::StringRecord;
    static const AIErrorKind contextLimit, guardrail, refusal, rateLimited, quotaExceeded, timeout,
        unavailable, consentMissing, policyDenied, cancelled, busy, outputTruncated, invalidOutput,
        outputRejected, toolRoundsExceeded, provider;
};

// The details an AIError may carry beside its kind.
struct AIErrorDetails {
    std::optional<std::int64_t> contextSize;
    std::optional<std::int64_t> requiredTokens;
    std::optional<std::chrono::system_clock::time_point> resetAt;
    std::optional<AIUnavailability> unavailability;
    std::optional<AIProviderErrorCategory> providerCategory;
    std::optional<AIValidationFailure> validationFailure;
    bool operator==(const AIErrorDetails&) const = default;
};

// The one failure type of the AI layer. Two errors are equal exactly when their codes are equal.
// Invariant: each constructor sets the kind and at most the detail fields named with it.
class AIError final : public OmbryCommon::CaseFailure<AIErrorKind, AIErrorDetails> {
  public:
    using Kind = AIErrorKind;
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

    Kind kind() const { return failureCase(); }
    const std::optional<std::int64_t>& contextSize() const { return payload().contextSize; }
    const std::optional<std::int64_t>& requiredTokens() const { return payload().requiredTokens; }
    const std::optional<Date>& resetAt() const { return payload().resetAt; }
    const std::optional<AIUnavailability>& unavailability() const {
        return payload().unavailability;
    }
    const std::optional<AIProviderErrorCategory>& providerCategory() const {
        return payload().providerCategory;
    }
    const std::optional<AIValidationFailure>& validationFailure() const {
        return payload().validationFailure;
    }

    // The kind, or the kind, "." and the first present detail.
    std::string code() const;
    // "AIError(" + code + ")".
    std::string description() const;
    const char* what() const noexcept override { return description_.c_str(); }

    friend bool operator==(const AIError& a, const AIError& b) { return a.code() == b.code(); }

  private:
    explicit AIError(Kind kind, AIErrorDetails details = {})
        : CaseFailure(std::move(kind), std::move(details)),
          description_("AIError(" + code() + ")") {}

    // The sentence, made once from the case and details.
    std::string description_;
};

// A failure of the URL-loading client, as the network layer reports it to the AI layer.
enum class URLLoadingErrorCode { cancelled, timedOut, other };

class URLLoadingError final : public OmbryCommon::CaseFailure<URLLoadingErrorCode> {
  public:
    using Code = URLLoadingErrorCode;
    explicit URLLoadingError(Code code) : CaseFailure(code) {}
    Code code() const { return failureCase(); }
    const char* what() const noexcept override { return "URL loading failed"; }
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
