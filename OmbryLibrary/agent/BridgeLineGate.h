// The first request line of a bridge socket's accepted connections (the agent bridge, the editor
// bridge), read on one serial queue without a thread or a serving slot of their own. At most
// maximumWaiting connections wait for their line, each until its deadline; one more closes the
// connection that has waited longest, so connections that send nothing never keep out a client
// that sends its line at once. A line that came by the deadline counts, however late it is read.
//
// Invariants: every admitted descriptor is either handed to the arrival handler exactly once or
// closed by the gate (once it is closed); after close() nothing waits and later admissions are closed at once.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <list>
#include <memory>
#include <string>

#include "platform/dispatch/SerialQueue.h"

namespace OmbryLibrary {

class BridgeLineGate final : public std::enable_shared_from_this<BridgeLineGate> {
  public:
    using Clock = std::chrono::steady_clock;

    struct Limits {
        std::size_t maximumWaiting = 0;
        std::size_t maximumBytes = 0;  // read at most this much while no line feed came
        Clock::duration deadline{};    // from admission to the line feed
    };

    struct Arrival {
        int descriptor = -1;   // owned by the handler from here on
        std::string bytes;     // up to the first line feed and what came with it in the same read
        // A line feed or maximumBytes came; else the peer closed, the socket failed, the
        // deadline passed or the connection was closed to make room.
        bool complete = false;
        // Closed to make room for a newer connection: its line was never read, so serving it
        // again is safe, and it is best answered by nothing at all.
        bool evicted = false;
        Clock::time_point admitted;
    };
    // Runs on the gate's queue once per connection: it sent its line, or it ended without one.
    using ArrivalHandler = std::function<void(Arrival)>;

    static std::shared_ptr<BridgeLineGate> make(std::shared_ptr<OmbryDispatch::SerialQueue> queue,
                                                Limits limits, ArrivalHandler onArrival);
    ~BridgeLineGate();
    BridgeLineGate(const BridgeLineGate&) = delete;
    BridgeLineGate& operator=(const BridgeLineGate&) = delete;

    // On the gate's queue: takes an accepted connection.
    void admit(int descriptor);
    // On the gate's queue: closes every waiting connection and all later ones.
    void close();
    // On the gate's queue: connections waiting for their line.
    std::size_t waiting() const { return waiting_.size(); }

  private:
    struct Waiting;
    BridgeLineGate(std::shared_ptr<OmbryDispatch::SerialQueue> queue, Limits limits,
                   ArrivalHandler onArrival);
    // Reads what the socket holds; true when the connection is done waiting.
    bool readAvailable(Waiting& connection);
    void readReady(const std::shared_ptr<Waiting>& connection);
    // Ends the wait and hands the connection over (incomplete when dropped).
    void finish(const std::shared_ptr<Waiting>& connection, bool dropped);

    std::shared_ptr<OmbryDispatch::SerialQueue> queue_;
    Limits limits_;
    ArrivalHandler onArrival_;
    std::list<std::shared_ptr<Waiting>> waiting_;  // the longest waiting first
    bool closed_ = false;
};

}  // namespace OmbryLibrary
