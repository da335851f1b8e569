// The application's history feed and the pane hook.
#include "app/session/ApplicationHistory.h"

#include <pwd.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

#include "VarekSecurity/keychain/KeychainGroupPolicy.h"
#include "app/profile/AppValidationProfile.h"
#include "app/settings/AppDefaults.h"

namespace Ombry {
namespace {

double secondsSince2001(std::chrono::system_clock::time_point time) {
    const auto unix = std::chrono::duration<double>(time.time_since_epoch()).count();
    return OmbryLibrary::HistoryEntry::fromUnix(unix);
}

std::filesystem::path homeFolder() {
    const char* home = std::getenv("HOME");
    return home && *home ? home : "/";
}

// A test program (its name ends in "_tests") that still has the user's own home records nothing,
// so tests never reach the user's history; a test that moved HOME elsewhere keeps recording.
bool protectsTheUsersHistory() {
    std::error_code error;
    const auto program = std::filesystem::read_symlink("/proc/self/exe", error).filename().string();
    if (error || !program.ends_with("_tests")) return false;
    const auto* account = ::getpwuid(::getuid());
    return !account || !account->pw_dir || homeFolder() == std::filesystem::path(account->pw_dir);
}

OmbryLibrary::HistoryFeedSettings currentSettings() {
    auto& defaults = AppDefaults::shared();
    OmbryLibrary::HistoryFeedSettings settings;
    if (const auto value = defaults.object("history.enabled");
        value && std::holds_alternative<bool>(*value)) {
        settings.enabled = std::get<bool>(*value);
    }
    settings.retentionDays = defaults.integer("history.retentionDays");
    settings.importShellHistory = defaults.boolean("history.importShellHistory").value_or(false);
    if (protectsTheUsersHistory()) settings.enabled = false;
    return settings;
}

std::shared_ptr<OmbryLibrary::HistoryFeed> makeApplicationHistory() {
    const auto* profile = AppValidationProfile::active();
    OmbryLibrary::HistoryFeed::Dependencies dependencies;
    dependencies.storeURL = OmbryLibrary::HistoryFeed::storeURL(
        bundleIdentifier(), profile ? std::optional(profile->support) : std::nullopt);
    dependencies.settings = currentSettings;
    dependencies.resolution = [] {
        namespace Policy = VarekSecurity::KeychainGroupPolicy;
        return Policy::configuration(Policy::buildSettings(bundleIdentifier()));
    };
    dependencies.keychainService =
        bundleIdentifier() + OmbryLibrary::HistoryFeed::keychainServiceSuffix;
    if (profile && profile->fixtureKey)
        dependencies.fixtureKey.emplace(profile->fixtureKey->bytes());
    dependencies.home = profile ? profile->home : homeFolder();
    dependencies.now = [] { return secondsSince2001(std::chrono::system_clock::now()); };
    dependencies.isSecret = OmbryLibrary::HistoryFeed::defaultSecretTest();
    dependencies.ranker = applicationRanker();
    return OmbryLibrary::HistoryFeed::make(std::move(dependencies));
}

}  // namespace

const std::shared_ptr<OmbryLibrary::PredictionRanker>& applicationRanker() {
    static const auto ranker = std::make_shared<OmbryLibrary::PredictionRanker>();
    return ranker;
}

OmbryLibrary::HistoryFeed& applicationHistory() {
    static const auto feed = makeApplicationHistory();
    return *feed;
}

void setApplicationHistoryEnabled(bool enabled) {
    applicationHistory().setEnabled(enabled && !protectsTheUsersHistory());
}

OmbryLibrary::FinishedCommand finishedCommand(const TermSession::CommandLog::Entry& entry) {
    OmbryLibrary::FinishedCommand command;
    command.command = entry.command;
    command.directory = entry.directory;
    command.started = secondsSince2001(entry.started);
    if (entry.finished) command.finished = secondsSince2001(*entry.finished);
    command.exitCode = entry.exitCode;
    return command;
}

void recordFinishedCommand(const TermSession::CommandLog::Entry& entry,
                           const std::string& sessionID,
                           const std::optional<OmbryLibrary::SSHTarget>& remote) {
    applicationHistory().record(finishedCommand(entry), sessionID,
                                remote ? std::optional<std::string>(remote->host) : std::nullopt);
}

}  // namespace Ombry
