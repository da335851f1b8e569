#pragma once

#include <optional>

#include "platform/async/Async.h"
#include "VarekSecurity/applock/AppLockSettings.h"

namespace VarekSecurity {

// Where the app lock's settings are kept. Both operations may throw any error.
class AppLockSettingsStore {
  public:
    virtual ~AppLockSettingsStore() = default;
    // The stored settings, or nothing when none are stored.
    virtual OmbryAsync::Awaitable<std::optional<AppLockSettings>> load() = 0;
    // Replaces what was stored.
    virtual OmbryAsync::Awaitable<void> save(AppLockSettings settings) = 0;
};

}  // namespace VarekSecurity
