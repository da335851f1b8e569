// A pane's host events on their way from the session's queue to the main thread. Kinds for
// which only the latest value matters are coalesced in one slot each; notifications and
// finished commands wait in two queues of at most eight; what a private session must not show
// and what is too large is discarded or replaced by a fixed text. The first accepted post after
// a drain asks the poster to start the one delivery, which drains everything in posting order.
//
// Invariants: at most six slot entries and sixteen queued entries, each with a capped text;
// sequence numbers are unique and only grow (wrapping); `dropped` counts every discard except a
// title in a private session; a message owns its notification permit, which is released
// exactly once, when the message is replaced, dropped or destroyed after delivery. The mailbox
// calls nothing of the host while its lock is held; releasing a permit there takes the
// admission's lock (always mailbox, then admission). Safe from any thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "OmbryLibrary/policy/NotificationAdmission.h"
#include "TermMux/workspace/PaneHostEvent.h"
#include "TermMux/workspace/SessionPrivacyState.h"
#include "common/Locked.h"

namespace TermMux {

using OmbryLibrary::NotificationAdmission;

class PaneEventMailbox {
  public:
    enum class Slot { title, directory, phase, progress, clipboard, bell };
    static constexpr std::size_t slotCount = 6;
    static constexpr std::size_t queueCapacity = 8;

    // Size rules, in UTF-8 bytes.
    static constexpr std::size_t maximumTitleBytes = 4096;
    static constexpr std::size_t maximumDirectoryBytes = 16384;
    static constexpr std::size_t maximumCommandBytes = 65536;
    static constexpr std::size_t maximumNotificationTextBytes = 4096;
    static constexpr std::size_t maximumClipboardBytes = 1048576;
    static constexpr std::string_view limitedTitle = "Ombry [title limited]";
    static constexpr std::string_view limitedNotificationText = "[content hidden: preview limit]";

    // The unit handed to the host.
    struct Message {
        PaneHostEvent host;  // a finished command keeps its completed entry, nothing else does
        SessionPrivacyStamp privacy;
        std::optional<NotificationAdmission::Permit> admission;
    };

    struct Occupancy {
        std::size_t slots = 0;
        std::size_t notifications = 0;
        std::size_t completions = 0;
        std::uint64_t sequence = 0;
        std::uint64_t dropped = 0;
        bool scheduled = false;
    };

    // Stores the event under the size and privacy rules. True exactly when the caller must
    // start a delivery: false for a discarded event, or while a delivery is already scheduled.
    bool post(const PaneHostEvent& host, SessionPrivacyStamp privacy,
              std::optional<NotificationAdmission::Permit> admission = std::nullopt);
    // Everything stored, in ascending sequence order; empties the mailbox. Main thread.
    std::vector<Message> drain();

    Occupancy occupancy() const;

  private:
    struct Ordered {
        std::uint64_t sequence;
        Message message;
    };
    struct State {
        std::array<std::optional<Ordered>, slotCount> slots;
        std::vector<Ordered> notifications;
        std::vector<Ordered> completions;
        std::uint64_t sequence = 0;
        bool scheduled = false;
        std::uint64_t dropped = 0;
    };

    mutable OmbryCommon::Locked<State> state_;
};

}  // namespace TermMux
