/*
 * Defines the text codes of the AI layer's failures and builds the errors that carry them. A named
 * constructor fills in the details that go with its kind; the private constructor then asks code()
 * for the description, so the sentence is fixed when the error is made. Equality and hashing go
 * through code() as well, which makes the literals here part of an error's identity. At the
 * layer's boundary, normalizing() maps a caught exception of another type onto these same errors.
 */
#include "ai-core/errors/AIError.h"

#include <asio/error.hpp>
#include <asio/system_error.hpp>

#include "platform/async/Async.h"

namespace VarekAICore {

const AIUnavailability AIUnavailability::osTooOld{"os-too-old"};
const AIUnavailability AIUnavailability::platformUnsupported{"platform-unsupported"};
const AIUnavailability AIUnavailability::deviceNotEligible{"device-not-eligible"};
const AIUnavailability AIUnavailability::appleIntelligenceNotEnabled{
    "apple-intelligence-not-enabled"};
const AIUnavailability AIUnavailability::modelNotReady{"model-not-ready"};
const AIUnavailability AIUnavailability::systemNotReady{"system-not-ready"};
const AIUnavailability AIUnavailability::entitlementMissing{"entitlement-missing"};
const AIUnavailability AIUnavailability::credentialMissing{"credential-missing"};
const AIUnavailability AIUnavailability::networkRequired{"network-required"};
const AIUnavailability AIUnavailability::unsupportedLocale{"unsupported-locale"};
const AIUnavailability AIUnavailability::notConfigured{"not-configured"};
const AIUnavailability AIUnavailability::quotaExhausted{"quota-exhausted"};

// Compares the raw text, so a reason outside these four, including one the constants above do not
// name, counts as lasting. The literals repeat those of the constants: if a constant's text
// changes, its copy here must change too, or the reason silently stops being transient.
bool AIUnavailability::isTransient() const {
    return rawValue == "model-not-ready" || rawValue == "system-not-ready" ||
           rawValue == "network-required" || rawValue == "quota-exhausted";
}

// Each text follows "provider." in an error's code: provider(overloaded) has the code
// "provider.overloaded".
const AIProviderErrorCategory AIProviderErrorCategory::network{"network"};
const AIProviderErrorCategory AIProviderErrorCategory::authentication{"authentication"};
const AIProviderErrorCategory AIProviderErrorCategory::permission{"permission"};
const AIProviderErrorCategory AIProviderErrorCategory::badRequest{"bad-request"};
const AIProviderErrorCategory AIProviderErrorCategory::requestTooLarge{"request-too-large"};
const AIProviderErrorCategory AIProviderErrorCategory::responseTooLarge{"response-too-large"};
const AIProviderErrorCategory AIProviderErrorCategory::server{"server"};
const AIProviderErrorCategory AIProviderErrorCategory::overloaded{"overloaded"};
const AIProviderErrorCategory AIProviderErrorCategory::invalidResponse{"invalid-response"};
const AIProviderErrorCategory AIProviderErrorCategory::unsupportedCapability{
    "unsupported-capability"};
const AIProviderErrorCategory AIProviderErrorCategory::unsupportedContent{"unsupported-content"};
const AIProviderErrorCategory AIProviderErrorCategory::unknown{"unknown"};

// An error's code starts with one of these texts, so renaming one changes what the error equals,
// how it hashes and what it prints.
const AIError::Kind AIError::Kind::contextLimit{"context-limit"};
const AIError::Kind AIError::Kind::guardrail{"guardrail"};
const AIError::Kind AIError::Kind::refusal{"refusal"};
const AIError::Kind AIError::Kind::rateLimited{"rate-limited"};
const AIError::Kind AIError::Kind::quotaExceeded{"quota-exceeded"};
const AIError::Kind AIError::Kind::timeout{"timeout"};
const AIError::Kind AIError::Kind::unavailable{"unavailable"};
const AIError::Kind AIError::Kind::consentMissing{"consent-missing"};
const AIError::Kind AIError::Kind::policyDenied{"policy-denied"};
const AIError::Kind AIError::Kind::cancelled{"cancelled"};
const AIError::Kind AIError::Kind::busy{"busy"};
const AIError::Kind AIError::Kind::outputTruncated{"output-truncated"};
const AIError::Kind AIError::Kind::invalidOutput{"invalid-output"};
const AIError::Kind AIError::Kind::outputRejected{"output-rejected"};
const AIError::Kind AIError::Kind::toolRoundsExceeded{"tool-rounds-exceeded"};
const AIError::Kind AIError::Kind::provider{"provider"};

// Either number may be absent. Neither reaches code(), so an error with sizes 4096 and 5000 equals
// one with no sizes at all; a caller that needs the numbers must read the fields.
AIError AIError::contextLimit(std::optional<std::int64_t> contextSize,
                              std::optional<std::int64_t> requiredTokens) {
    AIErrorDetails details;
    details.contextSize = contextSize;
    details.requiredTokens = requiredTokens;
    return AIError(Kind::contextLimit, std::move(details));
}

// The reset time is carried but stays out of code(), so two rate-limited errors with different
// times are equal.
AIError AIError::rateLimited(std::optional<Date> resetAt) {
    AIErrorDetails details;
    details.resetAt = resetAt;
    return AIError(Kind::rateLimited, std::move(details));
}

AIError AIError::quotaExceeded(std::optional<Date> resetAt) {
    AIErrorDetails details;
    details.resetAt = resetAt;
    return AIError(Kind::quotaExceeded, std::move(details));
}

AIError AIError::unavailable(AIUnavailability reason) {
    AIErrorDetails details;
    details.unavailability = std::move(reason);
    return AIError(Kind::unavailable, std::move(details));
}

// Only the failure's code enters the error's code. A failure "too-long" gives
// "output-rejected.too-long" whether its limit is 200 or 500, and those two errors are equal.
AIError AIError::outputRejected(AIValidationFailure failure) {
    AIErrorDetails details;
    details.validationFailure = std::move(failure);
    return AIError(Kind::outputRejected, std::move(details));
}

AIError AIError::provider(AIProviderErrorCategory category) {
    AIErrorDetails details;
    details.providerCategory = std::move(category);
    return AIError(Kind::provider, std::move(details));
}

// The argument names both the method and its Kind constant, so the two must be spelled alike. The
// function-local static is initialised once even when threads race for it, and callers share that
// one object by reference.
#define VAREK_AI_CONSTANT_ERROR(name)              \
    const AIError& AIError::name() {               \
        static const AIError constant(Kind::name); \
        return constant;                           \
    }
VAREK_AI_CONSTANT_ERROR(guardrail)
VAREK_AI_CONSTANT_ERROR(refusal)
VAREK_AI_CONSTANT_ERROR(timeout)
VAREK_AI_CONSTANT_ERROR(consentMissing)
VAREK_AI_CONSTANT_ERROR(policyDenied)
VAREK_AI_CONSTANT_ERROR(cancelled)
VAREK_AI_CONSTANT_ERROR(busy)
VAREK_AI_CONSTANT_ERROR(outputTruncated)
VAREK_AI_CONSTANT_ERROR(invalidOutput)
VAREK_AI_CONSTANT_ERROR(toolRoundsExceeded)
#undef VAREK_AI_CONSTANT_ERROR

std::string AIError::code() const {
    // Runs inside AIError's constructor before description_ exists, so it may read only the kind
    // and the details held by the base class.
    const std::string kind = failureCase().rawValue;
    const AIErrorDetails& details = payload();
    // The first detail present wins. The named constructors set at most one of these three, so the
    // order matters only if a new one sets several.
    if (details.unavailability) return kind + "." + details.unavailability->rawValue;
    if (details.providerCategory) return kind + "." + details.providerCategory->rawValue;
    if (details.validationFailure) return kind + "." + details.validationFailure->code;
    return kind;
}

std::string AIError::description() const {
    // Hands out a copy, whereas what() points into the stored string; that pointer is valid only
    // as long as the error itself.
    return description_;
}

// Rethrows the exception and lets the first matching handler answer. The pointer must not be null,
// because rethrowing a null one is undefined.
AIError AIError::normalizing(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const AIError& error) {
        // Already in the layer's own terms, so its kind and details survive unchanged.
        return error;
    } catch (const OmbryAsync::CancellationError&) {
        return cancelled();
    } catch (const asio::system_error& error) {
        // Asio reports an operation ended by its task's cancellation this way.
        if (error.code() == asio::error::operation_aborted) return cancelled();
        // Other Asio failures, such as a refused connection, become "provider.unknown";
        // "provider.network" comes only from the URLLoadingError handler below.
        return provider(AIProviderErrorCategory::unknown);
    } catch (const URLLoadingError& error) {
        switch (error.code()) {
            case URLLoadingError::Code::cancelled:
                return cancelled();
            case URLLoadingError::Code::timedOut:
                return timeout();
            case URLLoadingError::Code::other:
                break;
        }
        return provider(AIProviderErrorCategory::network);
    } catch (...) {
        // Takes whatever is left, even a thrown value that does not derive from std::exception.
        return provider(AIProviderErrorCategory::unknown);
    }
}

}  // namespace VarekAICore
