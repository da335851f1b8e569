// The sessions folder, the daemon's environment and the window titles.
#include "TermMux/persistent/PersistentTerminalSessions.h"

#include <sys/stat.h>
#include <uuid/uuid.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <vector>

#include "TermSession/session/PersistentSessionsFolder.h"
#include "common/RuntimeFolder.h"
#include "common/StorageRefusal.h"

namespace TermMux {
namespace {

// Makes a folder of mode 0700; an existing one is left for the check.
void makeFolder(const std::filesystem::path& folder) {
    // mkdir makes one level only, so the parent has to exist. EEXIST passes for anything that
    // already has the name, a plain file included, and neither its mode nor its owner is looked at
    // here. The failure names the parent because that is the folder being written into: when
    // /run/user/1000/ombry cannot be made, the folder reported is /run/user/1000.
    if (::mkdir(folder.c_str(), PersistentTerminalSessions::folderMode) != 0 && errno != EEXIST)
        throw PersistentTerminalSessions::Failure::inFolder(folder.parent_path(), errno);
}

// Reads the environment on each call and creates nothing. An empty variable counts as unset: with
// XDG_DATA_HOME empty and HOME=/home/u the answer is /home/u/.local/share/ombry. Throws
// unavailable, without folder or errno, when HOME is missing or empty too.
std::filesystem::path dataFolder() {
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data)
        return std::filesystem::path(data) / PersistentTerminalSessions::productFolderName;
    const char* home = std::getenv("HOME");
    if (!home || !*home)
        throw PersistentTerminalSessions::Failure(
            PersistentTerminalSessions::FailureCase::unavailable);
    return std::filesystem::path(home) / ".local/share" /
           PersistentTerminalSessions::productFolderName;
}

}  // namespace

const char* PersistentTerminalSessions::sessionsFolderNameFor(std::string_view bundleIdentifier) {
    return bundleIdentifier == developmentBundleIdentifier ? developmentSessionsFolderName
                                                           : sessionsFolderName;
}

std::filesystem::path PersistentTerminalSessions::sessionsFolder(
    std::string_view bundleIdentifier) {
    std::filesystem::path base;
    if (const auto runtime = OmbryCommon::RuntimeFolder::session()) {
        base = *runtime / productFolderName;
        makeFolder(base);
    } else {
        // Several levels may be missing here (.local, share, ombry), so the whole chain is
        // created, with the default mode and not folderMode. Only the sessions folder below it is
        // asked for as 0700.
        base = dataFolder();
        std::error_code error;
        std::filesystem::create_directories(base, error);
        if (error) throw Failure::inFolder(base, error.value());
    }
    std::error_code error;
    // canonical fails on a path that does not exist, so it has to follow the creation above. It
    // resolves links in the base only; the sessions folder's own name is appended afterwards and
    // reaches the check unresolved.
    const auto resolved = std::filesystem::canonical(base, error);
    if (error) throw Failure(FailureCase::unavailable);
    const auto folder = resolved / sessionsFolderNameFor(bundleIdentifier);
    makeFolder(folder);
    // Runs for a folder made just now as well as for one found in place, since makeFolder accepts
    // both. Its exception is not a Failure and passes through unchanged.
    TermSession::PersistentSessionsFolder::check(folder.string());
    return folder;
}

std::optional<std::pair<std::filesystem::path, int>> PersistentTerminalSessions::storageRefusal(
    const std::filesystem::path& sessionsFolder) {
    std::vector<std::filesystem::path> folders;
    // An empty path means no sessions folder is known, and then the data folder alone is asked.
    // The order matters: the first refusal found is the one returned.
    if (!sessionsFolder.empty()) folders.push_back(sessionsFolder);
    try {
        // This looks for the cause of an earlier failure, so a missing HOME just leaves one folder
        // fewer to ask instead of raising a second failure.
        folders.push_back(dataFolder());
    } catch (const Failure&) {
    }
    for (const auto& folder : folders)
        if (auto refusal = OmbryCommon::storageRefusal(folder)) return refusal;
    return std::nullopt;
}

std::map<std::string, std::string> PersistentTerminalSessions::daemonEnvironment(
    const std::map<std::string, std::string>& applicationEnvironment, const std::string& home,
    const std::string& shell) {
    std::map<std::string, std::string> kept;
    for (const char* key : daemonEnvironmentKeys)
        if (const auto found = applicationEnvironment.find(key);
            found != applicationEnvironment.end())
            kept.emplace(found->first, found->second);
    // Assigned, not emplaced, so that the arguments replace any HOME and SHELL copied by the loop.
    // Other allowed keys that the application lacks stay absent rather than becoming empty
    // strings.
    kept["HOME"] = home;
    kept["SHELL"] = shell;
    return kept;
}

std::string PersistentTerminalSessions::windowTitle(std::string_view canonicalSessionID) {
    // substr clamps the length, so an identifier shorter than eight characters is used whole. For
    // "3f2a9c1e-77b0-..." the title is "Persistent Terminal 3F2A9C1E".
    std::string prefix(canonicalSessionID.substr(0, titleIdentifierLength));
    std::transform(prefix.begin(), prefix.end(), prefix.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return "Persistent Terminal " + prefix;
}

std::string PersistentTerminalSessions::windowTitle(const PersistentTerminal::Identity& identity) {
    // A UUID's text form has 36 characters, and uuid_unparse_upper adds a terminating null: 37.
    char text[37];
    uuid_unparse_upper(identity.sessionID().data(), text);
    return windowTitle(text);
}

TermSession::PersistentSessionDaemon::Launch PersistentTerminalSessions::daemonLaunch(
    const std::map<std::string, std::string>& applicationEnvironment, const std::string& home,
    const std::string& shell) {
    TermSession::PersistentSessionDaemon::Launch launch;
    launch.program = shell;
    // By convention a shell whose own name starts with a dash acts as a login shell. For /bin/bash
    // the argument is "-bash", while program keeps the full path.
    launch.arguments = {"-" + std::filesystem::path(shell).filename().string()};
    launch.workingDirectory = home;
    launch.environment = daemonEnvironment(applicationEnvironment, home, shell);
    // InstalledDaemon::attach passes the same two constants, so the shell's first grid and the
    // attached session's agree.
    launch.columns = columns;
    launch.rows = rows;
    return launch;
}

}  // namespace TermMux
