#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

namespace TermPTY {

// Lets an object that calls its owner back from its own thread be destroyed safely from any
// thread: a delivery enters the gate, and closing the gate (in the object's destructor) stops
// every later delivery and waits for the one in progress, so the owner may free what its
// callbacks touch once the object is gone. A callback that destroys the object itself is not
// waited for (it would wait for itself); the delivery sees the gate closed when it returns.
// Invariant: at most one delivery is inside at a time.
class CallbackGate final {
public:
    // False once closed: nothing may be delivered.
    bool enter();
    void leave();
    bool isClosed();
    // Idempotent.
    void close();

private:
    std::mutex mutex_;
    std::condition_variable left_;
    bool closed_ = false;
    bool delivering_ = false;
    std::thread::id deliveringThread_;
};

}  // namespace TermPTY
