#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <filesystem>

#include "OmbryLibrary/ssh/SSHAgentSetting.h"
#include "OmbryLibrary/tests/support/ChildProcess.h"
#include "OmbryLibrary/tests/support/TemporaryFolder.h"
#include "platform/defaults/UserDefaults.h"

using OmbryLibrary::SSHAgentSetting;
using OmbryLibrary::Testing::ChildProcess;
using OmbryLibrary::Testing::TemporaryFolder;
using OmbryLibrary::Testing::waitUntil;
using OmbryLibrary::Testing::writeFile;
using Source = SSHAgentSetting::Source;
using Status = SSHAgentSetting::Status;
using Selection = SSHAgentSetting::EnvironmentSelection;

namespace {

TEST(SSHAgentSetting, LoadsAndSavesItsTwoKeys) {
    TemporaryFolder folder;
    OmbryDefaults::UserDefaults defaults(folder.path / "defaults.json");
    EXPECT_EQ(SSHAgentSetting::load(defaults), (SSHAgentSetting{Source::system, std::nullopt}));

    for (const char* unknown : {"Custom", "", "keychain"}) {
        defaults.set(SSHAgentSetting::sourceKey, std::string(unknown));
        EXPECT_EQ(SSHAgentSetting::load(defaults).source, Source::system) << unknown;
    }

    SSHAgentSetting{Source::secretive, "/kept/though/unused"}.save(defaults);
    EXPECT_EQ(defaults.string(SSHAgentSetting::sourceKey), "secretive");
    EXPECT_EQ(defaults.string(SSHAgentSetting::pathKey), "/kept/though/unused");
    EXPECT_EQ(SSHAgentSetting::load(defaults),
              (SSHAgentSetting{Source::secretive, "/kept/though/unused"}));

    SSHAgentSetting{Source::custom, std::nullopt}.save(defaults);
    EXPECT_FALSE(defaults.object(SSHAgentSetting::pathKey).has_value());
    EXPECT_EQ(SSHAgentSetting::load(defaults), (SSHAgentSetting{Source::custom, std::nullopt}));
}

TEST(SSHAgentSetting, SourcesKeepTheirRawValuesAndLinuxLabels) {
    for (Source source : SSHAgentSetting::allSources)
        EXPECT_EQ(SSHAgentSetting::sourceNamed(SSHAgentSetting::rawValue(source)), source);
    EXPECT_EQ(SSHAgentSetting::title(Source::system), "System agent");
    EXPECT_EQ(SSHAgentSetting::title(Source::custom), "Custom socket");
    for (Source offered : SSHAgentSetting::offeredSources) EXPECT_NE(offered, Source::secretive);
}

TEST(SSHAgentSetting, SocketPathsByChoice) {
    const std::string home = "/home/u";
    const std::string corsalisDefault = SSHAgentSetting::corsalisSocketPath(home);
    struct Case {
        Source source;
        std::optional<std::string> path;
        std::optional<std::string> socket;
    };
    const Case cases[] = {
        {Source::system, "/ignored", std::nullopt},
        {Source::secretive, "/ignored",
         "/home/u/Library/Containers/Secretive.SecretAgent/Data/socket.ssh"},
        {Source::corsalis, std::nullopt, corsalisDefault},
        {Source::corsalis, "", corsalisDefault},
        {Source::corsalis, "~/c.sock", "/home/u/c.sock"},
        {Source::corsalis, "relative.sock", std::nullopt},
        {Source::custom, "~/agent.sock", "/home/u/agent.sock"},
        {Source::custom, "agent.sock", std::nullopt},
        {Source::custom, "~", std::nullopt},
        {Source::custom, "~other/agent.sock", std::nullopt},
        {Source::custom, std::string("/tmp/a\0b", 8), std::nullopt},
        {Source::custom, "", std::nullopt},
        {Source::custom, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ((SSHAgentSetting{c.source, c.path}.socketPath(home)), c.socket)
            << SSHAgentSetting::rawValue(c.source) << " " << c.path.value_or("(none)");
}

TEST(SSHAgentSetting, CorsalisDefaultLivesInTheDataFolder) {
    EXPECT_EQ(SSHAgentSetting::corsalisSocketPath("/home/u", std::nullopt),
              "/home/u/.local/share/Corsalis/agent.sock");
    EXPECT_EQ(SSHAgentSetting::corsalisSocketPath("/home/u", "relative"),
              "/home/u/.local/share/Corsalis/agent.sock");
    EXPECT_EQ(SSHAgentSetting::corsalisSocketPath("/home/u", "/data"), "/data/Corsalis/agent.sock");
}

// A real agent listening on a socket in the test's folder.
class SSHAgentSettingWithAgent : public ::testing::Test {
  protected:
    void SetUp() override {
        writeFile(folder.path / "plain.file", "not a socket");
        agent = std::make_unique<ChildProcess>(
            std::vector<std::string>{"/usr/bin/ssh-agent", "-D", "-a", socket()});
        ASSERT_TRUE(waitUntil([&] { return std::filesystem::is_socket(socket()); }));
    }
    std::string socket() const { return (folder.path / "agent.sock").string(); }

    TemporaryFolder folder;
    std::unique_ptr<ChildProcess> agent;
};

TEST_F(SSHAgentSettingWithAgent, StatusesOfRealPaths) {
    const std::string home = folder.path.string();
    const std::string missing = home + "/missing.sock";
    const std::string plain = home + "/plain.file";
    struct Case {
        SSHAgentSetting setting;
        Status status;
        Selection selection;
    };
    const Case cases[] = {
        {{Source::corsalis, socket()},
         {Status::Kind::ready, socket()},
         {Selection::Kind::socket, socket()}},
        {{Source::corsalis, "~/agent.sock"},
         {Status::Kind::ready, socket()},
         {Selection::Kind::socket, socket()}},
        {{Source::corsalis, plain},
         {Status::Kind::notASocket, plain},
         {Selection::Kind::corsalisUnavailable, {}}},
        {{Source::corsalis, missing},
         {Status::Kind::missing, missing},
         {Selection::Kind::corsalisUnavailable, {}}},
        {{Source::corsalis, "agent.sock"},
         {Status::Kind::invalidPath, std::nullopt},
         {Selection::Kind::corsalisUnavailable, {}}},
        {{Source::custom, socket()},
         {Status::Kind::ready, socket()},
         {Selection::Kind::socket, socket()}},
        // custom and secretive are used unchecked.
        {{Source::custom, missing},
         {Status::Kind::missing, missing},
         {Selection::Kind::socket, missing}},
        {{Source::custom, plain},
         {Status::Kind::notASocket, plain},
         {Selection::Kind::socket, plain}},
        {{Source::custom, "agent.sock"},
         {Status::Kind::invalidPath, std::nullopt},
         {Selection::Kind::inherit, {}}},
        {{Source::secretive, std::nullopt},
         {Status::Kind::missing,
          home + "/Library/Containers/Secretive.SecretAgent/Data/socket.ssh"},
         {Selection::Kind::socket,
          home + "/Library/Containers/Secretive.SecretAgent/Data/socket.ssh"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting.path.value_or("(none)"));
        EXPECT_EQ(c.setting.status({{"SSH_AUTH_SOCK", "/elsewhere"}}, home), c.status);
        EXPECT_EQ(c.setting.environmentSelection(home), c.selection);
    }
}

TEST_F(SSHAgentSettingWithAgent, ChildEnvironmentsFollowTheChoice) {
    const std::string home = folder.path.string();
    const SSHAgentSetting::Environment inherited = {{"SSH_AUTH_SOCK", "/inherited"}, {"A", "1"}};
    struct Case {
        SSHAgentSetting setting;
        SSHAgentSetting::Environment expected;
    };
    const Case cases[] = {
        {{Source::system, socket()}, inherited},
        {{Source::custom, "relative"}, inherited},
        {{Source::custom, socket()}, {{"SSH_AUTH_SOCK", socket()}, {"A", "1"}}},
        {{Source::corsalis, socket()}, {{"SSH_AUTH_SOCK", socket()}, {"A", "1"}}},
        {{Source::corsalis, home + "/plain.file"}, {{"A", "1"}}},
        {{Source::corsalis, home + "/missing.sock"}, {{"A", "1"}}},
    };
    for (const auto& c : cases) {
        auto environment = inherited;
        c.setting.applyAgentSocket(environment, home);
        EXPECT_EQ(environment, c.expected) << c.setting.path.value_or("(none)");
    }
}

TEST(SSHAgentSetting, SystemReportsTheInheritedValueUnexamined) {
    const SSHAgentSetting system;
    EXPECT_EQ(system.status({{"SSH_AUTH_SOCK", "/no/such"}}, "/home/u"),
              (Status{Status::Kind::inherited, "/no/such"}));
    EXPECT_EQ(system.status({}, "/home/u"), (Status{Status::Kind::inherited, std::nullopt}));
    EXPECT_EQ(system.environmentSelection("/home/u"), (Selection{Selection::Kind::inherit, {}}));
}

}  // namespace
