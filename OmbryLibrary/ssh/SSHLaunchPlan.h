// The one place where a saved host profile becomes the command line of a remote pane: program,
// complete argument vector, environment changes and the connection facts the pane and the
// reconnect logic need. Also the one-shot ssh vector with which the SFTP client and single
// remote commands reach the same host.
//
// Invariants: a plan exists only for a profile without validation problems; every word of its
// vectors comes from validated profile fields, the effective ssh options, fixed texts or the
// bootstrap; the only variable it sets in a child is SSH_AUTH_SOCK. A mosh plan's inner ssh
// words hold no character that mosh's shell-style splitting of "--ssh=" would read.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "OmbryLibrary/ssh/HostEnvironment.h"
#include "OmbryLibrary/ssh/HostProfile.h"
#include "OmbryLibrary/ssh/SSHAgentSetting.h"
#include "OmbryLibrary/ssh/SSHResolvedConfig.h"
#include "common/CaseFailure.h"

namespace OmbryLibrary {

struct SSHLaunchPlan {
    using Transport = HostProfile::Transport;
    using Environment = std::map<std::string, std::string>;
    enum class AgentDirective { disabled, removeInherited };

    enum class FailureCase { invalid, moshUnavailable, corsalisUnavailable };
    // invalid carries the profile's problem sentences.
    class Failure final : public OmbryCommon::CaseFailure<FailureCase, std::vector<std::string>> {
      public:
        explicit Failure(Case failureCase, std::vector<std::string> problems = {});
        const char* what() const noexcept override { return sentence_.c_str(); }

      private:
        std::string sentence_;
    };

    // What the caller found out about the machine and the host.
    struct Context {
        std::optional<SSHResolvedConfig> resolved;  // ssh -G of the destination, when it worked
        std::string controlDirectory;               // controlDirectory(home)
        std::optional<std::string> bootstrap;       // RemoteShellBootstrap::command
        std::optional<std::string> agentSocket;     // used only without agentSetting
        std::optional<SSHAgentSetting> agentSetting;
        std::optional<std::string> moshPath;  // moshExecutable(isExecutableFile)
        std::string home;
        bool multiplex = false;  // preparePrivateDirectory(controlDirectory)
        friend bool operator==(const Context&, const Context&) = default;
    };

    static constexpr const char* sshExecutable = "/usr/bin/ssh";
    // Constant data without a destructor: a detached thread may still build a plan while the
    // process exits.
    static constexpr const char* keepAliveOptions[] = {"-o", "ServerAliveInterval=15", "-o",
                                                       "ServerAliveCountMax=3"};
    // A control folder text this long or longer (UTF-8 bytes) leaves too little of a socket
    // path for ssh's "%C" name.
    static constexpr std::size_t controlDirectoryLengthLimit = 46;
    static constexpr const char* controlPersist = "ControlPersist=10m";
    static constexpr std::string_view moshCandidates[] = {"/usr/bin/mosh", "/usr/local/bin/mosh"};

    std::string executable;
    std::vector<std::string> arguments;  // the whole argument vector, element 0 included
    Environment environment;             // SSH_AUTH_SOCK only
    std::string destination;             // the profile's destination, unchanged
    std::string label;
    Transport transport = Transport::ssh;
    bool integration = false;  // the remote command is the shell-integration bootstrap
    std::optional<std::string> tmuxSession;
    bool autoReconnect = false;
    std::optional<std::string> controlPath;
    HostEnvironment environmentLabel;
    std::optional<AgentDirective> agentDirective;

    // Throws Failure: invalid (first, with every problem), moshUnavailable, corsalisUnavailable.
    static SSHLaunchPlan make(const HostProfile& profile, const Context& context);

    // "ssh" and the options of a non-interactive channel to the same host, sharing the plan's
    // connection: with a subsystem "-s -- destination subsystem", else "-- destination words".
    std::vector<std::string> oneShotArguments(const std::optional<std::string>& subsystem,
                                              const std::vector<std::string>& command) const;

    // Removes SSH_AUTH_SOCK when the plan has an agent directive, then merges the plan's
    // environment, the plan's values winning.
    void applyEnvironment(Environment& environment) const;

    // home/.ombry/cm; when that is too long, the runtime folder's ombry/cm, and without an
    // absolute runtime folder /tmp/ombry-<uid>.
    static std::string controlDirectory(std::string_view home,
                                        const std::optional<std::string>& runtimeDirectory,
                                        unsigned userID);
    static std::string controlDirectory(std::string_view home);  // $XDG_RUNTIME_DIR, getuid()
    // Creates the folder (0700) and checks it is ours, not a link, and private, correcting the
    // mode when needed. False: share no connection.
    static bool preparePrivateDirectory(const std::string& directory);
    static std::optional<std::string> moshExecutable(
        const std::function<bool(const std::string&)>& exists);
    // A regular file this user may execute.
    static bool isExecutableFile(const std::string& path);

    friend bool operator==(const SSHLaunchPlan&, const SSHLaunchPlan&) = default;
};

}  // namespace OmbryLibrary

template <>
struct std::hash<OmbryLibrary::SSHLaunchPlan> {
    std::size_t operator()(const OmbryLibrary::SSHLaunchPlan& plan) const noexcept;
};
