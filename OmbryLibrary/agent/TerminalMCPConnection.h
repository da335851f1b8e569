// One accepted bridge connection's bounded output (its request line, at most readBufferBytes, is
// read by the broker's line gate): one answer written, every wait in 20-millisecond polls that
// give up at the connection's deadline or once the broker stops. The descriptor is non-blocking and owned by the caller.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/Locked.h"

namespace OmbryLibrary {

class TerminalMCPApproval;

class TerminalMCPConnection final {
  public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::size_t readBufferBytes = 1024;
    static constexpr std::size_t maximumAnswerBytes = 65536;
    static constexpr std::chrono::milliseconds pollStep{20};

    TerminalMCPConnection(int descriptor, Clock::time_point deadline,
                          OmbryCommon::Locked<bool>& stopped)
        : descriptor_(descriptor), deadline_(deadline), stopped_(stopped) {}

    // Sends every byte, each send inside the approval's liveness test when there is one;
    // true only when all was written. Nothing is written above maximumAnswerBytes.
    bool write(std::string_view bytes, const std::shared_ptr<TerminalMCPApproval>& approval);

  private:
    bool waitUntilReady(short events);
    bool isStopped();

    int descriptor_;
    Clock::time_point deadline_;
    OmbryCommon::Locked<bool>& stopped_;
};

}  // namespace OmbryLibrary
