#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/keychain/SecretServiceKeychain.h"

// Whether this build may keep keys and secrets in the user's keychain, and in which access
// group, or must run memory-only. There is never a plaintext fallback.
namespace VarekSecurity::KeychainGroupPolicy {

// The code-signing team of the maker: the prefix of every access group.
inline constexpr const char* teamIdentifier = "V4R3KLAB01";

enum class Environment : std::uint8_t { development, production };

const char* rawValue(Environment environment);
std::optional<Environment> environment(const std::string& rawValue);
const char* expectedBundleIdentifier(Environment environment);
// The team identifier, ".", and the environment's bundle identifier.
std::string expectedAccessGroup(Environment environment);

enum class MemoryOnlyCase : std::uint8_t {
    missingEntitlement,   // carries the environment
    foreignGroupGranted,  // carries the environment
    unconfigured,
    mismatchedConfiguration,
};
struct MemoryOnlyReason {
    MemoryOnlyCase reasonCase;
    std::optional<Environment> environment;
    bool operator==(const MemoryOnlyReason&) const = default;
};

struct Keychain {
    Environment environment;
    std::string group;
    bool operator==(const Keychain&) const = default;
};

using Resolution = std::variant<Keychain, MemoryOnlyReason>;

// What the build says of itself (the settings a bundle carries elsewhere).
struct BuildSettings {
    std::optional<std::string> environment;
    std::optional<std::string> bundleIdentifier;
    std::optional<std::string> accessGroup;
};

// The decision from the build's settings and the groups it is granted, first rule first.
Resolution resolve(const std::optional<std::string>& environment,
                   const std::optional<std::string>& bundleIdentifier,
                   const std::optional<std::string>& accessGroup,
                   const std::optional<std::vector<std::string>>& entitlementGroups);

// The decision for the running program. A build is granted its expected group exactly when
// the user's keyring, with a default collection, answers unlocked within keyringProbeTimeout;
// otherwise it runs memory-only.
Resolution configuration(const BuildSettings& settings);

// How long the keyring may take to answer before the build counts as memory-only.
inline constexpr std::chrono::milliseconds keyringProbeTimeout{2000};

// Why the user's keyring cannot serve this build, within keyringProbeTimeout (unanswered past
// it): what `ombry doctor` tells the person to act on.
OmbryKeychain::SecretServiceKeychain::Cause keyringCause();

// The build's own settings, fixed when it was made: an application identifier ending in ".dev"
// is the development build, any other the production build; the access group is the expected
// group of that environment.
BuildSettings buildSettings(const std::string& applicationIdentifier);

// One sentence per resolution, for the self-check report and the history's memory-only error.
std::string summary(const Resolution& resolution);

}  // namespace VarekSecurity::KeychainGroupPolicy
