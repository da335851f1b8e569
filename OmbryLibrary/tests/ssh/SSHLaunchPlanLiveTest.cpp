// Launch plans against a real sshd on loopback: the interactive vector with the shell
// integration, tmux persistence and the one-shot vector sharing the interactive connection.
#include <gtest/gtest.h>

#include <filesystem>

#include "OmbryLibrary/ssh/RemoteShellBootstrap.h"
#include "OmbryLibrary/ssh/SSHLaunchPlan.h"
#include "OmbryLibrary/ssh/SSHTmuxPreviewPlan.h"
#include "OmbryLibrary/tests/support/LoopbackSSHD.h"
#include "OmbryLibrary/tests/support/PseudoTerminal.h"

using OmbryLibrary::HostProfile;
using OmbryLibrary::SSHLaunchPlan;
using OmbryLibrary::Testing::LoopbackSSHD;
using OmbryLibrary::Testing::PseudoTerminal;
using OmbryLibrary::Testing::writeFile;
namespace Bootstrap = OmbryLibrary::RemoteShellBootstrap;

namespace {

// Home and control directory both lie in the fixture's folder, which keeps the tests out of the
// real home. Sharing starts off, so a test that wants it must prepare the directory and switch it
// on. If the scripts fail to load, bootstrap stays unset and the plan carries no integration.
SSHLaunchPlan::Context contextFor(const LoopbackSSHD& server) {
    SSHLaunchPlan::Context context;
    context.home = server.folder().string();
    context.controlDirectory = (server.folder() / "cm").string();
    context.multiplex = false;
    const auto scripts = Bootstrap::Scripts::load();
    if (scripts) context.bootstrap = Bootstrap::command(*scripts);
    return context;
}

// The destination is the fixture's alias rather than an address, so ssh needs the fixture's client
// configuration to resolve it.
HostProfile profile() {
    HostProfile p;
    p.destination = LoopbackSSHD::alias;
    return p;
}

// The environment of a local client of the fixture: its ssh wrapper first in PATH, a UTF-8
// locale, and the plan's agent changes.
std::map<std::string, std::string> clientEnvironment(const SSHLaunchPlan& plan,
                                                     const LoopbackSSHD& server) {
    std::map<std::string, std::string> environment = {
        {"PATH", server.wrapperFolder() + ":/usr/bin:/bin"},
        {"HOME", server.folder().string()},
        {"TERM", "xterm-256color"},
        {"LANG", "C.UTF-8"}};
    // Applied last, so that the plan's agent changes act on the finished map and are not
    // overwritten by the defaults above.
    plan.applyEnvironment(environment);
    return environment;
}

// The plan's vector with the fixture's ssh in place of /usr/bin/ssh.
std::unique_ptr<PseudoTerminal> start(const SSHLaunchPlan& plan, const LoopbackSSHD& server,
                                      const std::vector<std::string>& arguments) {
    return std::make_unique<PseudoTerminal>(server.sshWrapper(), arguments,
                                            clientEnvironment(plan, server));
}

// A tmux socket folder of the fixture's own, so no test meets another's tmux server.
std::string server_tmux_folder() {
    // Being static, the folder is made on the first call and shared by the tmux tests of this
    // process, then destroyed at process exit. Session names must therefore differ between tests.
    static OmbryLibrary::Testing::TemporaryFolder folder("ombry-tmux");
    return folder.path.string();
}

bool emptyFolder(const std::filesystem::path& folder) {
    return std::filesystem::is_empty(folder);
}

struct ShellCase {
    const char* shell;
    const char* rcFile;  // the user's own startup file the shell must still read
};

class SSHLaunchPlanLiveShell : public ::testing::TestWithParam<ShellCase> {};

TEST_P(SSHLaunchPlanLiveShell, BootstrapGivesAnIntegratedShell) {
    const ShellCase c = GetParam();
    // The shell is chosen through the SHELL variable handed to the server, so one test body serves
    // each parameter.
    LoopbackSSHD server({std::string("SHELL=") + c.shell});
    // Written before the connection opens, because the shell reads its startup file once, at its
    // start.
    writeFile(server.remoteHome() / c.rcFile, "USER_RC=yes; export USER_RC\n");
    const auto context = contextFor(server);
    ASSERT_TRUE(context.bootstrap) << "the installed integration scripts";
    const auto plan = SSHLaunchPlan::make(profile(), context);
    ASSERT_TRUE(plan.integration);

    auto pane = start(plan, server, plan.arguments);
    // The terminal may echo the typed line, but that text holds "R=$OMBRY_REMOTE", not "R=1", so
    // the wait below can match only what the shell expanded. The defaults 0 and no show in the
    // output which part was missing.
    pane->type("echo \"R=$OMBRY_REMOTE L=${_ombry_loaded:-0} U=${USER_RC:-no} T=$TERM\"\n");
    EXPECT_TRUE(pane->waitFor("R=1 L=1 U=yes T=xterm-256color")) << pane->output();
    // Checked while the shell is still running: the bootstrap has to clean up during startup, not
    // at logout.
    EXPECT_TRUE(emptyFolder(server.remoteTemporaryFolder())) << "the temporary folder is removed";
    pane->type("exit\n");
    const auto status = pane->waitForExit();
    // The status is optional and empty when no exit was seen, so it is asserted before it is
    // dereferenced.
    ASSERT_TRUE(status);
    EXPECT_EQ(WEXITSTATUS(*status), 0);
}

INSTANTIATE_TEST_SUITE_P(Shells, SSHLaunchPlanLiveShell,
                         ::testing::Values(ShellCase{"/bin/bash", ".profile"},
                                           ShellCase{"/usr/bin/zsh", ".zshrc"}),
                         [](const auto& info) {
                             // GoogleTest allows no slash in a parameter name, so "/bin/bash"
                             // becomes "bash".
                             return std::filesystem::path(info.param.shell).filename().string();
                         });

// The context still offers the bootstrap, and the plan is made without knowing the remote shell.
// With SHELL=/bin/sh the remote side has to settle for a plain shell, with OMBRY_REMOTE unset and
// no temporary files left.
TEST(SSHLaunchPlanLive, OtherLoginShellsGetAPlainShell) {
    LoopbackSSHD server({"SHELL=/bin/sh"});
    const auto plan = SSHLaunchPlan::make(profile(), contextFor(server));
    auto pane = start(plan, server, plan.arguments);
    pane->type("echo \"R=${OMBRY_REMOTE:-none}\"\n");
    EXPECT_TRUE(pane->waitFor("R=none")) << pane->output();
    EXPECT_TRUE(emptyFolder(server.remoteTemporaryFolder()));
    pane->type("exit\n");
    EXPECT_TRUE(pane->waitForExit());
}

TEST(SSHLaunchPlanLive, TmuxPersistenceStartsTmux) {
    LoopbackSSHD server({"SHELL=/bin/bash", "TMUX_TMPDIR=" + server_tmux_folder()});
    auto p = profile();
    p.persistence = HostProfile::Persistence::tmux;
    // The tail of the fixture's folder name tells this session from others on the shared tmux
    // server. substr throws if the folder name has fewer than ten characters.
    p.tmuxSession = "ombry-live-" + server.folder().filename().string().substr(10);
    const auto plan = SSHLaunchPlan::make(p, contextFor(server));
    auto pane = start(plan, server, plan.arguments);
    // The expansion gives "tmux" only when TMUX is set and not empty, so "IN=tmux" cannot come
    // from the echoed command.
    pane->type("echo \"IN=${TMUX:+tmux}\"\n");
    EXPECT_TRUE(pane->waitFor("IN=tmux")) << pane->output();
    // Ending the session ends the attached client and with it the ssh connection, and leaves no
    // session behind on the shared server.
    pane->type("tmux kill-session\n");
    EXPECT_TRUE(pane->waitForExit());
}

TEST(SSHLaunchPlanLive, TmuxCommandWithoutTmuxFallsBackToAPlainShell) {
    // A remote PATH that offers the shells but no tmux.
    OmbryLibrary::Testing::TemporaryFolder bin("ombry-no-tmux");
    // Two links are enough: the remote command needs a shell to run in, and the lookup of tmux in
    // this PATH must fail.
    for (const char* program : {"sh", "bash"})
        std::filesystem::create_symlink(std::string("/bin/") + program, bin.path / program);
    LoopbackSSHD server({"SHELL=/bin/bash", "PATH=" + bin.path.string()});
    auto p = profile();
    p.persistence = HostProfile::Persistence::tmux;
    const auto plan = SSHLaunchPlan::make(p, contextFor(server));
    auto pane = start(plan, server, plan.arguments);
    EXPECT_TRUE(pane->waitFor("Ombry: tmux is not installed on this host, starting a plain shell."))
        << pane->output();
    // Reaching this prompt shows that the missing program did not end the connection. "plain"
    // appears when TMUX is unset.
    pane->type("echo \"P=${TMUX:-plain}\"\n");
    EXPECT_TRUE(pane->waitFor("P=plain")) << pane->output();
    pane->type("exit\n");
    EXPECT_TRUE(pane->waitForExit());
}

// The search resumes one character after each match, so overlapping matches count too: "aa" occurs
// twice in "aaa".
int countOf(const std::string& text, const std::string& word) {
    int count = 0;
    for (auto at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++count;
    return count;
}

TEST(SSHLaunchPlanLive, OneShotVectorReusesTheControlMaster) {
    LoopbackSSHD server({"SHELL=/bin/bash"});
    auto context = contextFor(server);
    // ssh does not create the folder of its control socket, so sharing is switched on only if the
    // folder could be prepared.
    context.multiplex = SSHLaunchPlan::preparePrivateDirectory(context.controlDirectory);
    ASSERT_TRUE(context.multiplex);
    auto p = profile();
    p.remoteIntegration = false;
    const auto plan = SSHLaunchPlan::make(p, context);
    ASSERT_TRUE(plan.controlPath);

    auto pane = start(plan, server, plan.arguments);
    // The sum makes the answer differ from the typed text: "READY=42" appears once the remote
    // shell has run the line. By then the connection is authenticated and can serve as master for
    // the ones below.
    pane->type("echo \"READY=$((40 + 2))\"\n");
    ASSERT_TRUE(pane->waitFor("READY=42")) << pane->output();

    const auto oneShot = plan.oneShotArguments(std::nullopt, {"echo", "one-shot-ran"});
    // The last four words are "--", the alias, "echo" and "one-shot-ran". Dropping them keeps the
    // ControlPath option, so "-O check" asks the same socket. A longer one-shot command would need
    // a larger number here.
    std::vector<std::string> check(oneShot.begin(), oneShot.end() - 4);  // up to "--"
    check.insert(check.end(), {"-O", "check", LoopbackSSHD::alias});
    auto checked = start(plan, server, check);
    EXPECT_TRUE(checked->waitFor("Master running")) << checked->output();
    EXPECT_EQ(checked->waitForExit().value_or(-1), 0);

    auto ran = start(plan, server, oneShot);
    EXPECT_TRUE(ran->waitFor("one-shot-ran")) << ran->output();
    EXPECT_EQ(ran->waitForExit().value_or(-1), 0);
    using OmbryLibrary::Testing::contentsOf;
    // The log of the server is the proof of sharing: a second connection of its own would have
    // left a second such line.
    EXPECT_EQ(countOf(contentsOf(server.folder() / "sshd.log"), "Accepted publickey"), 1)
        << "one authentication for both connections";

    pane->type("exit\n");
    EXPECT_TRUE(pane->waitForExit());
    // ControlPersist keeps the master alive in the background after the pane has closed, so it is
    // told to exit before the fixture goes away.
    std::vector<std::string> exit(oneShot.begin(), oneShot.end() - 4);
    exit.insert(exit.end(), {"-O", "exit", LoopbackSSHD::alias});
    start(plan, server, exit)->waitForExit();
}

TEST(SSHLaunchPlanLive, PreviewVectorOpensTmuxControlMode) {
    LoopbackSSHD server({"SHELL=/bin/bash", "TMUX_TMPDIR=" + server_tmux_folder()});
    const std::string session = "preview-" + server.folder().filename().string().substr(10);
    const auto context = [&] {
        auto c = contextFor(server);
        c.resolved = OmbryLibrary::SSHResolvedConfig::parsing("hostname 127.0.0.1\n");
        return c;
    }();
    const auto launch = SSHLaunchPlan::make(profile(), context);
    // The session is created detached over a connection of its own, and waiting for exit code 0
    // makes sure it exists before the preview attaches to it.
    auto made =
        start(launch, server, {"ssh", LoopbackSSHD::alias, "tmux new-session -d -s " + session});
    ASSERT_EQ(made->waitForExit().value_or(-1), 0) << made->output();

    const auto preview = OmbryLibrary::SSHTmuxPreviewPlan::make(profile(), session, context);
    std::map<std::string, std::string> environment = {{"PATH", "/usr/bin:/bin"},
                                                      {"TERM", "xterm-256color"}};
    preview.applyEnvironment(environment);
    // With this value ssh does not start an askpass program, so the preview cannot raise a
    // password dialog.
    EXPECT_EQ(environment.at("SSH_ASKPASS_REQUIRE"), "never");
    PseudoTerminal attached(server.sshWrapper(), preview.arguments, environment);
    // tmux sends this escape sequence when it enters control mode with echo disabled. "%begin"
    // then opens its first block of command output.
    EXPECT_TRUE(attached.waitFor("\x1bP1000p")) << attached.output();
    EXPECT_TRUE(attached.waitFor("%begin")) << attached.output();

    // The same vector with a known-hosts file that lacks the server's key: refused, no prompt.
    OmbryLibrary::Testing::writeFile(server.folder() / "empty_known_hosts", "");
    std::vector<std::string> strict = {
        "ssh", "-F", server.clientConfig(), "-o",
        "UserKnownHostsFile=" + (server.folder() / "empty_known_hosts").string()};
    // The options go in front because ssh keeps the first value it obtains for a setting. The copy
    // starts at the second word, since "ssh" already heads the new vector.
    strict.insert(strict.end(), preview.arguments.begin() + 1, preview.arguments.end());
    PseudoTerminal refused("/usr/bin/ssh", strict, environment);
    const auto status = refused.waitForExit();
    ASSERT_TRUE(status) << refused.output();
    // ssh reports its own errors, such as a refused host key, with 255. Otherwise it passes on the
    // remote command's status.
    EXPECT_EQ(WEXITSTATUS(*status), 255) << refused.output();
}

TEST(SSHLaunchPlanLive, MoshPlanReachesAShell) {
    const auto mosh = SSHLaunchPlan::moshExecutable(SSHLaunchPlan::isExecutableFile);
    ASSERT_TRUE(mosh) << "mosh is installed from scripts/debian-packages.txt";
    LoopbackSSHD server({"SHELL=/bin/bash"});
    auto context = contextFor(server);
    context.moshPath = mosh;
    auto p = profile();
    p.transport = HostProfile::Transport::mosh;
    const auto plan = SSHLaunchPlan::make(p, context);
    // Without port, jumps or an agent option there is nothing to hand to ssh, so no --ssh= word
    // appears.
    ASSERT_EQ(plan.arguments, (std::vector<std::string>{"mosh", "--", LoopbackSSHD::alias}));

    // mosh runs "ssh" from PATH: the fixture's wrapper comes first. mosh-server binds to the
    // address of the ssh connection, 127.0.0.1.
    const auto environment = clientEnvironment(plan, server);
    // Here the plan's own executable runs, unlike in start(). The width of 90 differs from the
    // usual 80, so "C=90" shows that the terminal size reached the remote shell.
    PseudoTerminal pane(plan.executable, plan.arguments, environment, 90, 25);
    pane.type("echo \"M=$((6 * 7)) C=$(tput cols) L=$LANG\"\n");
    EXPECT_TRUE(pane.waitFor("M=42 C=90 L=C.UTF-8")) << pane.output();
    pane.type("exit\n");
    EXPECT_TRUE(pane.waitForExit());
    server.stopMarkedProcesses();  // mosh-server, should it outlive its shell
}

}  // namespace
