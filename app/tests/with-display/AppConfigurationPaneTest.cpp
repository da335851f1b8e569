#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <cstdlib>
#include <fstream>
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

// The font family and the colour theme of ombry.toml reach every open pane and every new one;
// a family that cannot be used puts the terminal's own font on the panes, as a fresh start with
// the same file does, and a theme that cannot be used changes nothing in the panes, each with its
// sentence; a pane's own colour import stays on top of the theme.
TEST(AppConfigurationPaneTest, FontFamilyAndColorThemeReachEveryPane) {
    Ombry::Testing::qtApp();
    Ombry::Testing::SettingsFolder settings;
    settings.write("# mine\nschema_version = 1\n");
    std::filesystem::create_directories(settings.folder / "themes");
    std::ofstream(settings.folder / "themes" / "night")
        << "background = #102030\nforeground = #e0d0c0\npalette = 1=#ff5555\n";
    std::ofstream(settings.folder / "themes" / "broken") << "not a theme\n";
    {
        std::ofstream huge(settings.folder / "themes" / "huge");
        for (int i = 0; i < 20'000; ++i) huge << "background = #000000\n";
    }
    auto configuration = settings.configuration();
    configuration->start();
    installTerminalPaneFactory(Ombry::Testing::testTabServices(), nullptr, {}, nullptr, nullptr,
                               nullptr, nullptr, nullptr, ProductionPasteGuard::presentModally,
                               configuration.get());
    AppDelegate delegate{Ombry::Testing::testWorkspaceServices()};
    delegate.applicationDidFinishLaunching();
    ASSERT_EQ(delegate.windows().size(), 1u);
    TerminalWindow* window = delegate.windows().front();
    PaneView* first = window->content()->focused();
    // The default colours a frame of the pane draws with (foreground, background).
    const auto colours = [](PaneView* pane) {
        struct Header final : TermEngine::FrameVisitor {
            std::pair<TermEngine::RGB, TermEngine::RGB> colours;
            void beginFrame(const TermEngine::FrameHeader& header) override {
                colours = {header.foreground, header.background};
            }
        } header;
        Ombry::Testing::visitShownFrame(pane, header);
        return header.colours;
    };
    const auto builtIn = colours(first);
    EXPECT_EQ(surfaceOf(first)->fontFamily(), std::nullopt);

    using OmbryLibrary::ConfigurationKey;
    using OmbryLibrary::ConfigurationValue;
    configuration->setValue(ConfigurationValue::text("DejaVu Sans Mono"),
                            ConfigurationKey::fontFamily, false);
    configuration->setValue(ConfigurationValue::text("night"), ConfigurationKey::colorTheme,
                            false);
    EXPECT_EQ(configuration->errorMessage(), std::nullopt);
    EXPECT_EQ(surfaceOf(first)->fontFamily(), "DejaVu Sans Mono");
    const std::pair<TermEngine::RGB, TermEngine::RGB> night{{0xe0, 0xd0, 0xc0}, {0x10, 0x20, 0x30}};
    EXPECT_EQ(colours(first), night);
    // Written into the file beside its comment.
    EXPECT_NE(settings.contents().find("# mine"), std::string::npos);
    EXPECT_NE(settings.contents().find("family = \"DejaVu Sans Mono\""), std::string::npos);

    // A new pane opens with both.
    window->splitRight();
    auto panes = window->content()->panes();
    ASSERT_EQ(panes.size(), 2u);
    EXPECT_EQ(surfaceOf(panes[1])->fontFamily(), "DejaVu Sans Mono");
    EXPECT_EQ(colours(panes[1]), night);

    // What cannot be used is said; a family falls back to the terminal's own font, a theme
    // leaves the colours as they were.
    const struct {
        ConfigurationKey key;
        const char* value;
        const char* said;
    } unusable[] = {
        {ConfigurationKey::fontFamily, "No Such Family Anywhere", "is not installed"},
        {ConfigurationKey::fontFamily, "DejaVu Sans", "is not a monospaced font"},
        {ConfigurationKey::colorTheme, "broken", "could not be read"},
        {ConfigurationKey::colorTheme, "huge", "could not be read"},
        {ConfigurationKey::colorTheme, "gone", "is not in the themes folder"},
    };
    for (const auto& each : unusable) {
        SCOPED_TRACE(each.value);
        configuration->setValue(ConfigurationValue::text("DejaVu Sans Mono"),
                                ConfigurationKey::fontFamily, false);
        configuration->setValue(ConfigurationValue::text(each.value), each.key, false);
        const auto& appearance = configuration->appearance();
        const bool font = each.key == ConfigurationKey::fontFamily;
        const QString said = font ? appearance.fontProblem : appearance.themeProblem;
        EXPECT_TRUE(said.contains(QString::fromUtf8(each.said))) << said.toStdString();
        if (font) {
            EXPECT_TRUE(said.contains(u"The panes use the terminal’s own font."))
                << said.toStdString();
        }
        for (PaneView* pane : panes) {
            EXPECT_EQ(surfaceOf(pane)->fontFamily(),
                      font ? std::nullopt : std::optional<std::string>("DejaVu Sans Mono"));
            EXPECT_EQ(colours(pane), night);
        }
        // The same file read afresh, as at the next start, draws in the same font.
        AppConfiguration::Options readOnly;
        readOnly.appliesNativeSettings = false;
        AppConfiguration restarted(OmbryLibrary::ConfigurationFile(settings.file), readOnly);
        restarted.start();
        EXPECT_EQ(restarted.appearance().fontFamily, appearance.fontFamily);
        EXPECT_EQ(restarted.appearance().fontProblem, appearance.fontProblem);
        restarted.stopWatching();
    }
    // An absurd family is not a setting at all: the file stays as it was.
    const std::string before = settings.contents();
    configuration->setValue(ConfigurationValue::text(std::string(300, 'x')),
                            ConfigurationKey::fontFamily, false);
    EXPECT_TRUE(configuration->errorMessage().has_value());
    EXPECT_EQ(settings.contents(), before);

    // A pane's own import wins over the theme, and undoing it lands on the theme in effect.
    configuration->setValue(ConfigurationValue::text("night"), ConfigurationKey::colorTheme,
                            false);
    TermEngine::TerminalThemeColors imported;
    imported.background = TermEngine::RGB{1, 2, 3};
    ASSERT_TRUE(sessionOf(panes[0]).applyThemeColors(imported));
    configuration->setValue(ConfigurationValue::text(""), ConfigurationKey::colorTheme, false);
    EXPECT_EQ(colours(panes[0]).second, (TermEngine::RGB{1, 2, 3}));
    EXPECT_EQ(colours(panes[0]).first, builtIn.first);
    EXPECT_EQ(colours(panes[1]), builtIn);
    ASSERT_TRUE(sessionOf(panes[0]).restoreThemeColors());
    EXPECT_EQ(colours(panes[0]), builtIn);

    configuration->setValue(ConfigurationValue::text(""), ConfigurationKey::fontFamily, false);
    EXPECT_EQ(surfaceOf(first)->fontFamily(), std::nullopt);
    for (auto* each : std::vector<TerminalWindow*>(delegate.windows())) each->close();
    Ombry::Testing::spinFor(std::chrono::milliseconds(100));
}
