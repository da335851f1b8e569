// The Files panel offscreen, with a temporary home, real folders and sftp-server behind its
// model: the header and menus by the kind of folder, the follow toggle and its one-second tick,
// the empty state and the error overlay, the context menu's items and downloads of a mixed
// selection into Downloads, uploads through the chooser and a synthetic drop, a folder dropped
// onto its own listing refused, previews of at most 20 rows, closing that drops the model with
// its preview copies, the Remote menu item, and the saved frame.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QDropEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <filesystem>

#include "OmbryLibrary/tests/files/ServedFiles.h"
#include "TermEngine/engine/TerminalEngine.h"
#include "app/files/FileListView.h"
#include "app/files/FilesPanel.h"
#include "app/files/FilesPreviewWindow.h"
#include "app/files/FilesView.h"
#include "app/files/FilesWindow.h"
#include "app/files/TransfersView.h"
#include "app/pane/PaneView.h"
#include "app/session/OmbrySession.h"
#include "app/tabs/TabContentView.h"
#include "app/tests/files/FilesTestSupport.h"
#include "app/tests/support/ShellContext.h"
#include "app/tests/support/StubPaneSession.h"
#include "app/tests/support/TestPanes.h"
#include "app/tests/support/TestWorkspace.h"
#include "app/window/TerminalWindow.h"
#include "app/window/TerminalWindowPanes.h"
#include "platform/defaults/UserDefaults.h"

namespace Ombry {
namespace {

using namespace Testing;
using namespace std::chrono_literals;
namespace fs = std::filesystem;
using Location = OmbryLibrary::FilesModel::Location;
using OmbryLibrary::FileRow;

// The tests open a FilesPanel offscreen and work it through its menus, keys, drops and timer, then
// check the model, the widgets and the folders on disk. SetUp fills the panel's hooks with a
// focused pane, a connection to the served folder, a defaults file and a Downloads folder, all
// before the first show. Showing the panel makes its model and view and closing the window drops
// them, so view() and model() may be used only in between. Listings and transfers finish through
// the Qt loop, which is why most actions are followed by spinUntil.
QStringList titles(QMenu* menu) {
    QStringList texts;
    // A separator becomes "-", so a comparison also covers where the groups of a menu are divided.
    for (auto* action : menu->actions())
        texts.push_back(action->isSeparator() ? QStringLiteral("-") : action->text());
    return texts;
}

// Runs the first item whose text matches exactly. A missing item records a failure but does not
// stop the calling test, and Qt ignores the trigger of a disabled action, so callers check the
// effect as well.
void trigger(QMenu* menu, const QString& text) {
    for (auto* action : menu->actions())
        if (action->text() == text) return action->trigger();
    ADD_FAILURE() << "no item " << text.toStdString();
}

class FilesPanelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        qtApp();
        // The folder lies beside the served one and not inside it, so downloads, cached copies and
        // the defaults file do not turn up in the remote listings whose rows the tests count. The
        // process id and the served folder's own name keep parallel runs apart.
        root =
            served.folder.path.parent_path() / ("ombry-files-panel-" + std::to_string(::getpid()) +
                                                "-" + served.folder.path.filename().string());
        fs::create_directories(root / "Downloads");
        auto& hooks = panel().hooks();
        // The hook reads the member at each call, so a test moves the focus just by assigning
        // another pane to it.
        hooks.focusedPane = [this] { return focused; };
        // Both settings apply to every model the panel makes, including the fresh one after a
        // reopening: the connection leads to the served folder, and preview copies stay under
        // root.
        hooks.adjustModel = [this](OmbryLibrary::FilesModel::Dependencies& dependencies) {
            dependencies.connect = served.connect();
            dependencies.cacheParent = root;
        };
        // The defaults live in a file of this test's own, so a saved frame outlasts closing the
        // panel within a test but does not reach the next test.
        hooks.defaults = std::make_shared<OmbryDefaults::UserDefaults>(root / "defaults.json");
        hooks.desktop.downloadsFolder = [this] {
            return std::optional((root / "Downloads").string());
        };
    }
    // The order matters. The window closes first, and the loop then runs for 50 ms so that
    // deferred work can finish while the hooks, panes and sessions still exist. The hooks capture
    // the fixture and are cleared next; the panes go before their sessions are terminated, and the
    // folder goes last.
    void TearDown() override {
        if (panel().window()) panel().window()->close();
        spinFor(50ms);
        panel().hooks() = {};
        for (auto* pane : panes) delete pane;
        for (auto& session : sessions) session->terminate();
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
    FilesPanel& panel() { return panel_; }
    FilesView& view() { return *panel().view(); }
    OmbryLibrary::FilesModel& model() { return *panel().model(); }

    // Starts a real bash without shell integration, so the launch folder is what the panel has to
    // go by. The pane is appended to panes, which TearDown deletes, and its session is kept in
    // sessions; callers must not delete the result.
    PaneView* paneIn(const fs::path& folder) {
        auto context = Testing::shellContext(root.string(), "/bin/bash", false);
        PaneLaunchRequest request;
        request.directory = folder.string();
        auto session = OmbrySession::make(request, context);
        session->start([](std::int32_t) {}, [](const PaneHostEvent&) {});
        sessions.push_back(session);
        panes.push_back(new PaneView(session, new QWidget));
        return panes.back();
    }
    // Shows a folder of the served host, as if a tracker had reported it for a remote pane. The
    // launch folder "/" differs from the tracker's path on purpose: the title expected later
    // proves that the tracker's path is the one used. The panel must be open. A failing ASSERT
    // leaves only this helper, so the calling test continues after the recorded failure.
    void showRemote(const std::string& name = "") {
        OmbryLibrary::FilesPane pane;
        pane.launchDirectory = "/";
        pane.remote = OmbryLibrary::SSHTarget::fromPlan(served.plan);
        pane.trackerPath = served.location(name).path;
        model().follow(pane);
        ASSERT_TRUE(spinUntil([&] { return !model().loading(); }, 30s));
        ASSERT_FALSE(model().error()) << *model().error();
    }
    // Shows a local folder given as a pane's launch folder, with the other fields left empty. It
    // does not check for an error, because one test passes a folder that does not exist and reads
    // the error itself.
    void showLocal(const fs::path& folder) {
        model().follow(OmbryLibrary::FilesPane{folder.string(), {}, {}, {}, {}});
        ASSERT_TRUE(spinUntil([&] { return !model().loading(); }, 30s));
    }
    // Looks a row up by its real name, not by the escaped text the list may display, and returns a
    // copy that stays valid when the listing changes. An unknown name records a failure and gives
    // a default row.
    FileRow row(const std::string& name) {
        for (const auto& row : model().rows())
            if (row.name == name) return row;
        ADD_FAILURE() << "no row " << name;
        return {};
    }
    // Sends the viewport a drag enter and then a drop at its centre, as the window system would.
    // sendEvent returns only after the handlers have run, so the mime data on the stack outlives
    // both events. The drop is sent only if the enter was accepted.
    void drop(const QList<QUrl>& urls) {
        QMimeData data;
        data.setUrls(urls);
        auto* viewport = view().list()->viewport();
        const QPoint at = viewport->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &enter);
        ASSERT_TRUE(enter.isAccepted());
        QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &dropped);
        EXPECT_TRUE(dropped.isAccepted());
    }

    OmbryLibrary::Testing::ServedFiles served;
    fs::path root;
    PaneView* focused = nullptr;
    std::vector<PaneView*> panes;
    std::vector<std::shared_ptr<OmbrySession>> sessions;
    // The panel is built from openPanes_, so that member has to be declared first; in the reverse
    // order of destruction the panel then goes before it.
    TerminalWindowPanes openPanes_{Ombry::Testing::testWorkspace()};
    FilesPanel panel_{openPanes_};
};

TEST_F(FilesPanelTest, HeaderAndMenusFollowTheKindOfFolder) {
    // The recorder replaces the desktop's functions until the end of the test body, so no file
    // manager or other application is started. It puts them back before TearDown clears the hooks.
    RecordingDesktop desktop(panel().hooks().desktop);
    OmbryLibrary::Testing::writeFile(root / "local" / "notes.txt", "notes");
    OmbryLibrary::Testing::writeFile(served.path("far.txt"), "far");
    panel().show();
    ASSERT_TRUE(panel().window());
    EXPECT_EQ(panel().window()->windowTitle(), "Files");
    EXPECT_GE(panel().window()->minimumWidth(), 280);
    EXPECT_GE(panel().window()->minimumHeight(), 300);

    // Nothing to browse: the notice in the empty state, the up button disabled.
    EXPECT_FALSE(view().upButton()->isEnabled());
    EXPECT_TRUE(view().emptyState()->isVisibleTo(panel().window()));
    EXPECT_EQ(view().emptyText()->text(), "Open a terminal tab.");
    EXPECT_EQ(titles(view().headerMenu()),
              (QStringList{"Show Hidden Files", "Type cd to This Folder", "Refresh"}));
    // No pane has the focus in this test, so there is nowhere to type the command and the item
    // answers with a beep.
    trigger(view().headerMenu(), "Type cd to This Folder");
    EXPECT_EQ(desktop.beeps, 1);

    panel().model()->follow(OmbryLibrary::FilesPane{(root / "local").string(), {}, {}, {}, {}});
    ASSERT_TRUE(spinUntil([&] { return model().rows().size() == 1; }));
    EXPECT_TRUE(view().upButton()->isEnabled());
    EXPECT_EQ(titles(view().headerMenu()),
              (QStringList{"Show Hidden Files", "Type cd to This Folder", "Refresh",
                           "Show in File Manager"}));
    trigger(view().headerMenu(), "Show in File Manager");
    // The word before the path comes from the recorder and shows that the panel passed the path as
    // a folder, not as a file.
    EXPECT_EQ(desktop.shown, std::vector<std::string>{"folder " + (root / "local").string()});
    std::unique_ptr<QMenu> local(view().contextMenu(row("notes.txt")));
    EXPECT_EQ(titles(local.get()), (QStringList{"Quick Look", "Open", "Insert Path in Terminal",
                                                "Copy Path", "Show in File Manager"}));
    trigger(local.get(), "Copy Path");
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(),
              (root / "local" / "notes.txt").string());
    trigger(local.get(), "Open");
    EXPECT_EQ(desktop.opened, std::vector<std::string>{(root / "local" / "notes.txt").string()});

    showRemote();
    EXPECT_EQ(view().titleField()->text().toStdString(),
              served.plan.label + ":" + served.folder.path.string());
    // The two kinds of folder differ in what they offer: uploading exists only for the remote one,
    // and showing in the file manager only for the local one. The context menus below differ in
    // the same way, with a download in place of the file manager.
    EXPECT_EQ(titles(view().headerMenu()),
              (QStringList{"Upload Files\u2026", "-", "Show Hidden Files", "Type cd to This Folder",
                           "Refresh"}));
    std::unique_ptr<QMenu> remote(view().contextMenu(row("far.txt")));
    EXPECT_EQ(titles(remote.get()), (QStringList{"Quick Look", "Open", "Download to Downloads",
                                                 "Insert Path in Terminal", "Copy Path"}));

    // The Remote menu's item is checked while the panel is visible, and closes it.
    EXPECT_EQ(panel().validate(FilesPanel::toggleAction).checked, true);
    // Performing the action on a visible panel closes it. The window and the model are gone when
    // the call returns, so no loop is run before the checks.
    panel().perform(FilesPanel::toggleAction, 0);
    EXPECT_FALSE(panel().window());
    EXPECT_FALSE(panel().model());
    EXPECT_EQ(panel().validate(FilesPanel::toggleAction).checked, false);
}

TEST_F(FilesPanelTest, FollowToggleAndTheOneSecondTick) {
    fs::create_directories(root / "first");
    fs::create_directories(root / "second");
    focused = paneIn(root / "first");
    panel().show();
    // Opening the panel follows the focused pane at once, without waiting for a first tick.
    EXPECT_EQ(model().location(), Location::local((root / "first").string()));
    ASSERT_TRUE(panel().followTimer());
    EXPECT_EQ(panel().followTimer()->interval(), 1000);
    EXPECT_TRUE(panel().followTimer()->isActive());
    EXPECT_TRUE(view().followToggle()->isChecked());

    focused = paneIn(root / "second");
    // Invoking the timer's signal by name runs the connected code directly, so the test need not
    // wait a real second and the location can be checked on the next line.
    QMetaObject::invokeMethod(panel().followTimer(), "timeout");
    EXPECT_EQ(model().location(), Location::local((root / "second").string()));

    view().followToggle()->click();  // off: the tick changes nothing
    EXPECT_FALSE(model().followPane());
    // paneIn appends, so the front pane is the one started in "first". The focus has moved, but
    // with following off the tick must leave "second" in place.
    focused = panes.front();
    QMetaObject::invokeMethod(panel().followTimer(), "timeout");
    EXPECT_EQ(model().location(), Location::local((root / "second").string()));
    view().followToggle()->click();  // on: the focused pane's folder at once
    EXPECT_EQ(model().location(), Location::local((root / "first").string()));

    // Closing and reopening gives a fresh model.
    model().setShowHidden(true);
    // The timer belongs to one opening and goes with the window. Reopening also resets following
    // and hidden files to their initial values.
    panel().window()->close();
    EXPECT_FALSE(panel().followTimer());
    panel().show();
    EXPECT_TRUE(model().followPane());
    EXPECT_FALSE(model().showHidden());
    EXPECT_TRUE(model().transferItems().empty());
}

TEST_F(FilesPanelTest, EmptyStateAndErrorOverlay) {
    panel().show();
    // A folder that cannot be listed leaves no rows to cover, so the message takes the place of
    // the list in the empty state and the overlay stays hidden.
    showLocal(root / "missing");
    ASSERT_TRUE(model().error());
    EXPECT_TRUE(view().emptyState()->isVisibleTo(panel().window()));
    EXPECT_EQ(view().emptyText()->text().toStdString(), *model().error());
    EXPECT_FALSE(view().errorOverlay()->isVisibleTo(panel().window()));

    OmbryLibrary::Testing::writeFile(served.path("small.txt"), "small");
    OmbryLibrary::Testing::writeFile(served.path("huge.iso"), "");
    // Changing the length gives the file its 300,000,000 bytes without writing them, which is
    // enough because the refusal goes by the size.
    fs::resize_file(served.path("huge.iso"), 300'000'000);
    showRemote();
    view().contextMenu(row("huge.iso"))->actions().at(0)->trigger();  // Quick Look
    ASSERT_TRUE(spinUntil([&] { return model().error().has_value(); }));
    EXPECT_EQ(*model().error(), "huge.iso is too large to preview.");
    // Here the listing itself succeeded and still has rows, so the error goes into the overlay
    // above them and the list stays usable.
    EXPECT_FALSE(view().emptyState()->isVisibleTo(panel().window()));
    EXPECT_TRUE(view().errorOverlay()->isVisibleTo(panel().window()));
    EXPECT_EQ(view().errorOverlay()->text(), "huge.iso is too large to preview.");
    EXPECT_FALSE(panel().previewWindow());
}

TEST_F(FilesPanelTest, DownloadsUploadsAndDrops) {
    OmbryLibrary::Testing::writeFile(served.path("one.txt"), "one");
    OmbryLibrary::Testing::writeFile(served.path("two.txt"), "two");
    OmbryLibrary::Testing::writeFile(served.path("folder/x"), "x");
    OmbryLibrary::Testing::writeFile(served.path("tab\tname"), "control");
    OmbryLibrary::Testing::writeFile(root / "up" / "chosen.txt", "chosen");
    OmbryLibrary::Testing::writeFile(root / "up" / "dropped.txt", "dropped");
    panel().show();
    showRemote();

    // A selected row downloads the whole visible selection; folders and unsafe names skipped.
    model().setSelection(
        {row("one.txt").path, row("two.txt").path, row("folder").path, row("tab\tname").path});
    trigger(view().contextMenu(row("two.txt")), "Download to Downloads");
    // Four rows are selected and two are queued: the folder and the name with a tab are left out.
    // The menu was opened on two.txt, yet one.txt is still the first item.
    ASSERT_EQ(model().transferItems().size(), 2u);
    EXPECT_EQ(model().transferItems()[0].displayName(), "one.txt");
    // An unselected row downloads alone.
    model().setSelection({row("one.txt").path});
    // The selection holds only one.txt, so the menu's row counts and not the selection. The queue
    // grows from two items to three, and two.txt is now in it twice.
    trigger(view().contextMenu(row("two.txt")), "Download to Downloads");
    ASSERT_EQ(model().transferItems().size(), 3u);
    EXPECT_TRUE(view().transfersSection()->isVisibleTo(panel().window()));
    ASSERT_TRUE(spinUntil(
        [&] { return OmbryLibrary::Testing::allFinished(model().transferItems()); }, 60s));
    EXPECT_EQ(OmbryLibrary::Testing::contentsOf(root / "Downloads" / "one.txt"), "one");
    // The first download of two.txt took the plain name, so the second was given a number before
    // the extension and did not overwrite it.
    EXPECT_EQ(OmbryLibrary::Testing::contentsOf(root / "Downloads" / "two 2.txt"), "two");

    // The chooser's files and a drop go to the folder shown when they were made.
    panel().hooks().chooseFiles = [this](QWidget*, const QString& title, const QString& message,
                                         std::function<void(QStringList)> chosen) -> QWidget* {
        EXPECT_EQ(title, "Upload Files\u2026");
        EXPECT_EQ(message.toStdString(),
                  "Upload to " + served.plan.label + ":" + served.folder.path.string());
        chosen({QString::fromStdString((root / "up" / "chosen.txt").string())});
        return nullptr;
    };
    trigger(view().headerMenu(), "Upload Files\u2026");
    // The drop holds a file and a folder, and only the file is queued. With three downloads and
    // the chosen file before it, that makes the five items checked below.
    drop({QUrl::fromLocalFile(QString::fromStdString((root / "up" / "dropped.txt").string())),
          QUrl::fromLocalFile(QString::fromStdString((root / "up").string()))});
    ASSERT_EQ(model().transferItems().size(), 5u);
    // Finished transfers do not yet mean a current listing, so the rows are awaited separately.
    // Six are expected: the four entries served from the start and the two uploads.
    ASSERT_TRUE(spinUntil(
        [&] { return OmbryLibrary::Testing::allFinished(model().transferItems()); }, 60s));
    // The refreshes after the uploads list both files.
    ASSERT_TRUE(spinUntil([&] { return model().visibleRows().size() == 6; }, 60s));
    EXPECT_EQ(OmbryLibrary::Testing::contentsOf(served.path("chosen.txt")), "chosen");
    EXPECT_EQ(OmbryLibrary::Testing::contentsOf(served.path("dropped.txt")), "dropped");

    // "Clear Finished" that removes the last items hides the section.
    view().transfers()->findChild<QPushButton*>("clearFinished")->click();
    // The section is hidden through the event loop some time after the click, so the test waits
    // for it.
    ASSERT_TRUE(
        spinUntil([&] { return !view().transfersSection()->isVisibleTo(panel().window()); }));
}

// A remote name that displays as another is listed with its disguise escaped and is not
// downloaded; the folder's title shows the same escape.
TEST_F(FilesPanelTest, DisguisedRemoteNamesShowEscapedAndAreNotDownloaded) {
    // U+202E makes the text after it display from right to left, so "fdp.exe" would appear as
    // "exe.pdf" and the program would look like a document.
    OmbryLibrary::Testing::writeFile(served.path("invoice\u202Efdp.exe"), "disguised");
    OmbryLibrary::Testing::writeFile(served.path("report.pdf "), "trailing space");
    OmbryLibrary::Testing::writeFile(served.path("plain.txt"), "plain");
    // Writing a file inside it creates the folder, whose name holds U+2066, another invisible
    // direction character.
    OmbryLibrary::Testing::writeFile(served.path("left\u2066sub/x"), "x");
    panel().show();
    showRemote();
    // Finds the item by the row's real path and returns the text of its name column. Without an
    // item it returns an empty string, so the comparison fails instead of a null pointer being
    // read.
    const auto shown = [&](const std::string& name) {
        const auto* item = view().list()->itemOf(row(name).path);
        return item ? item->text(FileListView::nameColumn).toStdString() : std::string();
    };
    // An escaped character is written as its code point in hexadecimal between two special
    // brackets: U+202E here, and U+20 for the space at the end of the next name. An ordinary name
    // stays as it is.
    EXPECT_EQ(shown("invoice\u202Efdp.exe"), "invoice\u27E6U+202E\u27E7fdp.exe");
    EXPECT_EQ(shown("report.pdf "), "report.pdf\u27E6U+20\u27E7");
    EXPECT_EQ(shown("plain.txt"), "plain.txt");

    // Navigation takes the real path. Only the displayed title is escaped, so the folder still
    // opens.
    model().navigate(row("left\u2066sub").path);
    ASSERT_TRUE(spinUntil([&] { return !model().loading() && model().rows().size() == 1; }, 30s));
    EXPECT_EQ(view().titleField()->text().toStdString(),
              served.plan.label + ":" + served.folder.path.string() + "/left\u27E6U+2066\u27E7sub");
    model().navigate(served.folder.path.string());
    ASSERT_TRUE(spinUntil([&] { return !model().loading() && model().rows().size() == 4; }, 30s));

    // All three rows are passed to the model directly, so the refusal is shown to be the model's
    // and not just a matter of the menu. Only the plain name reaches the queue.
    model().download({row("invoice\u202Efdp.exe"), row("report.pdf "), row("plain.txt")},
                     (root / "Downloads").string());
    ASSERT_EQ(model().transferItems().size(), 1u);
    EXPECT_EQ(model().transferItems()[0].displayName(), "plain.txt");
}

TEST_F(FilesPanelTest, AChooserResultAfterReopeningIsIgnored) {
    OmbryLibrary::Testing::writeFile(root / "up" / "late.txt", "late");
    std::function<void(QStringList)> answer;
    int opened = 0;
    // The chooser keeps the callback instead of calling it, as a dialog that stays open would, so
    // the test can answer after the panel has been closed and opened again.
    panel().hooks().chooseFiles = [&](QWidget*, const QString&, const QString&,
                                      std::function<void(QStringList)> chosen) -> QWidget* {
        ++opened;
        answer = std::move(chosen);
        return nullptr;
    };
    panel().show();
    panel().chooseUpload();  // nothing shown: only a remote folder takes uploads
    EXPECT_EQ(opened, 0);
    showRemote();
    panel().chooseUpload();
    // The test has to stop here if no chooser was opened, because calling an empty std::function
    // throws.
    ASSERT_EQ(opened, 1);
    // A weak pointer lets the test look at the earlier model later without being what keeps it
    // alive.
    const std::weak_ptr<OmbryLibrary::FilesModel> first = panel().model();
    panel().window()->close();
    panel().show();
    // The answer arrives while a new model is in place. It must reach neither that model nor the
    // earlier one, since the folder it was meant for is no longer shown.
    answer({QString::fromStdString((root / "up" / "late.txt").string())});
    EXPECT_TRUE(model().transferItems().empty());
    // The earlier opening's model is still held by its closing view, and queued nothing either.
    const auto earlier = first.lock();
    ASSERT_TRUE(earlier);
    EXPECT_TRUE(earlier->transferItems().empty());
}

TEST_F(FilesPanelTest, AFolderDroppedOntoItsOwnListingIsRefused) {
    OmbryLibrary::Testing::writeFile(root / "project" / "src" / "main.c", "int main;");
    OmbryLibrary::Testing::writeFile(root / "elsewhere" / "main.c", "other");
    panel().show();
    showLocal(root / "project" / "src");
    // The listing shows project/src, so copying project there would put the folder inside its own
    // subfolder. The second item of the same drop is harmless and must still be copied.
    drop({QUrl::fromLocalFile(QString::fromStdString((root / "project").string())),
          QUrl::fromLocalFile(QString::fromStdString((root / "elsewhere" / "main.c").string()))});
    // Two rows mean that the refusal stopped only the folder: main.c was there before, and the
    // dropped file of the same name arrives as "main 2.c".
    ASSERT_TRUE(spinUntil([&] { return !model().loading() && model().rows().size() == 2; }));
    ASSERT_TRUE(model().error());
    EXPECT_EQ(*model().error(), "project cannot be copied into itself or one of its own folders.");
    EXPECT_TRUE(view().errorOverlay()->isVisibleTo(panel().window()));
    EXPECT_FALSE(fs::exists(root / "project" / "src" / "project"));
    // The existing file keeps its contents, because the name clash is settled by renaming the
    // newcomer.
    EXPECT_EQ(OmbryLibrary::Testing::contentsOf(root / "project" / "src" / "main.c"), "int main;");
    EXPECT_EQ(OmbryLibrary::Testing::contentsOf(root / "project" / "src" / "main 2.c"), "other");
}

TEST_F(FilesPanelTest, PreviewsAtMostTwentyRowsAndClosingRemovesTheCopies) {
    for (int index = 0; index < 25; ++index)
        OmbryLibrary::Testing::writeFile(served.path("file" + std::to_string(index) + ".txt"),
                                         "text " + std::to_string(index));
    panel().show();
    showRemote();
    std::set<std::string> all;
    for (const auto& row : model().rows()) all.insert(row.path);
    // All 25 rows are selected, five more than a preview takes.
    model().setSelection(all);
    view().list()->setFocus();
    // Space in the list opens the preview. The window appears only after the remote files have
    // been copied, hence the long wait.
    QTest::keyClick(view().list(), Qt::Key_Space);
    ASSERT_TRUE(spinUntil([&] { return panel().previewWindow() != nullptr; }, 60s));
    auto* preview = panel().previewWindow();
    ASSERT_EQ(preview->items().size(), 20u);
    EXPECT_EQ(preview->shown(), FilesPreviewWindow::Shown::text);
    // The copies carry a prefix before the original name, so only the end of the name is compared.
    // The first listed file is also the first item of the preview.
    EXPECT_TRUE(fs::path(preview->items()[0]).filename().string().ends_with("-file0.txt"));
    QTest::keyClick(preview, Qt::Key_Right);
    EXPECT_EQ(preview->current(), 1u);

    // The path is copied out now, because closing the panel drops the model that knows it.
    const auto cache = *model().cacheDirectory();
    EXPECT_TRUE(fs::exists(preview->items()[0]));
    panel().window()->close();
    // The copies are removed during the close itself; the loop is not run before this check.
    EXPECT_FALSE(fs::exists(cache));
    EXPECT_FALSE(panel().model());
}

// What a drag out of the list carries: local rows as their files; a remote file as a copy made
// when the drop target reads the data; nothing for a remote folder or a file over the limit.
TEST_F(FilesPanelTest, DraggedRowsCarryFiles) {
    OmbryLibrary::Testing::writeFile(served.path("far.txt"), "far");
    OmbryLibrary::Testing::writeFile(served.path("folder/x"), "x");
    OmbryLibrary::Testing::writeFile(served.path("huge.iso"), "");
    fs::resize_file(served.path("huge.iso"), 300'000'000);
    OmbryLibrary::Testing::writeFile(root / "local" / "near.txt", "near");
    panel().show();
    auto* list = view().list();
    // Asks the list's model for the data of one row, which is what a drag does, so no real drag
    // and drop loop has to run.
    const auto mimeOf = [&](const std::string& path) {
        return std::unique_ptr<QMimeData>(list->model()->mimeData(
            {list->indexFromItem(list->itemOf(path), FileListView::nameColumn)}));
    };

    showLocal(root / "local");
    const auto local = mimeOf((root / "local" / "near.txt").string());
    ASSERT_TRUE(local);
    // A local row carries the address of the file itself, with no copy involved.
    EXPECT_EQ(local->urls(), QList<QUrl>{QUrl::fromLocalFile(
                                 QString::fromStdString((root / "local" / "near.txt").string()))});

    showRemote();
    // A folder is held back twice: its row cannot start a drag, and the model returns no data even
    // when asked directly.
    EXPECT_FALSE(list->itemOf(served.path("folder"))->flags() & Qt::ItemIsDragEnabled);
    EXPECT_FALSE(mimeOf(served.path("folder")));
    const auto far = mimeOf(served.path("far.txt"));
    ASSERT_TRUE(far);
    // The data announces that it has files, which lets a drop target accept it, without fetching
    // anything yet.
    EXPECT_TRUE(far->hasUrls());
    EXPECT_TRUE(fs::is_empty(*model().cacheDirectory()));  // nothing copied before it is read
    // This read is what makes the copy. The list is kept in a variable so that the checks below
    // use the result of the same read.
    const auto urls = far->urls();
    ASSERT_EQ(urls.size(), 1);
    EXPECT_EQ(OmbryLibrary::Testing::contentsOf(urls[0].toLocalFile().toStdString()), "far");
    EXPECT_EQ(fs::path(urls[0].toLocalFile().toStdString()).parent_path(),
              *model().cacheDirectory());

    // The size limit also acts on reading: the data object exists, but its list of files comes
    // back empty and the model reports the reason.
    const auto huge = mimeOf(served.path("huge.iso"));
    ASSERT_TRUE(huge);
    EXPECT_TRUE(huge->urls().isEmpty());
    EXPECT_EQ(model().error(), "huge.iso is too large to preview.");
}

TEST_F(FilesPanelTest, TheFirstOpeningPlacesThePanelBesideTheTerminalWindow) {
    panel().hooks().focusedPane = {};  // the application's own terminal windows
    // Panes opened from here on get stub sessions, so the terminal window needs no real shell.
    Ombry::Testing::useSessionPanes(
        [](const PaneLaunchRequest&) { return std::make_shared<StubPaneSession>(); });
    auto* tab = TabContentView::open(Ombry::Testing::testTabServices(),
                                     Ombry::Testing::testWorkspace(), {}, {640, 400});
    auto* terminal = TerminalWindow::make(tab, QSize(640, 400));
    terminal->makeKeyAndOrderFront();
    ASSERT_TRUE(spinUntil([&] { return tab->window()->isVisible(); }));
    EXPECT_EQ(panel().currentTerminalWindow(), terminal);
    EXPECT_EQ(panel().focusedPane(), tab->focused());

    panel().show();
    const QRect frame = tab->window()->frameGeometry();
    // Beside the terminal window, moved in as far as the screen needs to hold it whole.
    const QRect room = panel().window()->screen()->availableGeometry();
    const QSize size = panel().window()->size();
    // The wished place is to the right of the terminal window, level with its top. Each axis is
    // then limited by itself: with a wished x of 1500 and a largest fitting x of 1200 the panel
    // goes to 1200, while a y that fits stays unchanged.
    const QPoint beside(frame.x() + frame.width() + FilesPanel::placementGap, frame.y());
    EXPECT_EQ(
        panel().window()->pos(),
        QPoint(std::min(beside.x(), room.right() - FilesPanel::frameAllowance - size.width()),
               std::min(beside.y(), room.bottom() - FilesPanel::frameAllowance - size.height())));
    EXPECT_TRUE(room.contains(QRect(panel().window()->pos(), size)));
    // Both windows are closed here, and the loop runs briefly so that their deferred clean-up
    // happens before the fixture is taken down.
    panel().window()->close();
    terminal->close();
    spinFor(50ms);
}

TEST_F(FilesPanelTest, TheFrameIsSavedAndRestored) {
    panel().show();
    EXPECT_EQ(panel().window()->pos(), QPoint(0, 0));  // no saved frame, no terminal window
    // The position is changed while the panel is open, and the new window made by the next show
    // has to start there.
    panel().window()->move(120, 40);
    panel().window()->close();
    panel().show();
    EXPECT_EQ(panel().window()->pos(), QPoint(120, 40));
    // Showing again while open only orders it front.
    auto* window = panel().window();
    // Holding the model keeps its address from being reused, so the equality below really means
    // that showing again kept the same model.
    const auto model = panel().model();
    panel().show();
    EXPECT_EQ(panel().window(), window);
    EXPECT_EQ(panel().model(), model);
}

}  // namespace
}  // namespace Ombry
