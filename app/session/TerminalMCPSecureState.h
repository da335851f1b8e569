// The stamp of the secure keyboard entry setting: whether it is on, and a generation raised each
// time it flips. Output records and agent grants are stamped with it, so a flip during a command
// (even one flipped back) is seen later. The composition root owns the application's, seeded
// from the user default, and hands it to the agent bridge, the panels and reviews that stamp
// with it, and (shared) to every pane's session, which may outlive the root. Safe from any
// thread.
#pragma once

#include <cstdint>
#include <memory>

#include "common/Locked.h"

namespace OmbryDefaults {
class UserDefaults;
}

namespace Ombry {

class TerminalMCPSecureState final {
  public:
    struct Stamp {
        bool enabled = false;
        std::int64_t generation = 0;
        bool operator==(const Stamp&) const = default;
    };

    // At generation 0.
    explicit TerminalMCPSecureState(bool enabled = false) : stamp_({enabled, 0}) {}
    // Seeded from the user default "secureKeyboardEntry" (off when unset).
    static std::shared_ptr<TerminalMCPSecureState> seededFrom(
        const OmbryDefaults::UserDefaults& defaults);
    TerminalMCPSecureState(const TerminalMCPSecureState&) = delete;
    TerminalMCPSecureState& operator=(const TerminalMCPSecureState&) = delete;

    // A copy of the current stamp.
    Stamp current() const;
    // Stores the flag and raises the generation when it differs; nothing otherwise.
    void update(bool enabled);

  private:
    mutable OmbryCommon::Locked<Stamp> stamp_;
};

}  // namespace Ombry
