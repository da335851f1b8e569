// The one road by which a saved host profile, an ssh alias, a tailnet machine or a host pane of
// a saved layout becomes a pane that runs ssh (or mosh): it gathers the launch context (the
// host's effective ssh options when they can be read, the private control folder, the remote
// shell bootstrap when "remote.shellIntegration" is on, the SSH agent setting, mosh), builds the
// launch plan, records the connection and opens the pane in a new tab, a new window or a split
// to the right, through the open panes and the pane opening it is given (the composition root
// owns the application's connector), each plan carrying the remote shell bootstrap it is given
// (the tab services'), asking the machine through the seams it is made with. Also the environment
// every local shell gets for ssh typed by the user. Main thread only; only the resolution of ssh
// options waits, off the main thread; a resolution that ends after the connector is gone opens
// nothing.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "OmbryLibrary/ssh/HostProfile.h"
#include "OmbryLibrary/ssh/SSHLaunchPlan.h"
#include "OmbryLibrary/ssh/SSHResolvedConfig.h"
#include "OmbryLibrary/ssh/SSHTarget.h"
#include "TermMux/launch/PaneLaunch.h"

namespace Ombry {

class OpenPanes;
class PaneControls;
class PaneOpening;
class RemoteBootstrap;
class TabbedWindow;

class RemoteConnector {
  public:
    using HostProfile = OmbryLibrary::HostProfile;
    using SSHTarget = OmbryLibrary::SSHTarget;
    using SSHLaunchPlan = OmbryLibrary::SSHLaunchPlan;
    using Environment = std::map<std::string, std::string>;

    static constexpr const char* shellIntegrationKey = "remote.shellIntegration";
    static constexpr const char* wrapTypedSSHKey = "remote.wrapTypedSSH";
    static constexpr const char* wrapperVariable = "OMBRY_SSH_WRAPPER";
    static constexpr const char* cannotConnectPrefix = "Cannot connect to ";

    // Where a new remote pane goes. newTab without a window: the key terminal window, else the
    // frontmost one, else a new window. split: to the right of the window's focused pane when
    // the pane opens (nothing once the window is gone).
    struct Placement {
        enum class Kind { newTab, split, newWindow };
        Kind kind = Kind::newWindow;
        QPointer<TabbedWindow> window;  // newTab, split

        static Placement newTab(TabbedWindow* window = nullptr);
        static Placement split(TabbedWindow* window);
        static Placement newWindow();
    };

    // What the connector asks of the machine; the defaults ask the machine itself, a test hands
    // its own.
    struct Seams {
        using Resolved = std::optional<OmbryLibrary::SSHResolvedConfig>;
        // The effective options of a destination (none when ssh -G fails); the completion runs on
        // the main thread. Empty: the shared resolver on a thread of its own.
        std::function<void(const std::string& destination, std::optional<std::int64_t> port,
                           std::function<void(Resolved)> completion)>
            resolve;
        // The program of ssh plans (tests: the loopback fixture's wrapper).
        std::string sshProgram = SSHLaunchPlan::sshExecutable;
        // The home folder of plans and agent sockets; none: the user's (tests: the fixture's, so
        // shared connections live there).
        std::optional<std::string> home;
        // Whether a mosh candidate is an executable file.
        std::function<bool(const std::string&)> isExecutable = SSHLaunchPlan::isExecutableFile;
        // The alert of a failed connect; empty: an application-modal message box.
        std::function<void(const QString& message, const QString& informative)> alert;
    };

    // Opens panes where the placement says, through these, with the bootstrap; all three must
    // outlive the connector.
    RemoteConnector(OpenPanes& panes, PaneOpening& opening, const RemoteBootstrap& bootstrap);
    RemoteConnector(OpenPanes& panes, PaneOpening& opening, const RemoteBootstrap& bootstrap,
                    Seams seams);
    RemoteConnector(const RemoteConnector&) = delete;
    RemoteConnector& operator=(const RemoteConnector&) = delete;

    // The seams the connector asks through (a test may change them between its steps).
    Seams& seams() { return seams_; }

    // Resolves, plans, records the connection (before opening) and opens the pane; failures
    // show the "Cannot connect to …" alert and record nothing. Returns at once.
    void open(const HostProfile& profile, Placement placement);
    // The saved profile of the target's destination (or a default one, with the target's port
    // when it has none), opened as above.
    void connect(const SSHTarget& target, Placement placement);
    // The target carrying the profile's plan; throws SSHLaunchPlan::Failure.
    static SSHTarget launchTarget(const HostProfile& profile,
                                  const std::optional<OmbryLibrary::SSHResolvedConfig>& resolved,
                                  const RemoteBootstrap& bootstrap, const Seams& seams);
    // For a host pane of a saved layout, without ssh -G: the saved profile's plan, else (no
    // profile, or a plan that fails other than for the Corsalis agent) plain ssh to the
    // destination; none when the destination does not parse. Throws SSHLaunchPlan::Failure
    // (corsalisUnavailable) only.
    static std::optional<SSHTarget> launchTarget(const std::string& destination,
                                                 const RemoteBootstrap& bootstrap,
                                                 const Seams& seams);

    void openTarget(const SSHTarget& target, const Placement& placement);
    // The target's pane in a new window or a new tab of the window, named for the target (and
    // so is its window); null when it could not open (an alert said why).
    PaneControls* openWindow(const SSHTarget& target);
    PaneControls* openTab(TabbedWindow& window, const SSHTarget& target);

    // "remote.shellIntegration": true unless it holds the boolean false.
    static bool shellIntegrationEnabled();

    // For a local shell, after its pane identity: the SSH agent setting's SSH_AUTH_SOCK
    // (through the context's services), and OMBRY_SSH_WRAPPER set to the helper when
    // "remote.wrapTypedSSH" and the shell integration are on and the helper's folder is known,
    // else removed (also when inherited).
    static void applyTypedSSHEnvironment(Environment& environment,
                                         const TermMux::PaneLaunchContext& context);

  private:
    static std::string home(const Seams& seams);
    static SSHLaunchPlan::Context context(
        const std::optional<OmbryLibrary::SSHResolvedConfig>& resolved,
        const RemoteBootstrap& bootstrap, const Seams& seams);
    void finishConnect(const HostProfile& profile, const Placement& placement,
                       const std::optional<OmbryLibrary::SSHResolvedConfig>& resolved);
    // The key terminal window, else the frontmost one; null when none is open.
    TabbedWindow* receivingWindow() const;
    // The target's name on the pane and on its window.
    void showDisplayName(PaneControls& pane, const SSHTarget& target);

    OpenPanes& panes_;
    PaneOpening& opening_;
    const RemoteBootstrap& bootstrap_;
    Seams seams_;
    // Goes with the connector: a resolution or a queued open checks it first.
    QObject lifetime_;
};

}  // namespace Ombry
