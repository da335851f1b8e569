// A host for the tmux preview: the loopback sshd whose sessions find a tmux server of the test's
// own by default (TMUX_TMPDIR set by the server), a private host profile store holding the host's
// saved profile, and the preview panel's services pointed at them: the fixture's ssh wrapper,
// ssh -G through that wrapper, the fixture's home. Every alert the panel shows is recorded.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPointer>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "OmbryLibrary/ssh/HostProfileStore.h"
#include "OmbryLibrary/ssh/SSHResolver.h"
#include "OmbryLibrary/tests/support/LoopbackSSHD.h"
#include "OmbryLibrary/tests/support/TemporaryFolder.h"
#include "app/remote/SSHTmuxPreviewAlert.h"
#include "app/remote/SSHTmuxPreviewPanel.h"
#include "app/tests/support/QtApp.h"
#include "pty/tests/support/TmuxServerSupport.h"

namespace Ombry::Testing {

struct TmuxPreviewHost : ::testing::Test {
    using LoopbackSSHD = OmbryLibrary::Testing::LoopbackSSHD;

    void SetUp() override {
        qtApp();
        auto& services = panel.services();
        services.store = [this]() -> OmbryLibrary::HostProfileStore& { return store; };
        services.resolve = [this](const std::string& destination,
                                  std::optional<std::int64_t> port,
                                  std::function<void(SSHTmuxPreviewPanel::Resolution)> done) {
            SSHTmuxPreviewPanel::Resolution resolution;
            try {
                resolution = resolver.resolveBlocking(destination, port);
            } catch (...) {
                resolution = std::current_exception();
            }
            QMetaObject::invokeMethod(
                qApp, [done, resolution] { done(resolution); }, Qt::QueuedConnection);
        };
        services.sshProgram = sshd.sshWrapper();
        services.home = sshd.folder().string();
        services.openHosts = [this] { ++hostsOpened; };
        services.alertShown = [this](SSHTmuxPreviewAlert& alert) { alerts.push_back(&alert); };
        OmbryLibrary::HostProfile profile;
        profile.destination = LoopbackSSHD::alias;
        store.save(profile);
    }
    void TearDown() override {
        dismissAlerts();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Closes the alerts shown so far and forgets them.
    void dismissAlerts() {
        for (auto& alert : alerts)
            if (alert) alert->done(0);
        alerts.clear();
    }

    // The saved profile of the host, as the form would list it.
    OmbryLibrary::HostProfile savedProfile() { return *store.profile(LoopbackSSHD::alias); }

    std::string tmux(const std::string& line) { return server.runLine(line); }

    // The one failure alert of a preview that did not open: waits for the panel to let the
    // attachment go and for the alert, then answers its informative text (empty when there
    // was none, or more than one).
    QString onlyFailure(SSHTmuxPreviewPanel& panel) {
        if (!spinUntil([&] { return !alerts.empty() && panel.attachments().empty(); })) return {};
        QCoreApplication::processEvents();
        if (alerts.size() != 1 || !alerts.front()) return {};
        EXPECT_EQ(alerts.front()->text(), "Could Not Open tmux Preview");
        return alerts.front()->informativeText();
    }

    OmbryLibrary::Testing::TemporaryFolder folder{"tmux-preview-host"};
    TermPTY::Testing::TmuxServer::TmuxServer server{
        TermPTY::Testing::TmuxServer::TmuxServer::AtDefaultSocket{}};
    LoopbackSSHD sshd{{"TMUX_TMPDIR=" + server.temporaryFolder()}};
    OmbryLibrary::SSHResolver resolver{
        sshd.sshWrapper(), [config = sshd.clientConfig()] { return std::vector<std::string>{config}; }};
    OmbryLibrary::HostProfileStore store{folder.path / "ssh-hosts.json"};
    std::vector<QPointer<SSHTmuxPreviewAlert>> alerts;
    int hostsOpened = 0;
    // Last, so its previews end before the host does.
    SSHTmuxPreviewPanel panel;
};

}  // namespace Ombry::Testing
