// Fix Last Command's structured request and the tests its answer must pass.
#include "OmbryLibrary/ai/FixCommandModel.h"

#include "OmbryLibrary/ai/AnswerSchema.h"
#include "OmbryLibrary/ai/CommandAssistantModel.h"
#include "OmbryLibrary/ai/ErrorExplanation.h"
#include "OmbryLibrary/ai/ModelText.h"
#include "OmbryLibrary/ai/StructuredAnswerRequest.h"
#include "ai-core/base/UnicodeText.h"
#include "ai-on-device/runner/AIRunnerGuidedGeneration.h"

namespace OmbryLibrary {

OmbryFoundationModels::GenerationSchema FixCommandModel::Answer::generationSchema() {
    // The property names must match those read in decode(), which looks each one up by name.
    return AnswerSchema::object(
        "Answer",
        {AnswerSchema::text("command",
                            "The corrected shell command on one line, or an empty "
                            "string when unsure."),
         AnswerSchema::text("reason",
                            "One short sentence explaining the fix, in the user's language.")});
}

FixCommandModel::Answer FixCommandModel::Answer::decode(
    const OmbryFoundationModels::GeneratedContent& content) {
    // Filled by position, command first, as Answer declares its fields; exchanging the two would
    // offer the reason as a command.
    return {AnswerSchema::textOf(content, "command"), AnswerSchema::textOf(content, "reason")};
}

const VarekAICore::AIFeatureID& FixCommandModel::featureID() {
    // Made once, on first use, and shared by reference from then on.
    static const VarekAICore::AIFeatureID id = constantFeature(feature);
    return id;
}

std::string FixCommandModel::instructions(const RunningSystem& running) {
    return "You fix a failed " + running.command() +
           ". Answer with a corrected command only when the error shows the cause. Never "
           "add destructive options, never download and run scripts.";
}

OmbryAsync::Awaitable<std::optional<std::pair<std::string, std::string>>> FixCommandModel::fix(
    std::string prompt, std::string failedCommand) {
    // The third argument selects the overload that does the work; this one only supplies the
    // command assistant's shared runner.
    auto fixing =
        fix(std::move(prompt), std::move(failedCommand), CommandAssistantModel::sharedRunner());
    co_return co_await std::move(fixing);
}

// failedCommand is taken by value because it is needed after the wait: the coroutine keeps its own
// copy to compare with the answer, whatever the caller does meanwhile.
OmbryAsync::Awaitable<std::optional<std::pair<std::string, std::string>>> FixCommandModel::fix(
    std::string prompt, std::string failedCommand, VarekAICore::AIRunner& runner) {
    auto request =
        userTextRequest(featureID(), instructions(RunningSystem::current()), std::move(prompt),
                        maximumTokens);
    auto generating = VarekAIFoundationModels::generate(runner, std::move(request),
                                                        OmbryFoundationModels::generating<Answer>);
    const auto result = co_await std::move(generating);
    const Answer* answer = result.value();
    // A request that brought no answer and an answer whose command is refused look the same to the
    // caller: no fix.
    if (!answer) co_return std::nullopt;
    auto command = acceptedCommand(answer->command, failedCommand);
    if (!command) co_return std::nullopt;
    // Only the command is trimmed and tested; the reason is copied as the model wrote it and may
    // be empty.
    co_return std::pair{std::move(*command), answer->reason};
}

std::optional<std::string> FixCommandModel::acceptedCommand(std::string_view answerCommand,
                                                            std::string_view failedCommand) {
    const std::string_view trimmed = VarekAICore::trimWhitespaceAndNewlines(answerCommand);
    // The comparison is byte for byte and only the answer is trimmed, so failedCommand should come
    // without outer whitespace: "ls" is refused against "ls" but differs from "ls ".
    if (trimmed.empty() || trimmed == failedCommand) return std::nullopt;
    // Length, one line, no control character (C1 included) and no malware sign.
    if (!ErrorExplanation::acceptsCommand(trimmed)) return std::nullopt;
    // The view points into the answer, so the caller is given a copy of its own.
    return std::string(trimmed);
}

bool hasControlCharacters(std::string_view text) {
    // Uses the same scan as ErrorExplanation::acceptsCommand, so both agree on what a control
    // character is.
    return ModelText::containsControlScalar(text);
}

}  // namespace OmbryLibrary
