// "Edit Actions…" when the template cannot be written: the alert the target was made with says
// so, and no file appears.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "OmbryLibrary/tests/support/TemporaryFolder.h"
#include "app/settings/AppActions.h"
#include "app/tests/support/QtApp.h"

using namespace Ombry;

namespace {

struct ShownAlert {
    QString message, information;
};

TEST(AppActions, ATemplateThatCannotBeWrittenAlertsThroughTheTargetsAlert) {
    Ombry::Testing::qtApp();
    const OmbryLibrary::Testing::TemporaryFolder folder("app-actions");
    // A plain file where the settings folder should be: nothing can be created inside it.
    const auto blocker = folder.path / "not-a-folder";
    std::ofstream(blocker) << "x";
    const OmbryLibrary::UserActionsFile file(blocker / OmbryLibrary::UserActionsFile::fileName);
    std::vector<ShownAlert> shown;
    const auto actions =
        AppActions::menuActions(file, [&shown](const QString& message, const QString& information) {
            shown.push_back({message, information});
        });
    ASSERT_TRUE(actions.contains("editActions:"));
    actions.at("editActions:")(0);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown.front().message, "actions.toml could not be created");
    EXPECT_FALSE(shown.front().information.isEmpty());
    EXPECT_FALSE(std::filesystem::exists(file.url()));
}

}  // namespace
