// A pane's privacy state. Every change of isPrivate advances the generation, so that a stamp
// captured before a change no longer matches the current one. Safe from any thread.
#pragma once

#include <cstdint>
#include <functional>

#include "common/Locked.h"

namespace TermMux {

struct SessionPrivacyStamp {
    std::uint64_t generation = 0;
    bool isPrivate = false;
    friend bool operator==(const SessionPrivacyStamp&, const SessionPrivacyStamp&) = default;
};

class SessionPrivacyState {
  public:
    SessionPrivacyStamp stamp() const {
        return state_.withLock([](const SessionPrivacyStamp& s) { return s; });
    }
    // Stores the value when it differs, advancing the generation; answers whether it changed.
    bool setPrivate(bool isPrivate) {
        return state_.withLock([&](SessionPrivacyStamp& s) {
            if (s.isPrivate == isPrivate) return false;
            s.isPrivate = isPrivate;
            ++s.generation;
            return true;
        });
    }
    // Whether an event raised under the stamp may have its effects now.
    bool allows(const SessionPrivacyStamp& raised) const {
        auto now = stamp();
        return !raised.isPrivate && !now.isPrivate && raised.generation == now.generation;
    }

  private:
    mutable OmbryCommon::Locked<SessionPrivacyStamp> state_;
};

}  // namespace TermMux
