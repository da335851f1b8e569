// One exchange on a local stream socket: connect, write one request line, read one reply line.
// Every wait is bounded by the deadline when one is given; without one the reply is awaited as
// long as the peer takes (an editor window that stays open). A connection refused because the
// listener's queue is full, or closed by the peer before it read the request (a broken pipe
// while writing it, a reset while waiting: a busy peer making room), is tried again until the
// deadline (busyPatience without one), and then fails as busy; so does a try after such a
// refusal whose deadline passes while its request still waits unread.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "common/CaseFailure.h"

namespace OmbryCLI {

// busy: the socket's queue of waiting connections stayed full until the deadline, or the peer
// kept closing the connection before reading the request.
enum class LineExchangeFailureCase { connect, busy, transfer, timedOut, noReply, replyTooLong, malformedReply };

class LineExchange final {
  public:
    using Clock = std::chrono::steady_clock;

    // The longest socket path a Unix address holds, without its terminating zero byte.
    static constexpr std::size_t maximumPathBytes = 107;
    // How long a full queue is waited out when the call has no deadline of its own.
    static constexpr std::chrono::seconds busyPatience{10};

    class Failure final : public OmbryCommon::CaseFailure<LineExchangeFailureCase, int> {
      public:
        Failure(Case failureCase, int errorNumber);
        const char* what() const noexcept override { return text_.c_str(); }

      private:
        std::string text_;
    };

    // `line` ends with its line feed. Returns the reply without its line feed; throws Failure
    // (also when the peer closes before a line feed or sends more than maximumReplyBytes).
    static std::string exchange(const std::string& socketPath, std::string_view line,
                                std::size_t maximumReplyBytes,
                                std::optional<Clock::time_point> deadline);
};

}  // namespace OmbryCLI
