// The size a pane's program sees first: the pane's own, for the first pane of a window whose size
// is not the session's starting 100 by 30 and for a split made in it, not a size it is only
// told about later.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/tabgroup/TabGroupWindow.h"
#include "app/tests/support/PaneScreen.h"
#include "app/tests/support/ScreenPictures.h"
#include "app/tests/support/ShellContext.h"
#include "app/tests/support/ShellWindow.h"
#include "app/tests/support/TestPanes.h"
#include "app/tests/support/TestWorkspace.h"

using OmbryLibrary::LayoutAxis;

using namespace Ombry;
using Ombry::Testing::ShellWindow;
using Ombry::Testing::spinUntil;

namespace {

struct PaneFirstSizeDisplay : ::testing::Test {
    void SetUp() override {
        Testing::qtApp();
        // The pane's shell is a stand-in named bash (so it gets bash's integration) that notes
        // the terminal's size before anything else runs, then becomes the real bash.
        const auto shell = std::filesystem::path(folder.path().toStdString()) / "bash";
        std::ofstream(shell) << "#!/bin/sh\nstty size >> '" << sizesFile()
                             << "'\nexec /usr/bin/bash \"$@\"\n";
        std::filesystem::permissions(shell, std::filesystem::perms::owner_all);
        const std::string homeFolder = home.path().toStdString();
        Ombry::Testing::useLaunchedPanes(Testing::shellContext(homeFolder, shell.string(), true),
                                         Testing::surfaceViews());
    }
    void TearDown() override {
        if (window) window->close();
        Testing::spinFor(std::chrono::milliseconds(50));
    }

    std::string sizesFile() const { return folder.filePath("first-sizes").toStdString(); }
    // The sizes the panes' shells saw first, "rows columns", one per pane started.
    std::vector<std::string> firstSizes() const {
        std::vector<std::string> sizes;
        std::ifstream file(sizesFile());
        for (std::string line; std::getline(file, line);) sizes.push_back(line);
        return sizes;
    }
    static std::string gridOf(PaneView* pane) {
        const auto grid = qobject_cast<TermView::TerminalSurfaceView*>(pane->surface())->grid();
        return std::to_string(grid.rows) + " " + std::to_string(grid.cols);
    }

    QTemporaryDir folder;
    QTemporaryDir home;
    TerminalWindow* window = nullptr;
};

}  // namespace

TEST_F(PaneFirstSizeDisplay, APanesProgramFirstSeesThePanesSize) {
    const QSize size(700, 420);
    PaneLaunchRequest request;
    request.directory = home.path().toStdString();
    TabContentView* tab = TabContentView::open(Ombry::Testing::testTabServices(),
                                               Ombry::Testing::testWorkspace(), request, size);
    window = TerminalWindow::make(tab, size);
    window->makeKeyAndOrderFront();
    PaneView* first = tab->focused();
    ASSERT_TRUE(ShellWindow::waitForPrompt(first));
    const std::string firstGrid = gridOf(first);
    ASSERT_NE(firstGrid, std::to_string(OmbrySession::initialRows) + " " +
                             std::to_string(OmbrySession::initialColumns));
    ASSERT_EQ(firstSizes().size(), 1u);
    EXPECT_EQ(firstSizes()[0], firstGrid);
    const auto reported = Testing::sttySize(first);
    ASSERT_TRUE(reported);
    EXPECT_EQ(std::to_string(reported->first) + " " + std::to_string(reported->second), firstGrid);

    // A split's program starts at the split's size too.
    tab->splitFocusedPane(LayoutAxis::horizontal);
    PaneView* second = tab->focused();
    ASSERT_NE(second, first);
    ASSERT_TRUE(ShellWindow::waitForPrompt(second));
    ASSERT_EQ(firstSizes().size(), 2u);
    EXPECT_EQ(firstSizes()[1], gridOf(second));
    EXPECT_NE(gridOf(second), firstGrid);
    Testing::spinFor(std::chrono::milliseconds(300));
    Testing::keepPicture(Testing::onScreen(window->tabGroup()), "pane-first-size");
}
