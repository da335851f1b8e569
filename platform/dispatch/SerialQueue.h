#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <type_traits>

namespace asio {
class io_context;
}

namespace OmbryDispatch {

// A serial work queue: one Asio io_context run by one thread named after the queue's label.
// Work items run one at a time, in the order they were submitted. The queue lives as long as
// someone holds it; sources hold their queue. When the last holder lets go, work already
// submitted still runs, then the thread ends.
class SerialQueue final : public std::enable_shared_from_this<SerialQueue> {
public:
    using Work = std::function<void()>;

    // The thread's name is the label cut to the 15 bytes the system keeps.
    static std::shared_ptr<SerialQueue> create(std::string label);

    ~SerialQueue();
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    const std::string& label() const { return label_; }

    // True on the queue's own thread.
    bool isCurrent() const;
    // The kernel's id of the queue's thread (for its scheduling); waits for the thread to start.
    pid_t threadID() const;

    // Submits work and returns at once.
    void async(Work work);

    // Runs work once the given time has passed, on the queue.
    void after(std::chrono::steady_clock::duration delay, Work work);

    // Runs work on the queue and waits for it; returns its result or rethrows its exception.
    // Called on the queue itself, the work runs at once in place (waiting would never end).
    template <typename Body>
    std::invoke_result_t<Body&> sync(Body&& body) {
        using Result = std::invoke_result_t<Body&>;
        if (isCurrent()) return body();
        std::packaged_task<Result()> task(std::forward<Body>(body));
        auto result = task.get_future();
        runAndWait([&task] { task(); });
        return result.get();
    }

    // The io_context the queue runs, for Asio objects that must complete on this queue.
    asio::io_context& context();

private:
    struct Runner;
    explicit SerialQueue(std::string label);
    void runAndWait(const Work& work);

    std::string label_;
    std::shared_ptr<Runner> runner_;
};

}  // namespace OmbryDispatch
