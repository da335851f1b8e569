// Terminal editors in a split below a bash pane: the command line edited in real vim and nano,
// and split requests of the editor socket answered when the editor exits.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <thread>

#include "OmbryLibrary/tests/support/ScopedEnvironment.h"
#include "app/attention/DockProgress.h"
#include "app/attention/PaneAttention.h"
#include "app/editor/EditRequestRouting.h"
#include "app/editor/EditorServer.h"
#include "app/editor/EditorSessionServices.h"
#include "app/editor/EditorWindows.h"
#include "app/editor/SplitEditorController.h"
#include "app/session/OmbrySession.h"
#include "app/tests/support/IntegratedBashTab.h"
#include "app/tests/support/ScreenPictures.h"
#include "app/tests/support/ShellWindow.h"
#include "app/tests/support/TestWorkspace.h"
#include "app/window/TerminalWindowPanes.h"

using OmbryLibrary::LayoutAxis;

namespace Ombry {
namespace {

using namespace std::chrono_literals;
using Testing::ShellWindow;
using Testing::spinFor;
using Testing::spinUntil;
using Testing::viewportShows;
using Result = EditResponse::Result;

std::string replyLine(Result result, std::optional<std::string> message = std::nullopt) {
    return EditResponse{result, std::move(message)}.encode() + "\n";
}

// The test process has its own runtime folder, one for all its tests; each test makes its own
// editor server there, as the composition root does, and starts with no drafts.
class SplitEditorDisplay : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(runtime.isValid());
        environment.set("XDG_RUNTIME_DIR", runtime.path().toStdString());
        environment.unset("OMBRY_SPLIT_EDITOR");
        std::error_code error;
        std::filesystem::remove_all(draftsFolder(), error);
        ASSERT_FALSE(error) << error.message();
        editor.emplace(EditorServer::applicationFolder(), EditorServer::defaultRequestTimeout);
    }
    // Its handler holds this test's pane attention: it goes first.
    void TearDown() override { editor.reset(); }

    static std::optional<std::string> commandLine(PaneView* pane) {
        return pane->surfaceSession()->promptCommandLine();
    }
    bool typeAtPrompt(PaneView* pane, const std::string& text) {
        pane->focusSurface();
        QTest::keyClicks(pane->surface(), QString::fromStdString(text));
        return spinUntil([&] { return commandLine(pane) == text; }, 20s);
    }
    static void typeInto(PaneView* pane, const std::string& text) {
        QTest::keyClicks(pane->surface(), QString::fromStdString(text));
    }
    // The text and Return (an editor command such as ":wq").
    static void enter(PaneView* pane, const std::string& text) {
        typeInto(pane, text);
        QTest::keyClick(pane->surface(), Qt::Key_Return);
    }
    // Types the line at the prompt, edits it in a split and waits until the editor shows
    // `shown`; the editor pane, or null.
    PaneView* editInSplit(ShellWindow& shell, const std::string& line, const std::string& shown) {
        if (!ShellWindow::waitForPrompt(shell.pane) || !typeAtPrompt(shell.pane, line))
            return nullptr;
        SplitEditorController::editCommandLineInSplit(*shell.pane);
        if (shell.tab->editorSplits().size() != 1) return nullptr;
        PaneView* editor = shell.tab->focused();
        if (editor == shell.pane || !spinUntil([&] { return viewportShows(editor, shown); }, 20s))
            return nullptr;
        return editor;
    }
    static std::filesystem::path draftsFolder() { return SplitEditorController::draftsFolder(); }
    // The drafts in the folder (an editor's own swap files beside them are not counted).
    static std::size_t draftCount() {
        std::error_code error;
        std::size_t count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(draftsFolder(), error)) {
            const std::string name = entry.path().filename().string();
            if (name.starts_with("command-") && name.ends_with(".sh")) ++count;
        }
        return count;
    }

    DockProgress progress{{}};
    TerminalWindowPanes panes{Ombry::Testing::testWorkspace()};
    PaneAttention attention{progress, panes};
    // Where a request that is no split would open its window.
    EditorWindows editors;
    std::optional<EditorServer> editor;
    static inline QTemporaryDir runtime;
    // Put back when the test ends: later suites keep their own runtime folder.
    OmbryLibrary::Testing::ScopedEnvironment environment;
};

TEST_F(SplitEditorDisplay, VimEditsTheCommandLineAndPutsItBack) {
    ShellWindow shell("bash");
    PaneView* editor = editInSplit(shell, "echo hello", "echo hello");
    ASSERT_TRUE(editor);
    EXPECT_EQ(draftCount(), 1u);
    Testing::keepPicture(Testing::onScreen(shell.tab), "split-editor-vim");
    typeInto(editor, "A world");
    QTest::keyClick(editor->surface(), Qt::Key_Escape);
    enter(editor, ":wq");
    ASSERT_TRUE(spinUntil([&] { return shell.tab->editorSplits().empty(); }, 20s));
    EXPECT_EQ(shell.tab->focused(), shell.pane);
    EXPECT_EQ(shell.tab->panes().size(), 1u);
    EXPECT_TRUE(spinUntil([&] { return commandLine(shell.pane) == "echo hello world"; }, 20s))
        << commandLine(shell.pane).value_or("<none>");
    EXPECT_EQ(draftCount(), 0u);
}

TEST_F(SplitEditorDisplay, QuittingWithAnErrorLeavesTheLineAlone) {
    ShellWindow shell("bash");
    PaneView* editor = editInSplit(shell, "ls -l", "ls -l");
    ASSERT_TRUE(editor);
    typeInto(editor, "A -a");
    QTest::keyClick(editor->surface(), Qt::Key_Escape);
    enter(editor, ":w");
    enter(editor, ":cq");
    ASSERT_TRUE(spinUntil([&] { return shell.tab->editorSplits().empty(); }, 20s));
    EXPECT_EQ(shell.pane->toastText(), SplitEditorController::editCancelledToast);
    spinFor(300ms);
    EXPECT_EQ(commandLine(shell.pane), "ls -l");
    EXPECT_EQ(draftCount(), 0u);
}

TEST_F(SplitEditorDisplay, NanoThroughTheSplitEditorVariable) {
    if (::access("/usr/bin/nano", X_OK) != 0) GTEST_SKIP() << "nano is not installed";
    // An editor's program starts before its split is laid out, and nano can miss a new size
    // that comes while it starts (and the keys typed meanwhile). Through this stand-in of the
    // same name, nano runs once the pane's size has held for a moment.
    ASSERT_TRUE(QDir(runtime.path()).mkpath("editor"));
    const std::string settled = runtime.filePath("editor/nano").toStdString();
    const std::string initial = std::to_string(OmbrySession::initialRows) + " " +
                                std::to_string(OmbrySession::initialColumns);
    std::ofstream(settled)
        << "#!/bin/sh\nlast=\n"
        << "while now=$(stty size) && { [ \"$now\" != \"$last\" ] || [ \"$now\" = \"" << initial
        << "\" ]; }; do last=$now; sleep 0.2; done\nexec /usr/bin/nano --ignorercfiles \"$@\"\n";
    std::filesystem::permissions(settled, std::filesystem::perms::owner_all);
    environment.set("OMBRY_SPLIT_EDITOR", settled);
    ShellWindow shell("bash");
    PaneView* editor = editInSplit(shell, "date", "GNU nano");
    ASSERT_TRUE(editor);
    // Its two help rows at the bottom of the pane show nano has drawn at the split's size.
    ASSERT_TRUE(spinUntil(
        [&] {
            const auto rows = Testing::sessionOf(editor).engine()->viewportLines();
            return rows.size() >= 2 && rows[rows.size() - 2].starts_with("^G Help") &&
                   rows.back().starts_with("^X Exit");
        },
        20s))
        << Testing::viewportOf(editor);
    QTest::keyClick(editor->surface(), Qt::Key_End);
    typeInto(editor, " -u");
    QTest::keyClick(editor->surface(), Qt::Key_S, Qt::ControlModifier);
    QTest::keyClick(editor->surface(), Qt::Key_X, Qt::ControlModifier);
    ASSERT_TRUE(spinUntil([&] { return shell.tab->editorSplits().empty(); }, 20s))
        << Testing::viewportOf(editor);
    EXPECT_TRUE(spinUntil([&] { return commandLine(shell.pane) == "date -u"; }, 20s))
        << commandLine(shell.pane).value_or("<none>");
    EXPECT_EQ(draftCount(), 0u);
}

TEST_F(SplitEditorDisplay, RefusedAwayFromALocalPrompt) {
    ShellWindow shell("bash");
    ASSERT_TRUE(ShellWindow::waitForPrompt(shell.pane));
    shell.pane->model().atPrompt = false;
    SplitEditorController::editCommandLineInSplit(*shell.pane);
    EXPECT_TRUE(shell.tab->editorSplits().empty());
    EXPECT_EQ(shell.pane->toastText(), SplitEditorController::notAtLocalPromptToast);
    EXPECT_EQ(draftCount(), 0u);
}

// A client of the editor socket that sends one request and waits for the reply on a thread.
struct WaitingClient {
    WaitingClient(const std::filesystem::path& socket, const EditRequest& request) {
        thread = std::thread([this, socket, request] {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socket.c_str());
            if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
                const std::string line = request.encode() + "\n";
                (void)!::write(fd, line.data(), line.size());
                char chunk[512];
                ssize_t got = 0;
                std::string out;
                while ((got = ::read(fd, chunk, sizeof chunk)) > 0) out.append(chunk, got);
                reply = out;
            }
            ::close(fd);
            done = true;
        });
    }
    ~WaitingClient() { thread.join(); }
    std::thread thread;
    std::atomic<bool> done{false};
    std::string reply;
};

TEST_F(SplitEditorDisplay, SplitRequestsAreAnsweredWhenTheEditorExits) {
    ShellWindow shell("bash");
    ASSERT_TRUE(ShellWindow::waitForPrompt(shell.pane));
    auto& server = *editor;
    server.setOnRequest([this](const EditRequest& request, EditorServer::Reply reply) {
        routeEditRequest(request, reply, editors, {}, attention, panes);
    });
    server.start();
    ASSERT_TRUE(server.isListening());
    const auto* session = dynamic_cast<const OmbrySession*>(&shell.pane->session());
    ASSERT_TRUE(session);
    const std::string file = shell.home.path().toStdString() + "/notes.txt";
    std::ofstream(file) << "first\n";
    const auto request = [&](std::string pane, std::optional<std::string> editor,
                             std::string path) {
        return EditRequest{server.token(), path, {}, {}, false, true, pane, editor, {}};
    };
    struct Refusal {
        EditRequest request;
        std::string message;
    };
    std::string upper = session->paneID();
    for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
    for (const auto& refusal :
         {Refusal{request(upper, "vim", file), "pane not found"},
          Refusal{request(session->paneID(), "code", file), "unsupported terminal editor"},
          Refusal{request(session->paneID(), "vim", file + ".missing"), "file not readable"}}) {
        WaitingClient client(server.socketPath(), refusal.request);
        ASSERT_TRUE(spinUntil([&] { return client.done.load(); }, 10s));
        EXPECT_EQ(client.reply, replyLine(Result::refused, refusal.message));
    }

    // Saved: vim writes and exits 0.
    {
        WaitingClient client(server.socketPath(), request(session->paneID(), "vim -u NONE", file));
        ASSERT_TRUE(spinUntil([&] { return shell.tab->editorSplits().size() == 1; }, 10s));
        PaneView* editor = shell.tab->focused();
        // A second request for the same pane is refused at once.
        WaitingClient second(server.socketPath(), request(session->paneID(), "vim", file));
        ASSERT_TRUE(spinUntil([&] { return second.done.load(); }, 10s));
        EXPECT_EQ(second.reply,
                  replyLine(Result::refused, "a split editor is already open for this pane"));
        ASSERT_TRUE(spinUntil([&] { return viewportShows(editor, "first"); }, 20s));
        EXPECT_FALSE(client.done.load());
        typeInto(editor, "Osecond");
        QTest::keyClick(editor->surface(), Qt::Key_Escape);
        enter(editor, ":wq");
        ASSERT_TRUE(spinUntil([&] { return client.done.load(); }, 20s));
        EXPECT_EQ(client.reply, replyLine(Result::saved));
    }
    // Discarded: the user closes the editor pane.
    {
        WaitingClient client(server.socketPath(), request(session->paneID(), "vi", file));
        ASSERT_TRUE(spinUntil([&] { return shell.tab->editorSplits().size() == 1; }, 10s));
        PaneView* editor = shell.tab->focused();
        ASSERT_TRUE(spinUntil([&] { return viewportShows(editor, "first"); }, 20s));
        shell.tab->closePane(editor);
        ASSERT_TRUE(spinUntil([&] { return client.done.load(); }, 20s));
        EXPECT_EQ(client.reply, replyLine(Result::discarded));
    }
    server.stop();
}

// The request comes from the shell of the right pane of [A | B], over the editor socket that
// pane's environment names: the split opens below B, a second request for B is refused, and
// vim's exit answers the first request and gives the focus back to B.
TEST_F(SplitEditorDisplay, ARequestFromAShellOpensTheEditorBelowItsPane) {
    auto& server = *editor;
    server.setOnRequest([this](const EditRequest& request, EditorServer::Reply reply) {
        routeEditRequest(request, reply, editors, {}, attention, panes);
    });
    server.start();
    ASSERT_TRUE(server.isListening());
    ShellWindow shell("bash");
    ASSERT_TRUE(ShellWindow::waitForPrompt(shell.pane));
    PaneView* a = shell.pane;
    const EditorSessionServices editorServices(server);
    Testing::useShellPanes("bash", shell.home.path().toStdString(), &editorServices);
    shell.tab->splitFocusedPane(LayoutAxis::horizontal);
    PaneView* b = shell.tab->focused();
    ASSERT_TRUE(ShellWindow::waitForPrompt(b));
    shell.tab->layoutPanes();
    const QRect before = b->geometry();
    const std::string home = shell.home.path().toStdString();
    std::ofstream(home + "/notes.txt") << "first\n";
    // One request line from the pane's own identity and the socket its environment names, with
    // the path made absolute as the command-line tool does; the reply line goes to a file.
    std::ofstream(home + "/request.py")
        << "import json, os, socket, sys\n"
           "s = socket.socket(socket.AF_UNIX)\n"
           "s.connect(os.environ['OMBRY_SOCKET'])\n"
           "s.sendall((json.dumps({'token': os.environ['OMBRY_TOKEN'],\n"
           "    'path': os.path.abspath(sys.argv[1]), 'wait': True, 'split': True,\n"
           "    'pane': os.environ['OMBRY_PANE_ID'], 'editor': 'vim -u NONE'}) + '\\n').encode())\n"
           "reply = b''\n"
           "while True:\n"
           "    chunk = s.recv(512)\n"
           "    if not chunk: break\n"
           "    reply += chunk\n"
           "open(sys.argv[2], 'wb').write(reply)\n";
    const auto replyOf = [&](const std::string& name) {
        std::ifstream in(home + "/" + name);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const auto request = [&](const std::string& replyName) {
        b->focusSurface();
        QTest::keyClicks(b->surface(), QString::fromStdString("python3 request.py notes.txt " +
                                                              replyName + " &"));
        QTest::keyClick(b->surface(), Qt::Key_Return);
    };
    request("first.reply");
    ASSERT_TRUE(spinUntil([&] { return shell.tab->editorSplits().size() == 1; }, 20s));
    PaneView* e = shell.tab->focused();
    ASSERT_NE(e, b);
    ASSERT_TRUE(spinUntil([&] { return viewportShows(e, "first"); }, 20s));
    shell.tab->layoutPanes();
    EXPECT_EQ(shell.tab->panes(), (std::vector<PaneView*>{a, b, e}));
    EXPECT_EQ(e->geometry().left(), before.left());
    EXPECT_EQ(e->geometry().width(), before.width());
    EXPECT_GT(e->geometry().top(), b->geometry().bottom());
    EXPECT_LE(std::abs(b->height() - e->height()), 1);
    Testing::keepPicture(Testing::onScreen(shell.tab), "split-editor-from-shell");

    request("second.reply");
    ASSERT_TRUE(spinUntil([&] { return !replyOf("second.reply").empty(); }, 20s));
    EXPECT_EQ(replyOf("second.reply"),
              replyLine(Result::refused, "a split editor is already open for this pane"));

    e->focusSurface();
    typeInto(e, "Osecond");
    QTest::keyClick(e->surface(), Qt::Key_Escape);
    enter(e, ":wq");
    ASSERT_TRUE(spinUntil([&] { return !replyOf("first.reply").empty(); }, 20s));
    EXPECT_EQ(replyOf("first.reply"), replyLine(Result::saved));
    EXPECT_TRUE(shell.tab->editorSplits().empty());
    EXPECT_EQ(shell.tab->panes(), (std::vector<PaneView*>{a, b}));
    EXPECT_EQ(shell.tab->focused(), b);
    EXPECT_EQ(b->exitBanner(), nullptr);
    server.stop();
}

TEST_F(SplitEditorDisplay, EverySplitCompletesOnceWhateverClosesFirst) {
    Testing::IntegratedBashTab fixture;
    ASSERT_TRUE(fixture.ready());
    const std::string file = fixture.home.path().toStdString() + "/f.txt";
    std::ofstream(file) << "text\n";
    std::vector<std::int32_t> completions;
    const auto record = [&](std::int32_t status) { completions.push_back(status); };
    PaneView* origin = fixture.pane;

    // The origin closes first: the editor stays, and its exit still completes once.
    fixture.tab->splitFocusedPane(LayoutAxis::horizontal);
    PaneView* second = fixture.tab->focused();
    ASSERT_TRUE(fixture.tab->openEditorSplit(second, file, "/usr/bin/vi", record));
    EXPECT_FALSE(fixture.tab->openEditorSplit(second, file, "/usr/bin/vi", record));
    PaneView* editor = fixture.tab->focused();
    EXPECT_FALSE(fixture.tab->openEditorSplit(editor, file, "/usr/bin/vi", record));
    ASSERT_TRUE(spinUntil([&] { return viewportShows(editor, "text"); }, 20s));
    fixture.tab->closePane(second);
    EXPECT_TRUE(completions.empty());
    editor->focusSurface();
    enter(editor, ":q");
    ASSERT_TRUE(spinUntil([&] { return !completions.empty(); }, 20s));
    EXPECT_EQ(completions, std::vector<std::int32_t>{0});
    EXPECT_EQ(fixture.tab->panes(), std::vector<PaneView*>{origin});

    // The tab goes while an editor is open: the completion runs with -1, once.
    completions.clear();
    ASSERT_TRUE(fixture.tab->openEditorSplit(origin, file, "/usr/bin/vi", record));
    delete fixture.tab;
    fixture.tab = nullptr;
    EXPECT_EQ(completions, std::vector<std::int32_t>{-1});
    Testing::spinFor(300ms);
    EXPECT_EQ(completions, std::vector<std::int32_t>{-1});
}

}  // namespace
}  // namespace Ombry
