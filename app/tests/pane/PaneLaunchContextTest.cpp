// The application's rules of a pane's launch, with the real QA profile and the real typed-ssh
// rule of the remote settings.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/pane/PaneLaunchContext.h"
#include "app/profile/AppValidationProfile.h"
#include "app/tests/support/ProfileTree.h"

namespace fs = std::filesystem;
using namespace Ombry;
using TermMux::makePaneLaunch;
using TermMux::PaneLaunchContext;

namespace {

// A context as the application would fill it, with a stale wrapper variable and a user agent
// socket in the inherited environment. The tests change fields after the rules were applied, so
// the rules have to look at the context when a launch is made, not when they are installed.
PaneLaunchContext applicationContext() {
    PaneLaunchContext context;
    context.applicationEnvironment = {{"PATH", "/usr/bin:/bin"},
                                      {"HOME", "/home/someone"},
                                      {"OMBRY_SSH_WRAPPER", "inherited"},
                                      {"SSH_AUTH_SOCK", "/run/user-agent.sock"}};
    context.loginShell = "/bin/bash";
    context.homeFolder = "/home/someone";
    context.locale = {"en", "US"};
    applyApplicationLaunchRules(context);
    return context;
}

// The SSH agent setting chooses the Corsalis agent.
class CorsalisAgent final : public TermMux::SessionServices {
  public:
    Environment editorShellEnvironment(const Environment&) const override { return {}; }
    std::optional<std::string> agentBrokerSocketPath() const override { return std::nullopt; }
    void applyAgentSocket(Environment& env) const override {
        // Replaces the inherited socket, so the test can tell which of the two agents the pane
        // received.
        env["SSH_AUTH_SOCK"] = "/run/corsalis.sock";
    }
    bool agentSourceIsCorsalis() const override { return true; }
};

// The length must match exactly and only lower-case digits pass.
bool isHex(const std::string& text, std::size_t length) {
    return text.size() == length && text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

}  // namespace

TEST(PaneLaunchContextTest, TypedSSHWrapper) {
    auto context = applicationContext();
    auto plain = makePaneLaunch({}, context).program.environment;
    EXPECT_FALSE(plain.contains("OMBRY_SSH_WRAPPER"));             // inherited, removed
    EXPECT_EQ(plain.at("SSH_AUTH_SOCK"), "/run/user-agent.sock");  // no agent setting: kept
    // The wrapper needs three things together: this default, a folder for the command line tool,
    // and remote shell integration. The steps below add or remove one at a time.
    context.wrapTypedSSHDefault = true;
    EXPECT_FALSE(
        makePaneLaunch({}, context).program.environment.contains("OMBRY_SSH_WRAPPER"));  // no tool
    context.commandLineToolFolder = "/opt/ombry/bin";
    EXPECT_EQ(makePaneLaunch({}, context).program.environment.at("OMBRY_SSH_WRAPPER"),
              "/opt/ombry/bin/ombry");
    // Turning this off is enough to drop the wrapper, although the other two conditions still
    // hold.
    context.remoteShellIntegrationDefault = false;
    EXPECT_FALSE(makePaneLaunch({}, context).program.environment.contains("OMBRY_SSH_WRAPPER"));

    const CorsalisAgent corsalis;
    // The context keeps only a pointer, so the services object has to outlive the launches made
    // with it.
    context.services = &corsalis;
    EXPECT_EQ(makePaneLaunch({}, context).program.environment.at("SSH_AUTH_SOCK"),
              "/run/corsalis.sock");
}

TEST(PaneLaunchContextTest, AnEditorForARemoteTargetIsRefusedAsTheProfileRefuses) {
    auto context = applicationContext();
    TermMux::PaneLaunchRequest request;
    request.editorLaunch = TermMux::EditorLaunch{"/usr/bin/vi", "/tmp/command.sh"};
    request.remote = OmbryLibrary::SSHTarget{"host", std::nullopt, std::nullopt, std::nullopt};
    // Caught by hand rather than with EXPECT_THROW so that the message can be compared with the
    // default one as well. No profile is set here, yet the refusal has the profile's type; another
    // exception type would leave the block and fail the test.
    try {
        makePaneLaunch(request, context);
        ADD_FAILURE() << "an editor pane for a remote target was launched";
    } catch (const AppValidationProfile::Failure& failure) {
        EXPECT_STREQ(failure.what(), AppValidationProfile::Failure().what());
    }
}

TEST(PaneLaunchContextTest, QAProfilePanes) {
    Ombry::Testing::ProfileTree tree;
    auto profile = tree.resolve();
    ASSERT_TRUE(profile);
    auto context = applicationContext();
    // Again a plain pointer: the profile, and the folder tree it was resolved from, must stay
    // alive for every launch below.
    context.profile = &*profile;
    // A variable that only the application has; it must not reach the shell of a profile's pane.
    context.applicationEnvironment["SECRET_OF_THE_APP"] = "x";
    auto launch = makePaneLaunch({}, context);
    EXPECT_EQ(launch.program.executable, "/bin/zsh");
    EXPECT_EQ(launch.program.arguments, (std::vector<std::string>{"zsh", "-d", "-i"}));
    // The pane reports the resolved path, so the expected one is made canonical too, in case the
    // temporary folder is reached through a link.
    EXPECT_EQ(launch.program.directory, fs::canonical(tree.root / "home").string());
    auto env = launch.program.environment;
    EXPECT_FALSE(env.contains("SECRET_OF_THE_APP"));
    EXPECT_FALSE(env.contains("SSH_AUTH_SOCK"));
    // Made from the context's locale pair "en" and "US", as the inherited environment sets no
    // LANG.
    EXPECT_EQ(env.at("LANG"), "en_US.UTF-8");
    EXPECT_EQ(env.at("OMBRY_PANE_ID"), launch.paneID);
    // Beyond the profile's eleven: the integration plan's, the pane's identifiers.
    for (const auto& [key, value] : profile->shellEnvironment())
        if (key != "ZDOTDIR") {  // integration moves ZDOTDIR
            EXPECT_EQ(env.at(key), value) << key;
        }
    // The loop above shows that nothing of the profile is lost; this one shows that nothing
    // foreign is added, since each name must be the profile's or start with OMBRY_.
    for (const auto& [key, value] : env) {
        const bool known = profile->shellEnvironment().contains(key) || key.starts_with("OMBRY_");
        EXPECT_TRUE(known) << key;
    }
    EXPECT_FALSE(launch.commandSuggestionQAEnabled);

    // The switch is read from the application's environment even though that environment is not
    // passed on. It also gives the pane a report identifier of 32 hex digits.
    context.applicationEnvironment["OMBRY_QA_GHOST_TEXT"] = "1";
    auto ghost = makePaneLaunch({}, context);
    EXPECT_TRUE(ghost.commandSuggestionQAEnabled);
    EXPECT_TRUE(isHex(ghost.program.environment.at("OMBRY_BUFFER_REPORT_ID"), 32));

    // With a profile set, a folder outside its tree and a remote target are each refused by an
    // exception, not moved to an allowed place.
    TermMux::PaneLaunchRequest outside;
    outside.directory = "/tmp";
    EXPECT_THROW(makePaneLaunch(outside, context), AppValidationProfile::Failure);
    TermMux::PaneLaunchRequest remote;
    remote.remote = OmbryLibrary::SSHTarget{"host", std::nullopt, std::nullopt, std::nullopt};
    EXPECT_THROW(makePaneLaunch(remote, context), AppValidationProfile::Failure);
}
