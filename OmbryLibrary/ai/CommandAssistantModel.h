// The command builder's request to the system model: a structured answer that lists the
// request's constraints and the documented options for them before the command, on the runner
// the command builder and the fixer share. It only returns text for the user to review.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "OmbryLibrary/ai/CommandAssistant.h"
#include "OmbryLibrary/ai/ManPage.h"
#include "ai-core/errors/AIError.h"
#include "ai-core/model/AIGenerationRequest.h"
#include "ai-core/runner/AIRunner.h"
#include "platform/async/Async.h"
#include "platform/foundation_models/GeneratedContent.h"
#include "platform/foundation_models/GenerationSchema.h"

namespace OmbryLibrary {

struct CommandAssistantModel {
    static constexpr const char* feature = "ombry.command-builder";
    static constexpr std::size_t maxOptions = 70;
    static constexpr std::size_t maxSummary = 90;
    static constexpr std::int64_t maximumTokens = 600;
    static constexpr std::chrono::seconds runnerTimeout{30};
    static constexpr std::chrono::seconds runnerEventTimeout{15};

    // What the system model fills, in this order; the first two only steer the model.
    struct Answer {
        std::vector<std::string> requestedConstraints;
        std::vector<std::string> documentedOptions;
        std::string command;
        std::string explanation;
        std::string alternative;

        static OmbryFoundationModels::GenerationSchema generationSchema();
        static Answer decode(const OmbryFoundationModels::GeneratedContent& content);
    };

    using Result = std::variant<CommandAssistant::Proposal, VarekAICore::AIError,
                                OmbryAsync::CancellationError>;

    static const VarekAICore::AIFeatureID& featureID();
    // Shared with the fixer: the system's on-device model, locales "en" and "fr", no reuse.
    static VarekAICore::AIRunner& sharedRunner();

    // The proposal, or the runner's error (the cancellation error for a cancelled request).
    static OmbryAsync::Awaitable<Result> suggest(std::string request, std::string command,
                                                 std::string line, ManPage page,
                                                 VarekAICore::AIRunner& runner = sharedRunner());
};

}  // namespace OmbryLibrary
