// Hands a process's output from the thread that reads the terminal to a thread of its own that
// parses it, so reading never waits for parsing: a flood keeps the terminal's buffer drained
// while the engine works on what came before. Chunks and events (end of output, exit) reach the
// consumer in the order they were handed over. Memory is bounded: once more than the high-water
// mark waits, the producer is told to pause, and to resume once the backlog is down to the
// low-water mark. Nothing handed over is dropped. Chunks that wait one after another are joined
// into one piece, up to a limit, so a flood is consumed in large pieces (one engine lock, one tap
// and one render signal each) while a lone chunk, an echo, goes to the consumer at once. A hold
// stops the consumer between two pieces until it is released, so a pane held for another pane's
// echo parses nothing meanwhile.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <variant>
#include <vector>

#include "common/Locked.h"
#include "platform/dispatch/SerialQueue.h"

namespace TermSession {

class OutputHandOff final : public std::enable_shared_from_this<OutputHandOff> {
  public:
    using Bytes = std::span<const std::uint8_t>;
    using Event = std::function<void()>;

    static constexpr const char* queueLabel = "ombry.pty.parse";
    static constexpr std::size_t defaultHighWater = 1024 * 1024;
    static constexpr std::size_t defaultLowWater = 256 * 1024;
    // Waiting chunks are joined while the piece stays within this: the reader's largest read
    // pass, so a piece holds the engine's lock (and a hold waits) no longer than one chunk could.
    static constexpr std::size_t defaultJoinLimit = 64 * 1024;

    // Takes each piece (one chunk or several joined), on the hand-off's queue.
    using Consumer = std::function<void(Bytes)>;

    // What reads the output: told to stop reading and to go on. The two are never called at
    // once, and always in the order the backlog crossed its marks; they must not block.
    struct Producer {
        std::function<void()> pause;
        std::function<void()> resume;
    };

    static std::shared_ptr<OutputHandOff> create(Consumer consumer, Producer producer,
                                                 std::size_t highWater = defaultHighWater,
                                                 std::size_t lowWater = defaultLowWater,
                                                 std::size_t joinLimit = defaultJoinLimit);

    // Queues a copy of the bytes, joined to the chunk waiting last when the piece stays within the
    // join limit; pauses the producer once the backlog passes the high-water mark.
    void push(Bytes bytes);
    // Runs the event on the hand-off's queue after every chunk pushed before it.
    void post(Event event);
    // While held, nothing more is consumed (the chunk being parsed is finished); the rest is
    // consumed once released. Any thread; the calls need not be balanced.
    void hold(bool held);
    // While in the background the consumer offers its core to waiting threads after each chunk:
    // under SCHED_IDLE a thread of another program woken onto that core would otherwise wait
    // for the scheduler's tick (4 ms) behind a long parse. Any thread.
    void setBackground(bool background);
    // Bytes handed over and not yet consumed.
    std::size_t backlog();
    // The kernel's id of the thread that consumes.
    pid_t threadID() const { return queue_->threadID(); }

    OutputHandOff(Consumer consumer, Producer producer, std::size_t highWater,
                  std::size_t lowWater, std::size_t joinLimit);

  private:
    using Item = std::variant<std::vector<std::uint8_t>, Event>;
    struct State {
        std::deque<Item> items;
        std::size_t bytes = 0;
        bool draining = false;
        bool paused = false;
        bool held = false;
    };

    // Adds the item; answers true when no drain is running and, not held, one must be started.
    static bool append(State& state, Item item);
    // Adds the bytes to the chunk waiting last when the piece stays within the join limit.
    bool join(State& state, Bytes bytes) const;
    // The producer is told to pause or resume under the gate, with the decision taken again
    // there: the calls keep the order of the decisions. Taken only near the marks, so a flood's
    // chunks do not hand the gate between the reader and the consumer.
    void pauseIfOverHighWater();
    void resumeIfDownToLowWater();
    // Consumes one item; answers whether the hand-off is held now.
    bool consume(Item& item);
    void startDrain();
    void drain();

    Consumer consumer_;
    Producer producer_;
    // Held while the producer is told to pause or resume, so the calls keep the order of the
    // decisions made under the state lock.
    std::mutex producerGate_;
    std::atomic<bool> background_{false};
    std::size_t highWater_;
    std::size_t lowWater_;
    std::size_t joinLimit_;
    std::shared_ptr<OmbryDispatch::SerialQueue> queue_;
    OmbryCommon::Locked<State> state_;
};

}  // namespace TermSession
