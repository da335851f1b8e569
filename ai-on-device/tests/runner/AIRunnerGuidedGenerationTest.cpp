/*
 * Runs guided generation through an AIRunner and checks that the answer arrives as a decoded
 * NoteSummary or as an error code inside the result. The scripted backend supplies the JSON, the
 * on-device model passes it on, and NoteSummary gives both the schema and the decoding. A model
 * wrapped in another one is refused.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "ai-core/consent/InMemoryAIConsentStore.h"
#include "ai-core/wrappers/AIPolicyCheckedModel.h"
#include "ai-on-device/runner/AIRunnerGuidedGeneration.h"
#include "ai-on-device/tests/model/OnDeviceModelTestSupport.h"
#include "platform/async/ManualRunLoop.h"

namespace VarekAIFoundationModels {
namespace {

using namespace std::chrono_literals;
using VarekAICore::AIRunner;
using VarekAICore::AIRunnerConfiguration;
using namespace Testing;

AIRunnerConfiguration configuration() {
    return AIRunnerConfiguration{10s, std::nullopt, std::nullopt, std::nullopt, std::nullopt, {}};
}

TEST(AIRunnerGuidedGenerationTest, AnOnDeviceModelAnswersWithTheDecodedValue) {
    OmbryAsync::ManualRunLoop loop;
    ScriptedOnDevice onDevice(false);
    // The answer is queued before the run because the backend replies from its script.
    onDevice.backend->addAnswer(R"({"name":"notes","count":2})");
    auto runner = AIRunner::make(onDevice.model, configuration());
    auto result = loop.run(generate(*runner, promptRequest("summarise"),
                                    OmbryFoundationModels::generating<NoteSummary>));
    // The streamed message is evaluated only when the assertion fails, so error() is not
    // dereferenced on success.
    ASSERT_TRUE(result.value()) << result.error()->code();
    EXPECT_EQ(result.value()->name, "notes");
    EXPECT_EQ(result.value()->count, 2);
    EXPECT_EQ(result.receipt.outcome, VarekAICore::AIExecutionOutcome::generated());

    // An answer the type refuses becomes the fallback with its receipt.
    onDevice.backend->addAnswer(R"({"name":"notes","count":"two"})");
    // The same runner and model are used again. Here "count" is a string, so decode throws, and
    // the runner reports that inside the result instead of letting the exception out of loop.run.
    result = loop.run(generate(*runner, promptRequest("summarise"),
                               OmbryFoundationModels::generating<NoteSummary>));
    ASSERT_TRUE(result.error());
    EXPECT_EQ(result.error()->code(), "invalid-output");
}

TEST(AIRunnerGuidedGenerationTest, AWrappedModelIsNotLookedThrough) {
    OmbryAsync::ManualRunLoop loop;
    ScriptedOnDevice onDevice(false);
    onDevice.backend->addAnswer(R"({"name":"notes","count":2})");
    // The wrapper holds a model that could answer, yet generate looks only at the model the runner
    // was given. Callers that wrap an on-device model lose guided generation.
    auto wrapped = std::make_shared<VarekAICore::AIPolicyCheckedModel>(
        onDevice.model, testFeature(), std::make_shared<VarekAICore::InMemoryAIConsentStore>());
    auto runner = AIRunner::make(wrapped, configuration());
    const auto result = loop.run(generate(*runner, promptRequest("summarise"),
                                          OmbryFoundationModels::generating<NoteSummary>));
    ASSERT_TRUE(result.error());
    EXPECT_EQ(result.error()->code(), "provider.unsupported-capability");
    // The refusal comes before anything is sent, so the answer queued above is left unused.
    EXPECT_TRUE(onDevice.backend->requests().empty());
}

}  // namespace
}  // namespace VarekAIFoundationModels
