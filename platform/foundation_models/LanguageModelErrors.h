// The error families the model layer throws, each a case and what the case carries:
// LanguageModelError, LanguageModelSessionError, PrivateCloudComputeError,
// GeneratedContentParsingError, SystemLanguageModelError (the newer families, from 27.0) and
// GenerationError (from 26.0); ToolCallError wraps what a tool threw. Platform cancellation is
// OmbryAsync::CancellationError.
#pragma once

#include <chrono>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>

#include "common/CaseFailure.h"

namespace OmbryFoundationModels {

using Date = std::chrono::system_clock::time_point;

// What a platform error may carry beside its case.
struct PlatformErrorDetails {
    std::optional<std::int64_t> contextSize;
    std::optional<std::int64_t> tokenCount;
    std::optional<Date> resetDate;
    bool operator==(const PlatformErrorDetails&) const = default;
};

// One family: Tag names it (its name() gives the family's word in what()).
template <typename Tag, typename CaseEnum>
class PlatformError final : public OmbryCommon::CaseFailure<CaseEnum, PlatformErrorDetails> {
  public:
    using Base = OmbryCommon::CaseFailure<CaseEnum, PlatformErrorDetails>;
    explicit PlatformError(CaseEnum failureCase, PlatformErrorDetails details = {})
        : Base(failureCase, std::move(details)),
          description_(std::string(Tag::name) + " (case " +
                       std::to_string(static_cast<int>(failureCase)) + ")") {}
    const PlatformErrorDetails& details() const { return this->payload(); }
    const char* what() const noexcept override { return description_.c_str(); }

  private:
    std::string description_;
};

enum class LanguageModelErrorCase {
    contextSizeExceeded,  // details: contextSize, tokenCount
    rateLimited,          // details: resetDate when known
    guardrailViolation,
    refusal,
    unsupportedCapability,
    unsupportedTranscriptContent,
    unsupportedGenerationGuide,
    unsupportedLanguageOrLocale,
    timeout,
    other,  // a case this layer does not name
};
struct LanguageModelErrorTag {
    static constexpr const char* name = "LanguageModelError";
};
using LanguageModelError = PlatformError<LanguageModelErrorTag, LanguageModelErrorCase>;

enum class LanguageModelSessionErrorCase { concurrentUse, other };
struct LanguageModelSessionErrorTag {
    static constexpr const char* name = "LanguageModelSession.Error";
};
using LanguageModelSessionError =
    PlatformError<LanguageModelSessionErrorTag, LanguageModelSessionErrorCase>;

enum class PrivateCloudComputeErrorCase {
    networkFailure,
    quotaLimitReached,  // details: resetDate when known
    serviceUnavailable,
    other,
};
struct PrivateCloudComputeErrorTag {
    static constexpr const char* name = "PrivateCloudComputeLanguageModel.Error";
};
using PrivateCloudComputeError =
    PlatformError<PrivateCloudComputeErrorTag, PrivateCloudComputeErrorCase>;

enum class GeneratedContentParsingErrorCase { notJSON, tooLarge };
struct GeneratedContentParsingErrorTag {
    static constexpr const char* name = "GeneratedContent.ParsingError";
};
using GeneratedContentParsingError =
    PlatformError<GeneratedContentParsingErrorTag, GeneratedContentParsingErrorCase>;

enum class SystemLanguageModelErrorCase { modelUnavailable, other };
struct SystemLanguageModelErrorTag {
    static constexpr const char* name = "SystemLanguageModel.Error";
};
using SystemLanguageModelError =
    PlatformError<SystemLanguageModelErrorTag, SystemLanguageModelErrorCase>;

enum class GenerationErrorCase {
    exceededContextWindowSize,
    assetsUnavailable,
    guardrailViolation,
    unsupportedGuide,
    unsupportedLanguageOrLocale,
    decodingFailure,
    rateLimited,
    concurrentRequests,
    refusal,
    other,
};
struct GenerationErrorTag {
    static constexpr const char* name = "LanguageModelSession.GenerationError";
};
using GenerationError = PlatformError<GenerationErrorTag, GenerationErrorCase>;

// A tool's failure as a response reports it: the tool's name and what the tool threw.
class ToolCallError final : public std::exception {
  public:
    ToolCallError(std::string toolName, std::exception_ptr underlying)
        : toolName_(std::move(toolName)),
          underlying_(std::move(underlying)),
          description_("ToolCallError(" + toolName_ + ")") {}
    const std::string& toolName() const { return toolName_; }
    const std::exception_ptr& underlyingError() const { return underlying_; }
    const char* what() const noexcept override { return description_.c_str(); }

  private:
    std::string toolName_;
    std::exception_ptr underlying_;
    std::string description_;
};

}  // namespace OmbryFoundationModels
