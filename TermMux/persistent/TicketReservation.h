// The ticket lock of the persistent sessions: an exclusive flock on ".tickets.lock" in the
// sessions folder, taken without waiting, so a ticket is created or forgotten by one application
// instance at a time. The file must be a regular file of the effective user with mode 0600 and a
// single link; it is never repaired. Releasing the object releases the lock.
#pragma once

#include <string>

#include "common/OwnedDescriptor.h"

namespace TermMux {

class TicketReservation final {
  public:
    static constexpr const char* lockFileName = ".tickets.lock";
    static constexpr unsigned lockFileMode = 0600;

    // Throws PersistentTerminalSessions::Failure (unavailable) when the file cannot be opened,
    // fails a check, or another process holds the lock.
    explicit TicketReservation(const std::string& folder);
    TicketReservation(const TicketReservation&) = delete;
    TicketReservation& operator=(const TicketReservation&) = delete;

  private:
    OmbryCommon::OwnedDescriptor fd_;
};

}  // namespace TermMux
