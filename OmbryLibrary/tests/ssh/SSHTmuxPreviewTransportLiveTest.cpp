// The tmux preview plan's ssh vector run by the read-only preview transport against the loopback
// sshd, with a tmux server of the test's own on the remote side.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>

#include "OmbryLibrary/ssh/SSHLaunchPlan.h"
#include "OmbryLibrary/ssh/SSHTmuxPreviewPlan.h"
#include "OmbryLibrary/tests/support/LoopbackSSHD.h"
#include "pty/tests/support/TmuxPreviewRecorder.h"
#include "pty/tmux/TmuxControlClient.h"
#include "pty/tmux/TmuxControlCommand.h"

namespace {

using OmbryLibrary::HostProfile;
using OmbryLibrary::SSHTmuxPreviewPlan;
using OmbryLibrary::Testing::LoopbackSSHD;
using OmbryLibrary::Testing::TemporaryFolder;
using OmbryLibrary::Testing::writeFile;
using namespace TermPTY::Testing::TmuxPreview;

class SSHTmuxPreviewTransportLive : public ::testing::Test {
  protected:
    SSHTmuxPreviewTransportLive()
        : tmuxFolder_("ombry-tmux"), server_({"TMUX_TMPDIR=" + tmuxFolder_.path.string()}) {}

    // A detached session on the remote side's tmux server, made over the fixture's ssh.
    void makeSession(const std::string& name) {
        OmbryLibrary::Testing::ChildProcess made({server_.sshWrapper(), LoopbackSSHD::alias,
                                                  "tmux -f /dev/null new-session -d -s " + name});
        int status = 0;
        ::waitpid(made.pid(), &status, 0);
        made.forget();
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }

    SSHTmuxPreviewPlan plan(const std::string& session) const {
        OmbryLibrary::SSHLaunchPlan::Context context;
        context.home = server_.folder().string();
        context.controlDirectory = (server_.folder() / "cm").string();
        context.multiplex = false;
        context.resolved = OmbryLibrary::SSHResolvedConfig::parsing("hostname 127.0.0.1\n");
        HostProfile profile;
        profile.destination = LoopbackSSHD::alias;
        return SSHTmuxPreviewPlan::make(profile, session, context);
    }

    // The plan's vector after its program name, run by the given program (the fixture's ssh
    // wrapper, which adds its client configuration, unless the test brings its own).
    std::shared_ptr<Transport> transport(const SSHTmuxPreviewPlan& preview,
                                         const std::string& program,
                                         std::vector<std::string> before = {}) const {
        Transport::Environment environment = {{"PATH", "/usr/bin:/bin"},
                                              {"HOME", server_.folder().string()},
                                              {"TERM", "xterm-256color"}};
        preview.applyEnvironment(environment);
        before.insert(before.end(), preview.arguments.begin() + 1, preview.arguments.end());
        return Transport::create(program, before, environment);
    }

    TemporaryFolder tmuxFolder_;
    LoopbackSSHD server_;
};

TEST_F(SSHTmuxPreviewTransportLive, AttachesReadOnlyAndDetaches) {
    makeSession("work");
    auto preview = transport(plan("work"), server_.sshWrapper());
    Recorder recorder(*preview);
    preview->start();
    ASSERT_TRUE(recorder.waitForOutput("%end ")) << recorder.get().output;
    EXPECT_EQ(recorder.get().chunks.front(), "\033P1000p");
    ASSERT_TRUE(preview->admitInput(bytesOf(TermPTY::TmuxControlCommand::listWindows)));
    EXPECT_FALSE(preview->admitInput(bytesOf("send-keys -t =work: -l typed\n")));
    ASSERT_TRUE(recorder.waitForOutput("@0 "));
    ASSERT_TRUE(preview->admitInput(bytesOf(TermPTY::TmuxControlCommand::detachClient)));
    ASSERT_TRUE(recorder.waitForFinish());
    EXPECT_NE(recorder.get().output.find("%exit"), std::string::npos);
    EXPECT_EQ(preview->diagnostic().failure, std::nullopt);
}

TEST_F(SSHTmuxPreviewTransportLive, UnknownHostKeyEndsBeforeTheOpener) {
    makeSession("work");
    writeFile(server_.folder() / "empty_known_hosts", "");
    auto preview =
        transport(plan("work"), "/usr/bin/ssh",
                  {"-F", server_.clientConfig(), "-o",
                   "UserKnownHostsFile=" + (server_.folder() / "empty_known_hosts").string()});
    Recorder recorder(*preview);
    preview->start();
    ASSERT_TRUE(recorder.waitForFinish());
    EXPECT_EQ(failureOf(*preview), FailureCase::startupEnded);
    EXPECT_TRUE(recorder.get().chunks.empty());
    ASSERT_TRUE(recorder.get().status);
    EXPECT_EQ(WEXITSTATUS(*recorder.get().status), 255);
    EXPECT_GT(preview->diagnostic().receivedBytes, 0u);  // ssh said why, on standard error
}

TEST_F(SSHTmuxPreviewTransportLive, TextBeforeTheControlStreamIsAnInvalidOpener) {
    const auto expectInvalidOpener = [&](const std::string& session) {
        auto preview = transport(plan(session), server_.sshWrapper());
        Recorder recorder(*preview);
        preview->start();
        ASSERT_TRUE(recorder.waitForFinish());
        EXPECT_EQ(failureOf(*preview), FailureCase::invalidOpener) << session;
        EXPECT_TRUE(recorder.get().chunks.empty()) << session;
    };
    // No tmux server at all: tmux's complaint comes first.
    expectInvalidOpener("missing");
    // A banner that the remote shell's rc file prints.
    makeSession("work");
    writeFile(server_.remoteHome() / ".bashrc", "echo 'Welcome to the host'\n");
    expectInvalidOpener("work");
}

// With a server but another session, tmux opens the control stream and refuses the attach
// inside it: the transport delivers it, and the control client reports the refusal.
TEST_F(SSHTmuxPreviewTransportLive, UnknownSessionOnARunningServerIsRefusedByTmux) {
    makeSession("work");
    auto preview = transport(plan("other"), server_.sshWrapper());
    TermPTY::Testing::TmuxClient::EventLog log;
    auto client = TermPTY::TmuxControlClient::create(
        preview, TermPTY::TmuxControlParser::Framing::terminal, log.observer());
    client->start();
    const auto failure = log.closedWith();
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->failureCase, TermPTY::TmuxControlClient::Failure::Case::bootstrapRejected);
    EXPECT_EQ(preview->diagnostic().failure, std::nullopt);
}

TEST_F(SSHTmuxPreviewTransportLive, AWrapperFloodingStandardErrorIsEnded) {
    makeSession("work");
    const auto flooding = server_.folder() / "bin/flooding-ssh";
    OmbryLibrary::Testing::writeScript(
        flooding, "head -c 200000 /dev/zero >&2\nexec '" + server_.sshWrapper() + "' \"$@\"\n");
    auto preview = transport(plan("work"), flooding.string());
    Recorder recorder(*preview);
    preview->start();
    ASSERT_TRUE(recorder.waitForFinish());
    EXPECT_EQ(failureOf(*preview), FailureCase::diagnosticsLimit);
    EXPECT_EQ(preview->diagnostic().receivedBytes, Transport::diagnosticLimit);
}

}  // namespace
