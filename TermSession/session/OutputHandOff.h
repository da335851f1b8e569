// Hands a process's output from the thread that reads the terminal to a thread of its own that
// parses it, so reading never waits for parsing: a flood keeps the terminal's buffer drained
// while the engine works on what came before. Chunks and events (end of output, exit) reach the
// consumer in the order they were handed over. Memory is bounded: once more than the high-water
// mark waits, the producer is told to pause, and to resume once the backlog is down to the
// low-water mark. Nothing handed over is dropped. A hold stops the consumer between two chunks
// until it is released, so a pane held for another pane's echo parses nothing meanwhile.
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

    // Takes each chunk, on the hand-off's queue.
    using Consumer = std::function<void(Bytes)>;

    // What reads the output: told to stop reading and to go on. The two are never called at
    // once, and always in the order the backlog crossed its marks; they must not block.
    struct Producer {
        std::function<void()> pause;
        std::function<void()> resume;
    };

    static std::shared_ptr<OutputHandOff> create(Consumer consumer, Producer producer,
                                                 std::size_t highWater = defaultHighWater,
                                                 std::size_t lowWater = defaultLowWater);

    // Queues a copy of the bytes; pauses the producer once the backlog passes the high-water mark.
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
                  std::size_t lowWater);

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
    std::shared_ptr<OmbryDispatch::SerialQueue> queue_;
    OmbryCommon::Locked<State> state_;
};

}  // namespace TermSession
