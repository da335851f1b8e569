// The keychain group decision.
#include "VarekSecurity/keychain/KeychainGroupPolicy.h"

#include <algorithm>

#include "platform/keychain/SecretServiceKeychain.h"

namespace VarekSecurity::KeychainGroupPolicy {
namespace {

constexpr const char* unexpandedSetting = "$(";

bool contains(const std::vector<std::string>& groups, const std::string& group) {
    return std::find(groups.begin(), groups.end(), group) != groups.end();
}

Environment other(Environment environment) {
    return environment == Environment::development ? Environment::production
                                                   : Environment::development;
}

MemoryOnlyReason because(MemoryOnlyCase reasonCase, std::optional<Environment> environment = {}) {
    return {reasonCase, environment};
}

}  // namespace

const char* rawValue(Environment environment) {
    return environment == Environment::development ? "development" : "production";
}

std::optional<Environment> environment(const std::string& rawValue) {
    if (rawValue == "development") return Environment::development;
    if (rawValue == "production") return Environment::production;
    return std::nullopt;
}

const char* expectedBundleIdentifier(Environment environment) {
    return environment == Environment::development ? "com.vareklab.ombry.dev"
                                                   : "com.vareklab.ombry";
}

std::string expectedAccessGroup(Environment environment) {
    return std::string(teamIdentifier) + "." + expectedBundleIdentifier(environment);
}

Resolution resolve(const std::optional<std::string>& environmentSetting,
                   const std::optional<std::string>& bundleIdentifier,
                   const std::optional<std::string>& accessGroup,
                   const std::optional<std::vector<std::string>>& entitlementGroups) {
    if (!environmentSetting || environmentSetting->find(unexpandedSetting) != std::string::npos) {
        return because(MemoryOnlyCase::unconfigured);
    }
    const auto named = environment(*environmentSetting);
    if (!named) return because(MemoryOnlyCase::unconfigured);
    if (!accessGroup || accessGroup->empty() ||
        accessGroup->find(unexpandedSetting) != std::string::npos) {
        return because(MemoryOnlyCase::unconfigured);
    }
    if (!bundleIdentifier || *bundleIdentifier != expectedBundleIdentifier(*named) ||
        *accessGroup != expectedAccessGroup(*named)) {
        return because(MemoryOnlyCase::mismatchedConfiguration);
    }
    const auto granted = entitlementGroups.value_or(std::vector<std::string>{});
    if (contains(granted, expectedAccessGroup(other(*named)))) {
        return because(MemoryOnlyCase::foreignGroupGranted, *named);
    }
    if (contains(granted, expectedAccessGroup(*named))) {
        return Keychain{*named, expectedAccessGroup(*named)};
    }
    return because(MemoryOnlyCase::missingEntitlement, *named);
}

Resolution configuration(const BuildSettings& settings) {
    std::vector<std::string> granted;
    const auto named = settings.environment ? environment(*settings.environment) : std::nullopt;
    if (named && OmbryKeychain::SecretServiceKeychain::probe() ==
                     OmbryKeychain::SecretServiceKeychain::Availability::reachable) {
        granted.push_back(expectedAccessGroup(*named));
    }
    return resolve(settings.environment, settings.bundleIdentifier, settings.accessGroup, granted);
}

}  // namespace VarekSecurity::KeychainGroupPolicy
