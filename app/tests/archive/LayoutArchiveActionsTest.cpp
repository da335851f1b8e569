// The layout archive actions on tabs of stub panes: the pane limits refuse before any sheet, the
// tab sheet names its pane count, and a window that is not grouped archives as one tab.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <sys/mount.h>

#include <cerrno>
#include <filesystem>

#include "OmbryLibrary/archive/ArchivedWindowLayout.h"
#include "OmbryLibrary/archive/SessionArchiveStore.h"
#include "VarekSecurity/keychain/KeychainError.h"
#include "app/archive/ArchiveSheets.h"
#include "app/archive/SessionArchiveActions.h"
#include "app/archive/SessionArchiveMenuActions.h"
#include "app/pane/PaneView.h"
#include "app/tabs/TabContentView.h"
#include "app/tests/support/QtApp.h"
#include "app/tests/support/RecordingWindowRegistry.h"
#include "app/tests/support/StubPaneSession.h"
#include "app/tests/support/TestPanes.h"
#include "app/tests/support/TestWorkspace.h"
#include "app/window/TerminalWindow.h"
#include "common/testing/SmallFileSystem.h"
#include "platform/keychain/testing/TestKeyring.h"

using namespace Ombry;
using Ombry::Testing::spinUntil;
using Ombry::Testing::StubPaneSession;

namespace {

struct StubWindow {
    explicit StubWindow(std::size_t panes)
        : previousSpawner(Ombry::Testing::testTabServices().paneSpawner()),
          previousViews(Ombry::Testing::testTabServices().viewMaker()) {
        Ombry::Testing::qtApp();
        Ombry::Testing::useSessionPanes(
            [](const PaneLaunchRequest&) { return std::make_shared<StubPaneSession>(); });
        tab =
            TabContentView::open(Ombry::Testing::testTabServices(), Ombry::Testing::testWorkspace(),
                                 PaneLaunchRequest{}, {1200, 900});
        const std::vector<TermMux::PaneSpawnSpec> specs(panes);
        const auto leaves = tab->restoreLayout(*TabContentView::Model::SpawnShape::evenChain(
            specs, OmbryLibrary::LayoutAxis::horizontal));
        tab->focus(leaves.front(), true);
        window = TerminalWindow::make(tab, {1200, 900});
        windows.menuActions = {&archiveMenu};
        windows.addWindow(window);
        window->makeKeyAndOrderFront();
    }
    // Takes down the window with every tab added to it, however the test ended: a window left
    // open keeps its stub panes in the application's window list for the tests that follow.
    ~StubWindow() {
        if (sheet) sheet->reject();
        for (const auto& other : others)
            if (other) other->close();
        window->close();
        Ombry::Testing::spinFor(std::chrono::milliseconds(20));
        Ombry::Testing::testTabServices().setPaneMaking(previousSpawner, previousViews);
    }
    // Adds a window of one stub pane as a tab above this one.
    TerminalWindow* addTab() {
        auto* other = TerminalWindow::make(
            TabContentView::open(Ombry::Testing::testTabServices(), Ombry::Testing::testWorkspace(),
                                 PaneLaunchRequest{}, {400, 300}),
            {400, 300});
        window->addTabbedWindow(other, TabbedWindow::Order::above);
        others.emplace_back(other);
        return other;
    }
    std::shared_ptr<TermMux::PaneSpawner> previousSpawner;
    TabServices::ViewMaker previousViews;
    // Keeps every sheet the archive actions show.
    SessionArchiveActions::ArchivePrompts keepingSheets() {
        SessionArchiveActions::ArchivePrompts prompts;
        prompts.sheetShown = [this](QMessageBox& shown) { sheet = &shown; };
        return prompts;
    }
    // Keeps the window and hands it the archive actions, as the application's delegate does.
    SessionArchiveMenuActions archiveMenu{keepingSheets()};
    Ombry::Testing::RecordingWindowRegistry windows;
    TabContentView* tab = nullptr;
    TerminalWindow* window = nullptr;
    std::vector<QPointer<TerminalWindow>> others;
    QPointer<QMessageBox> sheet;
};

}  // namespace

TEST(TabLayoutArchive, SixteenPanesOpenTheSheetSeventeenAreRefused) {
    StubWindow sixteen(16);
    ASSERT_EQ(sixteen.tab->panes().size(), 16u);
    sixteen.window->perform("saveTabLayoutArchive:", 0);
    ASSERT_TRUE(sixteen.sheet);
    EXPECT_EQ(sixteen.sheet->text(), QStringLiteral("Archive Tab Layout"));
    EXPECT_EQ(sixteen.sheet->informativeText(),
              QStringLiteral("Save the geometry of 16 panes. Opening this archive creates a new "
                             "window with fresh local shells."));
    auto* name = sixteen.sheet->findChild<QLineEdit*>();
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->text(), QStringLiteral("Tab Layout"));
    EXPECT_EQ(name->accessibleName(), QStringLiteral("Archive name"));
}

TEST(TabLayoutArchive, SeventeenPanesAreRefusedWithoutASheet) {
    StubWindow seventeen(17);
    ASSERT_EQ(seventeen.tab->panes().size(), 17u);
    seventeen.window->perform("saveTabLayoutArchive:", 0);
    EXPECT_FALSE(seventeen.sheet);
    EXPECT_EQ(seventeen.tab->focused()->toastText(),
              QStringLiteral("Choose a tab with up to 16 panes."));
    // The reviewed-output archives refuse the same tab for their geometry; the window layout of
    // a single tab of 17 panes names the three window limits.
    seventeen.window->perform("saveWindowLayoutArchive:", 0);
    EXPECT_FALSE(seventeen.sheet);
    EXPECT_EQ(seventeen.tab->focused()->toastText(),
              QStringLiteral("Choose a window with at most 12 tabs, 16 panes per tab and 64 "
                             "panes total."));
}

TEST(TabLayoutArchive, OnePaneStillSaysPanes) {
    StubWindow one(1);
    one.window->perform("saveTabLayoutArchive:", 0);
    ASSERT_TRUE(one.sheet);
    EXPECT_TRUE(
        one.sheet->informativeText().startsWith(QStringLiteral("Save the geometry of 1 panes.")));
}

TEST(WindowLayoutArchive, AWindowWithoutOtherTabsIsOneSelectedTab) {
    StubWindow alone(3);
    alone.window->perform("saveWindowLayoutArchive:", 0);
    ASSERT_TRUE(alone.sheet);
    EXPECT_EQ(alone.sheet->text(), QStringLiteral("Archive Window Layout"));
    EXPECT_EQ(alone.sheet->findChild<QLineEdit*>()->text(), QStringLiteral("Window Layout"));
    // A second sheet is not stacked on the first.
    QPointer<QMessageBox> first = alone.sheet;
    alone.window->perform("saveTabLayoutArchive:", 0);
    EXPECT_EQ(alone.sheet, first);
}

TEST(WindowLayoutArchive, ThirteenTabsCannotBeArchived) {
    StubWindow first(1);
    TerminalWindow* last = nullptr;
    for (int i = 1; i < 13; ++i) last = first.addTab();
    ASSERT_EQ(first.window->tabbedWindows().size(), 13);
    first.window->perform("saveWindowLayoutArchive:", 0);
    EXPECT_FALSE(first.sheet);
    EXPECT_EQ(first.tab->focused()->toastText(), QStringLiteral("This window cannot be archived."));
    // Twelve tabs are within the limit.
    last->close();
    ASSERT_EQ(first.window->tabbedWindows().size(), 12);
    first.window->perform("saveWindowLayoutArchive:", 0);
    EXPECT_TRUE(first.sheet);
}

// A store failure of the file system is told with the fixed sentence and, under it, the archives'
// folder and the system's words for the cause.
TEST(ArchiveFailureAlert, AFullDiskNamesTheFolderAndTheCause) {
    StubWindow stub(1);
    SessionArchiveActions::ArchivePrompts prompts;
    std::vector<std::pair<QString, QString>> alerts;
    prompts.alert = [&](QWidget*, const QString& message, const QString& informative) {
        alerts.emplace_back(message, informative);
    };
    ArchiveSheets::alertFailure(
        stub.window, std::make_exception_ptr(OmbryLibrary::SessionArchiveStore::Failure::io(ENOSPC)),
        prompts);
    ArchiveSheets::alertFailure(
        stub.window,
        std::make_exception_ptr(OmbryLibrary::SessionArchiveStore::Failure(
            OmbryLibrary::SessionArchiveStoreFailureCase::busy)),
        prompts);
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_EQ(alerts[0].first, QStringLiteral("Archive storage I/O failed (errno 28)."));
    EXPECT_EQ(alerts[0].second,
              QStringLiteral("In \u201C") +
                  QString::fromStdString(
                      SessionArchiveActions::Location::currentDirectory().string()) +
                  QStringLiteral("\u201D: No space left on device."));
    EXPECT_TRUE(alerts[0].second.contains(QStringLiteral("/Session Archives")));
    EXPECT_EQ(alerts[1].second, QString());
}

namespace {
constexpr const char* fullDataChild = "OMBRY_ARCHIVE_FULL_DATA_CHILD";
}

// The keyring, whose files sit in the data folder as the archives do, refusing the archive key is
// told with a sentence; under it the full disk of the archives' folder, or with room the keyring's
// words for what it answered.
TEST(ArchiveFailureAlert, InChildAKeyringRefusalOnAFullDiskNamesTheFolderAndTheCause) {
    if (OmbryKeychain::Testing::childSetting(fullDataChild).empty())
        GTEST_SKIP() << "runs as a child of AKeyringRefusalOnAFullDiskNamesTheFolderAndTheCause";
    // The program's own data folder, its archives' folder on a small file system (entered
    // before the application starts its threads).
    Ombry::Testing::isolateConfiguration();
    const auto folder = SessionArchiveActions::Location::currentDirectory();
    ASSERT_EQ(OmbryCommon::Testing::enterSmallFileSystem(folder, 256 * 1024), "");
    StubWindow stub(1);
    ASSERT_EQ(SessionArchiveActions::Location::currentDirectory(), folder);
    SessionArchiveActions::ArchivePrompts prompts;
    std::vector<std::pair<QString, QString>> alerts;
    prompts.alert = [&](QWidget*, const QString& message, const QString& informative) {
        alerts.emplace_back(message, informative);
    };
    const auto refused = std::make_exception_ptr(VarekSecurity::KeychainError::unexpected(-25291));
    ArchiveSheets::alertFailure(stub.window, refused, prompts);
    OmbryCommon::Testing::fillUp(folder / "filler");
    ArchiveSheets::alertFailure(stub.window, refused, prompts);
    ::umount2(folder.c_str(), MNT_DETACH);  // so that the program's folder can be removed
    ASSERT_EQ(alerts.size(), 2u);
    const QString sentence = QString::fromUtf8(SessionArchiveActions::Texts::keyringRefused);
    EXPECT_EQ(alerts[0].first, sentence);
    EXPECT_EQ(alerts[0].second, QStringLiteral("The keyring (the Secret Service on the session bus) "
                                               "could not be reached or refused the request."))
        << alerts[0].second.toStdString();
    EXPECT_EQ(alerts[1].first, sentence);
    EXPECT_EQ(alerts[1].second, QStringLiteral("In \u201C") + QString::fromStdString(folder.string()) +
                                    QStringLiteral("\u201D: No space left on device."))
        << alerts[1].second.toStdString();
}

TEST(ArchiveFailureAlert, AKeyringRefusalOnAFullDiskNamesTheFolderAndTheCause) {
    const auto run = OmbryKeychain::Testing::runSelf(
        "ArchiveFailureAlert.InChildAKeyringRefusalOnAFullDiskNamesTheFolderAndTheCause",
        {{fullDataChild, "1"}}, false);
    if (run.output.find("no user namespace") != std::string::npos ||
        run.output.find("no tmpfs") != std::string::npos)
        GTEST_SKIP() << "this system allows no user namespaces: " << run.output;
    EXPECT_EQ(run.exitStatus, 0) << run.output << run.errors;
    EXPECT_NE(run.output.find("[  PASSED  ] 1 test"), std::string::npos) << run.output;
}
