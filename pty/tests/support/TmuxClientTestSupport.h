#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "pty/SessionTransport.h"
#include "pty/tmux/TmuxControlClient.h"

namespace TermPTY::Testing::TmuxClient {

using namespace std::chrono_literals;
using Client = TermPTY::TmuxControlClient;

// A value several threads fill in and the test waits on.
template <typename Value>
class Watched {
  public:
    template <typename Change>
    void update(Change change) {
        std::lock_guard guard(mutex_);
        change(value_);
        changed_.notify_all();
    }
    template <typename Predicate>
    bool waitFor(Predicate predicate, std::chrono::milliseconds limit = 20000ms) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, limit, [&] { return predicate(value_); });
    }
    Value get() {
        std::lock_guard guard(mutex_);
        return value_;
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    Value value_{};
};

// The events a client reported, in order.
struct EventLog {
    Watched<std::vector<Client::Event>> events;

    Client::Observer observer() {
        return [this](Client::Event event) {
            events.update([&](auto& list) { list.push_back(std::move(event)); });
        };
    }
    bool waitForCount(std::size_t count) {
        return events.waitFor([count](const auto& list) { return list.size() >= count; });
    }
    template <typename Kind>
    bool waitFor() {
        // Each wake-up looks only at the events that came since the last: a client that reports
        // tens of thousands of events would otherwise be rescanned whole on every one of them.
        std::size_t seen = 0;
        return events.waitFor([&seen](const auto& list) {
            for (; seen < list.size(); ++seen) {
                if (std::holds_alternative<Kind>(list[seen])) return true;
            }
            return false;
        });
    }
    // The client ended, closed or detached: the observer hears nothing after that.
    bool waitForEnd() {
        return events.waitFor([](const auto& list) {
            return !list.empty() && (std::holds_alternative<Client::Closed>(list.back()) ||
                                     std::holds_alternative<Client::Detached>(list.back()));
        });
    }
    // The failure the client closed with, once it did.
    std::optional<Client::Failure> closedWith() {
        if (!waitFor<Client::Closed>()) return std::nullopt;
        for (const auto& event : events.get()) {
            if (const auto* closed = std::get_if<Client::Closed>(&event)) return closed->failure;
        }
        return std::nullopt;
    }
};

// A completion's results. The completion shares the record, so a client that fails its requests
// after the test body has returned writes to live memory.
template <typename Value>
struct Outcome {
    std::shared_ptr<Watched<std::vector<Client::Result<Value>>>> results =
        std::make_shared<Watched<std::vector<Client::Result<Value>>>>();

    std::function<void(Client::Result<Value>)> completion() {
        return [results = results](Client::Result<Value> result) {
            results->update([&](auto& list) { list.push_back(std::move(result)); });
        };
    }
    // The first result; nothing when none came in time.
    std::optional<Client::Result<Value>> wait() {
        results->waitFor([](const auto& list) { return !list.empty(); });
        auto list = results->get();
        if (list.empty()) return std::nullopt;
        return list.front();
    }
    bool waitForCount(std::size_t count) {
        return results->waitFor([count](const auto& list) { return list.size() >= count; });
    }
    std::size_t count() { return results->get().size(); }
};

}  // namespace TermPTY::Testing::TmuxClient
