// The Files panel beside a real bash pane under X: "Type cd to This Folder" types a quoted cd at
// the prompt (never expanded, never run until Return) and beeps while a command runs; "Insert
// Path in Terminal" pastes the quoted path; the panel and the preview window are kept as
// pictures.
#include <gtest/gtest.h>

#include <QMenu>
#include <QPainter>
#include <QTest>
#include <filesystem>

#include "OmbryLibrary/sftp/RemoteQuote.h"
#include "OmbryLibrary/tests/support/TemporaryFolder.h"
#include "app/files/FileListView.h"
#include "app/files/FilesDesktop.h"
#include "app/files/FilesPanel.h"
#include "app/files/FilesPreviewWindow.h"
#include "app/files/FilesView.h"
#include "app/files/FilesWindow.h"
#include "app/tests/support/IntegratedBashTab.h"
#include "app/tests/support/PaneScreen.h"
#include "app/tests/support/ScreenPictures.h"
#include "app/tests/support/TestWorkspace.h"
#include "app/window/TerminalWindowPanes.h"
#include "platform/defaults/UserDefaults.h"

namespace Ombry {
namespace {

using namespace Testing;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Records the kinds of input the pane's expander is given.
class RecordingExpander final : public TypedTextExpander {
  public:
    std::optional<TypedExpansion> handle(const TypedInput& input) override {
        kinds.push_back(input.kind);
        return std::nullopt;
    }
    std::vector<TypedInput::Kind> kinds;
};

void trigger(QMenu* menu, const QString& text) {
    for (auto* action : menu->actions())
        if (action->text() == text) return action->trigger();
    ADD_FAILURE() << "no item " << text.toStdString();
}

TEST(FilesPanelDisplayTest, TypesCDAndPathsAtABashPromptAndShowsThePanel) {
    IntegratedBashTab tab;
    ASSERT_TRUE(tab.ready());
    OmbryLibrary::Testing::TemporaryFolder scratch("ombry-files-display");
    const fs::path home = tab.home.path().toStdString();
    const fs::path quoted = home / "it's here";
    OmbryLibrary::Testing::writeFile(quoted / "notes.txt", "notes\n");
    OmbryLibrary::Testing::writeFile(home / "README", "read me\n");
    QImage picture(240, 160, QImage::Format_RGB32);
    picture.fill(QColor(40, 90, 160));
    QPainter(&picture).fillRect(40, 40, 160, 80, QColor(240, 200, 60));
    picture.save(QString::fromStdString((home / "picture.png").string()));

    auto expander = std::make_shared<RecordingExpander>();
    tab.pane->setExpander(expander);
    int beeps = 0;
    TerminalWindowPanes openPanes{Ombry::Testing::testWorkspace()};
    FilesPanel panel{openPanes};
    panel.hooks().desktop.beep = [&] { ++beeps; };
    panel.hooks().focusedPane = [&] { return tab.pane; };
    panel.hooks().adjustModel = [&](OmbryLibrary::FilesModel::Dependencies& dependencies) {
        dependencies.cacheParent = scratch.path;
    };
    panel.hooks().defaults =
        std::make_shared<OmbryDefaults::UserDefaults>(scratch.path / "defaults.json");

    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.window()));
    auto& model = *panel.model();
    ASSERT_TRUE(spinUntil([&] { return model.rows().size() == 3 && !model.loading(); }, 30s));

    // A folder with a quote: typed quoted, waiting for Return, and then run by the shell.
    model.navigate(quoted.string());
    ASSERT_TRUE(spinUntil([&] { return !model.loading(); }, 30s));
    expander->kinds.clear();
    trigger(panel.view()->headerMenu(), "Type cd to This Folder");
    const std::string command = "cd -- '" + home.string() + "/it'\\''s here'";
    ASSERT_TRUE(spinUntil([&] { return viewportShows(tab.pane, command); }, 30s))
        << viewportOf(tab.pane);
    // The expander was told of other input before the text arrived, and saw no typed text.
    ASSERT_FALSE(expander->kinds.empty());
    for (const auto kind : expander->kinds) EXPECT_EQ(kind, TypedInput::Kind::other);
    EXPECT_EQ(beeps, 0);
    sessionOf(tab.pane).sendText("\r");
    ASSERT_TRUE(spinUntil(
        [&] { return sessionOf(tab.pane).history().currentDirectory() == quoted.string(); }, 30s));
    ASSERT_TRUE(spinUntil([&] { return tab.pane->model().atPrompt; }, 30s));

    // The path of a row, pasted quoted at the prompt.
    trigger(panel.view()->contextMenu(model.rows().at(0)), "Insert Path in Terminal");
    const std::string path =
        OmbryLibrary::RemoteQuote::singleQuoted((quoted / "notes.txt").string());
    ASSERT_TRUE(spinUntil([&] { return viewportShows(tab.pane, "# " + path); }, 30s))
        << viewportOf(tab.pane);
    sessionOf(tab.pane).sendText("\x15");  // the line is emptied again

    // While a command runs nothing is typed, and the beep sounds.
    sessionOf(tab.pane).sendText("sleep 3\r");
    ASSERT_TRUE(spinUntil([&] { return !tab.pane->model().atPrompt; }, 30s));
    trigger(panel.view()->headerMenu(), "Type cd to This Folder");
    EXPECT_EQ(beeps, 1);
    ASSERT_TRUE(spinUntil([&] { return tab.pane->model().atPrompt; }, 30s));

    // The panel at home with its transfers hidden, and the preview of a picture.
    model.navigate(home.string());
    ASSERT_TRUE(spinUntil([&] { return !model.loading() && model.rows().size() == 3; }, 30s));
    model.setSelection({(home / "picture.png").string()});
    // Beside the tab's window, which is no terminal window the panel could place itself by.
    panel.window()->move(tab.tab->window()->frameGeometry().right() + 20, 0);
    panel.window()->raise();
    spinFor(300ms);
    keepPicture(onScreen(panel.window()), "files-panel");
    panel.quickLook(panel.view()->selectedRows());
    ASSERT_TRUE(spinUntil([&] { return panel.previewWindow() != nullptr; }, 30s));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.previewWindow()));
    EXPECT_EQ(panel.previewWindow()->shown(), FilesPreviewWindow::Shown::image);
    spinFor(300ms);
    const QImage shown = onScreen(panel.previewWindow());
    keepPicture(shown, "files-preview");
    // The picture is shown at its own size, its yellow square in the middle of the window.
    EXPECT_EQ(shown.pixelColor(shown.width() / 2, shown.height() / 2), QColor(240, 200, 60));
    EXPECT_EQ(shown.pixelColor(shown.width() / 2 - 100, shown.height() / 2), QColor(40, 90, 160));

    panel.window()->close();
    spinFor(50ms);
    panel.hooks() = {};
}

}  // namespace
}  // namespace Ombry
