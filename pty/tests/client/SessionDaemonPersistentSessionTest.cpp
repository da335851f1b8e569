/*
 * Starts real daemon processes with real shells and follows them up to the removal of their
 * folder. The session tests go through Attachment, which connects, verifies the peer, starts a
 * transport and waits for "ready" or "closed"; typed commands and their output then show which
 * shell answers. The identity tests call the check directly, with copied, changed or foreign
 * programs. A session outlives its clients, so a test that launches one has to end it: by
 * terminate(), by leaving the shell or, in one case, by a kill signal.
 */
#include <gtest/gtest.h>

#include <poll.h>

#include <cerrno>

#include "platform/codesign/SessionDaemonDigest.h"
#include "pty/client/SessionDaemonLauncher.h"
#include "pty/client/SessionDaemonPeerIdentity.h"
#include "pty/tests/support/ClientTransportTestSupport.h"
#include "pty/tests/support/LauncherTestSupport.h"

// The application's whole road to a persistent shell, against the real daemon program: launch,
// connect, check the daemon's code, attach, detach and attach again.
namespace TermPTY::Testing::Launcher {
namespace {

namespace Launcher = TermPTY::SessionDaemonLauncher;
namespace PeerIdentity = TermPTY::SessionDaemonPeerIdentity;
using TermPTY::Testing::ClientTransport::CallbackLog;
using TermPTY::Testing::ClientTransport::spanOf;
using TermPTY::SessionDaemonClientTransport;
using Capability = TermPTY::SessionDaemonHandshake::Capability;

const std::string daemonProgram = OMBRY_SESSIOND_PATH;

// One attachment to a running daemon, as an application instance makes it. The log is declared
// first so that it outlives the transport, whose callbacks write to it.
struct Attachment {
    // Kept on the heap so that its address stays the same when an Attachment is moved or returned;
    // the callbacks go on writing to it.
    std::unique_ptr<CallbackLog> log = std::make_unique<CallbackLog>();
    std::shared_ptr<SessionDaemonClientTransport> transport;

    // Connects, checks the daemon's code and sends the hello. The daemon may still be letting
    // the previous client go, and then refuses by closing: try again briefly.
    static Attachment attach(const Launcher::StartedSession& session, const Capability& capability) {
        // Checked after each try, so there is at least one. When time is up the last attachment is
        // returned although it is not ready, which is why callers test ready().
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        for (;;) {
            // A refused attachment is destroyed at the end of its round, before the next try. A
            // failure of the identity check is not retried but thrown to the caller.
            auto attachment = attachOnce(session, capability);
            if (attachment.ready() || std::chrono::steady_clock::now() >= deadline) {
                return attachment;
            }
        }
    }

    // One try, until the daemon accepted the hello or closed the connection.
    static Attachment attachOnce(const Launcher::StartedSession& session,
                                 const Capability& capability) {
        Attachment attachment;
        auto peer = session.endpoint().connect();
        // Has to come before the transport: if it throws, the hello with its proof of the
        // capability never leaves.
        PeerIdentity::verify(*peer, daemonProgram, OmbryCodeSign::sessionDaemonDigest());
        attachment.transport = SessionDaemonClientTransport::create(peer, capability);
        // Attached before start(), as callbacks may come from then on.
        attachment.log->attach(*attachment.transport);
        attachment.transport->start();
        // An accepted connection logs "ready" first. A refused one logs the end of output and a
        // failure before "closed", so a refusal shows in the last entry.
        EXPECT_TRUE(attachment.log->waitUntil([](const auto& entries, const auto&) {
            return !entries.empty() && (entries.front() == "ready" || entries.back() == "closed");
        }));
        return attachment;
    }

    bool ready() {
        const auto entries = log->entries();
        // Stays true after a later close: it tells that the hello was accepted, not that the
        // connection is still open.
        return !entries.empty() && entries.front() == "ready";
    }

    // The shell's process id, as the shell itself reports it ("pid=" and digits; the echo of
    // the typed command shows "pid=$$" instead).
    pid_t shellPid() {
        transport->write(spanOf("echo pid=$$\n"));
        // Stays -1 if no answer comes in time. The expectation then fails, but the caller goes on
        // with that value.
        pid_t pid = -1;
        EXPECT_TRUE(log->waitUntil([&](const auto&, const std::string& output) {
            pid = reportedPid(output);
            return pid > 0;
        }));
        return pid;
    }

    // Finds the first "pid=" followed by digits and one more character. "pid=$$" has no digits and
    // is skipped. "pid=41" at the very end counts as not found, since it may be the first half of
    // "pid=4123"; the next piece of output decides.
    static pid_t reportedPid(const std::string& output) {
        for (auto at = output.find("pid="); at != std::string::npos;
             at = output.find("pid=", at + 1)) {
            const auto digits = output.substr(at + 4);
            const auto length = digits.find_first_not_of("0123456789");
            if (length != 0 && length != std::string::npos) {
                return static_cast<pid_t>(std::stol(digits.substr(0, length)));
            }
        }
        return -1;
    }
};

// Gives back the case of the identity failure, or nothing if the check passed, so that both can be
// compared with an expected value.
std::optional<PeerIdentity::Failure::Case> verifyFailure(
    const std::function<void()>& verification) {
    try {
        verification();
    } catch (const PeerIdentity::Failure& failure) {
        return failure.failureCase();
    }
    return std::nullopt;
}

TEST(SessionDaemonPersistentSession, AShellOutlivesItsClientAndIsFoundAgain) {
    RuntimeRoot root;
    const auto session = Launcher::launch(daemonProgram, root.path(), shellLaunch(root.path()));
    struct stat socketStatus {};
    // lstat does not follow links, so the mode is that of the entry itself. 0600 keeps other users
    // from connecting.
    ASSERT_EQ(::lstat(session->endpoint().socketPath.c_str(), &socketStatus), 0);
    EXPECT_EQ(socketStatus.st_mode & 07777, 0600u);

    // Kept outside the block, which destroys the first client completely before the second one
    // connects.
    pid_t shell = -1;
    {
        auto first = Attachment::attach(*session, session->capability());
        ASSERT_TRUE(first.ready());
        shell = first.shellPid();
        ASSERT_GT(shell, 0);
        // The shell has to be a process of its own below the daemon.
        EXPECT_NE(shell, session->pid());
        first.transport->resize({100, 30, 1000, 600});
        first.transport->write(spanOf("stty size\n"));
        // The resize gave 100 columns and 30 rows; stty prints the rows first.
        EXPECT_TRUE(first.log->waitForOutput("30 100"));
        first.transport->terminate();
        ASSERT_TRUE(first.log->waitForEntry("closed"));
        const auto entries = first.log->entries();
        ASSERT_GE(entries.size(), 3u);
        // Only the end is compared, as the number of output entries depends on how the shell's
        // output was split. No exit and no failure may stand here: the client left, the shell did
        // not end.
        EXPECT_EQ(std::vector<std::string>(entries.end() - 2, entries.end()),
                  (std::vector<std::string>{"outputEnded", "closed"}));
    }
    EXPECT_FALSE(processGone(shell));

    // A new instance: a new connection, a new transport, the same shell.
    auto second = Attachment::attach(*session, session->capability());
    ASSERT_TRUE(second.ready());
    // The same process id shows that the daemon kept the shell instead of starting a new one.
    EXPECT_EQ(second.shellPid(), shell);

    second.transport->write(spanOf("exit 7\n"));
    ASSERT_TRUE(second.log->waitForEntry("closed"));
    const auto entries = second.log->entries();
    // This time the shell itself ended, so its status stands before "closed": 7 << 8 is 1792, the
    // wait status for exit code 7.
    EXPECT_EQ(std::vector<std::string>(entries.end() - 3, entries.end()),
              (std::vector<std::string>{"outputEnded", "exit:" + std::to_string(7 << 8), "closed"}));
    // The daemon ends with its shell and removes its folder.
    EXPECT_TRUE(eventually([&] { return processGone(session->pid()); }));
    EXPECT_TRUE(eventually([&] { return !exists(session->endpoint().directory); }));
    EXPECT_TRUE(processGone(shell));
}

// A client attaching again to an idle bash at its prompt: the shell draws its prompt at once,
// with nothing typed, also when the size is the one the terminal already had (which alone would
// send no signal), and the size the client asked for is the one the shell ends with.
TEST(SessionDaemonPersistentSession, AClientAttachingAgainSeesTheShellsPromptAtOnce) {
    RuntimeRoot root;
    auto launch = shellLaunch(root.path());
    launch.executable = "/bin/bash";
    // The daemon passes on only a few variables: the prompt comes from a start file.
    const auto startFile = root / "bashrc";
    // This text is never typed, so finding it in the output shows that the shell drew its prompt.
    std::ofstream(startFile) << "PS1='drawn-again$ '\n";
    // The first entry is the program's own name. -i makes bash interactive, which it has to be to
    // read the start file and show a prompt.
    launch.arguments = {"bash", "--noprofile", "--rcfile", startFile, "-i"};
    const auto session = Launcher::launch(daemonProgram, root.path(), launch);
    // Copied from the launch, so it is the size the terminal was given at its start.
    const TermPTY::SessionTransportSize same{launch.grid.columns, launch.grid.rows,
                                             launch.grid.widthPixels, launch.grid.heightPixels};
    {
        auto first = Attachment::attach(*session, session->capability());
        ASSERT_TRUE(first.ready());
        first.transport->resize(same);
        ASSERT_TRUE(first.log->waitForOutput("drawn-again$ "));
        first.transport->terminate();
        ASSERT_TRUE(first.log->waitForEntry("closed"));
    }
    // The unchanged size comes first, then a different one, on the same session. Each attachment
    // has a new log, so a prompt drawn for an earlier client cannot satisfy the wait.
    for (const TermPTY::SessionTransportSize size : {same, TermPTY::SessionTransportSize{100, 30, 800, 480}}) {
        auto again = Attachment::attach(*session, session->capability());
        ASSERT_TRUE(again.ready());
        again.transport->resize(size);
        EXPECT_TRUE(again.log->waitForOutput("drawn-again$ ")) << again.log->output();
        // Asks the terminal itself after the prompt was drawn, so a size changed only to force the
        // redraw would be noticed. The second round expects "30 100".
        again.transport->write(spanOf("stty size\n"));
        EXPECT_TRUE(again.log->waitForOutput(std::to_string(size.rows) + " " + std::to_string(size.cols)))
            << again.log->output();
        again.transport->terminate();
        ASSERT_TRUE(again.log->waitForEntry("closed"));
    }
    session->terminate();
    EXPECT_TRUE(eventually([&] { return processGone(session->pid()); }));
}

TEST(SessionDaemonPersistentSession, AClientReattachingTheMomentTheLastOneVanishedIsServed) {
    RuntimeRoot root;
    const auto session = Launcher::launch(daemonProgram, root.path(), shellLaunch(root.path()));
    auto current = Attachment::attach(*session, session->capability());
    ASSERT_TRUE(current.ready());
    const pid_t shell = current.shellPid();
    for (int round = 0; round < 100; ++round) {
        SCOPED_TRACE(round);
        // The client vanishes without a detach; the next one connects at once.
        current.transport.reset();
        // Declared outside the try block because the attachment is used after it.
        std::optional<Attachment> next;
        try {
            // A single try on purpose: the retries of attach() would hide a daemon that turns the
            // next client away.
            next = Attachment::attachOnce(*session, session->capability());
        } catch (const PeerIdentity::Failure& failure) {
            FAIL() << failure;
        }
        ASSERT_TRUE(next->ready());
        // The log is moved before the transport, which frees the old log. That is in order only
        // because the old transport was released at the top of the round and writes to it no more.
        current = std::move(*next);
    }
    // After 100 clients that vanished, the shell is still the first one.
    EXPECT_EQ(current.shellPid(), shell);
    session->terminate();
    EXPECT_TRUE(eventually([&] { return processGone(session->pid()); }));
}

TEST(SessionDaemonPersistentSession, ASecondClientIsToldTheDaemonClosedTheConnection) {
    RuntimeRoot root;
    const auto session = Launcher::launch(daemonProgram, root.path(), shellLaunch(root.path()));
    auto first = Attachment::attach(*session, session->capability());
    ASSERT_TRUE(first.ready());
    auto second = session->endpoint().connect();
    // POLLRDHUP reports that the other end has closed. Waiting for it makes sure that the check
    // below meets a closed connection and does not run ahead of the daemon.
    ASSERT_TRUE(eventually([&] {
        pollfd watched{second->fileDescriptor(), POLLRDHUP, 0};
        return ::poll(&watched, 1, 0) == 1;
    }));
    // The reason has to be the closed connection and not a wrong signature, or a busy daemon would
    // look like a foreign program.
    EXPECT_EQ(verifyFailure([&] {
                  PeerIdentity::verify(*second, daemonProgram, OmbryCodeSign::sessionDaemonDigest());
              }),
              PeerIdentity::Failure::Case::connectionClosed);
    session->terminate();
    EXPECT_TRUE(eventually([&] { return processGone(session->pid()); }));
}

TEST(SessionDaemonPersistentSession, AWrongCapabilityIsRefusedAndTheSessionStaysIntact) {
    RuntimeRoot root;
    const auto session = Launcher::launch(daemonProgram, root.path(), shellLaunch(root.path()));
    {
        auto peer = session->endpoint().connect();
        PeerIdentity::verify(*peer, daemonProgram, OmbryCodeSign::sessionDaemonDigest());
        CallbackLog log;  // outlives the transport, whose callbacks write to it
        // The right program and the right user, but a newly generated secret in place of the
        // session's.
        auto transport = SessionDaemonClientTransport::create(peer, Capability::generate());
        log.attach(*transport);
        transport->start();
        ASSERT_TRUE(log.waitForEntry("closed"));
        // The daemon gives no reason and just closes, which the client sees as a reset connection.
        // "ready" must not appear.
        EXPECT_EQ(log.entries(), (std::vector<std::string>{
                                     "outputEnded", "failure:" + std::to_string(ECONNRESET),
                                     "closed"}));
    }
    // The refused client must not have used up or ended the session: the right capability still
    // gets a shell.
    auto attachment = Attachment::attach(*session, session->capability());
    ASSERT_TRUE(attachment.ready());
    EXPECT_GT(attachment.shellPid(), 0);

    session->terminate();
    EXPECT_TRUE(eventually([&] { return processGone(session->pid()); }));
    // Ending the daemon from outside also has to reach the client that is attached.
    EXPECT_TRUE(attachment.log->waitForEntry("closed"));
    EXPECT_TRUE(eventually([&] { return !exists(session->endpoint().directory); }));
}

TEST(SessionDaemonPersistentSession, AKilledDaemonIsGoneForReattachAndItsFolderIsSwept) {
    RuntimeRoot root;
    // Two sessions share the root, so the sweep has to tell the dead one from the live one.
    const auto live = Launcher::launch(daemonProgram, root.path(), shellLaunch(root.path()));
    const auto killed = Launcher::launch(daemonProgram, root.path(), shellLaunch(root.path()));
    // SIGKILL leaves the daemon no chance to remove its folder.
    ASSERT_EQ(::kill(killed->pid(), SIGKILL), 0);
    ASSERT_TRUE(eventually([&] { return processGone(killed->pid()); }));
    // Left behind: the folder and a socket nobody listens on.
    ASSERT_TRUE(exists(killed->endpoint().socketPath));
    // Connects to the killed session and gives back the socket's failure, or nothing if the
    // connection was made.
    const auto reattach = [&]() -> std::optional<TermPTY::SessionDaemonSocket::Failure> {
        try {
            killed->endpoint().connect();
        } catch (const TermPTY::SessionDaemonSocket::Failure& failure) {
            return failure;
        }
        return std::nullopt;
    };
    // If the connection had been made there would be no failure to ask; a failure with error
    // number 0 is asked in its place.
    EXPECT_TRUE(reattach().value_or(TermPTY::SessionDaemonSocket::Failure::system(0)).isSessionGone());

    // What is not a session folder stays, and so does a live session.
    fs::create_directory(root / "keep-me");
    // The name has the 16 characters of a session folder, so its being a plain file is what has to
    // protect it.
    std::ofstream(root / "AAAAAAAAAAAAAAAA") << "a file named like a session";
    // The sweep spares entries until the grace period is over; the 200 ms on top keep the test
    // away from the exact limit.
    std::this_thread::sleep_for(Launcher::sweepGracePeriod + 200ms);
    // This session is never started: preparing it is what sweeps the root.
    const auto prepared = Launcher::prepare(daemonProgram, root.path(), shellLaunch(root.path()));
    EXPECT_FALSE(exists(killed->endpoint().directory));
    EXPECT_TRUE(exists(live->endpoint().socketPath));
    EXPECT_TRUE(exists(root / "keep-me"));
    EXPECT_TRUE(exists(root / "AAAAAAAAAAAAAAAA"));
    // Before the sweep the socket existed without a listener, now the path itself is missing. Both
    // have to count as a session that is gone.
    EXPECT_TRUE(reattach().value_or(TermPTY::SessionDaemonSocket::Failure::system(0)).isSessionGone());
    auto attachment = Attachment::attach(*live, live->capability());
    EXPECT_TRUE(attachment.ready());

    live->terminate();
    EXPECT_TRUE(eventually([&] { return processGone(live->pid()); }));
}

TEST(SessionDaemonPersistentSession, TheShellSeesTheDesktopSessionsAgentAndDisplay) {
    RuntimeRoot root;
    auto launch = shellLaunch(root.path());
    // The first two variables have to reach the shell; XAUTHORITY is set to show that others are
    // held back.
    launch.environment["DISPLAY"] = ":42";
    launch.environment["SSH_AUTH_SOCK"] = root / "agent.sock";
    launch.environment["XAUTHORITY"] = root / "not-passed";
    const auto session = Launcher::launch(daemonProgram, root.path(), launch);
    auto attachment = Attachment::attach(*session, session->capability());
    ASSERT_TRUE(attachment.ready());
    // The dot behind $XAUTHORITY proves that its value is empty. The echo of the typed line still
    // holds the variable names and so does not match.
    attachment.transport->write(spanOf("echo \"D=$DISPLAY S=$SSH_AUTH_SOCK X=$XAUTHORITY.\"\n"));
    EXPECT_TRUE(attachment.log->waitForOutput("D=:42 S=" + (root / "agent.sock") + " X=."));
    session->terminate();
    EXPECT_TRUE(eventually([&] { return processGone(session->pid()); }));
}

TEST(SessionDaemonPeerIdentity, TrustsOnlyTheBuiltDaemonCode) {
    RuntimeRoot programs;
    // Eight bytes at the end change the digest, while the program still runs as a daemon.
    const auto appended = programs / "appended";
    fs::copy_file(daemonProgram, appended);
    std::ofstream(appended, std::ios::app) << "replaced";
    ::chmod(appended.c_str(), 0755);
    // The bytes are those of the built daemon, so the mode 0775 is the only reason to refuse it.
    const auto groupWritable = programs / "group-writable";
    fs::copy_file(daemonProgram, groupWritable);
    ::chmod(groupWritable.c_str(), 0775);
    using Case = PeerIdentity::Failure::Case;
    // The digest is the same in all cases, whichever path is trusted.
    const auto& anchor = OmbryCodeSign::sessionDaemonDigest();
    // Two refusals are told apart: invalidTrustedExecutable when the trusted path itself does not
    // hold up, signatureMismatch when it does but the daemon runs other code.
    const struct {
        const char* name;
        std::string running;  // the program the daemon was started from
        std::string trusted;  // the program the application trusts
        std::optional<Case> expected;
    } cases[] = {
        {"the built daemon", daemonProgram, daemonProgram, std::nullopt},
        {"replaced daemon, trusted as such", appended, appended, Case::invalidTrustedExecutable},
        {"replaced daemon, built one trusted", appended, daemonProgram, Case::signatureMismatch},
        {"group-writable daemon", groupWritable, groupWritable, Case::invalidTrustedExecutable},
        {"relative trusted path", daemonProgram, "ombry-sessiond", Case::invalidTrustedExecutable},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        RuntimeRoot root;
        // The launcher starts each of these programs without complaint; telling them apart is left
        // to the identity check.
        const auto session = Launcher::launch(testCase.running, root.path(), shellLaunch(root.path()));
        auto peer = session->endpoint().connect();
        EXPECT_EQ(verifyFailure([&] { PeerIdentity::verify(*peer, testCase.trusted, anchor); }),
                  testCase.expected);
        session->terminate();
        EXPECT_TRUE(eventually([&] { return processGone(session->pid()); }));
    }
}

TEST(SessionDaemonPeerIdentity, ADaemonRunningTheTrustedFileIsKnownAndAChangedFileIsReadAgain) {
    RuntimeRoot programs;
    const auto running = programs / "running";
    // The same bytes in a second file, so that a match by file and a match by content are both
    // tried.
    const auto twin = programs / "twin";
    for (const auto& copy : {running, twin}) {
        fs::copy_file(daemonProgram, copy);
        ::chmod(copy.c_str(), 0755);
    }
    const auto& anchor = OmbryCodeSign::sessionDaemonDigest();
    RuntimeRoot root;
    const auto session = Launcher::launch(running, root.path(), shellLaunch(root.path()));
    auto peer = session->endpoint().connect();
    // The very file the daemon runs, and a copy of the same bytes (read to tell).
    for (int check = 0; check < 2; ++check) {
        // In the second round both files were already found valid, so a remembered result has to
        // give the same answer as a fresh one.
        EXPECT_EQ(verifyFailure([&] { PeerIdentity::verify(*peer, running, anchor); }), std::nullopt);
        EXPECT_EQ(verifyFailure([&] { PeerIdentity::verify(*peer, twin, anchor); }), std::nullopt);
    }
    // A trusted file that changed after it was found valid is read again, and fails.
    std::ofstream(twin, std::ios::app) << "changed";
    // The daemon itself did not change. The fault lies with the trusted file, so the case is not a
    // signature mismatch.
    EXPECT_EQ(verifyFailure([&] { PeerIdentity::verify(*peer, twin, anchor); }),
              PeerIdentity::Failure::Case::invalidTrustedExecutable);
    session->terminate();
    EXPECT_TRUE(eventually([&] { return processGone(session->pid()); }));
}

TEST(SessionDaemonPeerIdentity, RefusesAnotherProgramOfTheSameUser) {
    RuntimeRoot root;
    // This test program takes the daemon's place on an endpoint.
    const TermPTY::SessionDaemonSocket::Endpoint endpoint(root / "impostor");
    TermPTY::SessionDaemonSocket::Listener listener(endpoint);
    // Returns as soon as the connection waits in the listener's queue, so one thread can take both
    // ends in turn.
    auto peer = endpoint.connect();
    // Has to stay open during the checks, which would otherwise report a closed connection.
    auto accepted = listener.accept();
    ASSERT_TRUE(accepted);
    using Case = PeerIdentity::Failure::Case;
    const auto& anchor = OmbryCodeSign::sessionDaemonDigest();
    // The check has two forms, a trusted path with a digest and a requirement text with the digest
    // in it. Both have to refuse this program.
    EXPECT_EQ(verifyFailure([&] { PeerIdentity::verify(*peer, daemonProgram, anchor); }),
              Case::signatureMismatch);
    EXPECT_EQ(verifyFailure([&] { PeerIdentity::verify(*peer, "sha256:" + anchor.hex()); }),
              Case::signatureMismatch);

    // The peer is this very process, so the digest of its own program file is the one that has to
    // match.
    const int self = ::open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
    const auto selfDigest = OmbryCodeSign::CodeDigest::ofDescriptor(self);
    ::close(self);
    ASSERT_TRUE(selfDigest);
    // The counter-check: the same connection passes once its own digest is asked for, so the
    // refusals above were due to the code alone.
    EXPECT_EQ(verifyFailure([&] { PeerIdentity::verify(*peer, "sha256:" + selfDigest->hex()); }),
              std::nullopt);
    // A text that is not "sha256:" with a full digest is refused as invalid, not passed over.
    // "sha256:1234" has 4 hex digits where 64 are needed.
    for (const std::string requirement : {"", "anchor", "sha256:1234", "identifier ombry"}) {
        EXPECT_EQ(verifyFailure([&] { PeerIdentity::verify(*peer, requirement); }),
                  Case::invalidTrustedExecutable)
            << requirement;
    }
    // Once the other end has closed, nothing is trusted any more, and the error says so.
    accepted.reset();
    // The same requirement passed a moment ago; only the closed connection makes the difference.
    EXPECT_EQ(verifyFailure([&] { PeerIdentity::verify(*peer, "sha256:" + selfDigest->hex()); }),
              Case::connectionClosed);
}

}  // namespace
}  // namespace TermPTY::Testing::Launcher
