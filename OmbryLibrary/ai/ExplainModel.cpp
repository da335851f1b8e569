// Explain Error's and Summarize Output's requests on the system model and the local model.
#include "OmbryLibrary/ai/ExplainModel.h"

#include <algorithm>
#include <array>
#include <vector>

#include "OmbryLibrary/ai/AnswerSchema.h"
#include "OmbryLibrary/ai/ExplainErrorPrompt.h"
#include "OmbryLibrary/ai/StructuredAnswerRequest.h"
#include "ai-core/base/UnicodeText.h"
#include "ai-on-device/runner/AIRunnerGuidedGeneration.h"

namespace OmbryLibrary {
namespace {

// These carry their colon, while section() takes a label without one and adds it. A label the
// reply format gains must be listed here too, or the section before it would run on through it.
constexpr std::array<std::string_view, 3> sectionLabels = {"CAUSE:", "FIX:", "COMMAND:"};

// The first occurrence of the ASCII needle in the text, ignoring ASCII case.
std::optional<std::size_t> findIgnoringCase(std::string_view text, std::string_view needle) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    // Both sides are lowered byte by byte, so bytes outside A to Z, UTF-8 sequences included, must
    // match exactly. The result is a byte offset into the original text, usable with substr.
    const auto found = std::search(text.begin(), text.end(), needle.begin(), needle.end(),
                                   [&](char a, char b) { return lower(a) == lower(b); });
    if (found == text.end()) return std::nullopt;
    return std::size_t(found - text.begin());
}

}  // namespace

OmbryFoundationModels::GenerationSchema ExplainModel::Answer::generationSchema() {
    return AnswerSchema::object(
        "Answer",
        {AnswerSchema::text("cause",
                            "One or two sentences naming the real cause visible in the "
                            "output."),
         AnswerSchema::text("fix", "What to do next, concrete and short."),
         AnswerSchema::text("command",
                            "A corrected or next shell command on one line, or an empty string.")});
}

ExplainModel::Answer ExplainModel::Answer::decode(
    const OmbryFoundationModels::GeneratedContent& content) {
    // Filled by position: the order must stay that of Answer's fields, since all three are strings
    // and a swap would still compile.
    return {AnswerSchema::textOf(content, "cause"), AnswerSchema::textOf(content, "fix"),
            AnswerSchema::textOf(content, "command")};
}

const VarekAICore::AIFeatureID& ExplainModel::featureID() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const VarekAICore::AIFeatureID feature = constantFeature(explainFeature);
    return feature;
}

VarekAICore::AIRunner& ExplainModel::sharedRunner() {
    // The static owns the one runner that callers share; they get a reference and must not destroy
    // it.
    static const auto runner = onDeviceRunner({"fr", "en"}, runnerTimeout, runnerEventTimeout);
    return *runner;
}

namespace {

// The explanation read from the local model's reply once it comes.
OmbryAsync::Awaitable<std::optional<ErrorExplanation>> explanationFromReply(
    OmbryAsync::Awaitable<std::optional<std::string>> generating) {
    // No reply ends in an absent explanation, whereas any reply, even an empty one, goes to the
    // parser and yields an explanation.
    const auto reply = co_await std::move(generating);
    if (!reply) co_return std::nullopt;
    co_return ExplainModel::parsedExplanation(*reply);
}

}  // namespace

OmbryAsync::Awaitable<std::optional<ErrorExplanation>> ExplainModel::explanation(
    std::string prompt, CommandModelBackend backend, VarekAICore::AIRunner& system,
    LocalTextGenerator& local) {
    if (backend == CommandModelBackend::foundationModels)
        return structuredExplanation(std::move(prompt), system);
    // The local model gets the same instructions as the system model plus the answer format, whose
    // labels are the ones section() looks for.
    std::string instructions = ExplainErrorPrompt::system(RunningSystem::current());
    instructions += localAnswerFormat;
    // Asked here, on the caller's thread: the local generator takes its model at the call.
    return explanationFromReply(local.generate(explainFeature, std::move(instructions),
                                               std::move(prompt), localExplainMaximumTokens));
}

OmbryAsync::Awaitable<std::optional<ErrorExplanation>> ExplainModel::structuredExplanation(
    std::string prompt, VarekAICore::AIRunner& system) {
    auto request = userTextRequest(featureID(), ExplainErrorPrompt::system(RunningSystem::current()),
                                   std::move(prompt), structuredMaximumTokens);
    auto generating = VarekAIFoundationModels::generate(system, std::move(request),
                                                        OmbryFoundationModels::generating<Answer>);
    const auto result = co_await std::move(generating);
    // The pointer comes from result, which therefore has to stay alive until the fields have been
    // copied below.
    const Answer* answer = result.value();
    if (!answer) co_return std::nullopt;
    // The schema has the model send an empty string for no command; passed on as a present value,
    // it is dropped by ErrorExplanation's empty test, leaving command and risk absent.
    co_return ErrorExplanation(answer->cause, answer->fix, answer->command);
}

OmbryAsync::Awaitable<std::optional<std::string>> ExplainModel::systemModelText(
    std::string instructions, std::string prompt, std::string feature,
    VarekAICore::AIRunner& system) {
    // The identifier comes from the caller here, so it is checked before any request is made,
    // unlike the constant used by featureID().
    const auto featureID = VarekAICore::AIFeatureID::validating(std::move(feature));
    if (!featureID) co_return std::nullopt;
    auto request = userTextRequest(*featureID, std::move(instructions), std::move(prompt),
                                   systemTextMaximumTokens);
    auto generating = system.generate(std::move(request), {});
    const auto result = co_await std::move(generating);
    // The output can hold something other than a response; get_if then gives null and the result
    // is absent.
    const auto* response = std::get_if<VarekAICore::AIModelResponse>(&result.output);
    if (!response) co_return std::nullopt;
    co_return std::string(VarekAICore::trimWhitespaceAndNewlines(response->text));
}

// Cuts one labelled part out of a reply. With "CAUSE: a FIX: b COMMAND: c" and label "FIX", the
// needle is found at 9, the tail is " b COMMAND: c", "COMMAND:" lies at 3 in it, and the trimmed
// result is "b".
std::optional<std::string> ExplainModel::section(std::string_view label, std::string_view reply) {
    std::string needle(label);
    needle += ':';
    const auto start = findIgnoringCase(reply, needle);
    if (!start) return std::nullopt;
    const std::string_view tail = reply.substr(*start + needle.size());
    // Without a later label the section runs to the end of the reply.
    std::size_t end = tail.size();
    // The nearest label ends the section, whatever the order of the labels; the section's own
    // label counts too, so a repeated one closes it.
    for (const auto next : sectionLabels)
        if (const auto found = findIgnoringCase(tail, next)) end = std::min(end, *found);
    return std::string(VarekAICore::trimWhitespaceAndNewlines(tail.substr(0, end)));
}

// Always gives an explanation: a missing FIX becomes an empty text and a missing COMMAND an absent
// one, while a COMMAND left blank is refused later as empty.
ErrorExplanation ExplainModel::parsedExplanation(std::string_view reply) {
    const auto cause = section("CAUSE", reply);
    if (!cause) return ErrorExplanation(reply, "", std::nullopt);
    const auto fix = section("FIX", reply);
    const auto command = section("COMMAND", reply);
    // The views point into the local strings above, which outlive the constructor call that copies
    // what it keeps.
    return ErrorExplanation(*cause, fix.value_or(std::string()),
                            command ? std::optional<std::string_view>(*command) : std::nullopt);
}

}  // namespace OmbryLibrary
