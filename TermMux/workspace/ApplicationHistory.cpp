// The application's history feed and the pane hook.
#include "TermMux/workspace/ApplicationHistory.h"

#include <pwd.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

#include "VarekSecurity/keychain/KeychainGroupPolicy.h"

namespace TermMux {
namespace {

double secondsSince2001(std::chrono::system_clock::time_point time) {
    // Counting in double keeps the fraction of a second.
    const auto unix = std::chrono::duration<double>(time.time_since_epoch()).count();
    return OmbryLibrary::HistoryEntry::fromUnix(unix);
}

std::filesystem::path homeFolder() {
    // An unset HOME and an empty one both give the root, so the answer is never an empty path.
    const char* home = std::getenv("HOME");
    return home && *home ? home : "/";
}

}  // namespace

bool protectsTheUsersHistory() {
    // The error code form does not throw: when the link cannot be read, the test below answers
    // false and recording stays as the user set it.
    std::error_code error;
    const auto program = std::filesystem::read_symlink("/proc/self/exe", error).filename().string();
    if (error || !program.ends_with("_tests")) return false;
    const auto* account = ::getpwuid(::getuid());
    // An account that cannot be looked up counts as the user's own home, so doubt turns recording
    // off. With the account's folder /home/u, a test run under HOME=/tmp/t answers false and
    // records.
    return !account || !account->pw_dir || homeFolder() == std::filesystem::path(account->pw_dir);
}

std::shared_ptr<OmbryLibrary::HistoryFeed> makeApplicationHistory(ApplicationHistorySource source) {
    OmbryLibrary::HistoryFeed::Dependencies dependencies;
    dependencies.storeURL =
        OmbryLibrary::HistoryFeed::storeURL(source.bundleIdentifier, source.profileSupport);
    // Runs at each request, so a changed user setting takes effect without a new feed. The test
    // program check comes after the user's settings and can only turn recording off; without a
    // reader the default settings apply.
    dependencies.settings = [read = std::move(source.userSettings)] {
        auto settings = read ? read() : OmbryLibrary::HistoryFeedSettings{};
        if (protectsTheUsersHistory()) settings.enabled = false;
        return settings;
    };
    // Captures its own copy of the identifier, because the closure outlives this call and the
    // keychain service name below still needs the original.
    dependencies.resolution = [identifier = source.bundleIdentifier] {
        namespace Policy = VarekSecurity::KeychainGroupPolicy;
        return Policy::configuration(Policy::buildSettings(identifier));
    };
    dependencies.keychainService =
        source.bundleIdentifier + OmbryLibrary::HistoryFeed::keychainServiceSuffix;
    if (source.fixtureKey) dependencies.fixtureKey.emplace(source.fixtureKey->bytes());
    // A profile's home wins over HOME, which is read once here and not again for this feed.
    dependencies.home = source.profileHome ? *source.profileHome : homeFolder();
    dependencies.now = [] { return secondsSince2001(std::chrono::system_clock::now()); };
    dependencies.isSecret = OmbryLibrary::HistoryFeed::defaultSecretTest();
    dependencies.ranker = std::move(source.ranker);
    dependencies.writeReport = std::move(source.writeReport);
    return OmbryLibrary::HistoryFeed::make(std::move(dependencies));
}

OmbryLibrary::FinishedCommand finishedCommand(const TermSession::CommandLog::Entry& entry) {
    OmbryLibrary::FinishedCommand command;
    command.command = entry.command;
    command.directory = entry.directory;
    command.started = secondsSince2001(entry.started);
    // A command without a recorded end leaves this field as it was made; an empty optional must
    // not be dereferenced.
    if (entry.finished) command.finished = secondsSince2001(*entry.finished);
    command.exitCode = entry.exitCode;
    return command;
}

void recordFinishedCommand(OmbryLibrary::HistoryFeed& feed,
                           const TermSession::CommandLog::Entry& entry,
                           const std::string& sessionID,
                           const std::optional<OmbryLibrary::SSHTarget>& remote) {
    // Of the remote target only the host is handed on; a local pane passes none.
    feed.record(finishedCommand(entry), sessionID,
                remote ? std::optional<std::string>(remote->host) : std::nullopt);
}

}  // namespace TermMux
