// Explain Error's and Summarize Output's requests: the sections of a plain-text reply, the
// explanation on a scripted system model and a scripted local model, and the summary text.
#include <gtest/gtest.h>

#include <deque>
#include <thread>

#include "OmbryLibrary/ai/ExplainErrorPrompt.h"
#include "OmbryLibrary/ai/ExplainModel.h"
#include "OmbryLibrary/tests/ai/support/ScriptedSystemModel.h"
#include "OmbryLibrary/tests/support/RunOnWorker.h"
#include "platform/async/ManualRunLoop.h"

namespace OmbryLibrary {
namespace {

// Answers each request with the next scripted reply (none: no text) and keeps the requests,
// each with the thread it was asked on.
struct ScriptedLocalModel final : LocalTextGenerator {
    struct Request {
        std::string feature, instructions, prompt;
        std::int64_t maxTokens;
        std::thread::id askedOn;
    };
    std::deque<std::optional<std::string>> replies;
    std::vector<Request> requests;

    OmbryAsync::Awaitable<std::optional<std::string>> generate(std::string feature,
                                                               std::string instructions,
                                                               std::string prompt,
                                                               std::int64_t maxTokens) override {
        requests.push_back({feature, instructions, prompt, maxTokens, std::this_thread::get_id()});
        auto reply = replies.front();
        replies.pop_front();
        return answer(std::move(reply));
    }
    static OmbryAsync::Awaitable<std::optional<std::string>> answer(
        std::optional<std::string> reply) {
        co_return reply;
    }
};

TEST(ExplainModelTest, SectionsOfAPlainTextReply) {
    struct Case {
        const char* reply;
        const char* label;
        std::optional<std::string> section;
    };
    const Case cases[] = {
        {"CAUSE: no such file\nFIX: create it\nCOMMAND: touch a", "CAUSE", "no such file"},
        {"CAUSE: no such file\nFIX: create it\nCOMMAND: touch a", "FIX", "create it"},
        {"CAUSE: no such file\nFIX: create it\nCOMMAND: touch a", "COMMAND", "touch a"},
        // Any case; the sections may come in any order.
        {"cause: Missing\ncOmMaNd: ls\nFix: look", "CAUSE", "Missing"},
        {"cause: Missing\ncOmMaNd: ls\nFix: look", "COMMAND", "ls"},
        {"cause: Missing\ncOmMaNd: ls\nFix: look", "FIX", "look"},
        // A repeated label ends the section; the first occurrence counts.
        {"CAUSE: one CAUSE: two", "CAUSE", "one"},
        // A space before the colon is no label.
        {"CAUSE : spaced", "CAUSE", std::nullopt},
        {"just text", "FIX", std::nullopt},
        {"FIX:\n\n", "FIX", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExplainModel::section(c.label, c.reply), c.section) << c.reply << " " << c.label;
}

TEST(ExplainModelTest, AReplyWithoutSectionsIsTheCause) {
    const std::string reply = "  The disk is full.\n";
    const auto explanation = ExplainModel::parsedExplanation(reply);
    EXPECT_EQ(explanation.cause, "The disk is full.");
    EXPECT_EQ(explanation.fix, "");
    EXPECT_FALSE(explanation.command);
    // CAUSE and COMMAND without FIX: the fix is empty.
    const auto noFix = ExplainModel::parsedExplanation("CAUSE: typo COMMAND: git status");
    EXPECT_EQ(noFix.cause, "typo");
    EXPECT_EQ(noFix.fix, "");
    EXPECT_EQ(noFix.command, "git status");
}

TEST(ExplainModelTest, HostileRepliesGiveAnExplanationAndNoUnsafeCommand) {
    const std::string longReply(10000, 'x');
    EXPECT_EQ(ExplainModel::parsedExplanation(longReply).cause, longReply);
    const auto control = ExplainModel::parsedExplanation("CAUSE: bad\nCOMMAND: rm\x1b[2J -x");
    EXPECT_FALSE(control.command);
    const auto lines = ExplainModel::parsedExplanation("CAUSE: bad\nCOMMAND: ls\nrm -rf x FIX: y");
    EXPECT_FALSE(lines.command);
}

TEST(ExplainModelTest, TheLocalModelGetsTheFormatAndItsReplyIsParsed) {
    OmbryAsync::ManualRunLoop loop;
    Testing::ScriptedSystemModel system;
    ScriptedLocalModel local;
    local.replies = {"CAUSE: typo\nFIX: fix the name\nCOMMAND: git status", std::nullopt};
    const auto explanation = loop.run(
        ExplainModel::explanation("the prompt", CommandModelBackend::mlx, *system.runner, local));
    ASSERT_TRUE(explanation);
    EXPECT_EQ(explanation->cause, "typo");
    EXPECT_EQ(explanation->fix, "fix the name");
    EXPECT_EQ(explanation->command, "git status");
    ASSERT_EQ(local.requests.size(), 1u);
    EXPECT_EQ(local.requests[0].feature, "ombry.explain-error");
    EXPECT_EQ(local.requests[0].instructions,
              ExplainErrorPrompt::system(OmbryLibrary::RunningSystem::current()) +
                  " Answer as: CAUSE: \u2026 FIX: \u2026 COMMAND: \u2026");
    EXPECT_EQ(local.requests[0].prompt, "the prompt");
    EXPECT_EQ(local.requests[0].maxTokens, 220);
    EXPECT_TRUE(system.backend->requests().empty());
    // No text from the local model: no explanation.
    EXPECT_FALSE(loop.run(
        ExplainModel::explanation("again", CommandModelBackend::mlx, *system.runner, local)));
}

// The application asks on the main thread and awaits on a task: the local model must be asked
// at the call, not when the task first runs the request.
TEST(ExplainModelTest, TheLocalModelIsAskedOnTheCallersThreadThoughTheRequestRunsOnAWorker) {
    OmbryAsync::ManualRunLoop loop;
    Testing::ScriptedSystemModel system;
    ScriptedLocalModel local;
    local.replies = {"CAUSE: typo"};
    auto explaining =
        ExplainModel::explanation("the prompt", CommandModelBackend::mlx, *system.runner, local);
    const auto explanation = Testing::runOnWorker(std::move(explaining));
    ASSERT_TRUE(explanation);
    EXPECT_EQ(explanation->cause, "typo");
    ASSERT_EQ(local.requests.size(), 1u);
    EXPECT_EQ(local.requests[0].askedOn, std::this_thread::get_id());
}

TEST(ExplainModelTest, TheSystemModelFillsTheStructuredAnswer) {
    OmbryAsync::ManualRunLoop loop;
    Testing::ScriptedSystemModel system;
    ScriptedLocalModel local;
    system.backend->addAnswer(R"({"cause":" Missing file. ","fix":"Create it.","command":""})");
    const auto explanation = loop.run(ExplainModel::explanation(
        "the prompt", CommandModelBackend::foundationModels, *system.runner, local));
    ASSERT_TRUE(explanation);
    EXPECT_EQ(explanation->cause, "Missing file.");
    EXPECT_EQ(explanation->fix, "Create it.");
    EXPECT_FALSE(explanation->command);  // an empty command is none
    ASSERT_EQ(system.backend->requests().size(), 1u);
    EXPECT_TRUE(local.requests.empty());
    // A failure of the model is no explanation, never an error.
    system.backend->addFailure(std::make_exception_ptr(std::runtime_error("down")));
    EXPECT_FALSE(loop.run(ExplainModel::explanation(
        "the prompt", CommandModelBackend::foundationModels, *system.runner, local)));
    // An answer missing a field is no explanation.
    system.backend->addAnswer(R"({"cause":"x"})");
    EXPECT_FALSE(loop.run(ExplainModel::structuredExplanation("p", *system.runner)));
}

TEST(ExplainModelTest, SystemModelTextIsTrimmedAndInvalidFeaturesAreRefused) {
    OmbryAsync::ManualRunLoop loop;
    Testing::ScriptedSystemModel system;
    system.backend->addAnswer("  \n ");
    EXPECT_EQ(loop.run(ExplainModel::systemModelText("sum up", "output", "ombry.summarize",
                                                     *system.runner)),
              "");
    system.backend->addAnswer("\nThree files.\n");
    EXPECT_EQ(loop.run(ExplainModel::systemModelText("sum up", "output", "ombry.summarize",
                                                     *system.runner)),
              "Three files.");
    EXPECT_FALSE(
        loop.run(ExplainModel::systemModelText("sum up", "output", "Not Valid!", *system.runner)));
    EXPECT_EQ(system.backend->requests().size(), 2u);
    system.backend->addFailure(std::make_exception_ptr(std::runtime_error("down")));
    EXPECT_FALSE(loop.run(
        ExplainModel::systemModelText("sum up", "output", "ombry.summarize", *system.runner)));
}

TEST(ExplainModelTest, TheSharedRunnerHasItsDeadlines) {
    const auto& configuration = ExplainModel::sharedRunner().configuration();
    EXPECT_EQ(configuration.timeout, std::chrono::seconds(40));
    EXPECT_EQ(configuration.firstEventTimeout, std::chrono::seconds(15));
    EXPECT_EQ(configuration.betweenEventsTimeout, std::chrono::seconds(15));
    EXPECT_EQ(&ExplainModel::sharedRunner(), &ExplainModel::sharedRunner());
    EXPECT_EQ(ExplainModel::featureID().rawValue, "ombry.explain-error");
}

}  // namespace
}  // namespace OmbryLibrary
