// The on-device model as the application uses it (session reuse off), through the real runner,
// on the local runtime with the tiny generated model.
#include <gtest/gtest.h>

#include <chrono>

#include "ai-core/runner/AIRunner.h"
#include "ai-on-device/runner/AIRunnerGuidedGeneration.h"
#include "ai-on-device/tests/model/OnDeviceModelTestSupport.h"
#include "ai-on-device/tests/support/StreamCollector.h"
#include "ai-on-device/tests/support/TinyModel.h"
#include "platform/async/ManualRunLoop.h"
#include "platform/local_runtime/ProcessorSupport.h"

namespace VarekAIFoundationModels {
namespace {

using namespace std::chrono_literals;
using VarekAICore::AIGenerationRequest;
using VarekAICore::AIRunner;
using namespace Testing;

// A one-member answer, short enough for the tiny model to finish quickly.
struct Verdict {
    bool ok = false;

    // The member name here and in decode must stay the same, since decode looks the value up by
    // that string.
    static OmbryFoundationModels::GenerationSchema generationSchema() {
        using Schema = OmbryFoundationModels::DynamicGenerationSchema;
        return OmbryFoundationModels::GenerationSchema(
            Schema::object(
                "Verdict", std::nullopt,
                {{"ok", std::nullopt,
                  std::make_shared<const Schema>(Schema::value(Schema::ValueType::boolean)),
                  false}}),
            {});
    }
    static Verdict decode(const OmbryFoundationModels::GeneratedContent& content) {
        return {content.value().at("ok").get<bool>()};
    }
};

// Turns on a loaded machine can be slow: the runs wait this long before failing.
constexpr auto runDeadline = std::chrono::seconds(600);

// Builds a model and a runner around it for each test. The loop is declared first and so destroyed
// last, after the runner and the model.
class AppleOnDeviceModelRuntimeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A skip here, like a failed assertion below, keeps the test body from running, so no test
        // meets a null model or runner.
        if (!OmbryLocalLM::processorSupportsRuntime()) GTEST_SKIP();
        auto system = loadedTinyModel();
        ASSERT_TRUE(system);
        model = std::make_shared<AppleOnDeviceModel>(
            system, VarekAICore::AILocalePolicy({"en", "fr"}), std::nullopt, false);
        runner =
            AIRunner::make(model, {std::chrono::duration_cast<OmbryAsync::Duration>(runDeadline),
                                   std::nullopt,
                                   std::nullopt,
                                   std::nullopt,
                                   std::nullopt,
                                   {}});
    }
    // Few tokens keep a turn short. The conversation is always "c", so turns made here would
    // collide if one were still running, which the cancellation test relies on.
    static AIGenerationRequest shortRequest(std::string prompt, std::int64_t tokens = 8) {
        auto request = promptRequest(std::move(prompt));
        request.maximumResponseTokens = tokens;
        request.conversationID = "c";
        return request;
    }
    // The runner reports a failed turn inside the result instead of throwing, so tests look at
    // result.error().
    VarekAICore::AIGenerationResult generateNow(AIGenerationRequest request) {
        return loop.startAndWait(runner->generate(std::move(request), {}), runDeadline).take();
    }

    OmbryAsync::ManualRunLoop loop;
    std::shared_ptr<AppleOnDeviceModel> model;
    std::shared_ptr<AIRunner> runner;
};

TEST_F(AppleOnDeviceModelRuntimeTest, AOneShotAnswer) {
    const auto result = generateNow(shortRequest("Say hello."));
    // The streamed error is evaluated only when the assertion fails, so it is not touched after a
    // success.
    ASSERT_TRUE(result.response()) << result.error()->code();
    EXPECT_EQ(result.response()->finishReason, VarekAICore::AIFinishReason::stop);
    EXPECT_EQ(result.response()->sessionWasReused, false);
    EXPECT_TRUE(result.receipt.succeeded());
}

TEST_F(AppleOnDeviceModelRuntimeTest, AStreamsDeltasAddUpToTheCompletedText) {
    const auto outcome =
        loop.startAndWait(collect(runner->stream(shortRequest("Say hello.", 16))), runDeadline)
            .take();
    ASSERT_EQ(outcome.error, "");
    // back() below needs at least one event.
    ASSERT_FALSE(outcome.events.empty());
    std::string deltas;
    // Stops before the last event, which is the completion. Writing index + 1 avoids subtracting
    // from an unsigned size.
    for (std::size_t index = 0; index + 1 < outcome.events.size(); ++index) {
        ASSERT_EQ(outcome.events[index].rfind("delta:", 0), 0u) << outcome.events[index];
        // 6 is the length of "delta:", so "delta:lo" adds "lo".
        deltas += outcome.events[index].substr(6);
    }
    EXPECT_EQ(outcome.events.back(), "completed:" + deltas + ":stop");
}

// The test asks for an answer that decodes, not for a particular one: either value of ok passes.
// The limit of 64 tokens leaves room for the whole JSON object, where the usual 8 could cut it
// off.
TEST_F(AppleOnDeviceModelRuntimeTest, AGuidedAnswerDecodedIntoItsType) {
    auto request = shortRequest("Is the sky blue?", 64);
    const auto result =
        loop.startAndWait(generate(*runner, request, OmbryFoundationModels::generating<Verdict>),
                          runDeadline)
            .take();
    ASSERT_TRUE(result.value()) << result.error()->code();
    EXPECT_TRUE(result.receipt.succeeded());
}

TEST_F(AppleOnDeviceModelRuntimeTest, ACancelledStreamFreesTheConversation) {
    // A long limit, so that the turn is still generating when it is cancelled.
    auto stream = runner->stream(shortRequest("Write a long story.", 2048));
    // The turn is running on the runtime's thread before the consumer gives up.
    loop.settle();
    // Without a turn under way, the cancellation below would prove nothing.
    ASSERT_EQ(model->lifetime().activeCount(), 1u);
    stream.cancel();
    // Cancelling only asks the turn to stop. The count is read after the stream has really
    // finished.
    loop.startAndWait(stream.waitUntilFinished(), runDeadline);
    EXPECT_EQ(model->lifetime().activeCount(), 0u);
    // Uses conversation "c" again, so it succeeds only if the cancelled turn has let go of it.
    const auto next = generateNow(shortRequest("Say hello."));
    EXPECT_TRUE(next.response()) << next.error()->code();
}

TEST_F(AppleOnDeviceModelRuntimeTest, AClosedConversationStartsAFreshSession) {
    const auto first = generateNow(shortRequest("Say hello."));
    ASSERT_TRUE(first.response()) << first.error()->code();
    loop.startAndWait(runner->closeConversation(std::string("c")), runDeadline);
    auto again = shortRequest("Say hello.");
    // Replays the first exchange with the answer's exact text, the history a kept session would
    // have matched.
    again.messages = {VarekAICore::AIMessage::user("Say hello."),
                      VarekAICore::AIMessage::assistant(first.response()->text, {}),
                      VarekAICore::AIMessage::user("Again.")};
    const auto second = generateNow(again);
    ASSERT_TRUE(second.response()) << second.error()->code();
    EXPECT_EQ(second.response()->sessionWasReused, false);
    EXPECT_FALSE(model->cache().contains("c"));
}

}  // namespace
}  // namespace VarekAIFoundationModels
