/*
 * Tests the model behind the remote settings: the stored values it starts from and saves, the
 * signals it sends, and its checks of an SSH agent through ssh-add. A fixture gives each model a
 * private defaults file, home folder and environment, so the user's own settings and agent stay
 * out of it. Checks end later through a callback, so tests spin until it has run before they read
 * the text. Some tests use the real ssh-agent and ssh-add, while others put a script in the place
 * of ssh-add to control its output and timing.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <memory>

#include "OmbryLibrary/tests/support/ChildProcess.h"
#include "OmbryLibrary/tests/support/CommandOutput.h"
#include "OmbryLibrary/tests/support/TemporaryFolder.h"
#include "app/remote/RemoteConnector.h"
#include "app/settings/RemoteSettingsModel.h"
#include "app/tests/support/QtApp.h"
#include "platform/defaults/UserDefaults.h"

using Ombry::RemoteConnector;
using Ombry::RemoteSettingsModel;
using Ombry::Testing::qtApp;
using Ombry::Testing::spinUntil;
using OmbryLibrary::SSHAgentSetting;
using OmbryLibrary::Testing::ChildProcess;
using OmbryLibrary::Testing::commandOutput;
using OmbryLibrary::Testing::TemporaryFolder;
using OmbryLibrary::Testing::writeFile;
using OmbryLibrary::Testing::writeScript;
using Source = SSHAgentSetting::Source;

namespace {

// Holds what the models under test depend on. Members are destroyed in reverse order, so the agent
// goes first and the folder with its socket last, and defaults can use the folder's path because
// it is declared after it.
class RemoteSettingsModelTest : public ::testing::Test {
  protected:
    void SetUp() override { qtApp(); }

    // The model gets a pointer to the fixture's defaults, so what it saves can be read back there.
    // The environment is empty unless one is given, which means no SSH_AUTH_SOCK from the test's
    // own process, and the lambda keeps a copy because it is called after this function has
    // returned.
    RemoteSettingsModel::Seams seams(RemoteSettingsModel::Environment environment = {}) {
        RemoteSettingsModel::Seams made;
        made.defaults = &defaults;
        made.home = folder.path.string();
        made.environment = [environment] { return environment; };
        return made;
    }

    // Checks the agent and waits until the check has ended.
    static void check(RemoteSettingsModel& model) {
        bool ended = false;
        model.checkAgent([&] { ended = true; });
        // A fatal assertion ends the function it stands in and needs a void return type, which is
        // why this helper returns nothing.
        ASSERT_TRUE(spinUntil([&] { return ended; }));
    }

    void startAgent() {
        // With -D the agent stays in the foreground, so the child process is the agent itself and
        // not a parent that exits at once. -a puts its socket at the given path.
        agent = std::make_unique<ChildProcess>(
            std::vector<std::string>{"/usr/bin/ssh-agent", "-D", "-a", socket()});
        // The socket's file exists from its bind; it takes connections only from its listen.
        ASSERT_TRUE(spinUntil([&] { return accepts(socket()); }));
    }
    // Tells whether something is listening at the path by making a real connection and closing it
    // again.
    static bool accepts(const std::string& path) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The structure starts as zeros and the last byte is never written, so the path always
        // ends in NUL; a longer one is cut.
        std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
        // The leading :: is needed, since the fixture's own socket() hides the system call inside
        // the class.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const bool connected =
            fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
        // Closed whether or not the connection was made; a failed socket call leaves nothing to
        // close.
        if (fd >= 0) ::close(fd);
        return connected;
    }
    std::string socket() const { return (folder.path / "agent.sock").string(); }
    std::string path(const char* name) const { return (folder.path / name).string(); }

    TemporaryFolder folder{"ombry-remote-settings"};
    OmbryDefaults::UserDefaults defaults{folder.path / "defaults.json"};
    std::unique_ptr<ChildProcess> agent;
};

// With nothing stored, the model falls back to the system agent, integration on, wrapping off and
// a standard key label. Keys count as not loaded, which is different from a loaded but empty list.
TEST_F(RemoteSettingsModelTest, StartsFromTheStoredValuesAndTheirFallbacks) {
    RemoteSettingsModel fresh(seams());
    EXPECT_EQ(fresh.agent(), (SSHAgentSetting{Source::system, std::nullopt}));
    EXPECT_TRUE(fresh.integration());
    EXPECT_FALSE(fresh.wrapTypedSSH());
    EXPECT_EQ(fresh.newKeyLabel(), "ombry-ssh");
    EXPECT_TRUE(fresh.keys().empty());
    EXPECT_FALSE(fresh.keysLoaded());
    EXPECT_EQ(fresh.agentKeys(), std::nullopt);

    // Text where a boolean belongs, to show that the wrong type leads to the fallback and is not
    // read as off.
    defaults.set(RemoteConnector::shellIntegrationKey, std::string("no"));
    defaults.set(RemoteConnector::wrapTypedSSHKey, true);
    defaults.set(SSHAgentSetting::sourceKey, std::string("custom"));
    defaults.set(SSHAgentSetting::pathKey, std::string("/run/agent.sock"));
    // Stored values are picked up when a model is built, so they have to be set before this line.
    RemoteSettingsModel stored(seams());
    EXPECT_TRUE(stored.integration());  // not a boolean: on
    EXPECT_TRUE(stored.wrapTypedSSH());
    EXPECT_EQ(stored.agent(), (SSHAgentSetting{Source::custom, "/run/agent.sock"}));
}

TEST_F(RemoteSettingsModelTest, SaveWritesAllThreeSettingsEveryTime) {
    defaults.set(RemoteConnector::shellIntegrationKey, std::string("text"));
    // Built before the path below is stored, so this model holds no path and does not learn of the
    // new one.
    RemoteSettingsModel model(seams());
    // Written meanwhile by another window: the model's absent path removes it.
    defaults.set(SSHAgentSetting::pathKey, std::string("/left/over"));
    model.setWrapTypedSSH(true);
    model.save();
    EXPECT_EQ(defaults.string(SSHAgentSetting::sourceKey), "system");
    EXPECT_FALSE(defaults.object(SSHAgentSetting::pathKey).has_value());
    // The unusable text was read as on, and saving replaces it with a real boolean.
    EXPECT_EQ(defaults.boolean(RemoteConnector::shellIntegrationKey), true);
    EXPECT_EQ(defaults.boolean(RemoteConnector::wrapTypedSSHKey), true);

    model.setAgent({Source::corsalis, "~/corsalis.sock"});
    model.setIntegration(false);
    model.save();
    EXPECT_EQ(defaults.string(SSHAgentSetting::sourceKey), "corsalis");
    // The path is stored as typed; the ~ is not expanded on saving.
    EXPECT_EQ(defaults.string(SSHAgentSetting::pathKey), "~/corsalis.sock");
    EXPECT_EQ(defaults.boolean(RemoteConnector::shellIntegrationKey), false);
}

// First sets every field to the value it already has, then to new ones, and counts the signals.
TEST_F(RemoteSettingsModelTest, FieldsNotifyOnlyOnRealChange) {
    RemoteSettingsModel model(seams());
    int agentSignals = 0, integrationSignals = 0, sudoSignals = 0, labelSignals = 0;
    QObject::connect(&model, &RemoteSettingsModel::agentChanged, [&] { ++agentSignals; });
    QObject::connect(&model, &RemoteSettingsModel::integrationChanged,
                     [&] { ++integrationSignals; });
    QObject::connect(&model, &RemoteSettingsModel::sudoChanged, [&] { ++sudoSignals; });
    QObject::connect(&model, &RemoteSettingsModel::newKeyLabelChanged, [&] { ++labelSignals; });

    model.setAgent({Source::system, std::nullopt});
    model.setIntegration(true);
    model.setSudo(model.currentSudoState());  // "Check Again" with nothing changed
    model.setNewKeyLabel("ombry-ssh");
    // Counters cannot go below zero, so a sum of 0 means that none of the four signals was sent.
    EXPECT_EQ(agentSignals + integrationSignals + sudoSignals + labelSignals, 0);

    // A new source is the first agent signal, a new path with the same source the second, and
    // repeating both sends none, which makes 2.
    model.setAgent({Source::custom, std::nullopt});
    model.setAgent({Source::custom, "/a"});
    model.setAgent({Source::custom, "/a"});
    model.setIntegration(false);
    model.setNewKeyLabel("work");
    OmbryLibrary::SudoTouchIDState enabled;
    enabled.status = OmbryLibrary::SudoTouchIDState::Status::enabled(false);
    model.setSudo(enabled);
    // The status stays enabled and only this flag changes, which has to count as a second change.
    enabled.status.reattach = true;
    model.setSudo(enabled);
    EXPECT_EQ(agentSignals, 2);
    EXPECT_EQ(integrationSignals, 1);
    EXPECT_EQ(labelSignals, 1);
    EXPECT_EQ(sudoSignals, 2);
}

// The real ssh-agent on a socket of the test's own, read by the real ssh-add.
TEST_F(RemoteSettingsModelTest, ChecksARealAgentThroughItsSocket) {
    startAgent();
    RemoteSettingsModel model(seams());
    model.setAgent({Source::custom, socket()});
    // An agent that runs but holds no keys is a result with text, not an absent one.
    check(model);
    EXPECT_EQ(model.agentKeys(), "The agent has no identities.");

    // The comment given with -C is what ssh-add prints in its list, so the test can find the key
    // by it.
    commandOutput("ssh-keygen -q -t ed25519 -N '' -C ombry-settings-key -f '" + path("key") + "'");
    // The variable is set for this one command, which makes ssh-add talk to the test's agent.
    commandOutput("SSH_AUTH_SOCK='" + socket() + "' ssh-add -q '" + path("key") + "' 2>&1");
    check(model);
    ASSERT_TRUE(model.agentKeys());
    EXPECT_NE(model.agentKeys()->find("ombry-settings-key (ED25519)"), std::string::npos)
        << *model.agentKeys();

    // A relative path, or one holding NUL, is no socket of its own: ssh-add asks the agent the
    // application inherited, never the typed text.
    RemoteSettingsModel inherited(seams({{"SSH_AUTH_SOCK", socket()}}));
    // The second path is the working socket plus a NUL. Handled as a C string it would be cut to
    // the valid path and look right, so the status has to be taken from the full text.
    for (const std::string& typed : {std::string("agent.sock"), socket() + std::string(1, '\0')}) {
        inherited.setAgent({Source::custom, typed});
        EXPECT_EQ(inherited.agent().status(inherited.environment(), inherited.home()).kind,
                  SSHAgentSetting::Status::Kind::invalidPath);
        check(inherited);
        ASSERT_TRUE(inherited.agentKeys());
        // The key can only be listed by the agent in the given environment, as neither typed path
        // was used.
        EXPECT_NE(inherited.agentKeys()->find("ombry-settings-key"), std::string::npos);
    }
}

// Whatever ssh-add says about an agent it cannot reach is the text; with no agent at all for the
// system choice it says so too.
TEST_F(RemoteSettingsModelTest, ShowsWhatSSHAddSaysOfUnreachableAgents) {
    writeFile(path("plain.file"), "not a socket");
    // The path may lead to nothing, to a plain file, or not be given at all. The last row still
    // has the status inherited although the environment is empty, and the difference shows only in
    // what ssh-add prints.
    const struct {
        SSHAgentSetting agent;
        SSHAgentSetting::Status::Kind status;
        const char* printed;
    } cases[] = {
        {{Source::custom, path("missing.sock")},
         SSHAgentSetting::Status::Kind::missing,
         "Error connecting to agent: No such file or directory"},
        {{Source::custom, path("plain.file")},
         SSHAgentSetting::Status::Kind::notASocket,
         "Error connecting to agent: Connection refused"},
        {{Source::system, std::nullopt},
         SSHAgentSetting::Status::Kind::inherited,
         "Could not open a connection to your authentication agent."},
    };
    for (const auto& entry : cases) {
        // A new model for each row, so text from an earlier check cannot pass for this one's.
        RemoteSettingsModel model(seams());
        model.setAgent(entry.agent);
        EXPECT_EQ(model.agent().status(model.environment(), model.home()).kind, entry.status);
        check(model);
        EXPECT_EQ(model.agentKeys(), entry.printed)
            << SSHAgentSetting::rawValue(entry.agent.source);
    }
}

// Corsalis without a ready socket asks no agent: ssh-add is not started.
TEST_F(RemoteSettingsModelTest, CorsalisWithoutItsSocketRunsNothing) {
    const std::string marker = path("started");
    writeScript(path("ssh-add"), ": > '" + marker + "'\necho text\n");
    auto withStandIn = seams();
    withStandIn.sshAdd = path("ssh-add");
    RemoteSettingsModel model(withStandIn);
    model.setAgent({Source::custom, "/elsewhere"});
    check(model);
    ASSERT_EQ(model.agentKeys(), "text");
    std::filesystem::remove(marker);

    model.setAgent({Source::corsalis, std::nullopt});
    check(model);
    // The earlier text is cleared too, not left standing for the new choice.
    EXPECT_EQ(model.agentKeys(), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(marker));
}

// Both streams, in order, trimmed; blank output and a program that cannot start give no text;
// a hanging one ends at the time-out with what it printed.
TEST_F(RemoteSettingsModelTest, TextOfEachRun) {
    // In the first row the two leading spaces and the last blank lines go, while the line break
    // between the streams stays. The second prints only white space and has no text even with exit
    // status 2. In the third, exec turns the shell itself into sleep, so the process that was
    // started is the one that hangs.
    const struct {
        std::optional<std::string> script;  // none: the program is gone
        std::optional<std::string> text;
    } cases[] = {
        {"printf '  256 SHA256:abc key (ED25519)\\n'\nprintf 'warning\\n\\n' >&2\n",
         "256 SHA256:abc key (ED25519)\nwarning"},
        {"printf ' \\n\\n'\nprintf '\\t\\n' >&2\nexit 2\n", std::nullopt},
        {"echo printed before the hang\nexec sleep 60\n", "printed before the hang"},
        {std::nullopt, std::nullopt},
    };
    const std::string program = path("ssh-add");
    auto withStandIn = seams();
    withStandIn.sshAdd = program;
    // Far below the sleep of 60 in the hanging script, so that row is ended by the time-out and
    // not by the script.
    withStandIn.agentCheckTimeout = 0.5;
    RemoteSettingsModel model(withStandIn);
    model.setAgent({Source::custom, "/agent.sock"});
    for (const auto& entry : cases) {
        // Each row starts from a known text, so an absent result has to come from the run under
        // test and not from a model that never had any.
        writeScript(program, "echo earlier text\n");
        check(model);
        ASSERT_EQ(model.agentKeys(), "earlier text");
        if (entry.script)
            writeScript(program, *entry.script);
        else
            std::filesystem::remove(program);
        check(model);
        EXPECT_EQ(model.agentKeys(), entry.text) << entry.script.value_or("no program");
    }
}

// A check started for an earlier choice that ends after a later one is dropped.
TEST_F(RemoteSettingsModelTest, StaleCheckIsDropped) {
    // The script for the first socket loops until this file exists, so the test decides when the
    // early check ends. For other sockets it answers at once.
    const std::string gate = path("gate");
    writeScript(path("ssh-add"),
                "if [ \"$SSH_AUTH_SOCK\" = /first.sock ]; then\n"
                "  while [ ! -e '" +
                    gate +
                    "' ]; do sleep 0.02; done\n"
                    "fi\necho \"agent $SSH_AUTH_SOCK\"\n");
    auto withStandIn = seams();
    withStandIn.sshAdd = path("ssh-add");
    RemoteSettingsModel model(withStandIn);
    model.setAgent({Source::custom, "/first.sock"});
    bool firstEnded = false;
    model.checkAgent([&] { firstEnded = true; });
    // The choice changes while the first check is still running.
    model.setAgent({Source::custom, "/second.sock"});
    check(model);
    EXPECT_EQ(model.agentKeys(), "agent /second.sock");
    // Confirms that the first check was still waiting when the second one ended, which is the
    // order this test needs.
    EXPECT_FALSE(firstEnded);

    writeFile(gate, "");
    // The callback of a dropped check still runs; only its text is thrown away.
    ASSERT_TRUE(spinUntil([&] { return firstEnded; }));
    EXPECT_EQ(model.agentKeys(), "agent /second.sock");
}

// One refresh loads the identities and checks the agent, and its callback runs once both results
// are in.
TEST_F(RemoteSettingsModelTest, RefreshListsIdentitiesThenChecksTheAgent) {
    writeScript(path("ssh-add"), "echo checked\n");
    auto withStandIn = seams();
    withStandIn.sshAdd = path("ssh-add");
    RemoteSettingsModel model(withStandIn);
    int loadedSignals = 0;
    QObject::connect(&model, &RemoteSettingsModel::keysLoadedChanged, [&] { ++loadedSignals; });
    bool done = false;
    model.refresh([&] { done = true; });
    // Nothing is loaded yet when refresh returns, so callers have to wait for the callback or the
    // signal.
    EXPECT_FALSE(model.keysLoaded());
    ASSERT_TRUE(spinUntil([&] { return done; }));
    EXPECT_TRUE(model.keysLoaded());
    EXPECT_TRUE(model.keys().empty());  // no secure-element tools here
    EXPECT_EQ(model.agentKeys(), "checked");
    // Reset so that the next wait cannot pass on the first refresh's result.
    done = false;
    model.refresh([&] { done = true; });
    ASSERT_TRUE(spinUntil([&] { return done; }));
    // The second refresh finds the keys already loaded, so the flag does not change and no further
    // signal is sent.
    EXPECT_EQ(loadedSignals, 1);
}

}  // namespace
