// Where the persistent terminals' sessions live and how a new one starts: the sessions folder,
// the environment and grid a new session's shell gets, the window titles, and the failure the
// folder, the ticket lock and the controller's flows answer with.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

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
    // Carries no sentence of its own: each flow answers a failure with one of its alerts.
    class Failure final : public OmbryCommon::CaseFailure<FailureCase> {
      public:
        explicit Failure(Case failureCase) : CaseFailure(failureCase) {}
        const char* what() const noexcept override { return "persistent terminal failure"; }
    };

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
