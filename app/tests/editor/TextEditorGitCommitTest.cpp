// Real git with the built ombry tool as its editor: the commit message opens in an editor
// window of this process (through a real editor server), and what the window ends with decides
// whether git commits.
#include <gtest/gtest.h>

#include <QMetaObject>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "app/attention/DockProgress.h"
#include "app/attention/PaneAttention.h"
#include "app/editor/EditRequestRouting.h"
#include "app/editor/EditorServer.h"
#include "app/editor/EditorSpelling.h"
#include "app/editor/EditorWindows.h"
#include "app/editor/TextEditorWindow.h"
#include "app/tests/support/EnginePane.h"
#include "app/tests/support/PaneScreen.h"
#include "app/tests/support/QtApp.h"
#include "app/tests/support/RunBash.h"
#include "app/tests/support/TestPanes.h"
#include "app/tests/support/TestWorkspace.h"
#include "app/window/TerminalWindow.h"
#include "app/window/TerminalWindowPanes.h"

using namespace Ombry;

namespace {

constexpr auto deadline = std::chrono::seconds(30);

// Spins the event loop until the condition holds or the deadline passes.
bool spinUntil(const std::function<bool()>& condition) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        // Handles events in slices of at most 10 ms. The server queues its work to this thread, so
        // a plain sleep here would leave requests unanswered until the deadline.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// A temporary git repository with the editor server and window registry that serve it. The
// server's handler holds a pointer to this object, so it must stay at one address while the server
// lives.
struct GitRepository {
    GitRepository() {
        std::filesystem::create_directory(runtime());
        std::filesystem::permissions(runtime(), std::filesystem::perms(0700));
        // HOME lies in the temporary folder and GIT_CONFIG_NOSYSTEM is set, so the machine's git
        // configuration does not change the outcome. Git then has no configured identity, hence
        // the author and committer variables. No editor is named here: each test decides how git
        // finds one.
        base = {{"PATH", "/usr/bin:/bin"},
                {"HOME", home.path().toStdString()},
                {"GIT_CONFIG_NOSYSTEM", "1"},
                {"GIT_AUTHOR_NAME", "Tester"},
                {"GIT_AUTHOR_EMAIL", "tester@example.invalid"},
                {"GIT_COMMITTER_NAME", "Tester"},
                {"GIT_COMMITTER_EMAIL", "tester@example.invalid"}};
        Testing::runBash(base, "git init -q '" + repository() + "'");
        startServer();
    }
    // A real editor server in the repository's runtime folder, opening windows in this process.
    void startServer() {
        // Windows may only be touched on the GUI thread, so the server's work is posted there as a
        // queued call. It runs when a test spins the event loop, not before.
        server = std::make_unique<EditorServer>(runtime(), 5, [](std::function<void()> work) {
            QMetaObject::invokeMethod(qApp, std::move(work), Qt::QueuedConnection);
        });
        // Set before start(), so no request can arrive while there is no handler.
        server->setOnRequest([this](const EditRequest& request, EditorServer::Reply reply) {
            routeEditRequest(request, reply, editors, {&spelling, nullptr}, attention, panes);
        });
        server->start();
    }
    std::filesystem::path runtime() const {
        return std::filesystem::path(home.path().toStdString()) / "run";
    }
    std::string repository() const { return home.path().toStdString() + "/repo"; }

    QTemporaryDir home;
    std::map<std::string, std::string> base;
    EditorSpelling spelling{"en_US", OmbrySpelling::SpellChecker::systemFolder};
    DockProgress progress{{}};
    TerminalWindowPanes panes{Ombry::Testing::testWorkspace()};
    PaneAttention attention{progress, panes};
    EditorWindows editors;
    // Declared last, so it is destroyed first, while the spelling, panes, attention and editors
    // its handler uses still exist.
    std::unique_ptr<EditorServer> server;
};

// Runs the script on its own thread while the test drives the window on the GUI thread.
struct BackgroundRun {
    explicit BackgroundRun(std::map<std::string, std::string> environment, std::string script)
        : thread([this, environment = std::move(environment), script = std::move(script)] {
              // The result is written before done is set. The atomic flag publishes it, so a test
              // that has seen done as true may read result without a lock.
              result = Testing::runBash(environment, script);
              done = true;
          }) {}
    // Waits for the script to end, so its window must have been answered before the run leaves its
    // scope.
    ~BackgroundRun() { thread.join(); }
    Testing::Run result;
    std::atomic<bool> done = false;
    // Declared after result and done because members are initialised in this order: the thread
    // starts at once and writes to both.
    std::thread thread;
};

// Session services whose editor variables come from the test's own server.
struct ServerSessionServices final : TermMux::SessionServices {
    explicit ServerSessionServices(EditorServer& server) : server(server) {}
    Environment editorShellEnvironment(const Environment& environment) const override {
        return server.shellEnvironment(environment);
    }
    std::optional<std::string> agentBrokerSocketPath() const override { return std::nullopt; }
    void applyAgentSocket(Environment&) const override {}
    bool agentSourceIsCorsalis() const override { return false; }
    EditorServer& server;
};

// A file that cannot be opened gives an empty string.
std::string contentsOf(const std::filesystem::path& file) {
    std::ostringstream text;
    text << std::ifstream(file).rdbuf();
    return text.str();
}

}  // namespace

TEST(TextEditorGitCommitTest, GitInABashPaneFindsTheWindowThroughThePanesEnvironment) {
    Testing::qtApp();
    GitRepository git;
    EditorServer& server = *git.server;
    ASSERT_TRUE(server.isListening());
    const ServerSessionServices services(server);
    // No editor variable of its own: git finds "ombry edit --wait" in what the pane was given.
    TermMux::PaneLaunchContext context =
        Testing::integratedBashContext(git.home.path().toStdString());
    for (const auto& [name, value] : git.base) context.applicationEnvironment[name] = value;
    // The context keeps a plain pointer, so the services must outlive the pane. The terminal is
    // closed at the end of the test, while they still exist.
    context.services = &services;
    Ombry::Testing::useLaunchedPanes(context);
    auto* tab = TabContentView::open(Ombry::Testing::testTabServices(),
                                     Ombry::Testing::testWorkspace(), {}, {640, 400});
    auto* terminal = TerminalWindow::make(tab, {640, 400});
    terminal->makeKeyAndOrderFront();
    ASSERT_TRUE(spinUntil([&] { return tab->focused()->model().atPrompt; }))
        << Testing::viewportOf(tab->focused());
    const auto subject = git.runtime() / "subject";
    // The subject goes to a .part file that is then renamed within the same folder, so the wait
    // below never sees a file that exists but is still empty. The && chain leaves no file at all
    // if the commit fails. The final \r is the Return key.
    Testing::engineSessionOf(tab->focused())
        .sendText("cd '" + git.repository() + "' && git commit -q --allow-empty && " +
                  "git log -1 --format=%s > " + subject.string() + ".part && mv " +
                  subject.string() + ".part " + subject.string() + "\r");
    ASSERT_TRUE(spinUntil([&] { return git.editors.openCount() == 1; }))
        << Testing::viewportOf(tab->focused());
    TextEditorWindow* window =
        git.editors.find(QString::fromStdString(git.repository() + "/.git/COMMIT_EDITMSG"));
    ASSERT_NE(window, nullptr);
    // The commit message is spell checked.
    EXPECT_TRUE(window->textView()->isSpellChecking());
    // The text goes in at the cursor, ahead of git's own comment lines. Git strips those, so the
    // typed line becomes the subject.
    window->textView()->insertPlainText("Typed for the pane's git\n");
    window->saveAndCloseButton()->click();
    ASSERT_TRUE(spinUntil([&] { return std::filesystem::exists(subject); }));
    EXPECT_EQ(contentsOf(subject), "Typed for the pane's git\n");
    terminal->close();
    server.stop();
}

TEST(TextEditorGitCommitTest, CommitMessageIsWrittenInTheWindow) {
    Testing::qtApp();
    GitRepository git;
    EditorServer& server = *git.server;
    ASSERT_TRUE(server.isListening());
    auto environment = server.shellEnvironment(git.base);
    // Adds a base variable only where the server's environment has none of that name, so values
    // the server set are kept.
    for (const auto& [name, value] : git.base) environment.try_emplace(name, value);
    environment["GIT_EDITOR"] = "ombry edit --wait";
    const std::string commit = "cd '" + git.repository() + "' && git commit -q --allow-empty";

    {
        BackgroundRun run(environment, commit + " && git log -1 --format=%s");
        ASSERT_TRUE(spinUntil([&] { return git.editors.openCount() == 1; }));
        TextEditorWindow* window =
            git.editors.find(QString::fromStdString(git.repository() + "/.git/COMMIT_EDITMSG"));
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->kind(), SyntaxKind::gitMessage);
        EXPECT_EQ(window->textView()->textCursor().position(), 0);
        window->textView()->insertPlainText("Typed in the editor window\n");
        window->saveAndCloseButton()->click();
        // The event loop must keep turning after the click. Joining the thread at this point would
        // block the GUI thread that the server's work is queued to.
        ASSERT_TRUE(spinUntil([&] { return run.done.load(); }));
        EXPECT_EQ(run.result.status, 0) << run.result.output;
        EXPECT_EQ(run.result.output, "Typed in the editor window\n");
    }
    {
        // Closing a fresh message unsaved: git gets "discarded" and aborts the commit.
        BackgroundRun run(environment, commit);
        ASSERT_TRUE(spinUntil([&] { return git.editors.openCount() == 1; }));
        TextEditorWindow* window =
            git.editors.find(QString::fromStdString(git.repository() + "/.git/COMMIT_EDITMSG"));
        ASSERT_NE(window, nullptr);
        window->textView()->insertPlainText("Never saved\n");
        window->finish(EditResponse::Result::discarded);
        ASSERT_TRUE(spinUntil([&] { return run.done.load(); }));
        EXPECT_NE(run.result.status, 0);
        const auto log =
            Testing::runBash(git.base, "cd '" + git.repository() + "' && git log --format=%s");
        // One line proves that the second commit was not made: the log still holds just the
        // subject from the first run.
        EXPECT_EQ(log.output, "Typed in the editor window\n");
    }
    server.stop();
}
