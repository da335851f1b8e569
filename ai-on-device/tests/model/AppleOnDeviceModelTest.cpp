/*
 * Runs whole turns of the on-device model against a scripted backend and checks what the caller
 * gets, what the backend was sent and what stays in the cache. Answers are queued on the backend
 * before the turns that use them. The run loop is driven by hand, so a test can stop while a turn
 * is held, act on it, and then let it go on. That is how busy conversations, closing, cancelling
 * and prewarming are tested without timing.
 */
#include <gtest/gtest.h>

#include "ai-on-device/support/AppleModelSupport.h"
#include "ai-on-device/tests/model/OnDeviceModelTestSupport.h"
#include "ai-on-device/tests/support/OnDeviceTestSupport.h"
#include "ai-on-device/tests/support/StreamCollector.h"
#include "ai-on-device/tools/ToolCallIntercepted.h"
#include "platform/async/ManualRunLoop.h"
#include "platform/foundation_models/SystemVersion.h"

namespace VarekAIFoundationModels {
namespace {

using OmbryFoundationModels::ScriptedLanguageModelBackend;
using OmbryFoundationModels::SystemVersion;
using VarekAICore::AICapability;
using VarekAICore::AICapabilitySupport;
using VarekAICore::AIGenerationRequest;
using VarekAICore::AIMessage;
using VarekAICore::AIModelResponse;
using namespace Testing;

// The turn waits on the hold before it answers, so the test decides when it ends. The caller keeps
// its own pointer to resolve it.
ScriptedLanguageModelBackend::Turn heldTurn(std::shared_ptr<OmbryAsync::OneShot<bool>> hold,
                                            std::string text = "late") {
    ScriptedLanguageModelBackend::Turn turn;
    turn.text = std::move(text);
    turn.hold = std::move(hold);
    return turn;
}

struct AppleOnDeviceModelTest : ::testing::Test {
    OmbryAsync::ManualRunLoop loop;

    static AIGenerationRequest inConversation(AIGenerationRequest request, std::string id) {
        request.conversationID = std::move(id);
        return request;
    }
    // generate() is called inside the lambda, so a refusal is caught whether it is thrown by the
    // call itself or by the task as it runs.
    std::string failure(const std::shared_ptr<AppleOnDeviceModel>& model,
                        AIGenerationRequest request) {
        return failureCode([&] { loop.run(model->generate(std::move(request))); });
    }
};

TEST_F(AppleOnDeviceModelTest, DescribesItselfAndItsCapabilities) {
    ScriptedOnDevice off(false), on(true);
    EXPECT_EQ(off.model->capabilities().adapterSupport(AICapability::sessionReuse),
              AICapabilitySupport::unsupported);
    EXPECT_EQ(on.model->capabilities().adapterSupport(AICapability::sessionReuse),
              AICapabilitySupport::supported);
    auto offMap = off.model->capabilities().adapter;
    auto onMap = on.model->capabilities().adapter;
    EXPECT_EQ(offMap.size(), 15u);
    // With session reuse taken out, both maps must be equal: the reuse switch may change that one
    // capability and no other.
    offMap.erase(AICapability::sessionReuse);
    onMap.erase(AICapability::sessionReuse);
    EXPECT_EQ(offMap, onMap);
    // Unknown is kept apart from unsupported: the adapter makes no claim either way.
    EXPECT_EQ(off.model->capabilities().adapterSupport(AICapability::physicalCacheObservation),
              AICapabilitySupport::unknown);
    EXPECT_EQ(off.model->capabilities().protocolName, "apple-foundation-models");
    EXPECT_TRUE(off.model->streamsIncrementally());

    const auto descriptor = off.model->descriptor();
    EXPECT_EQ(descriptor.id, VarekAICore::AIProviderID::appleOnDevice);
    EXPECT_EQ(descriptor.permittedDataClasses.size(), 9u);
    EXPECT_FALSE(descriptor.permittedDataClasses.contains(VarekAICore::AIDataClass::image));
    // An empty set means that no data class is permitted. It must not be taken for "not given",
    // which would bring back the nine defaults.
    const AppleOnDeviceModel none(
        std::make_shared<OmbryFoundationModels::SystemLanguageModel>(off.backend),
        VarekAICore::AILocalePolicy({"en"}), std::set<VarekAICore::AIDataClass>{}, false);
    EXPECT_TRUE(none.descriptor().permittedDataClasses.empty());
}

// The size the backend reports is passed on, 0 becomes no value, and under 26.3.9 the answer is
// 4096 whatever the backend says, which is still 0 at that point.
TEST_F(AppleOnDeviceModelTest, ContextSizeAndFactoryFollowTheSystemVersion) {
    ScriptedOnDevice onDevice(false);
    onDevice.backend->setContextSize(9000);
    EXPECT_EQ(loop.run(onDevice.model->contextSize()), 9000);
    onDevice.backend->setContextSize(0);
    EXPECT_EQ(loop.run(onDevice.model->contextSize()), std::nullopt);
    {
        // The override lasts until the closing brace, so the version is back to normal for the
        // steps after it.
        const SystemVersion::Override older({26, 3, 9});
        EXPECT_EQ(loop.run(onDevice.model->contextSize()), 4096);
    }
    const VarekAICore::AILocalePolicy policy({"en"});
    {
        const SystemVersion::Override older({25, 9, 0});
        // The factory returns its refusal as a value in the variant and does not throw.
        const auto refused =
            AppleModelSupport::makeOnDeviceModel(AppleModelUseCase::general, policy);
        ASSERT_TRUE(std::holds_alternative<VarekAICore::AIError>(refused));
        EXPECT_EQ(std::get<VarekAICore::AIError>(refused).code(), "unavailable.os-too-old");
    }
    const auto made =
        AppleModelSupport::makeOnDeviceModel(AppleModelUseCase("Content-Tagging"), policy);
    ASSERT_TRUE(std::holds_alternative<std::shared_ptr<VarekAICore::AITextModel>>(made));
    // The factory hands out the general model interface; the cast is needed to read the reuse
    // setting, which it turns on without being asked.
    const auto model = std::dynamic_pointer_cast<AppleOnDeviceModel>(
        std::get<std::shared_ptr<VarekAICore::AITextModel>>(made));
    ASSERT_TRUE(model);
    EXPECT_TRUE(model->reusesSession());
}

// Runs the same two turns with reuse off and on. The answers and what the model has seen must not
// differ, only where the session comes from.
TEST_F(AppleOnDeviceModelTest, TurnsReuseTheSessionOnlyWhenReuseIsOn) {
    for (const bool reuse : {false, true}) {
        ScriptedOnDevice onDevice(reuse);
        onDevice.backend->addAnswer("first");
        onDevice.backend->addAnswer("second");
        const auto first = loop.run(onDevice.model->generate(promptRequest("one")));
        EXPECT_EQ(first.text, "first");
        EXPECT_EQ(first.sessionWasReused, false);
        EXPECT_EQ(onDevice.model->cache().contains("default"), reuse);
        // The caller sends the full history each time. With reuse on, it has to repeat the answer
        // "first" exactly to match the cached session; with reuse off, it is replayed into a new
        // one.
        const auto second = loop.run(onDevice.model->generate(requestOf(
            {AIMessage::user("one"), AIMessage::assistant("first", {}), AIMessage::user("two")})));
        EXPECT_EQ(second.sessionWasReused, reuse);
        // Either way the model has seen the first exchange before the second prompt.
        const auto requests = onDevice.backend->requests();
        ASSERT_EQ(requests.size(), 2u);
        // Just the new prompt is sent; the earlier exchange arrives as history and must not be
        // repeated in it.
        EXPECT_EQ(requests[1].prompt, "two");
        std::vector<std::string> seen;
        // Instructions are skipped, as the comparison is about the exchange alone.
        for (const auto& entry : requests[1].history.entries)
            if (entry.kind != OmbryFoundationModels::TranscriptEntry::Kind::instructions)
                seen.push_back(entry.text);
        EXPECT_EQ(seen, (std::vector<std::string>{"one", "first"})) << reuse;
    }
}

TEST_F(AppleOnDeviceModelTest, ASecondTurnOfABusyConversationIsRefused) {
    ScriptedOnDevice onDevice(true);
    auto hold = OmbryAsync::OneShot<bool>::make();
    onDevice.backend->addTurn(heldTurn(hold));
    // Returns once the turn is waiting on its hold, so conversation "c" is now busy.
    auto running = loop.start(onDevice.model->generate(inConversation(promptRequest("a"), "c")));
    EXPECT_FALSE(running.isDone());
    EXPECT_EQ(failure(onDevice.model, inConversation(promptRequest("b"), "c")), "busy");
    // Queued after the refusal, and taken by conversation "d" while "c" is still held: turns
    // exclude each other per conversation, not per model.
    onDevice.backend->addAnswer("other");
    EXPECT_EQ(loop.run(onDevice.model->generate(inConversation(promptRequest("b"), "d"))).text,
              "other");
    // Resolving only releases the hold. The turn goes on when the loop is next driven.
    hold->resolve(true);
    loop.settle();
    EXPECT_EQ(running.take().text, "late");
}

TEST_F(AppleOnDeviceModelTest, ClosingCancelsTheTurnAndForgetsTheSession) {
    ScriptedOnDevice onDevice(true);
    onDevice.backend->addAnswer("cached");
    // Leaves a session in "default", so that closing without an id has something to remove further
    // down.
    loop.run(onDevice.model->generate(promptRequest("a")));
    ASSERT_TRUE(onDevice.model->cache().contains("default"));

    auto hold = OmbryAsync::OneShot<bool>::make();
    onDevice.backend->addTurn(heldTurn(hold));
    auto running = loop.start(onDevice.model->generate(inConversation(promptRequest("x"), "c")));
    // Two overlapping closes: both end once the turn has ended.
    auto firstClose = loop.start(onDevice.model->closeConversation(std::string("c")));
    // Starts while the turn is still held. The hold is never resolved in this test, so it is the
    // cancellation by the close that ends the turn.
    auto secondClose = loop.start(onDevice.model->closeConversation(std::string("c")));
    loop.settle();
    EXPECT_TRUE(firstClose.isDone());
    EXPECT_TRUE(secondClose.isDone());
    ASSERT_TRUE(running.isDone());
    // The caller of the closed turn gets an error, not a partial answer.
    EXPECT_EQ(failureCode([&] { running.take(); }), "cancelled");
    EXPECT_EQ(onDevice.model->lifetime().activeCount(), 0u);

    // No id closes "default", the conversation of requests without one.
    loop.run(onDevice.model->closeConversation(std::nullopt));
    EXPECT_FALSE(onDevice.model->cache().contains("default"));
    onDevice.backend->addAnswer("fresh");
    // The history repeats the cached answer word for word and would have matched, so the close is
    // what makes this session a new one.
    const auto fresh = loop.run(onDevice.model->generate(requestOf(
        {AIMessage::user("a"), AIMessage::assistant("cached", {}), AIMessage::user("b")})));
    EXPECT_EQ(fresh.sessionWasReused, false);
}

// Closing must not report completion while the platform may still be working. Here the held turn
// goes on despite the cancellation, and the close has to wait for it.
TEST_F(AppleOnDeviceModelTest, ClosingWaitsForATurnThatIgnoresCancellation) {
    ScriptedOnDevice onDevice(true);
    auto hold = OmbryAsync::OneShot<bool>::make();
    auto late = heldTurn(hold);
    late.holdIgnoresCancellation = true;
    onDevice.backend->addTurn(late);
    auto running = loop.start(onDevice.model->generate(promptRequest("a")));
    auto closing = loop.start(onDevice.model->closeConversation(std::nullopt));
    loop.settle();
    EXPECT_FALSE(closing.isDone());
    EXPECT_FALSE(running.isDone());
    // A conversation that is being closed still counts as busy, so no new turn can slip in before
    // the old one has ended.
    EXPECT_EQ(failure(onDevice.model, promptRequest("b")), "busy");
    hold->resolve(true);
    loop.settle();
    EXPECT_TRUE(closing.isDone());
    // The platform answered, but the turn was cancelled: nothing is kept.
    ASSERT_TRUE(running.isDone());
    EXPECT_EQ(failureCode([&] { running.take(); }), "cancelled");
    EXPECT_FALSE(onDevice.model->cache().contains("default"));
}

TEST_F(AppleOnDeviceModelTest, ACancelledTurnStoresNothing) {
    ScriptedOnDevice onDevice(true);
    auto hold = OmbryAsync::OneShot<bool>::make();
    onDevice.backend->addTurn(heldTurn(hold));
    // Cancels the caller's own task, where the tests above go through closeConversation. Both must
    // end in "cancelled" with nothing cached.
    auto running = loop.start(onDevice.model->generate(promptRequest("a")));
    running.task.cancel();
    loop.settle();
    ASSERT_TRUE(running.isDone());
    EXPECT_EQ(failureCode([&] { running.take(); }), "cancelled");
    EXPECT_FALSE(onDevice.model->cache().contains("default"));
}

TEST_F(AppleOnDeviceModelTest, StreamsDeltasAndOneCompletion) {
    ScriptedOnDevice onDevice(true);
    ScriptedLanguageModelBackend::Turn turn;
    // Snapshots hold the whole text so far, while deltas hold what is new: going from "Hel" to
    // "Hello" gives "lo". The completion carries the last snapshot in full.
    turn.snapshots = {"Hel", "Hello", "Hello again"};
    onDevice.backend->addTurn(turn);
    const auto outcome = loop.run(collect(onDevice.model->stream(promptRequest("hi"))));
    EXPECT_EQ(outcome.events, (std::vector<std::string>{"delta:Hel", "delta:lo", "delta: again",
                                                        "completed:Hello again:stop"}));
    // A streamed turn is checked in like a one-shot turn.
    EXPECT_TRUE(onDevice.model->cache().contains("default"));

    // The completion tells whether the cached session served the turn.
    turn.snapshots = {"again"};
    onDevice.backend->addTurn(turn);
    // The history must repeat the completed text "Hello again", not a delta, to match the cached
    // session.
    const auto next = loop.run(
        onDevice.model
            ->stream(requestOf({AIMessage::user("hi"), AIMessage::assistant("Hello again", {}),
                                AIMessage::user("more")}))
            .finalResponse());
    EXPECT_EQ(next.text, "again");
    EXPECT_EQ(next.sessionWasReused, true);

    // Refusals end the stream.
    auto hot = promptRequest("hi");
    // Above the limit of 2. The refusal reaches the consumer as the stream's error, after stream()
    // itself has returned.
    hot.temperature = 3;
    EXPECT_EQ(loop.run(collect(onDevice.model->stream(hot))).error, "provider.bad-request");
}

// The model does not run the tool. It ends the turn with the call for the caller to carry out, and
// the session is not kept, so the turn that brings the result cannot find one in the cache.
TEST_F(AppleOnDeviceModelTest, HandedBackToolCallsFinishTheTurnUncached) {
    ScriptedOnDevice onDevice(true);
    ScriptedLanguageModelBackend::Turn turn;
    turn.toolCalls = {{"read_note", R"({"path":"a.txt"})"}};
    onDevice.backend->addTurn(turn);
    auto request = promptRequest("read it");
    request.tools = {noteTool()};
    const auto response = loop.run(onDevice.model->generate(request));
    EXPECT_EQ(response.finishReason, VarekAICore::AIFinishReason::toolCalls);
    ASSERT_EQ(response.toolCalls.size(), 1u);
    EXPECT_EQ(response.toolCalls[0].name, "read_note");
    EXPECT_FALSE(onDevice.model->cache().contains("default"));
}

// Prewarming is a hint: when it cannot help, it returns without an error and leaves the cache as
// it was.
TEST_F(AppleOnDeviceModelTest, PrewarmingFollowsItsRules) {
    const icu::Locale english("en", "US");
    ScriptedOnDevice off(false);
    // With reuse off, a prewarmed session could never be picked up, so none is made.
    loop.run(off.model->prewarm(std::string("inst"), english));
    EXPECT_TRUE(off.backend->prewarmedInstructions().empty());

    ScriptedOnDevice onDevice(true);
    // An unsupported locale, which a turn would refuse, is passed over here without an error.
    loop.run(onDevice.model->prewarm(std::string("inst"), icu::Locale("de", "DE")));
    EXPECT_FALSE(onDevice.model->cache().contains("default"));
    loop.run(onDevice.model->prewarm(std::string("inst"), english));
    // "default" already holds a session, so this call does nothing, even though its instructions
    // differ. The count stays at 1.
    loop.run(onDevice.model->prewarm(std::string("other"), english));
    EXPECT_EQ(onDevice.backend->prewarmedInstructions().size(), 1u);
    ASSERT_TRUE(onDevice.model->cache().contains("default"));

    // Other effective instructions: the prewarmed session does not serve the turn.
    onDevice.backend->addAnswer("warm");
    // The system message joins the instructions, so the effective text is no longer just "inst"
    // and the prewarmed session does not fit.
    const auto warm = loop.run(onDevice.model->generate(
        requestOf({AIMessage::system("ignored twice"), AIMessage::user("q")}, "inst")));
    EXPECT_EQ(warm.sessionWasReused, false);
    // Cleared because prewarming skips a conversation that already has a cached session.
    onDevice.model->cache().remove("default");
    // The same instructions and an empty history: it does.
    loop.run(onDevice.model->prewarm(std::string("inst"), english));
    onDevice.backend->addAnswer("warm");
    const auto taken =
        loop.run(onDevice.model->generate(requestOf({AIMessage::user("q")}, "inst")));
    EXPECT_EQ(taken.sessionWasReused, true);

    // Refused quietly while a turn of the conversation runs.
    auto hold = OmbryAsync::OneShot<bool>::make();
    onDevice.backend->addTurn(heldTurn(hold));
    auto running = loop.start(onDevice.model->generate(inConversation(promptRequest("a"), "busy")));
    auto warming = loop.start(onDevice.model->prewarm(std::nullopt, english, std::string("busy")));
    // Done without driving the loop any further: it gives up at once instead of waiting for the
    // turn.
    EXPECT_TRUE(warming.isDone());
    EXPECT_NO_THROW(warming.take());
    // The two calls that took effect, both with "inst". The one for the busy conversation adds
    // none.
    EXPECT_EQ(onDevice.backend->prewarmedInstructions().size(), 2u);
    hold->resolve(true);
    loop.settle();
}

// The target type's schema takes the place of the request's tools and response format, while
// options such as temperature are still passed on.
TEST_F(AppleOnDeviceModelTest, GuidedGenerationDecodesAndIgnoresToolsAndFormat) {
    ScriptedOnDevice onDevice(true);
    onDevice.backend->addAnswer(R"({"name":"notes","count":3})");
    auto request = promptRequest("summarise");
    request.tools = {noteTool()};
    request.responseFormat.emplace("other", VarekAICore::AIJSONSchema::string());
    request.temperature = 0.5;
    const auto [response, summary] =
        loop.run(onDevice.model->generate(request, OmbryFoundationModels::generating<NoteSummary>));
    EXPECT_EQ(summary.name, "notes");
    EXPECT_EQ(summary.count, 3);
    // Written from the parsed content and not copied from the answer, so count comes before name
    // although the backend sent them the other way round.
    EXPECT_EQ(response.text, R"({"count":3,"name":"notes"})");
    EXPECT_EQ(response.finishReason, VarekAICore::AIFinishReason::stop);
    EXPECT_TRUE(response.toolCalls.empty());
    EXPECT_EQ(response.sessionWasReused, false);
    const auto sent = onDevice.backend->requests().back();
    EXPECT_TRUE(sent.tools.empty());
    ASSERT_TRUE(sent.schema);
    EXPECT_EQ(sent.options.temperature, 0.5);
    // Cacheable: no response format once it is removed.
    EXPECT_TRUE(onDevice.model->cache().contains("default"));

    // The count is missing, so the answer does not decode and the turn fails instead of returning
    // a half-filled value.
    onDevice.backend->addAnswer(R"({"name":"notes"})");
    EXPECT_EQ(failureCode([&] {
                  loop.run(onDevice.model->generate(
                      promptRequest("again"), OmbryFoundationModels::generating<NoteSummary>));
              }),
              "invalid-output");
}

}  // namespace
}  // namespace VarekAIFoundationModels
