// Pane chrome over real bash, zsh and fish panes with shell integration: title bars, the git
// branch, running and failed commands, command insertion at the prompt and the private switch.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <cctype>
#include <filesystem>
#include <fstream>

#include "TermEngine/engine/TerminalEngine.h"
#include "app/pane/ExitBanner.h"
#include "app/pane/PaneGrabHandle.h"
#include "app/pane/PaneSurfaceView.h"
#include "app/pane/PaneTitleBar.h"
#include "app/profile/AppDefaults.h"
#include "app/screenshot/PaneScreenshotMode.h"
#include "app/session/OmbrySession.h"
#include "app/tabs/TabContentView.h"
#include "app/tests/support/PaneScreen.h"
#include "app/tests/support/QtApp.h"
#include "app/tests/support/ScreenPictures.h"
#include "app/tests/support/ShellContext.h"
#include "app/tests/support/TestPanes.h"
#include "app/tests/support/TestWorkspace.h"

using OmbryLibrary::LayoutAxis;

using namespace Ombry;
using Ombry::Testing::keepPicture;
using Ombry::Testing::onScreen;
using Ombry::Testing::sessionOf;
using Ombry::Testing::spinUntil;
using Ombry::Testing::viewportOf;
using Ombry::Testing::viewportShows;
namespace fs = std::filesystem;

namespace {

void keep(QWidget* widget, const std::string& name) {
    keepPicture(onScreen(widget), name);
}

void typeLine(PaneView* pane, const std::string& text) {
    pane->focusSurface();
    QTest::keyClicks(pane->surface(), QString::fromStdString(text));
    QTest::keyClick(pane->surface(), Qt::Key_Return);
}

void makeRepository(const fs::path& folder, const char* branch) {
    fs::create_directories(folder);
    const std::string command =
        "cd '" + folder.string() + "' && git init -q . && git checkout -q -b " + branch;
    ASSERT_EQ(std::system(command.c_str()), 0);
}

struct ShellPanes : ::testing::TestWithParam<const char*> {
    void SetUp() override {
        Ombry::Testing::qtApp();
        AppDefaults::shared().set("pane.titleBar", "auto");
        const std::string shell = GetParam();
        const std::string homeFolder = home.path().toStdString();
        Ombry::Testing::useLaunchedPanes(Testing::shellContext(homeFolder, "/usr/bin/" + shell),
                                         Testing::surfaceViews());
        PaneLaunchRequest request;
        request.directory = homeFolder;
        tab = TabContentView::open(Ombry::Testing::testTabServices(),
                                   Ombry::Testing::testWorkspace(), request, {1000, 520});
        tab->setWindowTitle(QString::fromStdString(shell));
        tab->show();
        tab->activateWindow();
        a = tab->focused();
        ASSERT_TRUE(waitForPrompt(a));
    }
    void TearDown() override {
        delete tab;
        Ombry::Testing::spinFor(std::chrono::milliseconds(50));
        // Later tests' panes get the bar of a fresh start, not the one a test here chose.
        AppDefaults::shared().remove("pane.titleBar");
    }
    static bool waitForPrompt(PaneView* pane) {
        return spinUntil([&] { return pane->model().atPrompt; }, std::chrono::seconds(30));
    }
    // Runs `<prefix>echo <word> | tr a-z A-Z` and waits for the prompt after its output: the
    // upper-case word never appears in the typed line, and once the prompt is drawn after it the
    // pane's events up to that prompt have been posted, so one more pass delivers them.
    static bool run(PaneView* pane, const std::string& prefix, const std::string& word) {
        typeLine(pane, prefix + "echo " + word + " | tr a-z A-Z");
        std::string upper = word;
        for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
        return spinUntil(
                   [&] {
                       const std::string screen = viewportOf(pane);
                       const auto at = screen.rfind(upper);
                       return at != std::string::npos &&
                              screen.find_first_not_of(" \n", at + upper.size()) !=
                                  std::string::npos;
                   },
                   std::chrono::seconds(30)) &&
               spinUntil([&] { return pane->model().atPrompt; });
    }
    std::string picture(const char* what) const {
        return std::string("pane-chrome-") + GetParam() + "-" + what;
    }

    QTemporaryDir home;
    TabContentView* tab = nullptr;
    PaneView* a = nullptr;
};

}  // namespace

// Bars appear with the second pane, follow "always" and "never", show the branch of the
// repository the shell moved into, a running command and its failure.
TEST_P(ShellPanes, TitleBarsFollowTheShell) {
    EXPECT_EQ(tab->chrome().titleBar(a), nullptr);
    tab->splitFocusedPane(LayoutAxis::horizontal);
    PaneView* b = tab->focused();
    ASSERT_NE(tab->chrome().titleBar(a), nullptr);
    ASSERT_NE(tab->chrome().titleBar(b), nullptr);
    ASSERT_TRUE(waitForPrompt(b));

    const fs::path repository = fs::path(home.path().toStdString()) / "project";
    makeRepository(repository, "feature");
    ASSERT_TRUE(run(b, "cd '" + repository.string() + "' && ", "moved-in"));
    PaneTitleBar* bar = tab->chrome().titleBar(b);
    ASSERT_TRUE(spinUntil([&] { return bar->branchText() == QString::fromUtf8("⎇ feature"); }));
    EXPECT_EQ(bar->nameText().isEmpty(), false);
    keep(tab, picture("branch"));

    typeLine(b, "sleep 3");
    ASSERT_TRUE(spinUntil([&] { return bar->statusText().startsWith(QString::fromUtf8("● ")); }));
    EXPECT_TRUE(tab->chrome().timerRunning());
    ASSERT_TRUE(spinUntil([&] { return bar->statusText() == QString::fromUtf8("● 1s"); }));
    keep(tab, picture("running"));
    ASSERT_TRUE(spinUntil([&] { return b->model().atPrompt; }, std::chrono::seconds(20)));
    EXPECT_TRUE(spinUntil([&] { return !tab->chrome().timerRunning(); }));
    EXPECT_TRUE(spinUntil([&] { return bar->statusText() == QString::fromUtf8("✓"); }));

    typeLine(b, "false");
    ASSERT_TRUE(spinUntil([&] { return bar->statusText() == QString::fromUtf8("✗ 1"); }));
    EXPECT_FALSE(tab->chrome().timerRunning());
    keep(tab, picture("failed"));

    AppDefaults::shared().set("pane.titleBar", "never");
    tab->refreshPaneChrome();
    EXPECT_EQ(tab->chrome().titleBar(b), nullptr);
    ASSERT_NE(tab->chrome().grabHandle(b), nullptr);
    EXPECT_EQ(b->geometry().top(), tab->chrome().grabHandle(b)->geometry().top());
    tab->closePane(a);
    EXPECT_EQ(tab->chrome().grabHandle(b), nullptr);
    AppDefaults::shared().set("pane.titleBar", "always");
    tab->refreshPaneChrome();
    ASSERT_NE(tab->chrome().titleBar(b), nullptr);
    EXPECT_EQ(b->geometry().top(), PaneTitleBar::barHeight);
    EXPECT_EQ(tab->chrome().titleBar(b)->branchText(), QString::fromUtf8("⎇ feature"));
    keep(tab, picture("always"));
}

// Screenshot mode withholds the folder and the branch from the bar at once, and gives them back
// when it ends.
TEST_P(ShellPanes, ScreenshotModeBlanksTheTitleBar) {
    tab->splitFocusedPane(LayoutAxis::horizontal);
    PaneView* b = tab->focused();
    ASSERT_TRUE(waitForPrompt(b));
    const fs::path repository = fs::path(home.path().toStdString()) / "r1";
    makeRepository(repository, "feature");
    ASSERT_TRUE(run(b, "cd '" + repository.string() + "' && ", "moved-in"));
    PaneTitleBar* bar = tab->chrome().titleBar(b);
    ASSERT_TRUE(spinUntil([&] { return bar->branchText() == QString::fromUtf8("⎇ feature"); }));
    const QString shownName = bar->nameText();

    b->screenshotMode().toggle();
    ASSERT_TRUE(b->screenshotMode().isOn());
    EXPECT_EQ(bar->nameText(), "Terminal");
    EXPECT_EQ(bar->branchText(), std::nullopt);
    EXPECT_TRUE(bar->toolTip().isEmpty());
    EXPECT_FALSE(b->accessibleName().contains("feature"));
    keep(tab, picture("screenshot-mode"));

    b->screenshotMode().toggle();
    ASSERT_FALSE(b->screenshotMode().isOn());
    EXPECT_EQ(bar->nameText(), shownName);
    EXPECT_EQ(bar->branchText(), QString::fromUtf8("⎇ feature"));
}

// A shell that ends while its last command counts (the "exit" itself) stops counting: the bar
// leaves the running state and the tab's one-second timer stops.
TEST_P(ShellPanes, ExitedShellStopsCounting) {
    tab->splitFocusedPane(LayoutAxis::horizontal);
    PaneView* b = tab->focused();
    ASSERT_TRUE(waitForPrompt(b));
    PaneTitleBar* bar = tab->chrome().titleBar(b);
    typeLine(b, "sleep 1; exit 3");
    ASSERT_TRUE(spinUntil([&] { return bar->statusText().startsWith(QString::fromUtf8("● ")); }));
    EXPECT_TRUE(tab->chrome().timerRunning());
    ASSERT_TRUE(spinUntil([&] { return b->findChild<ExitBanner*>() != nullptr; },
                          std::chrono::seconds(20)));
    EXPECT_FALSE(bar->statusText().startsWith(QString::fromUtf8("● ")))
        << bar->statusText().toStdString();
    EXPECT_FALSE(tab->chrome().timerRunning());
    const QString settled = bar->statusText();
    Ombry::Testing::spinFor(std::chrono::milliseconds(1500));
    EXPECT_EQ(bar->statusText(), settled);
    EXPECT_FALSE(tab->chrome().timerRunning());
    keep(tab, picture("exited"));
}

// A one-line command is put at the prompt and not run, with bracketed paste on and off; a line
// with a control character, or several lines without bracketed paste, are refused with the
// alert and type nothing.
TEST_P(ShellPanes, InsertCommandAtThePrompt) {
    const std::string shell = GetParam();
    std::vector<QString> alerts;
    a->insertionRefusalAlert = [&](QWidget*, const QString& message, const QString&) {
        alerts.push_back(message);
        return false;
    };
    auto& engine = *sessionOf(a).engine();
    const fs::path folder = home.path().toStdString();
    const std::string bracketedOff = shell == "bash" ? "bind 'set enable-bracketed-paste off'"
                                     : shell == "zsh"
                                         ? "unset zle_bracketed_paste"
                                         : "functions -e __fish_enable_bracketed_paste";
    for (const bool bracketed : {true, false}) {
        SCOPED_TRACE(bracketed ? "bracketed paste on" : "bracketed paste off");
        if (!bracketed) {
            ASSERT_TRUE(run(a, bracketedOff + "; ", "turned-off"));
        }
        ASSERT_TRUE(spinUntil([&] { return engine.canInsertCommand("a\tb") == bracketed; }));
        const fs::path marker = folder / (bracketed ? "marker-on" : "marker-off");
        const std::string command = "touch '" + marker.string() + "'";
        a->insertCommandAtPrompt(command);
        EXPECT_TRUE(alerts.empty());
        ASSERT_TRUE(spinUntil([&] { return viewportShows(a, command); }));
        keep(tab, picture(bracketed ? "inserted-bracketed" : "inserted-plain"));

        // Refused: a control character, and two lines without bracketed paste.
        a->insertCommandAtPrompt("echo \x1b[31mred");
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_EQ(alerts.back(), PaneView::insertionRefusedMessage);
        const fs::path second = folder / (bracketed ? "two-on" : "two-off");
        if (!bracketed) {
            a->insertCommandAtPrompt("true\ntouch '" + second.string() + "'");
            EXPECT_EQ(alerts.size(), 2u);
        }
        alerts.clear();

        // Replace the line; its output proves the shell read everything typed before.
        const std::string probe = std::string("probe-") + (bracketed ? "on" : "off");
        // The engine finds the typed line once the shell has redrawn it.
        ASSERT_TRUE(
            spinUntil([&] { return a->replaceCommandLine("echo " + probe + " | tr a-z A-Z"); }));
        ASSERT_TRUE(spinUntil([&] { return viewportShows(a, "echo " + probe); })) << viewportOf(a);
        QTest::keyClick(a->surface(), Qt::Key_Return);
        ASSERT_TRUE(spinUntil([&] {
            return a->model().atPrompt && viewportShows(a, bracketed ? "PROBE-ON" : "PROBE-OFF");
        })) << viewportOf(a);
        EXPECT_FALSE(fs::exists(marker));
        EXPECT_FALSE(fs::exists(second));
        EXPECT_FALSE(viewportShows(a, "red"));
    }
}

// Private session: the toasts, the title, and commands no longer recorded.
TEST_P(ShellPanes, PrivateSessionStopsRecording) {
    QStringList titles;
    tab->onTitleChange = [&](const QString& title) { titles << title; };
    ASSERT_TRUE(run(a, "", "public-one"));
    ASSERT_TRUE(spinUntil([&] { return sessionOf(a).history().entries().size() == 1; }));

    a->perform("togglePrivateSession:", 0);
    EXPECT_EQ(a->toastText(), PaneView::privateOnToast);
    EXPECT_EQ(a->title(), "Private Session");
    EXPECT_EQ(titles.back(), "Private Session");
    keep(tab, picture("private"));
    ASSERT_TRUE(run(a, "", "private-two"));
    ASSERT_TRUE(run(a, "", "private-three"));
    EXPECT_EQ(sessionOf(a).history().entries().size(), 1u);

    a->perform("togglePrivateSession:", 0);
    EXPECT_EQ(a->toastText(), PaneView::privateOffToast);
    EXPECT_EQ(a->title(), "Ombry");
    ASSERT_TRUE(run(a, "", "public-four"));
    EXPECT_TRUE(spinUntil([&] { return sessionOf(a).history().entries().size() == 2; }));
}

INSTANTIATE_TEST_SUITE_P(RealShells, ShellPanes, ::testing::Values("bash", "zsh", "fish"),
                         [](const auto& info) { return std::string(info.param); });

// A named pipe as .git/HEAD: no branch and the window stays responsive.
TEST(PaneChromeDisplayTest, FifoHeadLeavesTheBranchOut) {
    Ombry::Testing::qtApp();
    // The bar of a fresh start comes back however the test ends.
    struct FreshBar {
        ~FreshBar() { AppDefaults::shared().remove("pane.titleBar"); }
    } freshBar;
    QTemporaryDir home;
    const std::string homeFolder = home.path().toStdString();
    AppDefaults::shared().set("pane.titleBar", "always");
    Ombry::Testing::useLaunchedPanes(Testing::shellContext(homeFolder, "/usr/bin/bash"),
                                     Testing::surfaceViews());
    std::unique_ptr<TabContentView> tab(TabContentView::open(
        Ombry::Testing::testTabServices(), Ombry::Testing::testWorkspace(), {}, {800, 400}));
    tab->show();
    PaneView* pane = tab->focused();
    ASSERT_TRUE(spinUntil([&] { return pane->model().atPrompt; }, std::chrono::seconds(30)));
    const fs::path repository = fs::path(homeFolder) / "piped";
    fs::create_directories(repository / ".git");
    ASSERT_EQ(::mkfifo((repository / ".git" / "HEAD").c_str(), 0600), 0);
    typeLine(pane, "cd '" + repository.string() + "' && echo in-$((2+3))");
    ASSERT_TRUE(spinUntil([&] { return viewportShows(pane, "in-5") && pane->model().atPrompt; }));
    // The folder change was seen, with no branch, and the main thread keeps serving the pane.
    EXPECT_TRUE(spinUntil([&] {
        return pane->model().cachedGit && pane->model().cachedGit->first.ends_with("piped");
    }));
    EXPECT_EQ(tab->chrome().titleBar(pane)->branchText(), std::nullopt);
    typeLine(pane, "echo still-$((3+4))");
    EXPECT_TRUE(spinUntil([&] { return viewportShows(pane, "still-7"); }));
    keep(tab.get(), "pane-chrome-fifo-head");
}
