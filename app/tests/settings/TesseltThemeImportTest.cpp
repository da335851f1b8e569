// The theme import on panes that run bash through the engine: chooser, preview, apply, undo,
// and everything that makes an import end silently.
#include <gtest/gtest.h>

#include <QDialog>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <fstream>

#include "TermEngine/engine/TerminalEngine.h"
#include "app/menu/MenuDispatcher.h"
#include "app/settings/ColorTable.h"
#include "app/settings/TesseltColorRows.h"
#include "app/settings/TesseltThemeImport.h"
#include "app/tests/support/EnginePane.h"
#include "app/tests/support/EngineWindowFixture.h"
#include "app/tests/support/QtApp.h"
#include "app/tests/support/TestWorkspace.h"
#include "app/window/TerminalWindow.h"
#include "app/window/TerminalWindowPanes.h"

using OmbryLibrary::LayoutAxis;

using namespace Ombry;
using Ombry::Testing::engineSessionOf;
using Ombry::Testing::spinUntil;
using TermEngine::RGB;
using TermEngine::TerminalThemeColors;
namespace Import = Ombry::TesseltThemeImport;

namespace {

constexpr const char* warpTheme = R"(accent: '#bd93f9'
background: '#282a36'
foreground: '#f8f8f2'
terminal_colors:
  normal:
    black: '#21222c'
    red: "#ff5555"
  bright:
    white: #ffffff
)";

struct ThemeImportFixture : Ombry::Testing::EngineWindowFixture {
    void SetUp() override {
        EngineWindowFixture::SetUp();
        ASSERT_TRUE(spinUntil(
            [&] { return TerminalWindow::keyTerminalWindow(*window->workspace()) == window; }));
    }

    std::string file(const std::string& name, const std::string& text) {
        const std::string path = folder.path().toStdString() + "/" + name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    // The offscreen platform gives the window no focus back once a sheet closed; a desktop's
    // window manager does.
    bool becomeKey() {
        window->makeKeyAndOrderFront();
        return spinUntil(
            [&] { return TerminalWindow::keyTerminalWindow(*window->workspace()) == window; });
    }
    RGB background(PaneView* of) {
        return engineSessionOf(of).engine()->theme().currentColors().second;
    }

    // Chooses the file in the open chooser.
    bool choose(const std::string& path) {
        auto* chooser = qobject_cast<QFileDialog*>(window->attachedSheet());
        if (!chooser) return false;
        chooser->selectFile(QString::fromStdString(path));
        QMetaObject::invokeMethod(chooser, "accept");
        return true;
    }
    QDialog* preview() {
        return spinUntil([&] {
            return window->attachedSheet() &&
                   window->attachedSheet()->objectName() == "themePreview";
        })
                   ? qobject_cast<QDialog*>(window->attachedSheet())
                   : nullptr;
    }
    QMessageBox* alert() {
        return spinUntil(
                   [&] { return qobject_cast<QMessageBox*>(window->attachedSheet()) != nullptr; })
                   ? qobject_cast<QMessageBox*>(window->attachedSheet())
                   : nullptr;
    }
    static QPushButton* button(QWidget* dialog, const QString& title) {
        for (auto* found : dialog->findChildren<QPushButton*>())
            if (found->text() == title) return found;
        return nullptr;
    }
    // Imports the file into the focused pane and presses "Apply to This Pane".
    void importAndApply(Import::Source source, const std::string& path) {
        window->importTheme(source);
        ASSERT_TRUE(choose(path));
        QDialog* shown = preview();
        ASSERT_NE(shown, nullptr);
        button(shown, "Apply to This Pane")->click();
        ASSERT_TRUE(spinUntil([&] { return window->attachedSheet() == nullptr; }));
    }

    QTemporaryDir folder;
    TerminalWindowPanes openPanes{Ombry::Testing::testWorkspace()};
    Import::UndoTarget undo{openPanes};  // "Undo Color Import"
};

}  // namespace

TEST(TesseltColorRowsTest, GroupsThePaletteUnderItsHeaders) {
    using Rows = TesseltColorRows;
    TerminalThemeColors accentOnly;
    accentOnly.cursor = RGB{189, 147, 249};
    EXPECT_EQ(Rows::rows(accentOnly),
              (std::vector<Rows::Row>{Rows::NamedColor{Rows::Named::cursor, {189, 147, 249}}}));

    TerminalThemeColors palette;
    palette.palette = {{232, {1, 1, 1}}, {9, {2, 2, 2}}, {1, {3, 3, 3}}};
    EXPECT_EQ(
        Rows::rows(palette),
        (std::vector<Rows::Row>{Rows::Section{Rows::Bucket::ansi}, Rows::Indexed{1, {3, 3, 3}},
                                Rows::Section{Rows::Bucket::bright}, Rows::Indexed{9, {2, 2, 2}},
                                Rows::Section{Rows::Bucket::gray}, Rows::Indexed{232, {1, 1, 1}}}));
    EXPECT_EQ(Rows::bucketOf(7), Rows::Bucket::ansi);
    EXPECT_EQ(Rows::bucketOf(16), Rows::Bucket::indexed);
    EXPECT_EQ(Rows::bucketOf(231), Rows::Bucket::indexed);
    EXPECT_EQ(Rows::value({0x0a, 0xbc, 0xff}), "#0ABCFF");
    EXPECT_EQ(Rows::name(Rows::Indexed{232, {}}), "Color 232");
    EXPECT_TRUE(Rows::rows({}).empty());
}

TEST(TesseltColorRowsTest, TheTableShowsTenRowsAndScrollsTheRest) {
    Ombry::Testing::qtApp();
    const std::pair<std::size_t, int> heights[] = {{1, 30}, {10, 264}, {11, 278}, {40, 278}};
    for (const auto& [count, height] : heights) {
        std::vector<TesseltColorRows::Row> rows(count, TesseltColorRows::Indexed{1, {}});
        rows.front() = TesseltColorRows::Section{TesseltColorRows::Bucket::ansi};
        ColorTable table(rows);
        EXPECT_EQ(table.scroll()->height(), height) << count << " rows";
        EXPECT_EQ(table.scroll()->width(), 340);
        EXPECT_TRUE(table.isGroupRow(0));
        if (count > 1) {
            EXPECT_FALSE(table.isGroupRow(1));
        }
        delete table.scroll();
    }
}

TEST_F(ThemeImportFixture, AWarpThemeIsPreviewedAppliedAndUndone) {
    // The import items answer through the terminal window, as the menu bar registers them.
    MenuDispatcher::shared().registerChainActions(TerminalWindow::menuActions());
    const RGB before = background(pane);
    const auto path = file("dracula.yaml", warpTheme);
    ASSERT_TRUE(MenuDispatcher::shared().send("previewWarpTheme:", 0, window->tabGroup()));
    auto* chooser = qobject_cast<QFileDialog*>(window->attachedSheet());
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(chooser->windowTitle(), "Choose a Warp custom theme to preview its terminal colors.");
    EXPECT_EQ(chooser->labelText(QFileDialog::Accept), "Preview Colors");
    ASSERT_TRUE(choose(path));

    QDialog* shown = preview();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(
        shown->findChild<QLabel*>("informative")->text(),
        "Use these as the default colors for this pane during this session.\nSkipped entries: 1");
    auto* table = shown->findChild<QTableWidget*>();
    ASSERT_NE(table, nullptr);
    // Foreground, background, cursor; "ANSI" with 0 and 1.
    EXPECT_EQ(table->rowCount(), 6);
    EXPECT_EQ(table->accessibleName(), "Colors to apply");

    // Return does not apply; the pane keeps its colours while the preview stays.
    QTest::keyClick(shown, Qt::Key_Return);
    Ombry::Testing::spinFor(std::chrono::milliseconds(50));
    EXPECT_EQ(window->attachedSheet(), shown);
    EXPECT_EQ(background(pane), before);
    EXPECT_FALSE(Import::canUndo(pane));

    button(shown, "Apply to This Pane")->click();
    ASSERT_TRUE(spinUntil([&] { return window->attachedSheet() == nullptr; }));
    EXPECT_EQ(background(pane), (RGB{0x28, 0x2a, 0x36}));
    ASSERT_TRUE(becomeKey());
    EXPECT_EQ(Import::paneForUndo(openPanes), pane);
    EXPECT_TRUE(undo.validate("undo:").enabled);

    undo.perform("undo:", 0);
    EXPECT_EQ(background(pane), before);
    EXPECT_FALSE(undo.validate("undo:").enabled);
}

TEST_F(ThemeImportFixture, UndoGoesBackOneImportOfThatPaneOnly) {
    const RGB original = background(pane);
    importAndApply(Import::Source::warp, file("first.yaml", "background: '#010203'\n"));
    importAndApply(Import::Source::iTerm2,
                   file("second.json", R"({"Name": "n", "Guid": "g", "Background Color":
                        {"Color Space": "sRGB", "Red Component": 1, "Green Component": 1, "Blue Component": 1}})"));
    EXPECT_EQ(background(pane), (RGB{255, 255, 255}));

    // A second pane has no saved colours of its own; undo there does nothing to the first.
    tab->splitFocusedPane(LayoutAxis::horizontal);
    PaneView* other = tab->focused();
    ASSERT_NE(other, pane);
    ASSERT_TRUE(becomeKey());
    EXPECT_EQ(Import::paneForUndo(openPanes), other);
    EXPECT_FALSE(undo.validate("undo:").enabled);
    undo.perform("undo:", 0);
    EXPECT_EQ(background(pane), (RGB{255, 255, 255}));

    tab->focus(pane, true);
    EXPECT_EQ(Import::paneForUndo(openPanes), pane);
    undo.perform("undo:", 0);
    EXPECT_EQ(background(pane), (RGB{1, 2, 3}));
    EXPECT_FALSE(undo.validate("undo:").enabled);
    EXPECT_NE(background(pane), original);
}

TEST_F(ThemeImportFixture, FailuresAndEmptyFilesGetTheirAlerts) {
    const struct {
        Import::Source source;
        std::string path;
        const char* title;
        const char* detail;
    } cases[] = {
        {Import::Source::warp, file("twice.yaml", "accent: '#000000'\naccent: '#000000'\n"),
         "Couldn’t read Warp colors", "Choose a Warp .yaml or .yml theme up to 128 KiB."},
        {Import::Source::appleTerminal, file("profile.terminal", "{ type = x; }"),
         "Couldn’t read Terminal.app colors",
         "Choose one exported .terminal profile up to 128 KiB."},
        {Import::Source::iTerm2,
         file("light-dark.json",
              R"({"Name": "n", "Guid": "g", "Use Separate Colors for Light and Dark Mode": true})"),
         "Couldn’t read iTerm2 colors",
         "Choose one exported .json profile up to 128 KiB with a shared color set."},
        {Import::Source::tesselt, file("big", std::string(131073, '#')),
         "Couldn’t read Tesselt colors", "Choose a regular UTF-8 text file up to 128 KiB."},
        {Import::Source::warp, file("plain.yaml", "details: darker\n"), "No supported colors",
         "The file contains no explicit RGB color Ombry can apply."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        window->importTheme(c.source);
        ASSERT_TRUE(choose(c.path));
        QMessageBox* shown = alert();
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->text(), QString::fromUtf8(c.title));
        EXPECT_EQ(shown->informativeText(), QString::fromUtf8(c.detail));
        button(shown, "OK")->click();
        ASSERT_TRUE(spinUntil([&] { return window->attachedSheet() == nullptr; }));
    }
}

TEST_F(ThemeImportFixture, ATesseltThemeIsReadByTheEnginesParser) {
    importAndApply(Import::Source::tesselt,
                   file("theme", "background = #102030\nfont-family = x\n"));
    EXPECT_EQ(background(pane), (RGB{0x10, 0x20, 0x30}));
}

TEST_F(ThemeImportFixture, AnImportEndsSilentlyOnceTheUserMovedOn) {
    const Import::ReadResult result{{std::nullopt, RGB{1, 2, 3}, std::nullopt, {}}, 0};

    // The focus moved to another pane and back before the read ended.
    auto moved = std::make_shared<Import::Target>(*window, *tab);
    tab->splitFocusedPane(LayoutAxis::horizontal);
    tab->focus(pane, true);
    Import::showResult(moved, Import::Source::warp, result);
    EXPECT_EQ(window->attachedSheet(), nullptr);

    // A sheet is already up: the command and a late result do nothing.
    auto target = std::make_shared<Import::Target>(*window, *tab);
    window->importTheme(Import::Source::warp);
    QWidget* chooser = window->attachedSheet();
    ASSERT_NE(chooser, nullptr);
    window->importTheme(Import::Source::iTerm2);
    EXPECT_EQ(window->attachedSheet(), chooser);
    Import::showResult(target, Import::Source::warp, result);
    EXPECT_EQ(window->attachedSheet(), chooser);
    qobject_cast<QDialog*>(chooser)->reject();
    ASSERT_TRUE(spinUntil([&] { return window->attachedSheet() == nullptr; }));

    // The focus moved while the preview was open: applying does nothing.
    Import::showResult(target, Import::Source::warp, result);
    QDialog* shown = preview();
    ASSERT_NE(shown, nullptr);
    const RGB before = background(pane);
    tab->splitFocusedPane(LayoutAxis::vertical);
    button(shown, "Apply to This Pane")->click();
    ASSERT_TRUE(spinUntil([&] { return window->attachedSheet() == nullptr; }));
    EXPECT_EQ(background(pane), before);

    // Escape cancels a preview.
    tab->focus(pane, true);
    auto again = std::make_shared<Import::Target>(*window, *tab);
    Import::showResult(again, Import::Source::warp, result);
    shown = preview();
    ASSERT_NE(shown, nullptr);
    QTest::keyClick(shown, Qt::Key_Escape);
    ASSERT_TRUE(spinUntil([&] { return window->attachedSheet() == nullptr; }));
    EXPECT_EQ(background(pane), before);
}
