// The model requests of Explain Error and Summarize Output: the structured answer the system
// model fills, the runner shared by both features on the system model, the explanation on
// either backend with the reader of a plain-text reply's sections, and the plain text of a
// summary request on the system model. No operation reports an error: every failure (deadline,
// refusal, unavailable or missing model, invalid identifier) is an absent result.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "OmbryLibrary/ai/CommandModelBackend.h"
#include "OmbryLibrary/ai/ErrorExplanation.h"
#include "OmbryLibrary/ai/LocalTextGenerator.h"
#include "ai-core/model/AIGenerationRequest.h"
#include "ai-core/runner/AIRunner.h"
#include "platform/foundation_models/GeneratedContent.h"
#include "platform/foundation_models/GenerationSchema.h"

namespace OmbryLibrary {

struct ExplainModel {
    static constexpr const char* explainFeature = "ombry.explain-error";
    static constexpr const char* summarizeFeature = "ombry.summarize";
    // Appended to the explain instructions for the local model, which answers in plain text.
    static constexpr std::string_view localAnswerFormat =
        " Answer as: CAUSE: \u2026 FIX: \u2026 COMMAND: \u2026";
    static constexpr std::int64_t structuredMaximumTokens = 400;
    static constexpr std::int64_t localExplainMaximumTokens = 220;
    static constexpr std::int64_t systemTextMaximumTokens = 500;
    static constexpr std::int64_t localSummaryMaximumTokens = 300;
    static constexpr std::chrono::seconds runnerTimeout{40};
    static constexpr std::chrono::seconds runnerEventTimeout{15};

    // What the system model fills for Explain Error, in this order.
    struct Answer {
        std::string cause;
        std::string fix;
        std::string command;

        static OmbryFoundationModels::GenerationSchema generationSchema();
        static Answer decode(const OmbryFoundationModels::GeneratedContent& content);
    };

    static const VarekAICore::AIFeatureID& featureID();
    // On the system's on-device model, locales "fr" and "en", no session reuse.
    static VarekAICore::AIRunner& sharedRunner();

    // The explanation on the backend: structured on the system model's runner, plain text with
    // sections on the local model. The local model is asked at the call, on the caller's thread.
    static OmbryAsync::Awaitable<std::optional<ErrorExplanation>> explanation(
        std::string prompt, CommandModelBackend backend, VarekAICore::AIRunner& system,
        LocalTextGenerator& local);
    static OmbryAsync::Awaitable<std::optional<ErrorExplanation>> structuredExplanation(
        std::string prompt, VarekAICore::AIRunner& system);
    // The reply trimmed (possibly empty); absent on failure or an invalid feature identifier.
    static OmbryAsync::Awaitable<std::optional<std::string>> systemModelText(
        std::string instructions, std::string prompt, std::string feature,
        VarekAICore::AIRunner& system);
    // The text after the first "LABEL:" (any case) up to the next of the three labels, trimmed.
    static std::optional<std::string> section(std::string_view label, std::string_view reply);
    // The explanation read from a plain-text reply: the whole reply is the cause when it has no
    // CAUSE section.
    static ErrorExplanation parsedExplanation(std::string_view reply);
};

}  // namespace OmbryLibrary
