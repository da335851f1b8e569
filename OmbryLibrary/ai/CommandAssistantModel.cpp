// The command builder's structured request and its proposal.
#include "OmbryLibrary/ai/CommandAssistantModel.h"

#include <utility>

#include "OmbryLibrary/ai/AnswerSchema.h"
#include "OmbryLibrary/ai/StructuredAnswerRequest.h"
#include "ai-core/base/UnicodeText.h"
#include "ai-on-device/runner/AIRunnerGuidedGeneration.h"

namespace OmbryLibrary {

// The two lists come ahead of the command so that the model has set out constraints and options
// before it writes the command line. The names are repeated in decode and have to change together
// with it.
OmbryFoundationModels::GenerationSchema CommandAssistantModel::Answer::generationSchema() {
    return AnswerSchema::object(
        "Answer",
        {AnswerSchema::textList("requestedConstraints",
                                "Extract every requested constraint as a short checklist item. "
                                "Include each numeric value and unit. Do this before choosing "
                                "options."),
         AnswerSchema::textList("documentedOptions",
                                "Map every checklist item to documented OPTIONS, including its "
                                "requested argument value. Use the full option spelling from "
                                "OPTIONS."),
         AnswerSchema::text("command", "The full shell command, starting with the command name."),
         AnswerSchema::text("explanation",
                            "One or two short sentences explaining what it does, "
                            "in the user's language."),
         AnswerSchema::text("alternative",
                            "A better standard command of this system for this, as "
                            "a full command, or an empty string.")});
}

// All five properties must be present with the right type, including the two lists suggest does
// not pass on; otherwise the reading functions throw.
CommandAssistantModel::Answer CommandAssistantModel::Answer::decode(
    const OmbryFoundationModels::GeneratedContent& content) {
    return {AnswerSchema::textListOf(content, "requestedConstraints"),
            AnswerSchema::textListOf(content, "documentedOptions"),
            AnswerSchema::textOf(content, "command"), AnswerSchema::textOf(content, "explanation"),
            AnswerSchema::textOf(content, "alternative")};
}

const VarekAICore::AIFeatureID& CommandAssistantModel::featureID() {
    // Built on the first call and only once, even with concurrent callers, so the returned
    // reference stays valid afterwards.
    static const VarekAICore::AIFeatureID id = constantFeature(feature);
    return id;
}

VarekAICore::AIRunner& CommandAssistantModel::sharedRunner() {
    // The static owns the runner, so later calls return the same one, with its 30 and 15 second
    // timeouts.
    static const auto runner = onDeviceRunner({"en", "fr"}, runnerTimeout, runnerEventTimeout);
    return *runner;
}

// The texts and the page are taken by value, so the coroutine holds its own copies while
// suspended. The runner is only a reference and has to outlive the call.
OmbryAsync::Awaitable<CommandAssistantModel::Result> CommandAssistantModel::suggest(
    std::string request, std::string command, std::string line, ManPage page,
    VarekAICore::AIRunner& runner) {
    auto modelRequest = userTextRequest(
        featureID(), CommandAssistant::instructions(command, RunningSystem::current()),
        CommandAssistant::prompt(request, line, page, maxOptions, maxSummary), maximumTokens);
    auto generating = VarekAIFoundationModels::generate(runner, std::move(modelRequest),
                                                        OmbryFoundationModels::generating<Answer>);
    const auto result = co_await std::move(generating);
    // Only the command is trimmed. The alternative is always set here, even when the model left it
    // empty; CommandAssistant::check is what turns a blank one into none.
    if (const Answer* answer = result.value())
        co_return CommandAssistant::Proposal{
            std::string(VarekAICore::trimWhitespaceAndNewlines(answer->command)),
            answer->explanation, answer->alternative};
    // Relies on the result holding an error whenever it has no value.
    const VarekAICore::AIError& error = *result.error();
    // Cancellation gets its own type in Result, so a caller can tell it from a failure without
    // looking at the error kind.
    if (error.kind() == VarekAICore::AIErrorKind::cancelled)
        co_return OmbryAsync::CancellationError();
    co_return error;
}

}  // namespace OmbryLibrary
