// The isolated QA validation profile: a private folder tree prepared by a test harness, inside
// which the application keeps its settings, data, sockets, temporary files and shells. Requested
// by the launch argument "--isolated-validation", the environment variable
// OMBRY_VALIDATION_ROOT or a validation bundle identifier; once requested it must pass every
// check, or the program refuses to start. Nothing here creates, repairs or changes a file.
#pragma once

#include <exception>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "TermMux/launch/LaunchProfile.h"
#include "common/CaseFailure.h"
#include "platform/crypto/SymmetricKey.h"

namespace Ombry {

class AppValidationProfile final : public TermMux::LaunchProfile {
  public:
    using Environment = std::map<std::string, std::string>;

    enum class FailureCase { invalid };
    class Failure final : public OmbryCommon::CaseFailure<FailureCase> {
      public:
        explicit Failure(Case failureCase = Case::invalid) : CaseFailure(failureCase) {}
        const char* what() const noexcept override;
    };

    // No profile, a valid profile, or the refusal.
    using Outcome = std::variant<std::monostate, AppValidationProfile, Failure>;

    static constexpr const char* argument = "--isolated-validation";
    static constexpr const char* rootVariable = "OMBRY_VALIDATION_ROOT";
    static constexpr const char* bundlePrefix = "com.vareklab.ombry.validation.";
    static constexpr std::size_t markerLimit = 4096;
    static constexpr std::size_t fixtureKeyBytes = 32;
    // The line program entry writes to standard error before it exits with refusedStatus.
    static constexpr const char* refusalLine =
        "Ombry: invalid isolated QA profile; startup refused.\n";
    static constexpr int refusedStatus = 64;

    std::string id;  // the UUID of the bundle identifier, canonical upper-case text
    std::filesystem::path root;
    std::filesystem::path home;
    std::filesystem::path configurationRoot;
    std::filesystem::path support;
    std::filesystem::path runtime;
    std::shared_ptr<const OmbryCrypto::SymmetricKey> fixtureKey;

    // The detection and checks; none when no profile is requested. Throws Failure.
    static std::optional<AppValidationProfile> resolve(
        const Environment& environment, const std::optional<std::string>& bundleIdentifier,
        const std::vector<std::string>& arguments);
    // The outcome for this process, computed once on first use from the process environment,
    // the program's bundle identifier and its command line; never changes afterwards.
    static const Outcome& current();
    // The valid profile of this process, or none (also when the outcome is the refusal).
    static const AppValidationProfile* active();

    // Exactly the eleven variables of the profile's shells.
    Environment shellEnvironment() const override;
    // The folder a shell may start in: the given one (else home) with links resolved, accepted
    // only inside the root. Throws Failure.
    std::string workingDirectory(const std::optional<std::string>& path) const override;
};

// The program's bundle identifier, fixed when it was built (OMBRY_BUNDLE_IDENTIFIER).
const std::string& bundleIdentifier();
// The process environment and command line as the profile and the sessions read them.
AppValidationProfile::Environment processEnvironment();
std::vector<std::string> processArguments();

}  // namespace Ombry
