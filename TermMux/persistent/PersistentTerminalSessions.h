// Where the persistent terminals' sessions live and how a new one starts: the sessions folder,
// the environment and grid a new session's shell gets, the window titles, and the failure the
// folder, the ticket lock and the controller's flows answer with.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "TermMux/persistent/PersistentTerminalPorts.h"
#include "common/CaseFailure.h"

namespace TermMux {

class PersistentTerminalSessions final {
  public:
    static constexpr std::uint16_t columns = 80;
    static constexpr std::uint16_t rows = 24;
    static constexpr std::array<const char*, 7> daemonEnvironmentKeys = {
        "HOME", "USER", "LOGNAME", "SHELL", "PATH", "LANG", "TMPDIR"};
    static constexpr const char* developmentBundleIdentifier = "com.vareklab.ombry.dev";
    static constexpr const char* sessionsFolderName = "Ombry Sessions";
    static constexpr const char* developmentSessionsFolderName = "Ombry Dev Sessions";
    // The folder under the runtime (or data) folder that holds the sessions folder.
    static constexpr const char* productFolderName = "ombry";
    static constexpr unsigned folderMode = 0700;
    static constexpr std::size_t titleIdentifierLength = 8;

    enum class FailureCase : std::uint8_t {
        unavailable,
        staleTicket,
        capacity,
        sessionMayBeRunning
    };
    // Carries no sentence of its own: each flow answers a failure with one of its alerts, and
    // names the folder and the system's cause where a write into a folder failed.
    class Failure final : public OmbryCommon::CaseFailure<FailureCase> {
      public:
        explicit Failure(Case failureCase) : CaseFailure(failureCase) {}
        // Unavailable: a call that writes into the folder failed with the errno.
        static Failure inFolder(std::filesystem::path folder, int error) {
            Failure failure(Case::unavailable);
            failure.folder_ = std::move(folder);
            failure.error_ = error;
            return failure;
        }
        const std::filesystem::path& folder() const { return folder_; }
        // 0 when no call of the system failed.
        int error() const { return error_; }
        const char* what() const noexcept override { return "persistent terminal failure"; }

      private:
        std::filesystem::path folder_;
        int error_ = 0;
    };
    // A folder a new session writes into (the sessions folder, the data folder) whose file system
    // is full or read-only, with ENOSPC or EROFS: the likely cause of a failure that carries
    // none (the daemon's start, the keyring's write).
    static std::optional<std::pair<std::filesystem::path, int>> storageRefusal(
        const std::filesystem::path& sessionsFolder);

    // "Ombry Dev Sessions" for the development build's identifier, else "Ombry Sessions".
    static const char* sessionsFolderNameFor(std::string_view bundleIdentifier);
    // The sessions folder: under $XDG_RUNTIME_DIR/ombry (emptied at reboot, so an ended
    // session's socket never outlives it), else under the data folder; made 0700 when missing
    // and checked as the daemon checks it. Throws Failure (unavailable) when it cannot be made,
    // else the daemon layer's failure of the check.
    static std::filesystem::path sessionsFolder(std::string_view bundleIdentifier);
    // Only the allowed keys of the application's environment, HOME and SHELL always set.
    static std::map<std::string, std::string> daemonEnvironment(
        const std::map<std::string, std::string>& applicationEnvironment, const std::string& home,
        const std::string& shell);
    // "Persistent Terminal " and the first eight characters of the upper-case session UUID.
    static std::string windowTitle(std::string_view canonicalSessionID);
    static std::string windowTitle(const PersistentTerminal::Identity& identity);
    // The user's login shell as a login shell ("-" and its file name) in the home folder, with
    // the daemon environment and an 80 × 24 grid.
    static TermSession::PersistentSessionDaemon::Launch daemonLaunch(
        const std::map<std::string, std::string>& applicationEnvironment, const std::string& home,
        const std::string& shell);
};

}  // namespace TermMux
