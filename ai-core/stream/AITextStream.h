#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "ai-core/errors/AIError.h"
#include "ai-core/runtime/AILocked.h"
#include "ai-core/stream/AITextStreamEvent.h"
#include "platform/async/BoundedChannel.h"
#include "platform/async/Clock.h"
#include "platform/async/Task.h"

namespace VarekAICore {

class AITextStream;

// The writing end of a text stream, handed to its producer; copies share everything.
// Every event passes the stream's rules under its state lock: at most one completion and nothing
// after it, empty deltas dropped, a cap on the total delta text and on a completion's text, a
// bounded buffer that fails the stream instead of waiting for the consumer.
class AITextStreamContinuation final {
  public:
    // Never fails; a broken rule fails the stream, which the consumer sees after the buffered
    // events.
    void yield(AITextStreamEvent event) const;
    // Keeps an upstream stream alive with this one and makes waitUntilFinished wait for it.
    void addDependency(AITextStream upstream) const;
    // Fails with the recorded failure, or provider "response-too-large" when the buffer is full or
    // the text is over the cap; changes nothing.
    void checkCapacity(std::string_view finalText) const;
    // Records the normalised failure and ends the stream with it, unless it has completed.
    void fail(std::exception_ptr error) const;
    void fail(const AIError& error) const { fail(std::make_exception_ptr(error)); }
    std::optional<AIError> recordedFailure() const;

    struct Shared;

  private:
    friend class AITextStream;
    AITextStreamContinuation() = default;
    explicit AITextStreamContinuation(std::shared_ptr<Shared> shared)
        : shared_(std::move(shared)) {}
    std::shared_ptr<Shared> shared_;
};

// A bounded stream of AITextStreamEvent values made together with its producer, which runs in a
// task the stream owns. The consumer sees every failure as an AIError, nothing after the first
// completion, and an error when the stream ends without one. Releasing an iterator, cancelling a
// waiting consumer or ending the channel cancels the producer.
class AITextStream final {
  public:
    using Producer = std::function<OmbryAsync::Awaitable<void>(AITextStreamContinuation)>;
    // Runs before a failing producer task ends the stream, with the error that will end it.
    using FailureHook = std::function<OmbryAsync::Awaitable<void>(AIError)>;

    static constexpr std::int64_t standardBufferedEvents = 256;
    static constexpr std::int64_t standardTextBytes = 16'777'216;

    // Starts the producer at once, on a new task of the default executor.
    AITextStream(std::int64_t maximumBufferedEvents, std::int64_t maximumTextBytes,
                 Producer producer, FailureHook failureHook = {});
    // A stream with the standard limits.
    explicit AITextStream(Producer producer)
        : AITextStream(standardBufferedEvents, standardTextBytes, std::move(producer)) {}
    static AITextStream failing(AIError error);

    // One consumer's position. Copies share one release token: when the last copy is gone, the
    // producer is cancelled.
    class Iterator final {
      public:
        // The next event, or nothing at the end; fails with an AIError.
        OmbryAsync::Awaitable<std::optional<AITextStreamEvent>> next();

      private:
        friend class AITextStream;
        struct CancelOnRelease;
        std::shared_ptr<OmbryAsync::BoundedChannel<AITextStreamEvent>> channel_;
        std::shared_ptr<CancelOnRelease> token_;
        std::shared_ptr<AITextStreamContinuation::Shared> shared_;
        bool deliveredCompletion_ = false;
        bool finished_ = false;
    };

    Iterator makeIterator() const;
    // Consumes the stream and returns the last completed response; provider "invalid-response"
    // when there is none.
    OmbryAsync::Awaitable<AIModelResponse> finalResponse() const;
    // Returns when the producer task and then every dependency's producers have ended.
    OmbryAsync::Awaitable<void> waitUntilFinished() const;
    // Fails the stream with "cancelled" and cancels the producer.
    void cancel() const;
    // Relays this stream under deadlines for its first event and between events; with neither,
    // the stream itself.
    AITextStream withEventDeadlines(std::optional<OmbryAsync::Duration> firstEvent,
                                    std::optional<OmbryAsync::Duration> betweenEvents,
                                    OmbryAsync::Clock& clock = OmbryAsync::continuousClock()) const;

    const OmbryAsync::Task& producerTask() const { return task_; }
    const AITextStreamContinuation& continuation() const { return continuation_; }

  private:
    AITextStream(AITextStreamContinuation continuation, OmbryAsync::Task task)
        : continuation_(std::move(continuation)), task_(std::move(task)) {}

    AITextStreamContinuation continuation_;
    OmbryAsync::Task task_;
};

// The state behind a stream and its continuation.
struct AITextStreamContinuation::Shared {
    struct StreamState {
        std::string text;
        bool completed = false;
        std::optional<AIError> failure;
        std::int64_t queuedEvents = 0;
        std::int64_t maximumBufferedEvents = 1;
        std::int64_t textBytes = 0;
        std::int64_t maximumTextBytes = 0;
    };

    std::shared_ptr<OmbryAsync::BoundedChannel<AITextStreamEvent>> channel;
    AILocked<StreamState> state;
    AILocked<std::vector<AITextStream>> dependencies;
};

}  // namespace VarekAICore
