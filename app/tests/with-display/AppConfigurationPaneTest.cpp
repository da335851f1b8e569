#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <cstdlib>
#include <regex>

#include "TermEngine/engine/TerminalEngine.h"
#include "TermView/view/TerminalSurfaceView.h"
#include "app/entry/AppDelegate.h"
#include "app/session/OmbrySession.h"
#include "app/settings/AppConfiguration.h"
#include "app/tabs/TabContentView.h"
#include "app/tabs/TerminalPaneFactory.h"
#include "app/tests/support/PaneScreen.h"
#include "app/tests/support/QtApp.h"
#include "app/tests/support/SettingsFolder.h"
#include "app/tests/support/TestWorkspace.h"
#include "app/tests/support/TestWorkspaceServices.h"
#include "app/window/TerminalWindow.h"

using namespace Ombry;
using Ombry::Testing::changedSize;
using Ombry::Testing::screenOf;
using Ombry::Testing::spinUntil;
using Ombry::Testing::sttySize;

namespace {

OmbrySession& sessionOf(PaneView* pane) {
    return dynamic_cast<OmbrySession&>(pane->session());
}
TermView::TerminalSurfaceView* surfaceOf(PaneView* pane) {
    return qobject_cast<TermView::TerminalSurfaceView*>(pane->surface());
}

}  // namespace

// Saving ombry.toml the three ways editors save reaches a real shell's terminal size.
TEST(AppConfigurationPaneTest, FontSizeFromTheFileReachesTheShell) {
    Ombry::Testing::qtApp();
    installTerminalPaneFactory(Ombry::Testing::testTabServices());
    Ombry::Testing::SettingsFolder settings;
    settings.write("[terminal]\nbidi = true\n");
    auto configuration = settings.configuration();
    configuration->start();

    AppDelegate delegate{Ombry::Testing::testWorkspaceServices()};
    delegate.applicationDidFinishLaunching();
    ASSERT_EQ(delegate.windows().size(), 1u);
    TerminalWindow* window = delegate.windows().front();
    PaneView* pane = window->content()->focused();
    ASSERT_TRUE(
        spinUntil([&] { return screenOf(pane).find_first_not_of(" \n") != std::string::npos; }));
    auto size = sttySize(pane);
    ASSERT_TRUE(size);

    const std::string file = "'" + settings.file.string() + "'";
    const std::pair<const char*, std::string> saves[] = {
        {"printf >>", "printf '[font]\\nsize = 18.0\\n' >> " + file},
        {"sed -i", "sed -i 's/18.0/24.0/' " + file},
        {"vim in place", "vim -Nu NONE -n -es -c 'set backupcopy=yes' -c '%s/24.0/30.0/' -c 'wq' " +
                             file + " </dev/null"},
    };
    for (const auto& [how, command] : saves) {
        SCOPED_TRACE(how);
        ASSERT_EQ(std::system(command.c_str()), 0);
        const auto now = changedSize(pane, *size);
        ASSERT_TRUE(now);
        EXPECT_LT(now->first, size->first);
        EXPECT_LT(now->second, size->second);
        size = now;
    }
    EXPECT_EQ(configuration->errorMessage(), std::nullopt);

    // A broken file keeps the last values and says so.
    settings.write("[font]\nsize = 300.0\n");
    ASSERT_TRUE(spinUntil([&] { return configuration->errorMessage().has_value(); }));
    EXPECT_EQ(*configuration->errorMessage(), "Invalid configuration value for font.size.");
    EXPECT_EQ(sttySize(pane), size);

    // Copy on select reaches every pane but a private one.
    window->splitRight();
    auto panes = window->content()->panes();
    ASSERT_EQ(panes.size(), 2u);
    sessionOf(panes[1]).setPrivate(true);
    settings.write("[font]\nsize = 30.0\n[terminal]\ncopy_on_select = true\n");
    ASSERT_TRUE(spinUntil([&] { return surfaceOf(panes[0])->copiesOnSelect(); }));
    EXPECT_FALSE(surfaceOf(panes[1])->copiesOnSelect());
    configuration->setValue(OmbryLibrary::ConfigurationValue::choice("both"),
                            OmbryLibrary::ConfigurationKey::optionAsMeta, false);
    EXPECT_EQ(surfaceOf(panes[0])->optionMetaMode(), TermView::OptionMetaMode::both);
    EXPECT_EQ(surfaceOf(panes[1])->optionMetaMode(), TermView::OptionMetaMode::both);

    for (auto* each : std::vector<TerminalWindow*>(delegate.windows())) each->close();
    Ombry::Testing::spinFor(std::chrono::milliseconds(100));
}
