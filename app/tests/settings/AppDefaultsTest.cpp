#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "app/profile/AppDefaults.h"
#include "app/tests/support/BashPane.h"
#include "app/tests/support/QtApp.h"
#include "app/tests/support/TestWorkspace.h"
#include "app/window/TerminalWindow.h"

namespace fs = std::filesystem;
using Ombry::AppDefaults;

TEST(AppDefaultsTest, ConfigurationFolderChecks) {
    std::string pattern = (fs::temp_directory_path() / "ombry-config-XXXXXX").string();
    const fs::path folder = ::mkdtemp(pattern.data());
    struct Case {
        const char* what;
        mode_t mode;
        bool problem;
    };
    const Case cases[] = {
        {"private", 0700, false},
        {"group-writable", 0770, true},
        {"world-writable", 0777, true},
        {"not enterable", 0600, true},
        {"readable by others, writable by the owner only", 0755, false},
    };
    for (const auto& c : cases) {
        ::chmod(folder.c_str(), c.mode);
        auto problem = AppDefaults::checkFolder(folder.string());
        EXPECT_EQ(problem.has_value(), c.problem) << c.what;
        if (problem) {
            EXPECT_NE(problem->find(folder.string()), std::string::npos) << c.what;
        }
    }
    ::chmod(folder.c_str(), 0700);
    EXPECT_FALSE(AppDefaults::checkFolder((folder / "missing").string()));
    auto file = folder / "file";
    std::ofstream(file) << "x";
    EXPECT_TRUE(AppDefaults::checkFolder(file.string()));
    fs::remove_all(folder);
}

TEST(AppDefaultsTest, AProblemIsShownOnTheWindowWhichStillWorks) {
    Ombry::Testing::qtApp();
    Ombry::Testing::useBashPanes();
    auto* tab = Ombry::TabContentView::makeWithFirstPane(
        Ombry::Testing::testTabServices(), Ombry::Testing::testWorkspace(), {}, {640, 400});
    auto* window = Ombry::TerminalWindow::make(tab);
    window->makeKeyAndOrderFront();
    window->showSheetMessage("The configuration folder “/x” cannot be read.");
    ASSERT_NE(window->attachedSheet(), nullptr);
    EXPECT_TRUE(window->attachedSheet()->isVisible());
    // The pane behind the sheet runs its shell.
    auto& session = Ombry::Testing::bashOf(tab->focused());
    EXPECT_TRUE(Ombry::Testing::spinUntil(
        [&] { return session.output().find("$ ") != std::string::npos; }));
    window->close();
}
