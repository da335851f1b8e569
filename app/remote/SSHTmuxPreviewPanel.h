// The tmux preview of a saved SSH host: the single object behind "Preview tmux Session…". It shows
// the form (one at a time, never over another sheet), and turns a valid selection into a running
// read-only attachment: the saved profile checked unchanged before and after ssh -G, the hardened
// preview plan, the preview transport, and the native attachment's coordinator and presenter,
// kept in `attachments` while they run. Every failure before a window is shown gives exactly one
// "Could Not Open tmux Preview" alert; a preview that has shown windows ends without one. Closing
// a preview window asks before detaching. The preview's panes are dressed in the settings' font
// family and colour theme by the services' dressPane. Main thread only.
#pragma once

#include <QObject>
#include <QPointer>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "OmbryLibrary/ssh/HostProfileStore.h"
#include "OmbryLibrary/ssh/SSHLaunchPlan.h"
#include "OmbryLibrary/ssh/SSHResolvedConfig.h"
#include "OmbryLibrary/ssh/SSHTmuxPreviewPlan.h"
#include "app/remote/SSHTmuxPreviewOpenFailure.h"
#include "app/remote/SSHTmuxPreviewSelection.h"
#include "app/tmux/TmuxNativeAttachmentPresenter.h"

namespace TermMux {
class Workspace;
}
namespace TermView {
class TerminalSurfaceView;
}

namespace Ombry {

class SSHTmuxPreviewAlert;
class SSHTmuxPreviewForm;
class TabbedWindow;

class SSHTmuxPreviewPanel final : public QObject {
  public:
    static constexpr const char* targetName = "SSHTmuxPreviewPanel";
    using OpenFailure = SSHTmuxPreviewOpenFailure;
    using AttachmentID = TermMux::TmuxNativeProjection::AttachmentID;
    // What ssh -G answered: the configuration, or what it threw.
    using Resolution = std::variant<OmbryLibrary::SSHResolvedConfig, std::exception_ptr>;

    // What the preview asks of the machine; a test hands in its own.
    struct Services {
        // The host profile store (the application's by default).
        std::function<OmbryLibrary::HostProfileStore&()> store;
        // ssh -G of a destination off the main thread; the completion runs on the main thread.
        std::function<void(const std::string& destination, std::optional<std::int64_t> port,
                           std::function<void(Resolution)> completion)>
            resolve;
        // The program the preview plan runs (tests: the loopback fixture's wrapper).
        std::string sshProgram = OmbryLibrary::SSHLaunchPlan::sshExecutable;
        // The home folder of the plan; none: the user's.
        std::optional<std::string> home;
        // Opens the SSH Hosts window (none: the form offers it but nothing opens).
        std::function<void()> openHosts;
        // The workspace whose key window the form and alerts go over, which outlives the panel
        // (none: only the preview's own windows).
        const TermMux::Workspace* workspace = nullptr;
        // Puts the settings' font family and colour theme on a pane view of a preview, when it
        // is made and again by redressPanes() (none: the terminal's own font and the built-in
        // colours).
        std::function<void(TermView::TerminalSurfaceView&)> dressPane;
        // Told of every alert the panel shows, as it is shown (tests answer them by clicking).
        std::function<void(SSHTmuxPreviewAlert&)> alertShown = nullptr;
    };
    // The application's host profile store, ssh -G off the main thread, the system's ssh and the
    // user's home; no SSH Hosts window.
    static Services machineServices();

    // The composition root owns the application's panel and answers the Remote menu's
    // "Preview tmux Session…" ("show:") with show().
    explicit SSHTmuxPreviewPanel(Services services = machineServices());
    ~SSHTmuxPreviewPanel() override;

    // Shows the form, unless one is up or the key window shows a sheet.
    void show();
    // The form's answer: 1001 with profiles previews the selection, without opens SSH Hosts.
    void handleFormResponse(int answer, SSHTmuxPreviewForm& form);
    // Checks, resolves, plans and launches; reports its failure itself.
    void preview(const SSHTmuxPreviewSelection& selection);
    // Starts the attachment of a plan and registers it; throws when it cannot.
    void launch(const OmbryLibrary::SSHTmuxPreviewPlan& plan);

    void showFailure(OpenFailure failure);
    // The question before a detach; the completion gets true for "Detach".
    void confirmDetach(TabbedWindow& window, std::function<void(bool)> completion);

    bool isChoosing() const { return choosing_; }
    const std::map<AttachmentID, QPointer<TmuxNativeAttachmentPresenter>>& attachments() const {
        return attachments_;
    }
    // What it asks of the machine (a test may change it between previews).
    Services& services() { return services_; }
    // Dresses every pane view of every running preview again (the settings changed).
    void redressPanes();

  private:
    struct Watch;
    void resolved(const SSHTmuxPreviewSelection& selection, Resolution resolution);
    // The saved profile of the selection's destination equals the selection's, but for the
    // last-connected time.
    bool savedProfileUnchanged(const SSHTmuxPreviewSelection& selection);
    OmbryLibrary::SSHLaunchPlan::Context context(const OmbryLibrary::SSHResolvedConfig& resolved);
    // The key window among the workspace's and the preview's own; null when none is key.
    TabbedWindow* keyWindow() const;
    // The key window when it shows no sheet; null otherwise.
    TabbedWindow* keyWindowWithoutSheet() const;
    static void presentationDidChange(const QPointer<SSHTmuxPreviewPanel>& panel,
                                      const std::shared_ptr<Watch>& watch);

    Services services_;
    std::map<AttachmentID, QPointer<TmuxNativeAttachmentPresenter>> attachments_;
    bool choosing_ = false;
};

}  // namespace Ombry
