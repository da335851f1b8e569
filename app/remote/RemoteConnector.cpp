/*
 * Turns a host profile or an SSH target into a launch target and opens it in a tab, a split or a
 * window. A connection starts in open, which has the effective ssh options resolved, continues on
 * the main thread in finishConnect, which builds the plan and records the connection, and ends in
 * openTarget. connect feeds the same path from a bare target. The static launchTarget and context
 * functions build plans without opening anything, and the seams replace outside effects such as
 * resolving, alerts and the home folder.
 */
#include "app/remote/RemoteConnector.h"

#include <QApplication>
#include <QMessageBox>
#include <chrono>
#include <exception>
#include <thread>

#include "OmbryLibrary/ssh/HostProfileStore.h"
#include "OmbryLibrary/ssh/SSHAgentSetting.h"
#include "OmbryLibrary/ssh/SSHResolver.h"
#include "OmbryLibrary/ssh/UserHome.h"
#include "app/menu/MenuModel.h"
#include "app/profile/AppDefaults.h"
#include "app/profile/TerminalWindowTitle.h"
#include "app/remote/RemoteBootstrap.h"
#include "app/session/OpenPanes.h"
#include "app/session/PaneOpening.h"
#include "app/tabgroup/TabbedWindow.h"

namespace Ombry {

namespace {

using OmbryLibrary::SSHAgentSetting;
using OmbryLibrary::SSHResolvedConfig;

QString localized(const char* english) {
    return localizedTitle("Remote", english);
}

// ssh -G on a thread of its own; the answer comes back on the main thread.
void resolveOffMainThread(const std::string& destination, std::optional<std::int64_t> port,
                          std::function<void(RemoteConnector::Seams::Resolved)> completion) {
    // The thread is detached and outlives this call, so it owns copies of the destination, the
    // port and the completion.
    std::thread([destination, port, completion = std::move(completion)]() mutable {
        RemoteConnector::Seams::Resolved resolved;
        try {
            resolved = OmbryLibrary::SSHResolver::shared().resolveBlocking(destination, port);
        } catch (const std::exception&) {
            // Not reported: the plan is built without the effective options.
        }
        // Posted to the application object rather than to the connector, which may be gone by
        // then; the completion itself checks for that.
        QMetaObject::invokeMethod(
            qApp, [completion = std::move(completion), resolved] { completion(resolved); },
            Qt::QueuedConnection);
    }).detach();
}

void showAlert(const RemoteConnector::Seams& seams, const QString& message,
               const QString& informative) {
    // An alert seam replaces the message box entirely.
    if (const auto& alert = seams.alert) {
        alert(message, informative);
        return;
    }
    QWidget* parent = QApplication::activeWindow();
    auto* box = new QMessageBox(QMessageBox::Warning, message, message, QMessageBox::Ok, parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setTextFormat(Qt::PlainText);
    box->setInformativeText(informative);
    // Modal for the whole application, not a sheet on one window.
    box->setWindowModality(Qt::ApplicationModal);
    // Returns at once, without waiting for the answer; the box deletes itself when closed.
    box->open();
}

// The port is left out: user "deploy" on "db1" gives "deploy@db1". connect carries the port over
// separately.
std::string destinationOf(const OmbryLibrary::SSHTarget& target) {
    return target.user ? *target.user + "@" + target.host : target.host;
}

std::optional<OmbryLibrary::SSHTarget> plainTarget(const std::string& destination) {
    return OmbryLibrary::SSHTarget::fromDestination(destination, std::nullopt);
}

}  // namespace

// A null window is allowed: openTarget then picks the receiving window, or opens a new one when
// there is none.
RemoteConnector::Placement RemoteConnector::Placement::newTab(TabbedWindow* window) {
    Placement placement;
    placement.kind = Kind::newTab;
    placement.window = window;
    return placement;
}

// Unlike a tab, a split has no fallback: without a window or a focused pane in it, openTarget
// opens nothing.
RemoteConnector::Placement RemoteConnector::Placement::split(TabbedWindow* window) {
    Placement placement;
    placement.kind = Kind::split;
    placement.window = window;
    return placement;
}

RemoteConnector::Placement RemoteConnector::Placement::newWindow() {
    return Placement();
}

RemoteConnector::RemoteConnector(OpenPanes& panes, PaneOpening& opening,
                                 const RemoteBootstrap& bootstrap)
    : RemoteConnector(panes, opening, bootstrap, Seams()) {}

RemoteConnector::RemoteConnector(OpenPanes& panes, PaneOpening& opening,
                                 const RemoteBootstrap& bootstrap, Seams seams)
    : panes_(panes), opening_(opening), bootstrap_(bootstrap), seams_(std::move(seams)) {}

std::string RemoteConnector::home(const Seams& seams) {
    return seams.home.value_or(OmbryLibrary::userHome());
}

bool RemoteConnector::shellIntegrationEnabled() {
    // Shell integration counts as on until the setting is stored as false.
    return AppDefaults::shared().boolean(shellIntegrationKey).value_or(true);
}

OmbryLibrary::SSHLaunchPlan::Context RemoteConnector::context(
    const std::optional<OmbryLibrary::SSHResolvedConfig>& resolved,
    const RemoteBootstrap& bootstrap, const Seams& seams) {
    const std::string home = RemoteConnector::home(seams);
    SSHLaunchPlan::Context context;
    context.resolved = resolved;
    context.controlDirectory = SSHLaunchPlan::controlDirectory(home);
    // Multiplexing follows the outcome of preparing the control directory, so the directory is
    // dealt with before any plan relies on it.
    context.multiplex = SSHLaunchPlan::preparePrivateDirectory(context.controlDirectory);
    // With the integration off the bootstrap stays unset, and the scripts are not loaded on this
    // path.
    if (shellIntegrationEnabled()) context.bootstrap = bootstrap.command();
    context.agentSetting = SSHAgentSetting::load(AppDefaults::shared());
    context.moshPath = SSHLaunchPlan::moshExecutable(seams.isExecutable);
    context.home = home;
    return context;
}

RemoteConnector::SSHTarget RemoteConnector::launchTarget(
    const HostProfile& profile, const std::optional<OmbryLibrary::SSHResolvedConfig>& resolved,
    const RemoteBootstrap& bootstrap, const Seams& seams) {
    SSHLaunchPlan plan = SSHLaunchPlan::make(profile, context(resolved, bootstrap, seams));
    // Only an ssh plan takes the seam's program; a plan with another transport keeps the
    // executable it was made with.
    if (plan.transport == SSHLaunchPlan::Transport::ssh) plan.executable = seams.sshProgram;
    auto target = SSHTarget::fromPlan(std::move(plan));
    // A plan that yields no target is raised as the same Failure type as a plan that cannot be
    // made, so callers have one type to catch.
    if (!target) throw SSHLaunchPlan::Failure(SSHLaunchPlan::FailureCase::invalid, {});
    return *target;
}

// Starts from a destination string and passes no resolved options, so it does not wait for ssh to
// report them. A saved profile gives a full plan; otherwise the result is a plain target, empty if
// the destination does not form one.
std::optional<RemoteConnector::SSHTarget> RemoteConnector::launchTarget(
    const std::string& destination, const RemoteBootstrap& bootstrap, const Seams& seams) {
    const SSHAgentSetting agent = SSHAgentSetting::load(AppDefaults::shared());
    const auto profile = OmbryLibrary::HostProfileStore::shared().profile(destination);
    if (profile) {
        try {
            return launchTarget(*profile, std::nullopt, bootstrap, seams);
        } catch (const SSHLaunchPlan::Failure& failure) {
            // This case must reach the caller: falling back to plain ssh would quietly drop the
            // agent the user selected.
            if (failure.failureCase() == SSHLaunchPlan::FailureCase::corsalisUnavailable) throw;
            // Any other plan failure: plain ssh to the destination, without the profile's options.
        }
    } else if (agent.environmentSelection(home(seams)).kind ==
               SSHAgentSetting::EnvironmentSelection::Kind::corsalisUnavailable) {
        // Without a profile no plan is made that could raise this, so the agent setting is checked
        // here directly.
        throw SSHLaunchPlan::Failure(SSHLaunchPlan::FailureCase::corsalisUnavailable);
    }
    return plainTarget(destination);
}

void RemoteConnector::open(const HostProfile& profile, Placement placement) {
    // The answer arrives after open has returned. The guard is tested before the connector is
    // touched, so an answer that comes after the connector went is dropped; profile and placement
    // travel as copies.
    const QPointer<QObject> alive(&lifetime_);
    auto finish = [this, alive, profile, placement](Seams::Resolved resolved) {
        if (alive) finishConnect(profile, placement, resolved);
    };
    if (seams_.resolve)
        seams_.resolve(profile.destination, profile.port, std::move(finish));
    else
        resolveOffMainThread(profile.destination, profile.port, std::move(finish));
}

void RemoteConnector::finishConnect(
    const HostProfile& profile, const Placement& placement,
    const std::optional<OmbryLibrary::SSHResolvedConfig>& resolved) {
    std::optional<SSHTarget> target;
    try {
        target = launchTarget(profile, resolved, bootstrap_, seams_);
    } catch (const SSHLaunchPlan::Failure& failure) {
        // The alert names the profile as the user knows it, by display name, else by destination.
        // After a failure nothing is recorded and nothing opens.
        const std::string name = profile.displayName.value_or(profile.destination);
        showAlert(seams_, localized(cannotConnectPrefix) + QString::fromStdString(name),
                  QString::fromUtf8(failure.what()));
        return;
    }
    // Recorded as soon as a launch target exists, before the pane opens.
    OmbryLibrary::HostProfileStore::shared().recordConnected(profile.destination,
                                                             std::chrono::system_clock::now());
    openTarget(*target, placement);
}

void RemoteConnector::connect(const SSHTarget& target, Placement placement) {
    const std::string destination = destinationOf(target);
    HostProfile profile;
    if (auto saved = OmbryLibrary::HostProfileStore::shared().profile(destination))
        profile = *saved;
    else
        profile.destination = destination;
    // A port saved in the profile wins: saved 2222 and target 2200 give 2222. With none saved,
    // 2200 is used.
    if (!profile.port && target.port) profile.port = *target.port;
    // Queued, so opening begins on a later pass of the event loop, after the caller has returned.
    // Tying the call to lifetime_ discards it if the connector goes first.
    QMetaObject::invokeMethod(
        &lifetime_, [this, profile, placement] { open(profile, placement); }, Qt::QueuedConnection);
}

void RemoteConnector::openTarget(const SSHTarget& target, const Placement& placement) {
    switch (placement.kind) {
        case Placement::Kind::newTab:
            // The order is the requested window, then the receiving one, then a new window.
            if (TabbedWindow* window =
                    placement.window ? placement.window.data() : receivingWindow()) {
                openTab(*window, target);
                return;
            }
            openWindow(target);
            return;
        case Placement::Kind::split:
            if (placement.window)
                if (PaneControls* focused = panes_.focusedIn(*placement.window))
                    focused->splitRemotePane(target);
            return;
        case Placement::Kind::newWindow:
            openWindow(target);
            return;
    }
}

PaneControls* RemoteConnector::openTab(TabbedWindow& window, const SSHTarget& target) {
    TermMux::PaneLaunchRequest request;
    request.remote = target;
    PaneControls* pane = opening_.openInTab(window, request);
    // A null pane means nothing opened; it is passed on to the caller without a title being set.
    if (pane) showDisplayName(*pane, target);
    return pane;
}

PaneControls* RemoteConnector::openWindow(const SSHTarget& target) {
    TermMux::PaneLaunchRequest request;
    request.remote = target;
    PaneControls* pane = opening_.openInWindow(request);
    if (pane) showDisplayName(*pane, target);
    return pane;
}

// May be null when no window is open, which openTarget answers with a new window.
TabbedWindow* RemoteConnector::receivingWindow() const {
    if (TabbedWindow* key = panes_.keyWindow()) return key;
    return panes_.frontWindow();
}

// The pane keeps the name until the remote program sets a title; the window follows the pane.
void RemoteConnector::showDisplayName(PaneControls& pane, const SSHTarget& target) {
    const QString name = QString::fromStdString(target.displayName());
    pane.setTitle(name);
    // A pane that no window holds still gets its own title.
    if (TabbedWindow* window = panes_.windowOf(pane)) window->setTitle(terminalWindowTitle(name));
}

void RemoteConnector::applyTypedSSHEnvironment(Environment& environment,
                                               const TermMux::PaneLaunchContext& context) {
    if (context.services) context.services->applyAgentSocket(environment);
    // The defaults differ: wrapping typed ssh is off unless set, remote integration is on unless
    // cleared. With both on and a tool folder "/opt/tools", the variable becomes
    // "/opt/tools/ombry".
    if (context.wrapTypedSSHDefault.value_or(false) &&
        context.remoteShellIntegrationDefault.value_or(true) && context.commandLineToolFolder)
        environment[wrapperVariable] = *context.commandLineToolFolder + "/ombry";
    else
        environment.erase(wrapperVariable);
}

}  // namespace Ombry
