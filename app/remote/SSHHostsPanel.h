// The one owner of the SSH hosts window: builds it on first show (860 by 560, frame kept under
// "OmbrySSHHosts"), refreshes the model when shown again, drops the window when the user closes
// it (the model lives on with its selection, search and add text), and connects a host from it:
// a dirty draft is saved first, the window is hidden and the remote connector opens the host in
// a new tab, a new window or a split of the frontmost terminal window of the open panes. The
// connector and the open panes must outlive it. Main thread only.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>

#include "OmbryLibrary/ssh/HostProfile.h"
#include "app/menu/ActionResponder.h"
#include "app/remote/RemoteConnector.h"
#include "app/remote/SSHHostsModel.h"

namespace Ombry {

class OpenPanes;

class SSHHostsPanel final : public QObject {
  public:
    // Where a connection from the window opens.
    enum class Where { tab, window, split };

    static constexpr const char* frameName = "OmbrySSHHosts";
    static constexpr int width = 860;
    static constexpr int height = 560;

    // Its model asks the machine through the services (a test hands in its own).
    SSHHostsPanel(RemoteConnector& connector, OpenPanes& panes,
                  SSHHostsModel::Services services = SSHHostsModel::machineServices());
    // An open window goes with the panel.
    ~SSHHostsPanel() override;
    SSHHostsPanel(const SSHHostsPanel&) = delete;
    SSHHostsPanel& operator=(const SSHHostsPanel&) = delete;

    SSHHostsModel& model() { return model_; }
    QWidget* window() const { return window_; }

    void show();
    // Saves a dirty draft, hides the window and hands the profile to the connector.
    void connect(const OmbryLibrary::HostProfile& profile, Where where);
    // The connector's placement for a place, from the frontmost terminal window.
    RemoteConnector::Placement placement(Where where) const;

    // The connector; replaceable for tests.
    std::function<void(const OmbryLibrary::HostProfile&, RemoteConnector::Placement)> connector;

    // The Remote menu's shared target, registered under remoteMenuTargetName: answers "SSH
    // Hosts…" for the panel and hands every other action to the responder registered under the
    // name before it, so features that share the target keep their actions. Both must outlive it.
    static constexpr const char* remoteMenuTargetName = "RemoteMenu.Target";
    class RemoteMenuTarget final : public ActionResponder {
      public:
        static constexpr const char* showAction = "showHosts:";
        RemoteMenuTarget(SSHHostsPanel& panel, ActionResponder* previous)
            : panel_(panel), previous_(previous) {}
        bool respondsTo(std::string_view action) const override;
        MenuItemState validateItem(std::string_view action, int tag) override;
        void perform(std::string_view action, int tag) override;

      private:
        SSHHostsPanel& panel_;
        ActionResponder* previous_;
    };

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void build();

    OpenPanes& panes_;
    SSHHostsModel model_;
    QPointer<QWidget> window_;
};

}  // namespace Ombry
