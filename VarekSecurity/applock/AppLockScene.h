#pragma once

#include <array>
#include <compare>
#include <cstdint>

namespace VarekSecurity {

// The phase of one scene (a top-level window), or of the application as a whole.
enum class AppLockScenePhase : std::uint8_t { active, inactive, background };

// A scene's identity in the controller's registry: a random UUID, fixed at creation.
struct AppLockSceneID {
    std::array<std::uint8_t, 16> bytes{};

    static AppLockSceneID random();
    auto operator<=>(const AppLockSceneID&) const = default;
};

}  // namespace VarekSecurity
