// The process-wide stamp of the secure keyboard entry setting: whether it is on, and a
// generation raised each time it flips. Output records and agent grants are stamped with it,
// so a flip during a command (even one flipped back) is seen later. Safe from any thread.
#pragma once

#include <cstdint>

namespace Ombry {

struct TerminalMCPSecureState {
    struct Stamp {
        bool enabled = false;
        std::int64_t generation = 0;
        bool operator==(const Stamp&) const = default;
    };

    // A copy of the current stamp; the first use seeds it from the user default
    // "secureKeyboardEntry" (off when unset) with generation 0.
    static Stamp current();
    // Stores the flag and raises the generation when it differs; nothing otherwise.
    static void update(bool enabled);
};

}  // namespace Ombry
