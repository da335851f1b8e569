/*
 * Checks what makePaneLaunch builds from a request and a context: program, arguments, folder,
 * environment, identifiers and tokens. The tests start from baseContext, whose environment holds
 * values marked "inherited", so that a variable that was replaced, removed or left alone can be
 * told apart; they then change single fields and launch again. PresentServices and TestProfile
 * stand in for the application's subsystems and its profile; the context holds them by pointer, so
 * they must live as long as launches are made from it. One test also runs the built program in a
 * real bash through runInPTY.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "TermMux/launch/PaneLaunch.h"
#include "TermMux/tests/launch/RunInPTY.h"

namespace fs = std::filesystem;
using namespace TermMux;
using OmbryLibrary::SSHLaunchPlan;
using OmbryLibrary::SSHTarget;

namespace {

// Subsystems present: an editor server that listens, an agent broker, the Corsalis agent.
class PresentServices final : public SessionServices {
  public:
    Environment editorShellEnvironment(const Environment& env) const override {
        // Keeps the PATH of the environment it was handed, or an empty string without one, so a
        // test can tell which environment reached the bridge.
        seenPath = env.contains("PATH") ? env.at("PATH") : "";
        return {{"OMBRY_SOCKET", "/run/editor.sock"},
                {"OMBRY_TOKEN", "t"},
                {"EDITOR", "ombry edit --wait"}};
    }
    // A path here means that a broker runs; without services, as in baseContext, a launch gets no
    // terminal token.
    std::optional<std::string> agentBrokerSocketPath() const override { return "/run/mcp.sock"; }
    void applyAgentSocket(Environment& env) const override {
        env["SSH_AUTH_SOCK"] = "/run/corsalis.sock";
    }
    bool agentSourceIsCorsalis() const override { return true; }
    // Mutable because the interface's method that records it is const.
    mutable std::string seenPath;
};

// A QA profile that accepts only folders under its root, as the application's profile does.
class TestProfile final : public LaunchProfile {
  public:
    explicit TestProfile(std::string root) : root_(std::move(root)) {}
    Environment shellEnvironment() const override {
        // Built from the root and constants alone, so a variable of the application that shows up
        // in a profile pane must have leaked in from elsewhere.
        return {{"HOME", root_ + "/home"},
                {"PATH", "/usr/bin:/bin"},
                {"LANG", "en_US.UTF-8"},
                {"ZDOTDIR", root_ + "/zdot"}};
    }
    std::string workingDirectory(const std::optional<std::string>& path) const override {
        // No requested folder means the profile's home, which passes the check below by
        // construction.
        const std::string folder = path.value_or(root_ + "/home");
        // The slash is part of the prefix: with the root "/srv/qa", the folder "/srv/qa/home"
        // passes, while "/srv/qa2" and the bare root are refused.
        if (!folder.starts_with(root_ + "/")) throw OutsideTheProfile();
        return folder;
    }
    struct OutsideTheProfile : std::exception {};

  private:
    std::string root_;
};

// A type of its own, so that EXPECT_THROW can tell the application's refusal from the factory's
// PaneLaunchRefused.
struct ApplicationRefusal : std::exception {};

// A local bash pane with no services and no profile. LANG and LC_ALL are left out on purpose of
// the locale tests: the launch has to choose LANG itself from the locale given here.
PaneLaunchContext baseContext() {
    PaneLaunchContext context;
    context.applicationEnvironment = {{"PATH", "/usr/bin:/bin"},
                                      {"HOME", "/home/someone"},
                                      {"OMBRY_PANE_ID", "inherited"},
                                      {"OMBRY_SESSION_ID", "inherited"},
                                      {"OMBRY_MCP_SOCKET", "inherited"},
                                      {"OMBRY_MCP_TOKEN", "inherited"},
                                      {"OMBRY_MCP_PROPOSAL_TOKEN", "inherited"},
                                      {"OMBRY_SSH_WRAPPER", "inherited"},
                                      {"SSH_AUTH_SOCK", "/run/user-agent.sock"}};
    context.loginShell = "/bin/bash";
    context.homeFolder = "/home/someone";
    context.locale = {"en", "US"};
    // The application's typed-ssh rule stands in: it sets the agent socket through the
    // context's services, as the application's does, and leaves marks the tests can see.
    context.applyTypedSSHEnvironment = [](PaneLaunchContext::Environment& env,
                                          const PaneLaunchContext& seen) {
        // Without services the rule leaves SSH_AUTH_SOCK as it was, which is how the user's own
        // agent survives in a plain local pane.
        if (seen.services) seen.services->applyAgentSocket(env);
        // Copies the identifier as it stands when the rule runs: the new pane's ID proves that the
        // identity was set first, "inherited" would show the opposite order.
        env["TYPED_SSH_SAW_PANE"] = env.contains("OMBRY_PANE_ID") ? env.at("OMBRY_PANE_ID") : "";
        env["TYPED_SSH_SAW_HOME"] = seen.homeFolder;
        // The missing variable is a second mark: where "inherited" is still found, the rule did
        // not run.
        env.erase("OMBRY_SSH_WRAPPER");
    };
    // Leaves by an exception. EditorPanes swaps in an empty rule and one that returns, to reach
    // the factory's own refusal.
    context.refuse = [] { throw ApplicationRefusal(); };
    return context;
}

// The accepted form: the prefix and 64 lower-case hexadecimal digits. The refused tokens in
// AgentBridgeOffer each depart from it in one respect.
const std::string kProposal = "ombry-proposal-" + std::string(64, 'a');

// Whether the text has the pattern's length, '-' where the pattern has one, and a digit of the
// alphabet at every 'x'.
bool shaped(const std::string& text, const std::string& pattern, const std::string& alphabet) {
    // Equal lengths also keep pattern[i] in range in the loop.
    if (text.size() != pattern.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A pattern character other than '-' stands for a digit. With "xx-x" and hexadecimal
        // digits, "ab-1" passes, "ab11" fails at index 2 and "a--1" at index 1, as '-' is not in
        // the alphabet.
        if (pattern[i] == '-' ? text[i] != '-' : alphabet.find(text[i]) == std::string::npos)
            return false;
    }
    return true;
}

// Tests the form alone: version and variant digits are not looked at, and an upper-case digit
// fails.
bool isLowerUUID(const std::string& text) {
    return shaped(text, "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx", "0123456789abcdef");
}

}  // namespace

// A local pane without services: new identifiers replace the inherited ones, and the inherited
// bridge variables are dropped instead of passed on, since they would tie the shell to another
// pane's tokens.
TEST(PaneLaunchTest, LocalShellEnvironment) {
    auto context = baseContext();
    auto launch = makePaneLaunch({}, context);
    const auto& env = launch.program.environment;
    EXPECT_TRUE(isLowerUUID(launch.paneID));
    // Upper case here, lower case for the pane ID: the two identifiers differ in form, so one
    // cannot pass for the other unless it has no letters.
    EXPECT_TRUE(shaped(launch.historySessionID, "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx",
                       "0123456789ABCDEF"));
    EXPECT_EQ(env.at("OMBRY_PANE_ID"), launch.paneID);
    EXPECT_EQ(env.at("OMBRY_SESSION_ID"), launch.paneID);
    // The launch itself removes the three MCP names. OMBRY_SSH_WRAPPER goes through the typed-ssh
    // rule of baseContext; with no rule it stays, as TypedSSHRuleOfTheApplication shows.
    for (auto name :
         {"OMBRY_MCP_SOCKET", "OMBRY_MCP_TOKEN", "OMBRY_MCP_PROPOSAL_TOKEN", "OMBRY_SSH_WRAPPER"})
        EXPECT_FALSE(env.contains(name)) << name;
    EXPECT_EQ(env.at("SSH_AUTH_SOCK"), "/run/user-agent.sock");
    EXPECT_EQ(launch.program.executable, "/bin/bash");
    EXPECT_EQ(launch.program.directory, "/home/someone");
    EXPECT_TRUE(launch.program.integrated);  // the scripts are found beside the build
    EXPECT_FALSE(launch.isEditorPane);
    EXPECT_FALSE(launch.shellWarning);
    EXPECT_FALSE(launch.terminalMCPToken);  // no agent broker runs

    // Two panes never share identifiers.
    auto other = makePaneLaunch({}, context);
    EXPECT_NE(other.paneID, launch.paneID);
    EXPECT_NE(other.historySessionID, launch.historySessionID);
}

TEST(PaneLaunchTest, ShellIntegrationWish) {
    auto context = baseContext();
    context.shellIntegrationDefault = false;
    EXPECT_FALSE(makePaneLaunch({}, context).program.integrated);
    // The leading dash in argument zero is the convention that makes bash a login shell. Without
    // integration no further argument is added.
    EXPECT_EQ(makePaneLaunch({}, context).program.arguments, std::vector<std::string>{"-bash"});
    context.shellIntegrationDefault.reset();  // missing or not a Bool: on
    EXPECT_TRUE(makePaneLaunch({}, context).program.integrated);
}

// With a broker present and integration on, the same tokens must appear twice: in the launch, for
// the application, and in the shell's environment.
TEST(PaneLaunchTest, AgentBridgeOffer) {
    PresentServices services;
    auto context = baseContext();
    context.services = &services;
    PaneLaunchRequest request;
    request.proposalToken = kProposal;
    auto launch = makePaneLaunch(request, context);
    // ASSERT, not EXPECT, because the next line dereferences the optional.
    ASSERT_TRUE(launch.terminalMCPToken);
    EXPECT_TRUE(shaped(*launch.terminalMCPToken, std::string(64, 'x'), "0123456789abcdef"));
    EXPECT_EQ(launch.terminalMCPProposalToken, kProposal);
    const auto& env = launch.program.environment;
    EXPECT_EQ(env.at("OMBRY_MCP_SOCKET"), "/run/mcp.sock");
    EXPECT_EQ(env.at("OMBRY_MCP_TOKEN"), *launch.terminalMCPToken);
    EXPECT_EQ(env.at("OMBRY_MCP_PROPOSAL_TOKEN"), kProposal);
    // The editor bridge's variables win; it saw the launch's PATH.
    EXPECT_EQ(env.at("OMBRY_SOCKET"), "/run/editor.sock");
    EXPECT_EQ(env.at("EDITOR"), "ombry edit --wait");
    EXPECT_EQ(services.seenPath, "/usr/bin:/bin");
    // Set by the typed-ssh rule through the services, in place of the user's agent socket from
    // baseContext.
    EXPECT_EQ(env.at("SSH_AUTH_SOCK"), "/run/corsalis.sock");

    // One digit short, one too many, an upper-case digit, a wrong prefix. A bad proposal token
    // drops only itself: the launch goes on and the terminal token is still offered.
    for (const std::string& bad : std::vector<std::string>{
             "ombry-proposal-" + std::string(63, 'a'), "ombry-proposal-" + std::string(65, 'a'),
             "ombry-proposal-" + std::string(63, 'a') + "A",
             "other-proposal-" + std::string(64, 'a')}) {
        request.proposalToken = bad;
        auto refused = makePaneLaunch(request, context);
        EXPECT_TRUE(refused.terminalMCPToken) << bad;
        EXPECT_FALSE(refused.terminalMCPProposalToken) << bad;
        EXPECT_FALSE(refused.program.environment.contains("OMBRY_MCP_PROPOSAL_TOKEN")) << bad;
    }

    // Without shell integration no agent-bridge variables at all.
    context.shellIntegrationDefault = false;
    // The broker still runs here, so integration being off is what withholds the token and the
    // socket.
    auto plain = makePaneLaunch(request, context);
    EXPECT_FALSE(plain.terminalMCPToken);
    EXPECT_FALSE(plain.program.environment.contains("OMBRY_MCP_SOCKET"));
}

TEST(PaneLaunchTest, TypedSSHRuleOfTheApplication) {
    auto context = baseContext();
    // Differs from HOME in the application's environment, so the mark left by the rule can only
    // have come from the context.
    context.homeFolder = "/home/elsewhere";
    auto local = makePaneLaunch({}, context);
    // It ran on the pane's own environment, after the pane identity, and with this context.
    EXPECT_EQ(local.program.environment.at("TYPED_SSH_SAW_PANE"), local.paneID);
    EXPECT_EQ(local.program.environment.at("TYPED_SSH_SAW_HOME"), "/home/elsewhere");
    EXPECT_FALSE(local.program.environment.contains("OMBRY_SSH_WRAPPER"));

    PaneLaunchRequest editor;
    editor.editorLaunch = EditorLaunch{"/usr/bin/vi", "/tmp/command.sh"};
    // Editor panes go through the rule too, although they get no pane identifiers.
    EXPECT_TRUE(makePaneLaunch(editor, context).program.environment.contains("TYPED_SSH_SAW_PANE"));

    PaneLaunchRequest remote;
    remote.remote = SSHTarget{"host", std::nullopt, std::nullopt, std::nullopt};
    auto ssh = makePaneLaunch(remote, context);
    // A remote pane skips the rule: there is no mark, and the wrapper variable keeps its inherited
    // value.
    EXPECT_FALSE(ssh.program.environment.contains("TYPED_SSH_SAW_PANE"));
    EXPECT_EQ(ssh.program.environment.at("OMBRY_SSH_WRAPPER"), "inherited");

    // Without a rule the environment keeps what it inherited.
    context.applyTypedSSHEnvironment = nullptr;
    EXPECT_EQ(makePaneLaunch({}, context).program.environment.at("OMBRY_SSH_WRAPPER"), "inherited");
}

// A remote pane runs an ssh program on the application's environment, without pane identity,
// editor bridge or agent bridge. The agent socket is the one service that still applies.
TEST(PaneLaunchTest, RemotePanes) {
    auto context = baseContext();
    PresentServices services;
    context.services = &services;
    PaneLaunchRequest request;
    request.remote = SSHTarget{"build.example.com", "ci", 2222, std::nullopt};
    auto launch = makePaneLaunch(request, context);
    EXPECT_EQ(launch.program.executable, "/usr/bin/ssh");
    // Port 2222 becomes "-p 2222" and the user "-l ci". The "--" ends the options, so a host name
    // that starts with a dash is not read as one.
    EXPECT_EQ(launch.program.arguments, (std::vector<std::string>{"ssh", "-p", "2222", "-l", "ci",
                                                                  "--", "build.example.com"}));
    EXPECT_FALSE(launch.program.integrated);
    const auto& env = launch.program.environment;
    EXPECT_EQ(env.at("OMBRY_PANE_ID"), "inherited");  // not touched
    EXPECT_FALSE(env.contains("OMBRY_SOCKET"));
    EXPECT_FALSE(env.contains("OMBRY_MCP_TOKEN"));
    EXPECT_EQ(env.at("SSH_AUTH_SOCK"), "/run/corsalis.sock");  // the Corsalis agent applies
    EXPECT_FALSE(launch.terminalMCPToken);

    // A plan takes over the executable and arguments as they are and adds its own variables. Its
    // disabled directive removes SSH_AUTH_SOCK, although both the application's environment and
    // the services offer a socket.
    SSHLaunchPlan plan;
    plan.executable = "/usr/bin/mosh";
    plan.arguments = {"mosh", "host"};
    plan.environment = {{"MOSH_TITLE_NOPREFIX", "1"}};
    plan.agentDirective = SSHLaunchPlan::AgentDirective::disabled;
    request.remote = SSHTarget{"host", std::nullopt, std::nullopt, plan};
    auto planned = makePaneLaunch(request, context);
    EXPECT_EQ(planned.program.executable, "/usr/bin/mosh");
    EXPECT_EQ(planned.program.arguments, (std::vector<std::string>{"mosh", "host"}));
    EXPECT_FALSE(planned.program.environment.contains("SSH_AUTH_SOCK"));
    EXPECT_EQ(planned.program.environment.at("MOSH_TITLE_NOPREFIX"), "1");
}

TEST(PaneLaunchTest, EditorPanes) {
    auto context = baseContext();
    PaneLaunchRequest request;
    request.editorLaunch = EditorLaunch{"/usr/bin/vi", "/tmp/command.sh"};
    auto launch = makePaneLaunch(request, context);
    EXPECT_TRUE(launch.isEditorPane);
    EXPECT_EQ(launch.program.executable, "/usr/bin/vi");
    EXPECT_EQ(launch.program.arguments, (std::vector<std::string>{"vi", "/tmp/command.sh"}));
    EXPECT_FALSE(launch.program.integrated);
    // The application's environment holds both names, so their absence means they were removed,
    // not merely left unset.
    EXPECT_FALSE(launch.program.environment.contains("OMBRY_PANE_ID"));
    EXPECT_FALSE(launch.program.environment.contains("OMBRY_SESSION_ID"));

    // An editor for a remote target: the application's refusal, else the factory's own.
    request.remote = SSHTarget{"host", std::nullopt, std::nullopt, std::nullopt};
    // The request still carries its editorLaunch. It is the combination with a remote target that
    // is refused; either one alone launches.
    EXPECT_THROW(makePaneLaunch(request, context), ApplicationRefusal);
    context.refuse = nullptr;
    EXPECT_THROW(makePaneLaunch(request, context), PaneLaunchRefused);
    context.refuse = [] {};  // a refusal that returns still refuses
    EXPECT_THROW(makePaneLaunch(request, context), PaneLaunchRefused);
}

TEST(PaneLaunchTest, LanguageDefault) {
    auto context = baseContext();
    // Nothing is inherited, so en_US is tried first. The expected value asks localeLoads as well,
    // which lets the test hold on systems with and without that locale.
    EXPECT_EQ(makePaneLaunch({}, context).program.environment.at("LANG"),
              localeLoads("en_US.UTF-8") ? "en_US.UTF-8" : "C.UTF-8");
    context.applicationEnvironment["LC_ALL"] = "de_DE.UTF-8";
    // LC_ALL overrides LANG, so no default is added; the key stays absent instead of being set to
    // something without effect.
    EXPECT_FALSE(makePaneLaunch({}, context).program.environment.contains("LANG"));
    context.applicationEnvironment.erase("LC_ALL");
    // An inherited LANG is kept as it is, with no test of whether this system can load it.
    context.applicationEnvironment["LANG"] = "pt_BR.UTF-8";
    EXPECT_EQ(makePaneLaunch({}, context).program.environment.at("LANG"), "pt_BR.UTF-8");

    // The order is the given region, the language's likely region, then the language doubled as
    // its own region. French yields fr_FR by both of the last two, and the repeat is kept.
    EXPECT_EQ(shellLocaleCandidates({"fr", "CA"}),
              (std::vector<std::string>{"fr_CA", "fr_FR", "fr_FR"}));
    EXPECT_EQ(shellLocaleCandidates({"de", std::nullopt}),
              (std::vector<std::string>{"de_DE", "de_DE"}));
    EXPECT_TRUE(shellLocaleCandidates({}).empty());
    // A candidate this system cannot load falls through to the default.
    std::map<std::string, std::string> env;
    applyShellLocaleDefault(env, {"xx", "YY"});
    EXPECT_EQ(env.at("LANG"), localeLoads("en_US.UTF-8") ? "en_US.UTF-8" : "C.UTF-8");
    // C.UTF-8 always loads on Debian.
    EXPECT_TRUE(localeLoads("C.UTF-8"));
}

TEST(PaneLaunchTest, AMissingShellFallsBackWithAWarning) {
    auto context = baseContext();
    context.loginShell = "/nonexistent/shell";
    auto launch = makePaneLaunch({}, context);
    // A missing login shell does not stop the launch: the fallback runs, and the warning must name
    // the path that was asked for.
    EXPECT_EQ(launch.program.executable, fallbackShellPath());
    ASSERT_TRUE(launch.shellWarning);
    EXPECT_NE(launch.shellWarning->find("/nonexistent/shell"), std::string::npos);
}

// Runs the built launch for real, so it covers what the other tests cannot: that the environment
// and folder reach the shell's own variables.
TEST(PaneLaunchTest, RealBashSeesThePaneEnvironment) {
    auto context = baseContext();
    context.applicationEnvironment["PATH"] = "/usr/bin:/bin";
    // The base context's home need not exist on the test machine, and the shell has to start in a
    // real folder.
    context.homeFolder = fs::temp_directory_path().string();
    context.shellIntegrationDefault = false;
    auto launch = makePaneLaunch({}, context);
    // The form ${NAME-unset} prints "unset" only for a variable that does not exist; one set to an
    // empty string would print nothing and fail the match below.
    auto ran = TermMux::Testing::runInPTY(launch.program,
                                          "printf 'ID=%s/%s/%s\\n' \"$OMBRY_PANE_ID\" "
                                          "\"$OMBRY_SESSION_ID\" \"${OMBRY_MCP_TOKEN-unset}\"; "
                                          "printf 'DIR=%s\\n' \"$PWD\"; exit 3\n");
    ASSERT_TRUE(ran.status);
    // The status is a raw wait status, so exit 3 has to be unpacked by WEXITSTATUS.
    EXPECT_EQ(WEXITSTATUS(*ran.status), 3);
    // The terminal may echo the typed command, but that text holds "ID=%s", not the identifier, so
    // a match can come only from the printf's result.
    EXPECT_NE(ran.output.find("ID=" + launch.paneID + "/" + launch.paneID + "/unset"),
              std::string::npos)
        << ran.output;
    // Symbolic links in the temporary folder's path are resolved first, because $PWD is compared
    // as text.
    EXPECT_NE(ran.output.find("DIR=" + fs::canonical(fs::temp_directory_path()).string()),
              std::string::npos)
        << ran.output;
}

// Under a profile the pane's shell, folder and environment come from the profile: zsh starts
// although the context names bash. The option -d skips zsh's global startup files and -i makes it
// interactive.
TEST(PaneLaunchTest, QAProfilePanes) {
    const TestProfile profile("/srv/qa");
    auto context = baseContext();
    context.profile = &profile;
    // A variable that only the application has; it must not reach the shell.
    context.applicationEnvironment["SECRET_OF_THE_APP"] = "x";
    auto launch = makePaneLaunch({}, context);
    EXPECT_EQ(launch.program.executable, "/bin/zsh");
    EXPECT_EQ(launch.program.arguments, (std::vector<std::string>{"zsh", "-d", "-i"}));
    EXPECT_EQ(launch.program.directory, "/srv/qa/home");
    auto env = launch.program.environment;
    EXPECT_FALSE(env.contains("SECRET_OF_THE_APP"));
    EXPECT_FALSE(env.contains("SSH_AUTH_SOCK"));
    EXPECT_EQ(env.at("LANG"), "en_US.UTF-8");
    EXPECT_EQ(env.at("OMBRY_PANE_ID"), launch.paneID);
    // Beyond the profile's own: the integration plan's, the pane's identifiers, the marker of
    // the typed-ssh rule.
    for (const auto& [key, value] : profile.shellEnvironment())
        if (key != "ZDOTDIR") {  // integration moves ZDOTDIR
            EXPECT_EQ(env.at(key), value) << key;
        }
    // The reverse check: each variable found must have a known source, so a new leak fails here
    // even if no test names it.
    for (const auto& [key, value] : env) {
        const bool known = profile.shellEnvironment().contains(key) || key.starts_with("OMBRY_") ||
                           key.starts_with("TYPED_SSH_");
        EXPECT_TRUE(known) << key;
    }
    EXPECT_FALSE(launch.commandSuggestionQAEnabled);

    // The switch is read from the application's environment, which a profile pane does not
    // otherwise inherit. It also gives the shell a report identifier of 32 hexadecimal digits.
    context.applicationEnvironment["OMBRY_QA_GHOST_TEXT"] = "1";
    auto ghost = makePaneLaunch({}, context);
    EXPECT_TRUE(ghost.commandSuggestionQAEnabled);
    EXPECT_TRUE(shaped(ghost.program.environment.at("OMBRY_BUFFER_REPORT_ID"), std::string(32, 'x'),
                       "0123456789abcdef"));

    // The profile's own refusal of a folder outside it, the application's of a remote pane.
    PaneLaunchRequest outside;
    // Outside "/srv/qa/", so workingDirectory throws, and its exception must reach the caller
    // unchanged.
    outside.directory = "/tmp";
    EXPECT_THROW(makePaneLaunch(outside, context), TestProfile::OutsideTheProfile);
    PaneLaunchRequest remote;
    remote.remote = SSHTarget{"host", std::nullopt, std::nullopt, std::nullopt};
    // The same kind of target launches without a profile, in TypedSSHRuleOfTheApplication; here
    // the profile makes it a refusal.
    EXPECT_THROW(makePaneLaunch(remote, context), ApplicationRefusal);
}

// Every kind of pane starts in the requested folder, else the home folder, and a request that
// needs its folder to exist says so to the session.
TEST(PaneLaunchTest, WorkingFolderOfEveryKindOfPane) {
    struct Case {
        const char* name;
        std::optional<std::string> folder;
        bool required;
        bool remote;
        bool editor;
        std::string expected;
    };
    // The flag is carried over as requested, not derived from the folder: the last row asks for no
    // folder, gets the home folder and still reports that it is required.
    const Case cases[] = {
        {"shell at home", std::nullopt, false, false, false, "/home/someone"},
        {"shell in a folder", "/srv/work", false, false, false, "/srv/work"},
        {"shell in a folder it needs", "/srv/work", true, false, false, "/srv/work"},
        {"ssh at home", std::nullopt, false, true, false, "/home/someone"},
        {"ssh in a folder it needs", "/srv/work", true, true, false, "/srv/work"},
        {"editor in a folder", "/srv/edit", false, false, true, "/srv/edit"},
        {"editor at home, folder needed", std::nullopt, true, false, true, "/home/someone"},
    };
    const auto context = baseContext();
    for (const Case& c : cases) {
        // Names the row in a failure message, as the expectations below are shared by all rows.
        SCOPED_TRACE(c.name);
        PaneLaunchRequest request;
        request.directory = c.folder;
        request.requiresWorkingDirectory = c.required;
        if (c.remote) request.remote = SSHTarget{"host", std::nullopt, std::nullopt, std::nullopt};
        if (c.editor) request.editorLaunch = EditorLaunch{"/usr/bin/vi", "/tmp/command.sh"};
        const auto launch = makePaneLaunch(request, context);
        EXPECT_EQ(launch.program.directory, c.expected);
        EXPECT_EQ(launch.program.requiresWorkingDirectory, c.required);
    }
}
