/*
 * Turns a caught failure into an AIError by rethrowing it and letting the type of the catch clause
 * pick the answer. map is the noexcept entry; it calls mapping, which hands the three families
 * that have cases to the matching overload of mapped, one table each. The model layer's families
 * are recognised only from the system versions named in the header, and what no clause or case
 * claims ends as provider unknown.
 */
#include "ai-on-device/errors/AppleErrorMapping.h"

#include "platform/async/Async.h"
#include "platform/foundation_models/LanguageModelErrors.h"
#include "platform/foundation_models/SystemVersion.h"

namespace VarekAIFoundationModels {

namespace {

using namespace OmbryFoundationModels;
using VarekAICore::AIError;
using VarekAICore::AIProviderErrorCategory;
using VarekAICore::AIUnavailability;

AIError unknown() {
    return AIError::provider(AIProviderErrorCategory::unknown);
}
AIError unsupportedCapability() {
    return AIError::provider(AIProviderErrorCategory::unsupportedCapability);
}

// Table A.
AIError mapped(const LanguageModelError& error) {
    using Case = LanguageModelErrorCase;
    const auto& details = error.details();
    // The case other leaves the switch for the unknown error below, as does a value that has no
    // label here.
    switch (error.failureCase()) {
        case Case::contextSizeExceeded:
            return AIError::contextLimit(details.contextSize, details.tokenCount);
        case Case::rateLimited:
            return AIError::rateLimited(details.resetDate);
        case Case::guardrailViolation:
            return AIError::guardrail();
        case Case::refusal:
            return AIError::refusal();
        // Three cases share one answer, so the caller cannot tell from it which feature was
        // refused.
        case Case::unsupportedCapability:
        case Case::unsupportedTranscriptContent:
        case Case::unsupportedGenerationGuide:
            return unsupportedCapability();
        case Case::unsupportedLanguageOrLocale:
            return AIError::unavailable(AIUnavailability::unsupportedLocale);
        case Case::timeout:
            return AIError::timeout();
        case Case::other:
            break;
    }
    return unknown();
}

// Table B.
AIError mapped(const PrivateCloudComputeError& error) {
    using Case = PrivateCloudComputeErrorCase;
    switch (error.failureCase()) {
        case Case::networkFailure:
            return AIError::unavailable(AIUnavailability::networkRequired);
        case Case::quotaLimitReached:
            // A used-up quota keeps its reset date and stays apart from rateLimited, which the
            // other two tables use.
            return AIError::quotaExceeded(error.details().resetDate);
        case Case::serviceUnavailable:
            return AIError::unavailable(AIUnavailability::systemNotReady);
        case Case::other:
            break;
    }
    return unknown();
}

// Table C.
AIError mapped(const GenerationError& error) {
    using Case = GenerationErrorCase;
    switch (error.failureCase()) {
        case Case::exceededContextWindowSize:
            // No sizes are passed here, while Table A hands on the size and the token count;
            // readers of a contextLimit error must cope with both forms.
            return AIError::contextLimit(std::nullopt, std::nullopt);
        case Case::assetsUnavailable:
            return AIError::unavailable(AIUnavailability::modelNotReady);
        case Case::guardrailViolation:
            return AIError::guardrail();
        case Case::unsupportedGuide:
            return unsupportedCapability();
        case Case::unsupportedLanguageOrLocale:
            return AIError::unavailable(AIUnavailability::unsupportedLocale);
        case Case::decodingFailure:
            return AIError::invalidOutput();
        case Case::rateLimited:
            return AIError::rateLimited(std::nullopt);
        case Case::concurrentRequests:
            return AIError::busy();
        case Case::refusal:
            return AIError::refusal();
        case Case::other:
            break;
    }
    return unknown();
}

AIError mapping(std::exception_ptr failure) {
    const bool newer = SystemVersion::isAtLeast(AppleErrorMapping::newerErrorsMajorVersion, 0, 0);
    const bool generation =
        SystemVersion::isAtLeast(AppleErrorMapping::generationErrorsMajorVersion, 0, 0);
    // std::rethrow_exception must not be given a null pointer, so an empty failure is answered
    // here.
    if (!failure) return unknown();
    try {
        std::rethrow_exception(failure);
    } catch (const AIError& error) {
        return error;
    } catch (const OmbryAsync::CancellationError&) {
        return AIError::cancelled();
    } catch (const LanguageModelError& error) {
        // When the version test fails the handler just ends; later clauses are not tried and the
        // last return answers. On system 26 a rate-limited LanguageModelError therefore becomes
        // unknown, while a rate-limited GenerationError becomes rateLimited without a date.
        if (newer) return mapped(error);
    } catch (const LanguageModelSessionError&) {
        if (newer) return AIError::busy();
    } catch (const PrivateCloudComputeError& error) {
        if (newer) return mapped(error);
    } catch (const GeneratedContentParsingError&) {
        if (newer) return AIError::invalidOutput();
    } catch (const SystemLanguageModelError&) {
        if (newer) return AIError::unavailable(AIUnavailability::modelNotReady);
    } catch (const GenerationError& error) {
        if (generation) return mapped(error);
    } catch (...) {
    }
    return unknown();
}

}  // namespace

AIError AppleErrorMapping::map(std::exception_ptr failure) noexcept {
    // An exception leaving a noexcept function ends the process, so whatever mapping throws is
    // caught here.
    try {
        return mapping(std::move(failure));
    } catch (...) {
        // Building an AIError allocates; there is nothing better to give back if that fails.
        return AIError::provider(AIProviderErrorCategory::unknown);
    }
}

}  // namespace VarekAIFoundationModels
