/*
 * Checks what a text model gets from the base contract when it does not supply its own version,
 * above all the stream built on top of generate. Each stream test installs a scripted generate,
 * drains the stream on the fixture's run loop and compares the event kinds and the failure code.
 * The cancellation test uses a virtual clock, so an answer that is an hour away costs no real
 * time.
 */
#include "ai-core/tests/support/AITestSupport.h"
#include "platform/async/VirtualClock.h"

using namespace VarekAICore;
using namespace VarekAICore::Testing;
using OmbryAsync::Awaitable;

namespace {

// Reduces events to their raw kind names, so that a whole sequence can be compared at once and
// prints readably on a mismatch.
std::vector<std::string> kinds(const std::vector<AITextStreamEvent>& events) {
    std::vector<std::string> out;
    for (const auto& event : events) out.push_back(event.kind.rawValue);
    return out;
}

class AITextModelTest : public AsyncTest {
  protected:
    std::shared_ptr<ScriptedTextModel> model = std::make_shared<ScriptedTextModel>();

    // Reads one stream to its end, then waits until the producing side has finished too, so no
    // work from one case runs on into the next. The failure pointer must not be null: it is
    // written on every call, and is set to empty text after a clean end.
    std::vector<AITextStreamEvent> streamOnce(std::string* failure) {
        auto stream = model->stream(promptRequest());
        Drained drained = loop.run(drain(stream));
        loop.run(stream.waitUntilFinished());
        *failure = drained.failure;
        return drained.events;
    }
};

// The response is a by-value parameter, so it lives in the coroutine's own frame. The lambda that
// calls this can stay an ordinary function, and the coroutine never refers back to the lambda's
// captures.
Awaitable<AIModelResponse> answer(AIModelResponse response) {
    co_return response;
}

}  // namespace

TEST_F(AITextModelTest, DefaultsOfTheContract) {
    model->descriptorValue = AIProviderDescriptor::appleOnDevice({});
    AIModelCapabilities capabilities = model->capabilities();
    EXPECT_EQ(capabilities.provider, AIProviderID::appleOnDevice);
    EXPECT_FALSE(capabilities.modelIdentifier);
    EXPECT_FALSE(capabilities.protocolName);
    EXPECT_TRUE(capabilities.adapter.empty() && capabilities.runtime.empty());

    // Leaves contextSize and closeConversation alone, so the calls below reach the inherited
    // versions. The scripted model is not used for them, as it might bring its own.
    struct Bare : AITextModel {
        AIProviderDescriptor descriptor() const override {
            return AIProviderDescriptor::appleOnDevice({});
        }
        bool streamsIncrementally() const override { return false; }
        Awaitable<AIAvailability> availability(icu::Locale) override {
            co_return AIAvailability::available();
        }
        Awaitable<AIModelResponse> generate(AIGenerationRequest) override {
            co_return AIModelResponse{};
        }
    };
    auto bare = std::make_shared<Bare>();
    EXPECT_EQ(loop.run(bare->contextSize()), std::nullopt);
    loop.run(bare->closeConversation(std::nullopt));
    // The keyed warm-up is the plain one, whatever the key.
    for (auto key : {std::optional<std::string>(), std::optional<std::string>("c1")})
        loop.run(model->prewarm(std::nullopt, icu::Locale("en"), key));
    // Both calls, without a key and with "c1", must have arrived at the counted warm-up.
    EXPECT_EQ(model->prewarmCalls.load(), 2);
}

TEST_F(AITextModelTest, DefaultStreamEvents) {
    AIToolCall call{"c1", "tool", {}};
    auto withCalls = response("answer");
    withCalls.toolCalls = {call};
    struct Case {
        std::string label;
        AIModelResponse given;
        std::vector<std::string> kinds;
        std::string failure;
    };
    // Tool calls come before the text, and completed comes last. An answer cut off by length still
    // delivers its text, but then ends in "output-truncated" with no completed event.
    const Case cases[] = {
        {"plain", response("answer"), {"delta", "completed"}, ""},
        {"tool calls first", withCalls, {"tool-calls", "delta", "completed"}, ""},
        // The empty delta is yielded, and the stream drops it as it drops every empty delta.
        {"empty text", response(""), {"completed"}, ""},
        {"length", response("cut", AIFinishReason::length), {"delta"}, "output-truncated"},
    };
    for (const auto& c : cases) {
        model->onGenerate = [given = c.given](AIGenerationRequest) { return answer(given); };
        std::string failure;
        auto events = streamOnce(&failure);
        EXPECT_EQ(kinds(events), c.kinds) << c.label;
        EXPECT_EQ(failure, c.failure) << c.label;
        // Only a clean run ends in a completed event. Without this condition the length row would
        // read a completed response out of a delta.
        if (c.failure.empty()) {
            EXPECT_EQ(*events.back().completedResponse(), c.given) << c.label;
        }
    }
}

TEST_F(AITextModelTest, DefaultStreamPassesGenerateErrorsWithNoEventBefore) {
    // The unreachable co_return is what makes this lambda a coroutine. Without it the error would
    // be thrown by the call itself and not while the result is awaited.
    model->onGenerate = [](AIGenerationRequest) -> Awaitable<AIModelResponse> {
        throw AIError::provider(AIProviderErrorCategory::server);
        co_return AIModelResponse{};
    };
    std::string failure;
    EXPECT_TRUE(streamOnce(&failure).empty());
    EXPECT_EQ(failure, "provider.server");

    // An exception that is not an AIError has no category of its own and surfaces as
    // "provider.unknown".
    model->onGenerate = [](AIGenerationRequest) -> Awaitable<AIModelResponse> {
        throw std::runtime_error("foreign");
        co_return AIModelResponse{};
    };
    EXPECT_TRUE(streamOnce(&failure).empty());
    EXPECT_EQ(failure, "provider.unknown");
}

TEST_F(AITextModelTest, DroppingTheStreamCancelsGenerate) {
    // The clock is never advanced, so the answer cannot arrive by itself; cancellation is the only
    // way for generate to end.
    OmbryAsync::VirtualClock clock;
    model->onGenerate = answerAfter(clock, std::chrono::hours(1), response("late"));
    auto stream = model->stream(promptRequest());
    {
        auto iterator = stream.makeIterator();
        auto reader = loop.start(iterator.next());
        // One sleeper proves that generate has started and is suspended. Cancelling before that
        // point would test nothing.
        EXPECT_EQ(clock.sleeperCount(), 1u);
        reader.task.cancel();
        loop.settle();
        EXPECT_EQ(failureCode([&] { reader.take(); }), "cancelled");
    }
    // The iterator is gone by now. The producer must still finish, and no sleeper may be left
    // behind on the clock.
    loop.run(stream.waitUntilFinished());
    EXPECT_EQ(clock.sleeperCount(), 0u);
}
