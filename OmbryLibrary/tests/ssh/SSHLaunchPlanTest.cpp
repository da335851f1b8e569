/*
 * Checks how a host profile and a context become an SSHLaunchPlan, mostly by comparing whole
 * argument vectors word for word. The helpers build a valid profile and a context with sharing,
 * bootstrap and mosh available, and the tables change one aspect at a time before calling make().
 * Further tests take a finished plan and derive one-shot vectors, a process environment, JSON, a
 * hash and a target from it. The last ones cover the control directory and the search for mosh,
 * where real files, modes and owners matter.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "OmbryLibrary/ssh/RemoteShellBootstrap.h"
#include "OmbryLibrary/ssh/SSHLaunchPlan.h"
#include "OmbryLibrary/ssh/SSHLaunchPlanCoding.h"
#include "OmbryLibrary/ssh/SSHTarget.h"
#include "OmbryLibrary/tests/support/TemporaryFolder.h"

using OmbryLibrary::HostEnvironment;
using OmbryLibrary::HostProfile;
using OmbryLibrary::PortForward;
using OmbryLibrary::SSHAgentSetting;
using OmbryLibrary::SSHLaunchPlan;
using OmbryLibrary::SSHResolvedConfig;
using OmbryLibrary::SSHTarget;
using OmbryLibrary::Testing::TemporaryFolder;
using OmbryLibrary::Testing::writeFile;
using Words = std::vector<std::string>;
using Directive = SSHLaunchPlan::AgentDirective;
using FailureCase = SSHLaunchPlan::FailureCase;

namespace {

// Both the interactive ssh vectors and the one-shot vectors begin with these words, program name
// included, so expected vectors are built by appending to them.
const Words keepAlive = {"ssh", "-o", "ServerAliveInterval=15", "-o", "ServerAliveCountMax=3"};
// Has to arrive in the plan as one unchanged argument, with its spaces and quotes.
const std::string boot = "exec sh -c 'p=Ym9vdA==; eval'";

// Takes the left side by value and appends to the copy, so the shared constants stay untouched. A
// braced list cannot be an operand by itself, which is why the tables wrap lists in Words.
Words operator+(Words a, const Words& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The default has a user and a dotted host, so it exercises the shortening of labels as well.
HostProfile profile(std::string destination = "ops@db1.rack4") {
    HostProfile p;
    p.destination = std::move(destination);
    return p;
}

// Starts with everything available, so a case only switches off what it is about. The paths under
// /home/u are compared as text and need not exist.
SSHLaunchPlan::Context context() {
    SSHLaunchPlan::Context c;
    c.controlDirectory = "/home/u/.ombry/cm";
    c.home = "/home/u";
    c.bootstrap = boot;
    c.multiplex = true;
    c.moshPath = "/usr/bin/mosh";
    return c;
}

// Settings are appended after the hostname line, so callers pass complete lines, each ending in a
// newline.
SSHResolvedConfig resolved(const std::string& lines) {
    return SSHResolvedConfig::parsing("hostname db1\n" + lines);
}

// Reports why make() refused. If it throws nothing, ADD_FAILURE has already failed the test and
// the returned value merely satisfies the return type, so a caller expecting "invalid" cannot pass
// by accident. Other exception types are not caught.
FailureCase failureOf(const HostProfile& p, const SSHLaunchPlan::Context& c) {
    try {
        SSHLaunchPlan::make(p, c);
    } catch (const SSHLaunchPlan::Failure& failure) {
        return failure.failureCase();
    }
    ADD_FAILURE() << "no failure";
    return FailureCase::invalid;
}

// ssh itself replaces %C with a hash of the connection details. The plan therefore carries the
// token literally, and so do the comparisons.
const Words ours = {"-o", "ControlMaster=auto", "-o", "ControlPath=/home/u/.ombry/cm/%C",
                    "-o", "ControlPersist=10m"};

TEST(SSHLaunchPlan, TheWorkedExampleByteForByte) {
    auto p = profile("db");
    p.port = 2222;
    p.jumps = {"bastion"};
    p.forwards = {{PortForward::Kind::local, "8080:localhost:80", true}};
    p.persistence = HostProfile::Persistence::tmux;
    p.tmuxSession = "work";
    const auto plan = SSHLaunchPlan::make(p, context());
    // The order is fixed: keep-alive, sharing, port, jumps, forwards, -t, then "--", the
    // destination and the remote command. After "--" ssh reads no more options in front of the
    // destination.
    EXPECT_EQ(plan.arguments,
              keepAlive + ours +
                  Words({"-p", "2222", "-J", "bastion", "-L", "8080:localhost:80", "-t", "--", "db",
                         OmbryLibrary::RemoteShellBootstrap::tmuxCommand("work")}));
    EXPECT_EQ(plan.executable, "/usr/bin/ssh");
    EXPECT_EQ(plan.tmuxSession, "work");
    EXPECT_FALSE(plan.integration) << "tmux wins over the bootstrap";
    EXPECT_EQ(plan.controlPath, "/home/u/.ombry/cm/%C");
    EXPECT_EQ(plan.label, "db");
}

TEST(SSHLaunchPlan, SSHVectors) {
    // The change function edits a fresh profile and context, and the remaining fields are what the
    // resulting plan must hold.
    struct Case {
        const char* name;
        std::function<void(HostProfile&, SSHLaunchPlan::Context&)> change;
        Words arguments;
        bool integration;
        std::optional<std::string> controlPath;
    };
    const std::string d = "ops@db1.rack4";
    // In these cases -t goes together with the bootstrap: ssh allocates no terminal by default
    // once a remote command is given, but does so for a plain login. A RemoteCommand in the user's
    // configuration switches the bootstrap off, since ssh refuses to combine it with a command on
    // the command line.
    const Case cases[] = {
        {"bootstrap", [](auto&, auto&) {}, keepAlive + ours + Words({"-t", "--", d, boot}), true,
         "/home/u/.ombry/cm/%C"},
        {"integration off", [](auto& p, auto&) { p.remoteIntegration = false; },
         keepAlive + ours + Words({"--", d}), false, "/home/u/.ombry/cm/%C"},
        {"no bootstrap", [](auto&, auto& c) { c.bootstrap.reset(); },
         keepAlive + ours + Words({"--", d}), false, "/home/u/.ombry/cm/%C"},
        {"user's RemoteCommand",
         [](auto&, auto& c) { c.resolved = resolved("remotecommand top\n"); },
         keepAlive + ours + Words({"--", d}), false, "/home/u/.ombry/cm/%C"},
        {"no sharing", [](auto&, auto& c) { c.multiplex = false; },
         keepAlive + Words({"-t", "--", d, boot}), true, std::nullopt},
        {"user's ControlMaster auto",
         [](auto&, auto& c) {
             // Sharing that the user has configured is left to ssh, so none of our three options
             // appear. The plan still records the user's socket path, which one-shot vectors need
             // to join that connection. The values NO and False in the cases below count as not
             // configured, whatever their letter case.
             c.resolved = resolved("controlmaster auto\ncontrolpath /home/u/.ssh/cm-%C\n");
         },
         keepAlive + Words({"-t", "--", d, boot}), true, "/home/u/.ssh/cm-%C"},
        {"user's ControlMaster NO",
         [](auto&, auto& c) { c.resolved = resolved("controlmaster NO\n"); },
         keepAlive + ours + Words({"-t", "--", d, boot}), true, "/home/u/.ombry/cm/%C"},
        {"user's ControlMaster False",
         [](auto&, auto& c) { c.resolved = resolved("controlmaster False\n"); },
         keepAlive + ours + Words({"-t", "--", d, boot}), true, "/home/u/.ombry/cm/%C"},
        {"jumps with ProxyJump",
         [](auto& p, auto& c) {
             // A -J on the command line makes ssh ignore ProxyJump, so the configured hops are
             // appended to the profile's own: "a" with "b, c" gives "a,b,c", without the space.
             p.jumps = {"a"};
             c.resolved = resolved("proxyjump b, c\n");
             c.multiplex = false;
             p.remoteIntegration = false;
         },
         keepAlive + Words({"-J", "a,b,c", "--", d}), false, std::nullopt},
        {"ProxyJump alone",
         [](auto& p, auto& c) {
             // With no jumps in the profile the vector has no -J, and ssh applies ProxyJump from
             // its configuration by itself.
             c.resolved = resolved("proxyjump b\n");
             c.multiplex = false;
             p.remoteIntegration = false;
         },
         keepAlive + Words({"--", d}), false, std::nullopt},
        {"jumps unresolved",
         [](auto& p, auto& c) {
             p.jumps = {"a", "ops@b:2200"};
             c.multiplex = false;
             p.remoteIntegration = false;
         },
         keepAlive + Words({"-J", "a,ops@b:2200", "--", d}), false, std::nullopt},
        {"forwards in order, disabled left out",
         [](auto& p, auto& c) {
             // The last member of a forward tells whether it is enabled. The middle one is off, so
             // nothing of 8080 appears, while -R and -D keep the order of the profile.
             p.forwards = {{PortForward::Kind::remote, "9000:localhost:9000", true},
                           {PortForward::Kind::local, "8080:localhost:80", false},
                           {PortForward::Kind::dynamic, "1080", true}};
             c.multiplex = false;
             p.remoteIntegration = false;
         },
         keepAlive + Words({"-R", "9000:localhost:9000", "-D", "1080", "--", d}), false,
         std::nullopt},
    };
    for (const auto& c : cases) {
        // A new profile and context for each case, so no change leaks into the next one.
        auto p = profile();
        auto ctx = context();
        c.change(p, ctx);
        const auto plan = SSHLaunchPlan::make(p, ctx);
        EXPECT_EQ(plan.arguments, c.arguments) << c.name;
        EXPECT_EQ(plan.integration, c.integration) << c.name;
        EXPECT_EQ(plan.controlPath, c.controlPath) << c.name;
        EXPECT_EQ(plan.transport, HostProfile::Transport::ssh) << c.name;
    }
}

TEST(SSHLaunchPlan, AgentBranches) {
    TemporaryFolder folder;
    const std::string home = folder.path.string();
    // An ordinary file, not a socket: the path exists, yet the agent setting that names it has to
    // count as unavailable.
    writeFile(folder.path / "plain", "x");
    // Sockets can come from the profile, the context or the agent setting. The results are spread
    // over three places: options for ssh, variables to set, and a directive for what variables
    // cannot express.
    struct Case {
        const char* name;
        std::optional<std::string> profileSocket;
        std::optional<std::string> contextSocket;
        std::optional<SSHAgentSetting> setting;
        std::optional<std::string> identityAgent;  // effective IdentityAgent line
        Words agentOptions;
        SSHLaunchPlan::Environment environment;
        std::optional<Directive> directive;
    };
    const SSHAgentSetting corsalisMissing{SSHAgentSetting::Source::corsalis, home + "/plain"};
    // The order of the cases follows precedence. "NoNe" beats both a profile socket and a missing
    // agent, in any letter case. A system setting hides the context's "/ignored". A leading "~/"
    // is replaced by the context's home, so "~/agent.sock" becomes a path in the temporary folder.
    const Case cases[] = {
        {"IdentityAgent none wins",
         "~/agent.sock",
         std::nullopt,
         corsalisMissing,
         "NoNe",
         {"-o", "IdentityAgent=none"},
         {},
         Directive::disabled},
        {"profile socket",
         "~/agent.sock",
         "/ctx.sock",
         std::nullopt,
         std::nullopt,
         {},
         {{"SSH_AUTH_SOCK", home + "/agent.sock"}},
         std::nullopt},
        {"context socket",
         std::nullopt,
         "~/ctx.sock",
         std::nullopt,
         std::nullopt,
         {},
         {{"SSH_AUTH_SOCK", home + "/ctx.sock"}},
         std::nullopt},
        {"nothing", std::nullopt, std::nullopt, std::nullopt, std::nullopt, {}, {}, std::nullopt},
        {"setting system",
         std::nullopt,
         "/ignored",
         SSHAgentSetting{},
         std::nullopt,
         {},
         {},
         std::nullopt},
        {"setting custom",
         std::nullopt,
         std::nullopt,
         SSHAgentSetting{SSHAgentSetting::Source::custom, "/run/a.sock"},
         std::nullopt,
         {},
         {{"SSH_AUTH_SOCK", "/run/a.sock"}},
         std::nullopt},
        {"corsalis missing, other agent",
         std::nullopt,
         std::nullopt,
         corsalisMissing,
         "/path/other.sock",
         {},
         {},
         Directive::removeInherited},
    };
    for (const auto& c : cases) {
        auto p = profile();
        p.remoteIntegration = false;
        p.agentSocket = c.profileSocket;
        auto ctx = context();
        ctx.home = home;
        ctx.multiplex = false;
        ctx.agentSocket = c.contextSocket;
        ctx.agentSetting = c.setting;
        // Without a value ctx.resolved stays empty, which differs from a parsed configuration that
        // has no IdentityAgent line.
        if (c.identityAgent) ctx.resolved = resolved("identityagent " + *c.identityAgent + "\n");
        const auto plan = SSHLaunchPlan::make(p, ctx);
        EXPECT_EQ(plan.arguments, keepAlive + c.agentOptions + Words({"--", p.destination}))
            << c.name;
        EXPECT_EQ(plan.environment, c.environment) << c.name;
        EXPECT_EQ(plan.agentDirective, c.directive) << c.name;
    }
    // With the chosen agent missing, the plan may continue only if the configuration names a
    // different one, as "/path/other.sock" does above. These four do not: the first has no options
    // at all, the others just point back to SSH_AUTH_SOCK. Each must end in a failure instead of a
    // silent switch to the inherited agent.
    for (std::optional<std::string> identityAgent :
         {std::optional<std::string>(), std::optional<std::string>("${SSH_AUTH_SOCK}"),
          std::optional<std::string>("$SSH_AUTH_SOCK"),
          std::optional<std::string>("SSH_AUTH_SOCK")}) {
        auto ctx = context();
        ctx.home = home;
        ctx.agentSetting = corsalisMissing;
        if (identityAgent) ctx.resolved = resolved("identityagent " + *identityAgent + "\n");
        EXPECT_EQ(failureOf(profile(), ctx), FailureCase::corsalisUnavailable)
            << identityAgent.value_or("(no options)");
    }
}

TEST(SSHLaunchPlan, MoshVectors) {
    // No field for the control path or integration: those must be absent in each mosh plan and are
    // checked in the loop.
    struct Case {
        const char* name;
        std::function<void(HostProfile&, SSHLaunchPlan::Context&)> change;
        Words arguments;
    };
    const std::string d = "ops@db1.rack4";
    const Case cases[] = {
        {"plain", [](auto&, auto&) {}, {"mosh", "--", d}},
        {"port", [](auto& p, auto&) { p.port = 2200; }, {"mosh", "--ssh=ssh -p 2200", "--", d}},
        {"jumps, ProxyJump not added",
         [](auto& p, auto& c) {
             // The ssh vector would have merged the configured hop into "a,b:22,c". For mosh only
             // the hops of the profile are written.
             p.jumps = {"a", "b:22"};
             c.resolved = resolved("proxyjump c\n");
         },
         {"mosh", "--ssh=ssh -J a,b:22", "--", d}},
        {"agent none",
         [](auto& p, auto& c) {
             // Port 22 is written out although it is the default of ssh, because the profile sets
             // it explicitly. The agent option comes before the port.
             p.port = 22;
             c.resolved = resolved("identityagent none\n");
         },
         {"mosh", "--ssh=ssh -o IdentityAgent=none -p 22", "--", d}},
        {"tmux",
         [](auto& p, auto&) {
             // mosh receives the remote command as separate words, whereas the ssh vector carries
             // its tmux command as one string. With -A tmux attaches to the session if it already
             // exists.
             p.persistence = HostProfile::Persistence::tmux;
             p.tmuxSession = "w-1";
         },
         {"mosh", "--", d, "tmux", "new-session", "-A", "-s", "w-1"}},
    };
    for (const auto& c : cases) {
        auto p = profile();
        p.transport = HostProfile::Transport::mosh;
        // Each case has an enabled forward, and no expected vector mentions it: a mosh plan leaves
        // forwards out.
        p.forwards = {{PortForward::Kind::local, "8080:localhost:80", true}};
        auto ctx = context();
        c.change(p, ctx);
        const auto plan = SSHLaunchPlan::make(p, ctx);
        EXPECT_EQ(plan.arguments, c.arguments) << c.name;
        EXPECT_EQ(plan.executable, "/usr/bin/mosh");
        EXPECT_EQ(plan.transport, HostProfile::Transport::mosh);
        EXPECT_FALSE(plan.integration);
        EXPECT_FALSE(plan.autoReconnect);
        EXPECT_FALSE(plan.controlPath);
        // One-shot commands of a mosh plan still go through ssh, with no ControlMaster options as
        // there is no control path. The exact vector is compared for plans without an agent
        // directive; the "agent none" case has one, which adds an option.
        EXPECT_TRUE(plan.oneShotArguments(std::nullopt, {}) ==
                        (keepAlive + Words({"-o", "BatchMode=no", "-T", "--", d})) ||
                    plan.agentDirective)
            << c.name;
    }
    auto p = profile();
    p.transport = HostProfile::Transport::mosh;
    auto ctx = context();
    ctx.moshPath.reset();
    EXPECT_EQ(failureOf(p, ctx), FailureCase::moshUnavailable);
    // failureOf has just shown that this call throws, so the second call is there only for the
    // wording of the message.
    try {
        SSHLaunchPlan::make(p, ctx);
    } catch (const SSHLaunchPlan::Failure& failure) {
        EXPECT_STREQ(
            failure.what(),
            "Mosh is not installed on this computer (looked in /usr/bin, /usr/local/bin).");
    }
}

TEST(SSHLaunchPlan, BadProfilesAreRefusedBeforeAnyVector) {
    // Each entry starts from the valid default and breaks a single rule, so a refusal can be
    // traced to that rule. The lambdas are called on the spot to build the elements in place.
    const HostProfile bad[] = {
        [] {
            auto p = profile("-oProxyCommand=touch /tmp/x");
            return p;
        }(),
        [] {
            auto p = profile();
            p.jumps = {"a b"};
            return p;
        }(),
        [] {
            auto p = profile();
            p.jumps = {"-oProxyCommand=x"};
            return p;
        }(),
        [] {
            auto p = profile();
            p.port = 70000;
            return p;
        }(),
        [] {
            auto p = profile();
            p.forwards = {{PortForward::Kind::local, "-oX", true}};
            return p;
        }(),
        [] {
            auto p = profile();
            p.persistence = HostProfile::Persistence::tmux;
            p.tmuxSession = "a;b";
            return p;
        }(),
        [] {
            auto p = profile();
            p.agentSocket = "relative.sock";
            return p;
        }(),
    };
    for (const auto& p : bad) {
        // The rules do not depend on the transport, so each bad profile is tried with both.
        for (auto transport : {HostProfile::Transport::ssh, HostProfile::Transport::mosh}) {
            auto q = p;
            q.transport = transport;
            auto ctx = context();
            ctx.moshPath.reset();  // would also fail: validation comes first
            // A second reason to fail, this time for ssh as well. If the agent were looked up
            // before validation, the failure case would be corsalisUnavailable instead of invalid.
            ctx.agentSetting = SSHAgentSetting{SSHAgentSetting::Source::corsalis, "/no/such"};
            try {
                SSHLaunchPlan::make(q, ctx);
                ADD_FAILURE() << "built a plan for " << q.destination;
            } catch (const SSHLaunchPlan::Failure& failure) {
                EXPECT_EQ(failure.failureCase(), FailureCase::invalid) << q.destination;
                // The failure carries the complete messages of the profile, so a caller can show
                // them without validating again.
                EXPECT_EQ(failure.payload(), q.validationMessages());
            }
        }
    }
}

TEST(SSHLaunchPlan, MoshRefusesWordsItsShellSplittingWouldBreak) {
    // What the profile rules let through never holds such a character; the check stands behind
    // them because mosh re-splits --ssh= with shell rules.
    auto p = profile();
    p.transport = HostProfile::Transport::mosh;
    auto ctx = context();
    ctx.resolved = resolved("identityagent none\n");
    EXPECT_NO_THROW(SSHLaunchPlan::make(p, ctx));
    p.port = 22;
    p.jumps = {"ops@b:22"};
    // The second word holds the whole ssh command line for mosh: agent option, port, then jumps.
    // Each part is free of spaces and quotes, so splitting at the spaces gives back the same
    // words.
    EXPECT_EQ(SSHLaunchPlan::make(p, ctx).arguments[1],
              "--ssh=ssh -o IdentityAgent=none -p 22 -J ops@b:22");
}

TEST(SSHLaunchPlan, Labels) {
    auto p = profile("ops@db1.rack4");
    EXPECT_EQ(SSHLaunchPlan::make(p, context()).label, "ops@db1");
    p.displayName = "";
    EXPECT_EQ(SSHLaunchPlan::make(p, context()).label, "ops@db1");
    p.displayName = "Primary DB";
    EXPECT_EQ(SSHLaunchPlan::make(p, context()).label, "Primary DB");
}

TEST(SSHLaunchPlan, OneShotCopiesOnlyPortAndJumpPairs) {
    SSHLaunchPlan plan;
    plan.destination = "h";
    // The scan has to stop at "--": the later "-p 9" belongs to the remote command. The forward
    // and -t are interactive matters and are dropped, which leaves "-p 22" and "-J a,b".
    plan.arguments = {"ssh", "-p", "22", "-J", "a,b", "-L", "x", "-t", "--", "h", "cmd", "-p", "9"};
    plan.controlPath = "/home/u/.ssh/cm-%C";
    plan.agentDirective = Directive::disabled;
    // The agent option and the sharing options are rebuilt from the plan's fields, not copied from
    // its arguments, which contain neither here.
    const Words head =
        keepAlive + Words({"-o", "BatchMode=no", "-T", "-o", "IdentityAgent=none", "-o",
                           "ControlMaster=auto", "-o", "ControlPath=/home/u/.ssh/cm-%C", "-o",
                           "ControlPersist=10m", "-p", "22", "-J", "a,b"});
    // For a subsystem ssh wants the -s flag among its options and the name in the place of the
    // command, after the host.
    EXPECT_EQ(plan.oneShotArguments("sftp", {}), head + Words({"-s", "--", "h", "sftp"}));
    EXPECT_EQ(plan.oneShotArguments(std::nullopt, {"uname", "-a"}),
              head + Words({"--", "h", "uname", "-a"}));

    // Removing the inherited agent is done through the environment, so this directive adds no
    // option to the vector.
    plan.agentDirective = Directive::removeInherited;
    plan.controlPath.reset();
    plan.arguments = {"ssh", "-J"};  // a flag without its value is skipped
    EXPECT_EQ(plan.oneShotArguments(std::nullopt, {}),
              keepAlive + Words({"-o", "BatchMode=no", "-T", "--", "h"}));
}

TEST(SSHLaunchPlan, ApplyEnvironment) {
    SSHLaunchPlan plan;
    SSHLaunchPlan::Environment env = {{"SSH_AUTH_SOCK", "/inherited"}, {"A", "1"}};
    // A default plan has neither directive nor variables and must leave the map as it was.
    plan.applyEnvironment(env);
    EXPECT_EQ(env.at("SSH_AUTH_SOCK"), "/inherited");
    plan.agentDirective = Directive::removeInherited;
    plan.applyEnvironment(env);
    EXPECT_FALSE(env.contains("SSH_AUTH_SOCK"));
    plan.environment = {{"SSH_AUTH_SOCK", "/mine"}};
    // The directive is still set, so this also fixes the order inside applyEnvironment: first
    // remove the inherited value, then add the plan's own. The other way round "/mine" would be
    // erased. The unrelated "A" survives.
    plan.applyEnvironment(env);
    EXPECT_EQ(env, (SSHLaunchPlan::Environment{{"SSH_AUTH_SOCK", "/mine"}, {"A", "1"}}));
}

TEST(SSHLaunchPlan, JsonRoundTripsAndOmitsAbsentKeys) {
    auto p = profile();
    p.environment = HostEnvironment::custom("prod-eu", "#ff0000");
    p.persistence = HostProfile::Persistence::tmux;
    auto ctx = context();
    ctx.resolved = resolved("identityagent none\n");
    const auto full = SSHLaunchPlan::make(p, ctx);
    const auto json = OmbryLibrary::encodeSSHLaunchPlan(full);
    // Nine keys are required and three optional: tmuxSession, controlPath and agentDirective. This
    // plan has all three, which makes 12. The profile names no tmux session, so make() has to
    // supply one.
    EXPECT_EQ(json.size(), 12u);
    EXPECT_EQ(json.at("agentDirective"), "disabled");
    EXPECT_EQ(OmbryLibrary::decodeSSHLaunchPlan(json), full);
    // Goes through the text form as well, to catch a value that survives in memory but not in
    // serialized JSON.
    EXPECT_EQ(OmbryLibrary::decodeSSHLaunchPlan(nlohmann::json::parse(json.dump())), full);

    auto bare = profile();
    auto bareContext = context();
    bareContext.multiplex = false;
    const auto plain = SSHLaunchPlan::make(bare, bareContext);
    const auto plainJson = OmbryLibrary::encodeSSHLaunchPlan(plain);
    // Absent optionals leave no key behind, not even a null, and decoding such an object must
    // still give an equal plan.
    for (const char* key : {"tmuxSession", "controlPath", "agentDirective"})
        EXPECT_FALSE(plainJson.contains(key)) << key;
    EXPECT_EQ(OmbryLibrary::decodeSSHLaunchPlan(plainJson), plain);

    // The required keys. Dropping one, or giving it the number 7, which none of them accepts,
    // makes decoding return an empty result rather than a partly filled plan.
    for (const char* key : {"executable", "arguments", "environment", "destination", "label",
                            "transport", "integration", "autoReconnect", "environmentLabel"}) {
        auto missing = json;
        missing.erase(key);
        EXPECT_FALSE(OmbryLibrary::decodeSSHLaunchPlan(missing)) << key;
        auto mistyped = json;
        mistyped[key] = 7;
        EXPECT_FALSE(OmbryLibrary::decodeSSHLaunchPlan(mistyped)) << key;
    }
    auto wrong = json;
    wrong["agentDirective"] = "off";
    EXPECT_FALSE(OmbryLibrary::decodeSSHLaunchPlan(wrong));
    wrong = json;
    // One element that is not a string spoils the whole array; it is neither skipped nor
    // converted.
    wrong["arguments"] = nlohmann::json::array({"ssh", 1});
    EXPECT_FALSE(OmbryLibrary::decodeSSHLaunchPlan(wrong));
}

TEST(SSHLaunchPlan, EqualityAndHashCoverEveryField) {
    const auto base = SSHLaunchPlan::make(profile(), context());
    const std::hash<SSHLaunchPlan> hash;
    // One change for each of the twelve fields that the JSON form has. A new field needs an entry
    // here, since nothing else would notice that it is left out of equality or hash. Resetting
    // controlPath is a real change because the base plan shares connections.
    std::vector<std::function<void(SSHLaunchPlan&)>> changes = {
        [](auto& p) { p.executable = "/x"; },
        [](auto& p) { p.arguments.push_back("x"); },
        [](auto& p) { p.environment["SSH_AUTH_SOCK"] = "/s"; },
        [](auto& p) { p.destination = "x"; },
        [](auto& p) { p.label = "x"; },
        [](auto& p) { p.transport = HostProfile::Transport::mosh; },
        [](auto& p) { p.integration = !p.integration; },
        [](auto& p) { p.tmuxSession = "x"; },
        [](auto& p) { p.autoReconnect = !p.autoReconnect; },
        [](auto& p) { p.controlPath.reset(); },
        [](auto& p) { p.environmentLabel = HostEnvironment::production(); },
        [](auto& p) { p.agentDirective = Directive::disabled; },
    };
    for (std::size_t i = 0; i < changes.size(); ++i) {
        auto other = base;
        changes[i](other);
        EXPECT_NE(other, base) << i;
        // Unequal values may in general share a hash, so this asks for more than std::hash
        // promises: it shows that the changed field takes part in it.
        EXPECT_NE(hash(other), hash(base)) << i;
    }
    // Built separately from the same input, so the hash must depend on contents and not on
    // addresses.
    EXPECT_EQ(hash(base), hash(SSHLaunchPlan::make(profile(), context())));
    const auto target = SSHTarget::fromPlan(base);
    ASSERT_TRUE(target);
    // A target made from a plan has to give back the same argument vector.
    EXPECT_EQ(target->arguments(), base.arguments);
}

TEST(SSHLaunchPlan, ControlDirectoryLength) {
    const std::string home44(34, 'h');  // "/" + 33 + "/.ombry/cm" = 44
    // The two lengths on either side of the limit: a directory path of 45 characters is still
    // used, one of 46 is not.
    for (std::size_t length : {45u, 46u}) {
        // "/.ombry/cm" has 10 characters and the leading slash is one more, hence 11. For 45 the
        // name is 34 letters long: 1 + 34 + 10 = 45.
        const std::string home = "/" + std::string(length - 11, 'h');
        ASSERT_EQ((home + "/.ombry/cm").size(), length);
        const auto inHome = SSHLaunchPlan::controlDirectory(home, "/run/user/7", 7);
        const auto noRuntime = SSHLaunchPlan::controlDirectory(home, std::nullopt, 7);
        if (length == 45) {
            EXPECT_EQ(inHome, home + "/.ombry/cm");
            EXPECT_EQ(noRuntime, home + "/.ombry/cm");
        } else {
            // Too long for the home folder, so the runtime folder is next, and without one a
            // folder in /tmp that carries the user id, here 7. A relative runtime path is treated
            // like a missing one.
            EXPECT_EQ(inHome, "/run/user/7/ombry/cm");
            EXPECT_EQ(noRuntime, "/tmp/ombry-7");
            EXPECT_EQ(SSHLaunchPlan::controlDirectory(home, "relative", 7), "/tmp/ombry-7");
        }
    }
}

// lstat describes a symbolic link itself and not its target. The mask drops the file type and
// keeps the permission, set-id and sticky bits. If the call fails, the zeroed struct gives 0,
// which matches no mode expected here.
mode_t modeOf(const std::filesystem::path& path) {
    struct stat info {};
    ::lstat(path.c_str(), &info);
    return info.st_mode & 07777;
}

TEST(SSHLaunchPlan, PrivateControlDirectory) {
    TemporaryFolder folder;
    const auto created = folder.path / "a/b/cm";
    EXPECT_TRUE(SSHLaunchPlan::preparePrivateDirectory(created.string()));
    EXPECT_EQ(modeOf(created), 0700u);
    // Parent folders created on the way get the same private mode, not just the last one.
    EXPECT_EQ(modeOf(folder.path / "a"), 0700u);

    const auto open = folder.path / "open";
    // The mode given by create_directory depends on the umask, so it is set explicitly afterwards.
    std::filesystem::create_directory(open);
    ::chmod(open.c_str(), 0755);
    EXPECT_TRUE(SSHLaunchPlan::preparePrivateDirectory(open.string()));
    EXPECT_EQ(modeOf(open), 0700u) << "0755 corrected";

    const auto link = folder.path / "link";
    // The target is the private folder accepted above, so the refusal can only be due to the link.
    std::filesystem::create_directory_symlink(created, link);
    EXPECT_FALSE(SSHLaunchPlan::preparePrivateDirectory(link.string()));

    writeFile(folder.path / "file", "x");
    EXPECT_FALSE(SSHLaunchPlan::preparePrivateDirectory((folder.path / "file").string()));
}

TEST(SSHLaunchPlan, ControlDirectoryOfAnotherUserTurnsSharingOff) {
    TemporaryFolder folder;
    const auto foreign = folder.path / "foreign";
    std::filesystem::create_directory(foreign);
    ::chmod(foreign.c_str(), 0755);
    // Any id but our own will do. The second choice matters when the tests themselves run as
    // 65534.
    const uid_t other = ::getuid() == 65534 ? 65533 : 65534;
    // A group of -1 leaves the group as it is. Beyond this point the process has the right to
    // change owners, so it could normally correct the mode too: the refusal must come from
    // comparing the owner.
    if (::chown(foreign.c_str(), other, static_cast<gid_t>(-1)) != 0)
        GTEST_SKIP() << "giving a folder to another user needs root";
    EXPECT_FALSE(SSHLaunchPlan::preparePrivateDirectory(foreign.string()));
    EXPECT_EQ(modeOf(foreign), 0755u) << "left unchanged";
}

TEST(SSHLaunchPlan, MoshProgramIsLookedForInTwoFolders) {
    std::vector<std::string> asked;
    // Answering false each time makes the search run to its end, so the recorded list shows both
    // the candidates and their order.
    EXPECT_FALSE(SSHLaunchPlan::moshExecutable([&](const std::string& path) {
        asked.push_back(path);
        return false;
    }));
    EXPECT_EQ(asked, (Words({"/usr/bin/mosh", "/usr/local/bin/mosh"})));
    EXPECT_EQ(SSHLaunchPlan::moshExecutable(
                  [](const std::string& path) { return path == "/usr/local/bin/mosh"; }),
              "/usr/local/bin/mosh");
    EXPECT_TRUE(SSHLaunchPlan::isExecutableFile("/bin/sh"));
    TemporaryFolder folder;
    writeFile(folder.path / "plain", "x");
    EXPECT_FALSE(SSHLaunchPlan::isExecutableFile((folder.path / "plain").string()));
    // A directory usually has execute bits as well, so checking permission alone would accept this
    // path.
    EXPECT_FALSE(SSHLaunchPlan::isExecutableFile("/usr/bin"));
}

}  // namespace
