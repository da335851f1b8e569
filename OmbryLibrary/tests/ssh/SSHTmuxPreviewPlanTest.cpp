/*
 * Checks the ssh command that attaches a read-only tmux preview to a remote session. Helpers
 * supply a valid profile and context, which the tests alter before they build the plan. The result
 * is examined as an argument list, where order matters because ssh keeps the first value given for
 * an option, and as changes to the environment. Unsuitable input must throw a failure whose case
 * says why.
 */
#include <gtest/gtest.h>

#include "OmbryLibrary/ssh/SSHTmuxPreviewPlan.h"

using OmbryLibrary::HostProfile;
using OmbryLibrary::PortForward;
using OmbryLibrary::SSHAgentSetting;
using OmbryLibrary::SSHLaunchPlan;
using OmbryLibrary::SSHResolvedConfig;
using OmbryLibrary::SSHTmuxPreviewPlan;
using Case = SSHTmuxPreviewPlan::FailureCase;
using Words = std::vector<std::string>;

namespace {

HostProfile profile() {
    HostProfile p;
    p.destination = "db";
    p.port = 2222;
    return p;
}

SSHLaunchPlan::Context context(const std::string& extra = "") {
    SSHLaunchPlan::Context c;
    // extra follows the host name, and the first value of a key wins, so it can add settings but
    // not replace the host.
    c.resolved = SSHResolvedConfig::parsing("hostname db.example\n" + extra);
    c.controlDirectory = "/home/u/.ombry/cm";
    c.home = "/home/u";
    c.bootstrap = "exec sh -c 'p=x'";
    c.multiplex = true;
    c.agentSetting = SSHAgentSetting{};
    return c;
}

// An empty result means that the plan was built. Only this plan's own failure type is caught; an
// unrelated exception escapes and fails the test.
std::optional<Case> refusal(const HostProfile& p, const std::string& session,
                            const SSHLaunchPlan::Context& c) {
    try {
        SSHTmuxPreviewPlan::make(p, session, c);
    } catch (const SSHTmuxPreviewPlan::Failure& failure) {
        return failure.failureCase();
    }
    return std::nullopt;
}

TEST(SSHTmuxPreviewPlan, TheWorkedExample) {
    auto p = profile();
    // Neither the tmux persistence nor the 8080 forward may show up in the expected words below.
    p.persistence = HostProfile::Persistence::tmux;
    p.forwards = {{PortForward::Kind::local, "8080:localhost:80", true}};
    const auto plan = SSHTmuxPreviewPlan::make(p, "work", context());
    Words expected = {"ssh", "-o",  "ServerAliveInterval=15", "-o", "ServerAliveCountMax=3",
                      "-p",  "2222"};
    // The block is copied from the constant, so this test fixes its place and, with the count of
    // 19 words, its length, but not its contents.
    expected.insert(expected.end(), SSHTmuxPreviewPlan::hardeningOptions.begin(),
                    SSHTmuxPreviewPlan::hardeningOptions.end());
    // -N keeps tmux from starting a server, -CC selects control mode, -r makes the client
    // read-only and -E leaves the session's environment alone. The = demands an exact name, since
    // tmux would otherwise accept a session that merely begins with work. exec lets tmux replace
    // the remote shell.
    expected.insert(expected.end(),
                    {"--", "db", "exec tmux -N -CC attach-session -E -r -t '=work'"});
    EXPECT_EQ(SSHTmuxPreviewPlan::hardeningOptions.size(), 19u);
    EXPECT_EQ(plan.arguments, expected);
    EXPECT_EQ(plan.executable, "/usr/bin/ssh");
    EXPECT_EQ(plan.environment,
              (SSHTmuxPreviewPlan::Environment{{"SSH_ASKPASS_REQUIRE", "never"}}));
    EXPECT_FALSE(plan.removesInheritedAgent);
    EXPECT_EQ(plan.session, "work");
}

TEST(SSHTmuxPreviewPlan, RefusalsInOrder) {
    auto mosh = profile();
    mosh.transport = HostProfile::Transport::mosh;
    auto invalid = profile();
    invalid.jumps = {"-oProxyCommand=x"};
    auto tmux = profile();
    tmux.persistence = HostProfile::Persistence::tmux;
    SSHLaunchPlan::Context unresolved = context();
    unresolved.resolved.reset();
    SSHLaunchPlan::Context noHost = context();
    // Options without a host name count as unresolved, the same as no options at all.
    noHost.resolved->hostName.clear();
    struct Row {
        const char* name;
        HostProfile profile;
        std::string session;
        SSHLaunchPlan::Context context;
        std::optional<Case> refusal;
    };
    // The first row has two faults, and the transport must be reported before the session name.
    // Names of 64 characters pass and 65 fail. remotecommand none counts as no command, but a real
    // one is refused even when the profile itself uses tmux. SessionType Default passes despite
    // its capital.
    const Row rows[] = {
        {"mosh before a bad session", mosh, "a b", context(), Case::unsupportedTransport},
        {"invalid profile", invalid, "work", context(), Case::invalidProfile},
        {"space", profile(), "a b", context(), Case::invalidSession},
        {"semicolon", profile(), "x;y", context(), Case::invalidSession},
        {"empty", profile(), "", context(), Case::invalidSession},
        {"65 characters", profile(), std::string(65, 'a'), context(), Case::invalidSession},
        {"64 characters", profile(), std::string(64, 'a'), context(), std::nullopt},
        {"accepted name", profile(), "work_1-b", context(), std::nullopt},
        {"no options", profile(), "work", unresolved, Case::unresolvedProfile},
        {"no host name", profile(), "work", noHost, Case::unresolvedProfile},
        {"RemoteCommand", tmux, "work", context("remotecommand top\n"),
         Case::incompatibleRemoteCommand},
        {"RemoteCommand none", profile(), "work", context("remotecommand none\n"), std::nullopt},
        {"SessionType none", profile(), "work", context("sessiontype none\n"),
         Case::incompatibleSessionType},
        {"SessionType Default", profile(), "work", context("sessiontype Default\n"), std::nullopt},
    };
    for (const auto& row : rows)
        EXPECT_EQ(refusal(row.profile, row.session, row.context), row.refusal) << row.name;
}

TEST(SSHTmuxPreviewPlan, HardensOverTheUsersSharingAndAgent) {
    const auto shared = SSHTmuxPreviewPlan::make(
        profile(), "work", context("controlmaster auto\ncontrolpath /home/u/.ssh/%C\n"));
    const Words& a = shared.arguments;
    // std::search finds the block only as one unbroken run in order, so a word put between its
    // options would fail here too.
    const auto at = std::search(a.begin(), a.end(), SSHTmuxPreviewPlan::hardeningOptions.begin(),
                                SSHTmuxPreviewPlan::hardeningOptions.end());
    ASSERT_NE(at, a.end());
    EXPECT_EQ(std::count(a.begin(), a.end(), "ControlMaster=auto"), 0);

    const auto disabled =
        SSHTmuxPreviewPlan::make(profile(), "work", context("identityagent none\n"));
    EXPECT_TRUE(disabled.removesInheritedAgent);
    // Words 0 to 4 are ssh and the two keep-alive options with their values, so the agent option
    // is expected at 5 and 6, ahead of the port.
    EXPECT_EQ(Words(disabled.arguments.begin() + 5, disabled.arguments.begin() + 7),
              (Words{"-o", "IdentityAgent=none"}));
    SSHTmuxPreviewPlan::Environment env = {{"SSH_AUTH_SOCK", "/x"},
                                           {"SSH_ASKPASS_REQUIRE", "force"}};
    // With removesInheritedAgent set, the agent socket variable goes, and the inherited force is
    // overwritten with never rather than kept.
    disabled.applyEnvironment(env);
    EXPECT_EQ(env, (SSHTmuxPreviewPlan::Environment{{"SSH_ASKPASS_REQUIRE", "never"}}));

    // No agent listens at this path. The failure has the launch plan's type, not the preview
    // plan's, so refusal() does not fit and the test catches it itself.
    auto corsalis = context();
    corsalis.agentSetting = SSHAgentSetting{SSHAgentSetting::Source::corsalis, "/no/such.sock"};
    try {
        SSHTmuxPreviewPlan::make(profile(), "work", corsalis);
        ADD_FAILURE() << "built without the Corsalis agent";
    } catch (const SSHLaunchPlan::Failure& failure) {
        EXPECT_EQ(failure.failureCase(), SSHLaunchPlan::FailureCase::corsalisUnavailable);
    }
}

}  // namespace
