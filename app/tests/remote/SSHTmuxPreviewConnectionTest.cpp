// The tmux preview connection, offscreen: the reason table of an attachment that ended before it
// showed a window; the checks before the launch (the saved profile unchanged before and after
// ssh -G, the host's configuration, the agent), each giving exactly one alert; and, against the
// loopback sshd with a real tmux on the host, an unknown host key, a missing session and a shell
// banner, each giving exactly one alert with its own text and leaving nothing registered.
#include <gtest/gtest.h>

#include <QPushButton>
#include <deque>

#include "OmbryLibrary/ssh/SSHAgentSetting.h"
#include "app/profile/AppDefaults.h"
#include "app/remote/SSHTmuxPreviewOpenFailure.h"
#include "app/tests/support/TmuxPreviewHost.h"

namespace {

using Ombry::SSHTmuxPreviewOpenFailure;
using Ombry::SSHTmuxPreviewPanel;
using Ombry::SSHTmuxPreviewSelection;
using Ombry::Testing::spinUntil;
using End = TermMux::TmuxNativeAttachmentEnd;
using Diagnostic = TermMux::TmuxPreviewOpening::Transport::Diagnostic;
using StartupCase = TermMux::TmuxPreviewOpening::Transport::Failure::Case;
namespace Failures = Ombry::SSHTmuxPreviewOpenFailures;

QString textOf(SSHTmuxPreviewOpenFailure failure) {
    return QString::fromUtf8(Failures::informativeText(failure));
}

TEST(SSHTmuxPreviewFailureReason, FirstMatchWins) {
    const Diagnostic none;
    const Diagnostic opener{
        12, TermMux::TmuxPreviewOpening::Transport::Failure{StartupCase::invalidOpener}};
    const Diagnostic ended{
        40, TermMux::TmuxPreviewOpening::Transport::Failure{StartupCase::startupEnded}};
    const End closed =
        End::closed({TermMux::TmuxNativeAttachmentCoordinator::Client::Failure::Case::closed, {}});
    struct Row {
        End end;
        Diagnostic diagnostic;
        bool presentationFailed;
        std::optional<SSHTmuxPreviewOpenFailure> expected;
    };
    const Row rows[] = {
        {End::of(End::Case::detached), opener, true, SSHTmuxPreviewOpenFailure::layoutUnavailable},
        {End::of(End::Case::detached), opener, false, std::nullopt},
        {End::of(End::Case::presentationFailed), opener, false,
         SSHTmuxPreviewOpenFailure::layoutUnavailable},
        {closed, none, false, SSHTmuxPreviewOpenFailure::connectionFailed},
        {closed, opener, false, SSHTmuxPreviewOpenFailure::unexpectedOutput},
        {closed, ended, false, SSHTmuxPreviewOpenFailure::connectionFailed},
        {End::of(End::Case::requestRefused), opener, false,
         SSHTmuxPreviewOpenFailure::unexpectedOutput},
        {End::of(End::Case::requestRefused), none, false,
         SSHTmuxPreviewOpenFailure::connectionFailed},
    };
    for (const auto& row : rows)
        EXPECT_EQ(Failures::reason(row.end, row.diagnostic, row.presentationFailed), row.expected)
            << int(row.end.endCase);
}

// ssh -G answered by the test, by hand.
struct SSHTmuxPreviewChecks : Ombry::Testing::TmuxPreviewHost {
    void SetUp() override {
        TmuxPreviewHost::SetUp();
        panel.services().resolve =
            [this](const std::string&, std::optional<std::int64_t>,
                   std::function<void(SSHTmuxPreviewPanel::Resolution)> done) {
                pending.push_back(std::move(done));
            };
    }
    void TearDown() override {
        Ombry::AppDefaults::shared().remove(OmbryLibrary::SSHAgentSetting::sourceKey);
        TmuxPreviewHost::TearDown();
    }
    void answer(SSHTmuxPreviewPanel::Resolution resolution) {
        ASSERT_FALSE(pending.empty());
        auto done = std::move(pending.front());
        pending.pop_front();
        done(std::move(resolution));
    }
    static OmbryLibrary::SSHResolvedConfig config(const std::string& text) {
        return OmbryLibrary::SSHResolvedConfig::parsing(text);
    }
    std::deque<std::function<void(SSHTmuxPreviewPanel::Resolution)>> pending;
};

TEST_F(SSHTmuxPreviewChecks, ASavedProfileThatChangedIsRefusedBeforeAndAfterResolving) {
    const auto listed = savedProfile();
    // Edited after the form listed it: nothing is resolved.
    auto edited = listed;
    edited.displayName = "Renamed";
    store.save(edited);
    panel.preview(SSHTmuxPreviewSelection::make(listed, "work"));
    EXPECT_TRUE(pending.empty());
    EXPECT_EQ(onlyFailure(panel), textOf(SSHTmuxPreviewOpenFailure::profileChanged));

    // Deleted.
    dismissAlerts();
    store.deleteProfile(listed.destination);
    panel.preview(SSHTmuxPreviewSelection::make(listed, "work"));
    EXPECT_EQ(onlyFailure(panel), textOf(SSHTmuxPreviewOpenFailure::profileChanged));

    // A new last-connected time alone is no change; an edit while ssh -G runs is.
    dismissAlerts();
    store.save(listed);
    store.recordConnected(listed.destination, std::chrono::system_clock::now());
    panel.preview(SSHTmuxPreviewSelection::make(listed, "work"));
    ASSERT_EQ(pending.size(), 1u);
    store.save(edited);
    answer(config("hostname 127.0.0.1\n"));
    EXPECT_EQ(onlyFailure(panel), textOf(SSHTmuxPreviewOpenFailure::profileChanged));
}

TEST_F(SSHTmuxPreviewChecks, HostsThatCannotStartAPreviewAreRefused) {
    const auto listed = savedProfile();
    struct Row {
        std::function<void()> arrange;
        SSHTmuxPreviewPanel::Resolution resolution;
        SSHTmuxPreviewOpenFailure expected;
    };
    const Row rows[] = {
        {[] {}, std::make_exception_ptr(OmbryLibrary::SSHResolver::Failure::failed("bad")),
         SSHTmuxPreviewOpenFailure::unsupportedProfile},
        {[] {}, config("hostname 127.0.0.1\nremotecommand top\n"),
         SSHTmuxPreviewOpenFailure::unsupportedProfile},
        {[] {}, config("hostname 127.0.0.1\nsessiontype subsystem\n"),
         SSHTmuxPreviewOpenFailure::unsupportedProfile},
        {[] {}, config("user nobody\n"), SSHTmuxPreviewOpenFailure::unsupportedProfile},
        {[] {
             Ombry::AppDefaults::shared().set(OmbryLibrary::SSHAgentSetting::sourceKey,
                                              std::string("corsalis"));
         },
         config("hostname 127.0.0.1\n"), SSHTmuxPreviewOpenFailure::agentUnavailable},
    };
    for (const auto& row : rows) {
        dismissAlerts();
        row.arrange();
        panel.preview(SSHTmuxPreviewSelection::make(listed, "work"));
        answer(row.resolution);
        EXPECT_EQ(onlyFailure(panel), textOf(row.expected));
    }
}

TEST_F(SSHTmuxPreviewChecks, OpenSSHHostsInTheFailureAlertOpensTheHostsWindow) {
    panel.showFailure(SSHTmuxPreviewOpenFailure::connectionFailed);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts.front()->firstButton()->text(), "Close");
    EXPECT_EQ(alerts.front()->defaultButton(), alerts.front()->firstButton());
    EXPECT_EQ(alerts.front()->secondButton()->text(), "Open SSH Hosts\u2026");
    alerts.front()->secondButton()->click();
    EXPECT_EQ(hostsOpened, 1);
}

// Real ssh and tmux: what the host answers decides the one alert.
using SSHTmuxPreviewLiveFailures = Ombry::Testing::TmuxPreviewHost;

TEST_F(SSHTmuxPreviewLiveFailures, UnknownHostKeyMissingSessionAndBannerEachGiveOneAlert) {
    tmux("new-session -d -s work -x 80 -y 24 /bin/sh");
    const auto listed = savedProfile();
    const auto expectFailure = [&](const std::string& session, SSHTmuxPreviewOpenFailure expected) {
        dismissAlerts();
        panel.preview(SSHTmuxPreviewSelection::make(listed, session));
        EXPECT_EQ(onlyFailure(panel), textOf(expected)) << session;
        EXPECT_TRUE(panel.attachments().empty());
    };

    // A host key that is not known: ssh ends before tmux starts.
    const auto emptyKnownHosts = sshd.folder() / "empty_known_hosts";
    OmbryLibrary::Testing::writeFile(emptyKnownHosts, "");
    const auto strangerSSH = sshd.folder() / "bin/stranger-ssh";
    OmbryLibrary::Testing::writeScript(
        strangerSSH, "exec '" + sshd.sshWrapper() +
                         "' -o 'UserKnownHostsFile=" + emptyKnownHosts.string() + "' \"$@\"\n");
    panel.services().sshProgram = strangerSSH.string();
    expectFailure("work", SSHTmuxPreviewOpenFailure::connectionFailed);
    panel.services().sshProgram = sshd.sshWrapper();

    // A session the host's tmux does not have.
    expectFailure("other", SSHTmuxPreviewOpenFailure::connectionFailed);

    // A banner that the remote shell prints before tmux.
    OmbryLibrary::Testing::writeFile(sshd.remoteHome() / ".bashrc", "echo 'Welcome to the host'\n");
    expectFailure("work", SSHTmuxPreviewOpenFailure::unexpectedOutput);
    EXPECT_EQ(tmux("display-message -p -t work #{session_name}"), "work\n");
}

}  // namespace
