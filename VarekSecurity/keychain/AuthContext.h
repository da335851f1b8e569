#pragma once

#include "Locked.h"

namespace VarekSecurity {

// An owner check's context, shared by reference with the keychain calls that present it and
// invalidated exactly once. An invalidated context never reaches the keychain.
class AuthContext final {
  public:
    AuthContext() = default;
    AuthContext(const AuthContext&) = delete;
    AuthContext& operator=(const AuthContext&) = delete;

    void invalidate() { invalidated_.exchange(true); }
    bool isInvalidated() { return invalidated_.withLock([](bool& value) { return value; }); }

  private:
    TermSync::Locked<bool> invalidated_{false};
};

}  // namespace VarekSecurity
