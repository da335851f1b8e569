// The keychain group decision.
#include "VarekSecurity/keychain/KeychainGroupPolicy.h"

#include <algorithm>
#include <future>
#include <memory>
#include <thread>

#include "platform/keychain/SecretServiceKeychain.h"

namespace VarekSecurity::KeychainGroupPolicy {
namespace {

// Decides whether a build may use its keyring group or must run memory-only, and words that
// decision for people. configuration asks the keyring on a helper thread with a time limit, turns
// a reachable keyring into a grant of the build's own group, and passes it to resolve, which
// decides from its arguments alone. Settings made by buildSettings pass resolve's configuration
// checks only if the application identifier is one of the two expected ones.
constexpr const char* unexpandedSetting = "$(";

bool contains(const std::vector<std::string>& groups, const std::string& group) {
    return std::find(groups.begin(), groups.end(), group) != groups.end();
}

Environment other(Environment environment) {
    return environment == Environment::development ? Environment::production
                                                   : Environment::development;
}

// The keyring's answer, or the fallback when it takes longer than the bound (a session bus that
// never answers must not hold up the caller; the question finishes on its own thread).
template <typename Answer>
Answer withinProbeTimeout(Answer (*question)(), Answer fallback) {
    // The promise is shared with the helper thread because that thread may outlive this call:
    // after a timeout it still has a promise to set, and its copy of the pointer keeps it alive.
    auto answer = std::make_shared<std::promise<Answer>>();
    auto future = answer->get_future();
    // Detached, since joining the thread would wait for the very answer the time limit is meant to
    // cut short.
    std::thread([answer, question] { answer->set_value(question()); }).detach();
    // A late answer is still stored in the promise, but nobody reads it and it goes away with the
    // thread's pointer. Past this line the value is ready, so get() does not block.
    if (future.wait_for(keyringProbeTimeout) != std::future_status::ready) return fallback;
    return future.get();
}

OmbryKeychain::SecretServiceKeychain::Availability boundedProbe() {
    // Silence counts as unreachable, which makes configuration grant nothing and the build end as
    // missingEntitlement.
    return withinProbeTimeout(&OmbryKeychain::SecretServiceKeychain::probe,
                              OmbryKeychain::SecretServiceKeychain::Availability::unreachable);
}

MemoryOnlyReason because(MemoryOnlyCase reasonCase, std::optional<Environment> environment = {}) {
    return {reasonCase, environment};
}

}  // namespace

const char* rawValue(Environment environment) {
    return environment == Environment::development ? "development" : "production";
}

// The match is exact, so "Production" or an empty text gives nothing, which resolve reports as
// unconfigured.
std::optional<Environment> environment(const std::string& rawValue) {
    if (rawValue == "development") return Environment::development;
    if (rawValue == "production") return Environment::production;
    return std::nullopt;
}

const char* expectedBundleIdentifier(Environment environment) {
    return environment == Environment::development ? "com.vareklab.ombry.dev"
                                                   : "com.vareklab.ombry";
}

// The production group is a leading part of the development group, so groups must be compared
// whole, as resolve does; a prefix test would confuse the two.
std::string expectedAccessGroup(Environment environment) {
    return std::string(teamIdentifier) + "." + expectedBundleIdentifier(environment);
}

Resolution resolve(const std::optional<std::string>& environmentSetting,
                   const std::optional<std::string>& bundleIdentifier,
                   const std::optional<std::string>& accessGroup,
                   const std::optional<std::vector<std::string>>& entitlementGroups) {
    // A setting that still contains the "$(" marker is treated like one that is absent.
    if (!environmentSetting || environmentSetting->find(unexpandedSetting) != std::string::npos) {
        return because(MemoryOnlyCase::unconfigured);
    }
    const auto named = environment(*environmentSetting);
    if (!named) return because(MemoryOnlyCase::unconfigured);
    if (!accessGroup || accessGroup->empty() ||
        accessGroup->find(unexpandedSetting) != std::string::npos) {
        return because(MemoryOnlyCase::unconfigured);
    }
    // Identifier and group must both belong to the named environment. The development environment
    // with the production identifier stops here, whatever groups are granted.
    if (!bundleIdentifier || *bundleIdentifier != expectedBundleIdentifier(*named) ||
        *accessGroup != expectedAccessGroup(*named)) {
        return because(MemoryOnlyCase::mismatchedConfiguration);
    }
    // An absent list counts as an empty one and so leads to missingEntitlement.
    const auto granted = entitlementGroups.value_or(std::vector<std::string>{});
    // This test has to come before the one for the build's own group: a build granted both groups
    // is refused, and the reverse order would let it through.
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
    // The name is tested first, so a build without a valid environment never waits for the
    // keyring; the others wait at most keyringProbeTimeout.
    if (named && boundedProbe() == OmbryKeychain::SecretServiceKeychain::Availability::reachable) {
        // Only the build's own group is added, so foreignGroupGranted cannot result from this
        // path. The grant does not settle the matter: resolve still compares the identifier and
        // access group.
        granted.push_back(expectedAccessGroup(*named));
    }
    return resolve(settings.environment, settings.bundleIdentifier, settings.accessGroup, granted);
}

// Asks anew with its own time limit, so the cause describes the keyring at this moment and not at
// the time of an earlier configuration call.
OmbryKeychain::SecretServiceKeychain::Cause keyringCause() {
    return withinProbeTimeout(&OmbryKeychain::SecretServiceKeychain::diagnose,
                              OmbryKeychain::SecretServiceKeychain::Cause::unanswered);
}

BuildSettings buildSettings(const std::string& applicationIdentifier) {
    // Only the ending counts: "app.dev" is development, while "app.dev.beta" and "appdev" are
    // production. The identifier is passed on unchanged, so an unfamiliar one is later refused by
    // resolve as mismatchedConfiguration.
    const auto named = applicationIdentifier.ends_with(".dev") ? Environment::development
                                                               : Environment::production;
    return {rawValue(named), applicationIdentifier, expectedAccessGroup(named)};
}

std::string summary(const Resolution& resolution) {
    if (const auto* keychain = std::get_if<Keychain>(&resolution)) {
        return keychain->environment == Environment::production
                   ? "Uses the Ombry keyring group."
                   : "Uses the Ombry Dev keyring group; history keys are separate from the release "
                     "app.";
    }
    // Resolution has two alternatives, so once get_if has found no Keychain this get finds the
    // reason.
    const auto& reason = std::get<MemoryOnlyReason>(resolution);
    switch (reason.reasonCase) {
        case MemoryOnlyCase::missingEntitlement:
            // The only case whose sentence depends on the environment, so the others can leave it
            // unset.
            return reason.environment == Environment::development
                       ? "This development build found no unlocked keyring with a default "
                         "collection. "
                         "History stays in memory only. Run a Secret Service such as gnome-keyring "
                         "and unlock it to test encrypted history."
                       : "This build found no unlocked keyring with a default collection. History "
                         "stays in memory only; no plaintext fallback is used.";
        case MemoryOnlyCase::foreignGroupGranted:
            return "This build is granted the other configuration's keyring group, which Ombry "
                   "refuses to share. History stays in memory only.";
        case MemoryOnlyCase::unconfigured:
            return "No keyring group is configured for this build. History stays in memory only; "
                   "no "
                   "plaintext fallback is used.";
        case MemoryOnlyCase::mismatchedConfiguration:
            return "Application identifier and keyring group disagree. History stays in memory "
                   "only; no plaintext fallback is used.";
    }
    // Each enumerator returns above; this covers a value outside the enum.
    return {};
}

}  // namespace VarekSecurity::KeychainGroupPolicy
