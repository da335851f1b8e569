// The preview transport in front of a real tmux 3.3a, attached read-only in control mode through
// script, which gives tmux the terminal that ssh -tt gives it on a remote host.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "OmbryLibrary/tests/support/ChildProcess.h"
#include "pty/tests/support/TmuxPreviewRecorder.h"
#include "pty/tests/support/TmuxServerSupport.h"
#include "pty/tmux/TmuxControlCommand.h"
#include "pty/tmux/TmuxPaneSnapshotRequest.h"
#include "pty/tmux/TmuxPreviewPipeSpawn.h"

namespace {

using namespace TermPTY::Testing::TmuxPreview;
using OmbryLibrary::Testing::waitUntil;
using TermPTY::Testing::TmuxServer::TmuxServer;
namespace Command = TermPTY::TmuxControlCommand;

// A read-only control-mode attach of session "t", as the preview plan runs it remotely.
std::vector<std::string> attachArguments(const TmuxServer& server) {
    return {"-qfec", "tmux -S " + server.socket() + " -N -CC attach-session -E -r -t =t",
            "/dev/null"};
}

Transport::Environment environment() {
    return {{"PATH", "/usr/bin:/bin"}, {"TERM", "xterm-256color"}, {"HOME", "/"}};
}

std::string paneText(const TmuxServer& server) {
    return server.run({"capture-pane", "-p", "-t", "=t:"});
}

std::string text(const std::vector<std::uint8_t>& bytes) {
    return {bytes.begin(), bytes.end()};
}

class TmuxPreviewPipeTransportLive : public ::testing::Test {
  protected:
    void SetUp() override {
        server.run({"new-session", "-d", "-s", "t", "-x", "80", "-y", "24", "/bin/sh"});
        ASSERT_EQ(server.run({"list-sessions", "-F", "#{session_name}"}), "t\n");
    }
    TmuxServer server;
};

// A read-only control client of tmux 3.3a still types what send-keys says: the transport's
// whitelist is all that keeps a preview from typing into the remote session.
TEST_F(TmuxPreviewPipeTransportLive, ReadOnlyTmuxItselfStillTakesSendKeys) {
    auto spawned = TermPTY::TmuxPreviewPipeSpawn::spawn("/usr/bin/script", attachArguments(server),
                                                        environment());
    const std::string typed = "send-keys -t =t: -l RAWTYPED\n";
    ASSERT_EQ(::write(spawned.write, typed.data(), typed.size()),
              static_cast<ssize_t>(typed.size()));
    EXPECT_TRUE(waitUntil([&] { return paneText(server).find("RAWTYPED") != std::string::npos; }));
    for (const int fd : {spawned.write, spawned.control, spawned.diagnostic}) ::close(fd);
    ::kill(spawned.pid, SIGKILL);
    int status = 0;
    ::waitpid(spawned.pid, &status, 0);
}

TEST_F(TmuxPreviewPipeTransportLive, LetsOnlyReadOnlyCommandsReachTmux) {
    auto transport = Transport::create("/usr/bin/script", attachArguments(server), environment());
    Recorder recorder(*transport);
    transport->start();
    // tmux answers its own attach command first.
    ASSERT_TRUE(recorder.waitForOutput("%end "));
    EXPECT_EQ(recorder.get().chunks.front(), "\033P1000p");

    const std::string keys = "PREVIEWTYPED\r";
    const auto keyBytes = bytesOf(keys);
    const std::string refused[] = {
        text(Command::guardedPaneInput(0, keyBytes)),
        "send-keys -t =t: -l PREVIEWTYPED\n",
        "send-keys -H -t %0 50 52 45\n",
        "run-shell 'touch /tmp/x'\n",
        "kill-server\n",
        "detach-client\nsend-keys -t =t: -l PREVIEWTYPED\n",
    };
    for (const auto& command : refused) {
        EXPECT_FALSE(transport->admitInput(bytesOf(command))) << command;
    }

    ASSERT_TRUE(transport->admitInput(bytesOf(Command::listWindows)));
    ASSERT_TRUE(recorder.waitForOutput("@0 "));
    const auto capture = TermPTY::TmuxPaneSnapshotRequest::make(0, 0, 0, 24).commandText();
    ASSERT_TRUE(transport->admitInput({capture.data(), capture.size()}));
    ASSERT_TRUE(transport->admitInput(bytesOf(Command::detachClient)));
    ASSERT_TRUE(recorder.waitForFinish());

    const Report report = recorder.get();
    EXPECT_NE(report.output.find("%exit"), std::string::npos);
    EXPECT_TRUE(report.output.ends_with("\033\\")) << report.output;
    EXPECT_EQ(report.order.back(), "exit");
    EXPECT_EQ(report.order[report.order.size() - 2], "ended");
    ASSERT_TRUE(report.status);
    EXPECT_TRUE(WIFEXITED(*report.status));
    EXPECT_EQ(transport->diagnostic().failure, std::nullopt);
    EXPECT_EQ(paneText(server).find("PREVIEWTYPED"), std::string::npos);
    EXPECT_EQ(report.output.find("PREVIEWTYPED"), std::string::npos);
}

}  // namespace

namespace {

// The control client's own pane input goes nowhere through the preview: the transport refuses
// the guarded send-keys and the client ends, with nothing typed.
TEST_F(TmuxPreviewPipeTransportLive, TheClientsPaneInputNeverReachesThePane) {
    auto transport = Transport::create("/usr/bin/script", attachArguments(server), environment());
    TermPTY::Testing::TmuxClient::EventLog log;
    auto client = TermPTY::TmuxControlClient::create(
        transport, TermPTY::TmuxControlParser::Framing::terminal, log.observer());
    client->start();
    ASSERT_TRUE(log.waitFor<TermPTY::TmuxControlClient::Ready>());
    const std::string keys = "echo CLIENTTYPED\r";
    ASSERT_TRUE(client->sendPaneInput(bytesOf(keys), 0, [](auto) {}));
    const auto failure = log.closedWith();
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->failureCase, TermPTY::TmuxControlClient::Failure::Case::inputRejected);
    EXPECT_EQ(paneText(server).find("CLIENTTYPED"), std::string::npos);
}

}  // namespace
