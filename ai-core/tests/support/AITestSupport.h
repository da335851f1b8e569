/*
 * Holds what the tests share: turning a thrown error into a comparable string, building requests
 * and responses, draining a stream into a plain record, and a model that answers through
 * callbacks. The fixture owns a manual run loop on which a test starts coroutines, settles them
 * and takes their results. Scripted delays sleep on a clock the test passes in, so the test
 * decides when an answer is due.
 */
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "ai-core/errors/AIError.h"
#include "ai-core/gate/AIToolGateError.h"
#include "ai-core/model/AIGenerationRequest.h"
#include "ai-core/model/AITextModel.h"
#include "platform/async/Async.h"
#include "platform/async/Clock.h"
#include "platform/async/ManualRunLoop.h"
#include "platform/async/Task.h"

namespace VarekAICore::Testing {

// The code of the AIError or AIToolGateError the body throws; "no error" when it returns, "other"
// for anything else.
template <typename Body>
std::string failureCode(Body&& body) {
    try {
        body();
    } catch (const AIError& error) {
        return error.code();
    } catch (const AIToolGateError& error) {
        return error.rawValue();
    } catch (const OmbryAsync::CancellationError&) {
        // A bare cancellation gets a string of its own, which keeps it apart from an AIError whose
        // code is "cancelled".
        return "task-cancellation";
    } catch (...) {
        return "other";
    }
    return "no error";
}

inline AIFeatureID feature(const char* raw = "test.feature") {
    // Dereferenced without a check, so raw must pass validation.
    return *AIFeatureID::validating(raw);
}

inline AIGenerationRequest promptRequest(std::string prompt = "hello") {
    // Feature and locale are fixed, so two requests from this helper differ only in their prompt.
    return AIGenerationRequest::prompt(feature(), std::nullopt, std::move(prompt),
                                       icu::Locale("en", "US"));
}

inline AIModelResponse response(std::string text,
                                std::optional<AIFinishReason> finish = AIFinishReason::stop) {
    // Fields not set below keep their defaults; passing nullopt as finish gives a response without
    // a finish reason.
    AIModelResponse made;
    made.text = std::move(text);
    made.finishReason = std::move(finish);
    return made;
}

// Everything a stream delivered, and the code of the error that ended it ("" when none did).
struct Drained {
    std::vector<AITextStreamEvent> events;
    std::string failure;
};

inline OmbryAsync::Awaitable<Drained> drain(AITextStream stream) {
    Drained out;
    // Declared outside the loop because releasing an iterator cancels the producer; it has to live
    // until the last event has been read.
    auto iterator = stream.makeIterator();
    // An AIError becomes part of the result and the events read before it are kept. Any other
    // exception leaves drain() and reaches whoever awaits it.
    try {
        for (;;) {
            auto reading = iterator.next();
            auto event = co_await std::move(reading);
            // An empty optional is the regular end of the stream and leaves failure empty.
            if (!event) break;
            out.events.push_back(std::move(*event));
        }
    } catch (const AIError& error) {
        out.failure = error.code();
    }
    co_return out;
}

// A producer that yields the given events and returns.
inline AITextStream::Producer yielding(std::vector<AITextStreamEvent> events) {
    // Nothing suspends between the yields, so on a single-threaded loop they all land in the
    // buffer before a reader gets its turn. The events stay in the lambda object, which must
    // outlive the coroutine.
    return [events](AITextStreamContinuation continuation) -> OmbryAsync::Awaitable<void> {
        for (const auto& event : events) continuation.yield(event);
        co_return;
    };
}

// A text model written for tests: it answers from a script and counts what it was asked.
class ScriptedTextModel : public AITextModel {
  public:
    using Generate = std::function<OmbryAsync::Awaitable<AIModelResponse>(AIGenerationRequest)>;
    using Stream = std::function<AITextStream(AIGenerationRequest)>;

    AIProviderDescriptor descriptorValue =
        AIProviderDescriptor::appleOnDevice({AIDataClass::userText});
    bool incremental = false;
    AIAvailability availabilityValue = AIAvailability::available();
    std::optional<std::int64_t> contextSizeValue;
    // Has to be set before generate() is used, because calling an empty std::function throws
    // std::bad_function_call.
    Generate onGenerate;
    // May stay empty, in which case stream() falls back to the base class.
    Stream onStream;

    std::atomic<int> generateCalls{0};
    std::atomic<int> availabilityCalls{0};
    std::atomic<int> prewarmCalls{0};

    AIProviderDescriptor descriptor() const override { return descriptorValue; }
    bool streamsIncrementally() const override { return incremental; }
    OmbryAsync::Awaitable<AIAvailability> availability(icu::Locale) override {
        ++availabilityCalls;
        co_return availabilityValue;
    }
    OmbryAsync::Awaitable<std::optional<std::int64_t>> contextSize() override {
        co_return contextSizeValue;
    }
    OmbryAsync::Awaitable<AIModelResponse> generate(AIGenerationRequest request) override {
        // Counted before the callback runs, so an answer that fails is counted as well.
        ++generateCalls;
        auto answering = onGenerate(std::move(request));
        co_return co_await std::move(answering);
    }
    AITextStream stream(AIGenerationRequest request) override {
        if (onStream) return onStream(std::move(request));
        return AITextModel::stream(std::move(request));
    }
    using AITextModel::prewarm;
    // Without the using declaration above, this override would hide the base class's other prewarm
    // overloads.
    OmbryAsync::Awaitable<void> prewarm(std::optional<std::string>, icu::Locale) override {
        ++prewarmCalls;
        co_return;
    }
};

// Answers with the response after a delay on the clock.
inline ScriptedTextModel::Generate answerAfter(OmbryAsync::Clock& clock, OmbryAsync::Duration delay,
                                               AIModelResponse answer) {
    return [&clock, delay, answer](AIGenerationRequest) -> OmbryAsync::Awaitable<AIModelResponse> {
        // Delay and answer become parameters, so they live in the coroutine's frame even if the
        // returned function is destroyed during the sleep. The clock is held by reference and must
        // outlive that sleep.
        return [](OmbryAsync::Clock& clock, OmbryAsync::Duration delay,
                  AIModelResponse answer) -> OmbryAsync::Awaitable<AIModelResponse> {
            auto sleeping = clock.sleepFor(delay);
            co_await std::move(sleeping);
            co_return answer;
        }(clock, delay, answer);
    };
}

// A run loop for one test that also checks no task is left running at its end.
class AsyncTest : public ::testing::Test {
  protected:
    void TearDown() override {
        // Lets work that is already due finish before tasks are counted. It does not move a test's
        // virtual clock, so a task still asleep there fails the check below.
        loop.settle();
        EXPECT_EQ(OmbryAsync::liveTaskCount(), 0u) << "a task was left behind";
    }
    OmbryAsync::ManualRunLoop loop;
};

}  // namespace VarekAICore::Testing
