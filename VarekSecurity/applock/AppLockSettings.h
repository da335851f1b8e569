#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "VarekSecurity/auth/AuthPolicy.h"

namespace VarekSecurity {

// How the app lock behaves. A plain value; the controller runs with lockedDown whenever it is
// given or reads settings that are not valid.
struct AppLockSettings {
    // The longest grace period and idle timeout: 365 days.
    static constexpr double maxSeconds = 31'536'000;

    bool enabled = false;
    double gracePeriodSeconds = 0;
    std::optional<double> idleTimeoutSeconds;
    bool obscureWhenInactive = false;
    AuthPolicy policy = AuthPolicy::deviceOwner;

    // Grace finite, 0 ... maxSeconds (negative zero is zero); idle absent, or finite,
    // above 0 and at most maxSeconds.
    bool isValid() const;
    // The lock on, relock on leaving the foreground, no idle timeout, device-owner unlock.
    static AppLockSettings lockedDown();

    // The stored form: "enabled", "gracePeriodSeconds", "idleTimeoutSeconds" (only when present),
    // "obscureWhenInactive", "policy" (its raw value).
    nlohmann::json toJson() const;
    std::vector<std::uint8_t> encoded() const;
    // Throws nlohmann::json::exception for a missing member, a member of the wrong type or an
    // unknown policy. Validity is not judged here. A missing or null idle timeout is absent.
    static AppLockSettings fromJson(const nlohmann::json& json);
    static AppLockSettings decoded(const std::vector<std::uint8_t>& bytes);

    bool operator==(const AppLockSettings&) const = default;
    std::size_t hash() const;
};

}  // namespace VarekSecurity

template <>
struct std::hash<VarekSecurity::AppLockSettings> {
    std::size_t operator()(const VarekSecurity::AppLockSettings& settings) const noexcept {
        return settings.hash();
    }
};
