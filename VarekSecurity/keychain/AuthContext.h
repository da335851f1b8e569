#pragma once

#include <memory>
#include <optional>
#include <string>

#include "common/Locked.h"
#include "VarekSecurity/auth/PlatformAuthContext.h"

namespace VarekSecurity {

// An owner check's context, shared by reference with the keychain and key calls that present it.
//
// Invariants: once invalidated it stays so, and its platform context is invalidated exactly once,
// when the flag is first set (explicitly, by a cancelled or failed authentication, or when the
// last reference goes). An invalidated context never reaches the keychain.
class AuthContext final {
  public:
    explicit AuthContext(std::optional<std::string> localizedReason = std::nullopt)
        : platform_(std::make_shared<PlatformAuthContext>(std::move(localizedReason))) {}
    AuthContext(const AuthContext&) = delete;
    AuthContext& operator=(const AuthContext&) = delete;
    ~AuthContext() { invalidate(); }

    // Idempotent; any thread. The platform call happens outside the lock.
    void invalidate() {
        if (!invalidated_.exchange(true)) platform_->invalidate();
    }
    bool isValid() { return !isInvalidated(); }
    bool isInvalidated() { return invalidated_.withLock([](bool& value) { return value; }); }

    // The platform context while valid; nothing once invalidated.
    std::shared_ptr<PlatformAuthContext> liveContext() {
        return isValid() ? platform_ : nullptr;
    }
    // The platform context whatever the state (for the authenticator that evaluates it).
    const std::shared_ptr<PlatformAuthContext>& platformContext() const { return platform_; }

  private:
    OmbryCommon::Locked<bool> invalidated_{false};
    std::shared_ptr<PlatformAuthContext> platform_;
};

}  // namespace VarekSecurity
