// The one owner of the SSH hosts window: builds it on first show (860 by 560, frame kept under
// "OmbrySSHHosts"), refreshes the model when shown again, drops the window when the user closes
// it (the model lives on with its selection, search and add text), and connects a host from it:
// a dirty draft is saved first, the window is hidden and the remote connector opens the host in
// a new tab, a new window or a split of the frontmost terminal window. Main thread only.
#pragma once

#include <QObject>
#include <QPointer>
#include <functional>

#include "OmbryLibrary/ssh/HostProfile.h"
#include "app/remote/RemoteConnector.h"
#include "app/remote/SSHHostsModel.h"

class QWidget;

namespace Ombry {

class SSHHostsPanel final : public QObject {
  public:
    // Where a connection from the window opens.
    enum class Where { tab, window, split };

    static constexpr const char* frameName = "OmbrySSHHosts";
    static constexpr int width = 860;
    static constexpr int height = 560;

    static SSHHostsPanel& shared();
    SSHHostsPanel();

    SSHHostsModel& model() { return model_; }
    QWidget* window() const { return window_; }

    void show();
    // Saves a dirty draft, hides the window and hands the profile to the connector.
    void connect(const OmbryLibrary::HostProfile& profile, Where where);
    // The connector's placement for a place, from the frontmost terminal window.
    static RemoteConnector::Placement placement(Where where);

    // The connector; replaceable for tests.
    std::function<void(const OmbryLibrary::HostProfile&, RemoteConnector::Placement)> connector;

    // Answers the Remote menu's "SSH Hosts…" through its named target.
    static void registerMenuTarget();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void build();

    SSHHostsModel model_;
    QPointer<QWidget> window_;
};

}  // namespace Ombry
