/*
 * Runs real bash and the built ombry tool against a started EditorServer and compares what they
 * print with what the server promised. Each test starts a ListeningServer, asks it for the
 * variables to add to a small base environment, and hands the merged map to runBash. From there
 * OMBRY_SOCKET and OMBRY_TOKEN lead `ombry edit` back to the same server, whose handler in the
 * test picks the reply. The settings test also changes OMBRY_CONFIG in the test process itself and
 * puts it back at its end.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <fstream>
#include <mutex>

#include "TermMux/launch/CommandLineToolFolder.h"
#include "TermMux/launch/SessionServices.h"
#include "app/editor/EditorServer.h"
#include "app/profile/AppDefaults.h"
#include "app/settings/AppConfiguration.h"
#include "app/tests/support/RunBash.h"

namespace Ombry {
namespace {

using Result = EditResponse::Result;
using Testing::runBash;

// Member order matters: the constructor calls folder(), which reads home, so home must be
// declared, and therefore constructed, before server. Destruction runs the other way, so the
// server goes before its directory is deleted.
struct ListeningServer {
    // The last argument runs the server's work at once on whichever thread hands it over. No event
    // loop is needed, which matters because the test thread is blocked in runBash while requests
    // arrive.
    ListeningServer() : server(folder(), 5, [](std::function<void()> work) { work(); }) {
        server.start();
    }
    std::filesystem::path folder() {
        // Creating a directory is subject to the umask, so the mode is set explicitly afterwards
        // to leave access to the owner alone.
        const auto path = std::filesystem::path(home.path().toStdString()) / "run";
        std::filesystem::create_directory(path);
        std::filesystem::permissions(path, std::filesystem::perms(0700));
        return path;
    }
    QTemporaryDir home;
    EditorServer server;
};

// Base is taken by value, so the caller's map stays as it was and can be passed to
// shellEnvironment again. On a duplicate name the added value wins, which is how the longer PATH
// replaces the base one.
std::map<std::string, std::string> merged(std::map<std::string, std::string> base,
                                          const std::map<std::string, std::string>& added) {
    for (const auto& [name, value] : added) base[name] = value;
    return base;
}

TEST(EditorShellEnvironmentTest, TheBuiltToolBesideTheProgramBecomesTheShellsEditor) {
    const auto helper = EditorServer::commandLineHelperDirectory();
    ASSERT_TRUE(helper) << "the ombry tool is built beside the test program";
    ASSERT_EQ(helper, TermMux::commandLineToolFolder());
    ListeningServer fixture;
    ASSERT_TRUE(fixture.server.isListening());
    const std::map<std::string, std::string> base = {{"PATH", "/usr/bin:/bin"},
                                                     {"HOME", fixture.home.path().toStdString()}};
    // printf reuses its format for every argument, so the seven values come out one per line. The
    // x delimiter is needed because `ombry)"` contains the sequence that would end a plain raw
    // string.
    const auto run = runBash(merged(base, fixture.server.shellEnvironment(base)),
                             R"x(printf '%s\n' "$OMBRY_SOCKET" "$OMBRY_TOKEN" "$OMBRY_CONFIG" )x"
                             R"x("$EDITOR" "$VISUAL" "$PATH" "$(command -v ombry)")x");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output, fixture.server.socketPath().string() + "\n" + fixture.server.token() +
                              "\n" + AppConfiguration::fileURL().string() +
                              "\nombry edit --wait\nombry edit --wait\n" + helper->string() +
                              ":/usr/bin:/bin\n" + (*helper / "ombry").string() + "\n");

    // The user's own editor stays.
    const std::map<std::string, std::string> ownEditor = {{"PATH", "/usr/bin:/bin"},
                                                          {"EDITOR", "nano"}};
    // `${VISUAL-unset}` without a colon prints "unset" only if the variable is absent, not if it
    // is empty. VISUAL has to stay absent here, since many programs prefer it to EDITOR and would
    // pass over nano.
    const auto kept = runBash(merged(ownEditor, fixture.server.shellEnvironment(ownEditor)),
                              R"(printf '%s|%s\n' "$EDITOR" "${VISUAL-unset}")");
    EXPECT_EQ(kept.output, "nano|unset\n");

    // No tool found: the variables that reach the socket only.
    fixture.server.setHelperLookup([] { return std::nullopt; });
    // `${OMBRY_TOKEN:+token}` prints a fixed word if the token is non-empty. The new lookup takes
    // effect on a server that is already running, and PATH then gets no prefix.
    const auto without = runBash(merged(base, fixture.server.shellEnvironment(base)),
                                 R"(printf '%s|%s|%s|%s\n' "${OMBRY_TOKEN:+token}" )"
                                 R"("${EDITOR-unset}" "${VISUAL-unset}" "$PATH")");
    EXPECT_EQ(without.output, "token|unset|unset|/usr/bin:/bin\n");
}

// An Ombry started from a pane reads the OMBRY_CONFIG its shell got: the same settings file,
// and the user-defaults store in that file's folder, with the values the first one saved.
TEST(EditorShellEnvironmentTest, AnOmbryStartedFromAPaneOpensTheSameSettings) {
    ListeningServer fixture;
    const auto folder = std::filesystem::path(fixture.home.path().toStdString()) / "settings";
    std::filesystem::create_directory(folder);
    std::filesystem::permissions(folder, std::filesystem::perms(0700));
    const auto settingsFile = folder / OmbryLibrary::ConfigurationFile::fileName;
    std::ofstream(settingsFile) << "font-size = 15\n";
    const char* before = std::getenv("OMBRY_CONFIG");
    // The value is copied because setenv may invalidate the pointer from getenv. The optional
    // keeps "was not set" apart from "was empty" for the restore at the end.
    const std::optional<std::string> previous =
        before ? std::optional<std::string>(before) : std::nullopt;
    ::setenv("OMBRY_CONFIG", settingsFile.c_str(), 1);
    ASSERT_EQ(AppConfiguration::fileURL(), settingsFile);
    // Saved through a temporary object and read back below through a new one, so the 15.0 has to
    // travel through the store on disk.
    OmbryDefaults::UserDefaults(OmbryDefaults::UserDefaults::configurationFolder() /
                                OmbryDefaults::UserDefaults::kFileName)
        .set("fontSize", 15.0);

    const std::map<std::string, std::string> base = {{"PATH", "/usr/bin:/bin"}};
    // No newline is printed, because the output goes back into OMBRY_CONFIG as it is and a line
    // break would become part of the path.
    const auto run = runBash(merged(base, fixture.server.shellEnvironment(base)),
                             R"(printf '%s' "$OMBRY_CONFIG")");
    ASSERT_EQ(run.status, 0) << run.output;
    ::setenv("OMBRY_CONFIG", run.output.c_str(), 1);
    EXPECT_EQ(AppConfiguration::fileURL(), settingsFile);
    const auto storeFolder = OmbryDefaults::UserDefaults::configurationFolder();
    EXPECT_EQ(storeFolder, folder);
    EXPECT_EQ(AppDefaults::checkFolder(storeFolder.string()), std::nullopt);
    EXPECT_EQ(OmbryDefaults::UserDefaults(storeFolder / OmbryDefaults::UserDefaults::kFileName)
                  .number("fontSize"),
              15.0);
    if (previous)
        ::setenv("OMBRY_CONFIG", previous->c_str(), 1);
    else
        ::unsetenv("OMBRY_CONFIG");
}

TEST(EditorShellEnvironmentTest, OmbryEditWaitsForTheReply) {
    ListeningServer fixture;
    // Guards requests, answer and message, which the handler and the test body share.
    std::mutex lock;
    std::vector<EditRequest> requests;
    Result answer = Result::saved;
    std::optional<std::string> message;
    fixture.server.setOnRequest([&](const EditRequest& request, EditorServer::Reply reply) {
        std::lock_guard guard(lock);
        requests.push_back(request);
        reply(answer, message);
    });
    const std::string work = fixture.home.path().toStdString();
    std::ofstream(work + "/notes.txt") << "x";
    const std::map<std::string, std::string> base = {{"PATH", "/usr/bin:/bin"}};
    const auto environment = merged(base, fixture.server.shellEnvironment(base));
    struct Case {
        Result result;
        std::optional<std::string> message;
        int status;
        std::string output;
    };
    for (const auto& c :
         {Case{Result::saved, {}, 0, ""}, Case{Result::unchanged, {}, 0, ""},
          Case{Result::opened, {}, 0, ""},
          Case{Result::discarded, {}, 1, "ombry edit: " + work + "/notes.txt: discarded\n"},
          Case{Result::refused, "editor unavailable", 1,
               "ombry edit: " + work + "/notes.txt: editor unavailable\n"}}) {
        {
            // The inner block releases the lock before runBash. Held any longer, it would stop the
            // handler from replying while the test waits for the tool to exit.
            std::lock_guard guard(lock);
            answer = c.result;
            message = c.message;
            requests.clear();
        }
        // $EDITOR is unquoted so that bash splits "ombry edit --wait" into a command and its
        // arguments. The name is relative, yet the request must carry the absolute path.
        const auto run = runBash(environment, "cd '" + work + "' && $EDITOR +7 notes.txt:3");
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.output, c.output);
        std::lock_guard guard(lock);
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].path, work + "/notes.txt");
        EXPECT_EQ(requests[0].line, 3);  // the suffix wins over the pending line
        EXPECT_TRUE(requests[0].wait);
    }
    // A token of another shell is refused by the server itself.
    auto foreign = environment;
    // Only the token changes; the socket path still leads to this server.
    foreign["OMBRY_TOKEN"] = std::string(48, '0');
    const auto refused = runBash(foreign, "cd '" + work + "' && ombry edit notes.txt");
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.output.find("not a Ombry shell"), std::string::npos) << refused.output;
}

}  // namespace
}  // namespace Ombry
