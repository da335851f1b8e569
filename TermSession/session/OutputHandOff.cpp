/*
 * Passes output from a reading thread to a serial queue that consumes it in order, with a bounded
 * backlog. Pushed chunks and posted events share one deque; the first item added while no drain
 * runs starts one, and the drain takes whole batches until the deque is empty or held. The byte
 * count rises on push and falls after consumption, and its crossings of the two marks pause and
 * resume the producer. Lock order is the producer gate, then the state lock.
 */
#include "TermSession/session/OutputHandOff.h"

#include <iterator>
#include <thread>
#include <utility>

namespace TermSession {

std::shared_ptr<OutputHandOff> OutputHandOff::create(Consumer consumer, Producer producer,
                                                     std::size_t highWater,
                                                     std::size_t lowWater,
                                                     std::size_t joinLimit) {
    return std::make_shared<OutputHandOff>(std::move(consumer), std::move(producer), highWater,
                                           lowWater, joinLimit);
}

// A low mark above the high one is lowered to it; otherwise a paused producer could be resumed
// with the backlog still over the high mark.
OutputHandOff::OutputHandOff(Consumer consumer, Producer producer, std::size_t highWater,
                             std::size_t lowWater, std::size_t joinLimit)
    : consumer_(std::move(consumer)),
      producer_(std::move(producer)),
      highWater_(highWater),
      lowWater_(lowWater < highWater ? lowWater : highWater),
      joinLimit_(joinLimit),
      queue_(OmbryDispatch::SerialQueue::create(queueLabel)) {}

void OutputHandOff::push(Bytes bytes) {
    if (bytes.empty()) return;
    bool overHighWater = false;
    // The bytes are counted whether joined or appended. The mark is only noted here, as the
    // producer must be called outside the state lock.
    const bool start = state_.withLock([&](State& state) {
        state.bytes += bytes.size();
        overHighWater = !state.paused && state.bytes > highWater_;
        // A chunk waits in the queue only while a drain is due or running, or the hand-off is
        // held: a joined one needs no drain of its own.
        if (join(state, bytes)) return false;
        return append(state, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    });
    if (overHighWater) pauseIfOverHighWater();
    if (start) startDrain();
}

bool OutputHandOff::join(State& state, Bytes bytes) const {
    if (state.items.empty()) return false;
    auto* last = std::get_if<std::vector<std::uint8_t>>(&state.items.back());
    // An event at the back also ends joining, so no bytes overtake it. With a limit of 65536, 5000
    // bytes join a waiting 60000; 1000 more would make 66000 and start a new piece. One chunk
    // above the limit stays whole.
    if (!last || last->size() + bytes.size() > joinLimit_) return false;
    // A piece that takes a second chunk is a flood's: sized once for all it may take.
    if (last->capacity() < joinLimit_) last->reserve(joinLimit_);
    last->insert(last->end(), bytes.begin(), bytes.end());
    return true;
}

void OutputHandOff::pauseIfOverHighWater() {
    const std::lock_guard gate(producerGate_);
    // The drain may have shrunk the backlog since push looked, in which case no pause is sent.
    const bool pause = state_.withLock([&](State& state) {
        if (state.paused || state.bytes <= highWater_) return false;
        state.paused = true;
        return true;
    });
    if (pause && producer_.pause) producer_.pause();
}

void OutputHandOff::resumeIfDownToLowWater() {
    const std::lock_guard gate(producerGate_);
    const bool resume = state_.withLock([&](State& state) {
        // With the default marks, a pause above 1048576 bytes lasts until 262144 or fewer remain,
        // so the producer is not toggled at every chunk.
        if (!state.paused || state.bytes > lowWater_) return false;
        state.paused = false;
        return true;
    });
    if (resume && producer_.resume) producer_.resume();
}

void OutputHandOff::post(Event event) {
    if (state_.withLock([&](State& state) { return append(state, std::move(event)); }))
        startDrain();
}

void OutputHandOff::hold(bool held) {
    const bool start = state_.withLock([&](State& state) {
        state.held = held;
        // The exchange comes last so that draining is set only when a drain is really started; a
        // flag set without one would leave later items waiting for good.
        return !held && !state.items.empty() && !std::exchange(state.draining, true);
    });
    if (start) startDrain();
}

void OutputHandOff::setBackground(bool background) {
    background_.store(background, std::memory_order_relaxed);
}

bool OutputHandOff::append(State& state, Item item) {
    state.items.push_back(std::move(item));
    return !state.held && !std::exchange(state.draining, true);
}

void OutputHandOff::startDrain() {
    // The captured pointer keeps the hand-off alive until the drain has run. Callers have already
    // set draining.
    queue_->async([self = shared_from_this()] { self->drain(); });
}

std::size_t OutputHandOff::backlog() {
    return state_.withLock([](State& state) { return state.bytes; });
}

void OutputHandOff::drain() {
    for (;;) {
        std::deque<Item> items = state_.withLock([](State& state) {
            std::deque<Item> taken;
            if (!state.held) taken.swap(state.items);
            // Cleared in the same locked step that finds nothing to take: a concurrent push is
            // either taken here or sees the flag down and starts a new drain.
            if (taken.empty()) state.draining = false;
            return taken;
        });
        if (items.empty()) return;
        while (!items.empty()) {
            const bool held = consume(items.front());
            items.pop_front();
            if (held && !items.empty()) {
                // Back in front of what came meanwhile; the next turn finds the hold and stops.
                state_.withLock([&](State& state) {
                    state.items.insert(state.items.begin(), std::make_move_iterator(items.begin()),
                                       std::make_move_iterator(items.end()));
                });
                // Draining is still set, so a release that came before the items were put back
                // started no second drain; the next turn takes them.
                break;
            }
        }
    }
}

bool OutputHandOff::consume(Item& item) {
    auto* chunk = std::get_if<std::vector<std::uint8_t>>(&item);
    if (!chunk) {
        if (auto& event = std::get<Event>(item)) event();
        return state_.withLock([](State& state) { return state.held; });
    }
    if (consumer_) consumer_(Bytes(chunk->data(), chunk->size()));
    if (background_.load(std::memory_order_relaxed)) std::this_thread::yield();
    bool held = false;
    const bool downToLowWater = state_.withLock([&](State& state) {
        held = state.held;
        // Subtracted only after the consumer returns, so the backlog includes the piece being
        // parsed. Events carry no bytes and leave the count alone.
        state.bytes -= chunk->size();
        return state.paused && state.bytes <= lowWater_;
    });
    if (downToLowWater) resumeIfDownToLowWater();
    return held;
}

}  // namespace TermSession
