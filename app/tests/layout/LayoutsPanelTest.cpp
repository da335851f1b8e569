// The save sheet (Return, Escape, the edited fields) and the layouts panel (status texts, search,
// arrows, delete into the trash of a private data folder, show in files, a file gone before
// opening).
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>
#include <fstream>

#include "app/tabs/TabContentView.h"
#include "app/tests/support/AllTerminalWindows.h"
#include "app/tests/support/QtApp.h"
#include "app/tests/support/StubPaneSession.h"
#include "app/tests/support/TestPanes.h"
#include "app/tests/support/TestWorkspace.h"
#include "app/window/LayoutsPanel.h"
#include "app/window/SaveLayoutSheet.h"
#include "app/window/SavedLayouts.h"
#include "app/window/TerminalWindow.h"
#include "app/window/TerminalWindowPanes.h"
#include "app/window/WindowLayoutActions.h"

using namespace Ombry;
using OmbryLibrary::LayoutAxis;
using OmbryLibrary::LayoutLibrary;
using OmbryLibrary::LayoutShape;
using OmbryLibrary::LayoutSpec;
using OmbryLibrary::PaneSpec;

namespace {

PaneSpec pane(std::optional<std::string> name = std::nullopt,
              std::optional<std::string> directory = std::nullopt) {
    PaneSpec spec = SavedLayouts::blankPaneSpec();
    spec.name = std::move(name);
    spec.directory = std::move(directory);
    return spec;
}

LayoutSpec layout(const std::string& name, int panes, std::optional<int> shortcut = std::nullopt,
                  LayoutSpec::OpenTarget target = LayoutSpec::OpenTarget::newTab) {
    auto shape = LayoutShape<PaneSpec>::leaf(pane());
    for (int i = 1; i < panes; ++i)
        shape = LayoutShape<PaneSpec>::split(LayoutAxis::horizontal, 0.5,
                                             LayoutShape<PaneSpec>::leaf(pane()), shape);
    return LayoutSpec(name, shortcut, target, shape);
}

struct LayoutsPanelTest : ::testing::Test {
    void SetUp() override {
        Ombry::Testing::qtApp();
        previous = std::getenv("OMBRY_CONFIG") ? std::getenv("OMBRY_CONFIG") : "";
        previousData = std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "";
        ::setenv("OMBRY_CONFIG", root.filePath("config/ombry.toml").toLocal8Bit().constData(), 1);
        ::setenv("XDG_DATA_HOME", root.filePath("data").toLocal8Bit().constData(), 1);
        panel.prompts.beep = [this] { ++beeps; };
        panel.prompts.question = [this](QWidget*, const QString& message, const QString&,
                                        const QString&) {
            questions << message;
            return answer;
        };
        panel.revealer = [this](const std::filesystem::path& path, bool isFile) {
            revealed = {path, isFile};
        };
    }
    void TearDown() override {
        panel.hide();
        ::setenv("OMBRY_CONFIG", previous.c_str(), 1);
        ::setenv("XDG_DATA_HOME", previousData.c_str(), 1);
    }
    std::filesystem::path folder() const { return WindowLayoutActions::layoutsFolder(); }
    QStringList rows() const {
        QStringList out;
        for (const auto& entry : panel.shown()) out << QString::fromStdString(entry.spec.name);
        return out;
    }
    void key(Qt::Key which) { QTest::keyClick(panel.search(), which); }

    QTemporaryDir root;
    std::string previous, previousData;
    int beeps = 0;
    bool answer = true;
    QStringList questions;
    std::pair<std::filesystem::path, bool> revealed;
    QApplication& application = Ombry::Testing::qtApp();  // before the panel, a widget
    TerminalWindowPanes openPanes{Ombry::Testing::testWorkspace()};
    LayoutsPanel panel{openPanes};
};

TEST_F(LayoutsPanelTest, SheetEditsOnlyItsFieldsAndReturnSaves) {
    Ombry::Testing::useSessionPanes([](const PaneLaunchRequest&) {
        return std::make_shared<Ombry::Testing::StubPaneSession>();
    });
    auto* window = TerminalWindow::make(TabContentView::open(
        Ombry::Testing::testTabServices(), Ombry::Testing::testWorkspace(), {}, {800, 600}));
    window->layoutPrompts = panel.prompts;
    window->makeKeyAndOrderFront();
    const auto spec = layout("work", 3);
    const auto panes = spec.panes();
    std::optional<LayoutSpec> result;
    int calls = 0;
    const auto present = [&](SaveLayoutSheet* sheet) {
        sheet->present(*window, [&](const std::optional<LayoutSpec>& edited) {
            result = edited;
            ++calls;
        });
        EXPECT_EQ(window->attachedSheet(), sheet);
    };
    auto* sheet = new SaveLayoutSheet(spec);
    present(sheet);
    ASSERT_EQ(sheet->commandFields().size(), 3u);
    EXPECT_EQ(sheet->nameField()->text(), QStringLiteral("work"));

    // A name of spaces only: beep, the sheet stays.
    sheet->nameField()->setText(QStringLiteral("   "));
    QTest::keyClick(sheet->nameField(), Qt::Key_Return);
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(sheet->nameProblemLabel()->isVisibleTo(sheet));

    // Names that show as blanks or hide what they hold: beep, the sentence under the name shows
    // the hidden characters, the sheet stays.
    const struct {
        const char* typed;
        const char* shown;
    } disguised[] = {
        {"\u3164\u3164", "\u27E6U+3164\u27E7\u27E6U+3164\u27E7"},
        {"work\u2800", "work\u27E6U+2800\u27E7"},
        {"a\u034F\uFE0Fb", "a\u27E6U+34F\u27E7\u27E6U+FE0F\u27E7b"},
        {"two\u2028lines", "two\u27E6U+2028\u27E7lines"},
        {"deploy\u202Eprod", "deploy\u27E6U+202E\u27E7prod"},
    };
    for (const auto& each : disguised) {
        SCOPED_TRACE(each.shown);
        const int before = beeps;
        sheet->nameField()->setText(QString::fromUtf8(each.typed));
        QTest::keyClick(sheet->nameField(), Qt::Key_Return);
        EXPECT_EQ(beeps, before + 1);
        EXPECT_EQ(calls, 0);
        EXPECT_TRUE(sheet->nameProblemLabel()->isVisibleTo(sheet));
        EXPECT_TRUE(sheet->nameProblemLabel()->text().contains(QString::fromUtf8(each.shown)))
            << sheet->nameProblemLabel()->text().toStdString();
        EXPECT_EQ(window->attachedSheet(), sheet);
    }

    sheet->nameField()->setText(QStringLiteral("  ") + QString(100, QLatin1Char('n')));
    sheet->shortcutPopup()->setCurrentIndex(7);
    sheet->openPopup()->setCurrentIndex(2);
    sheet->commandFields()[0]->setText(QStringLiteral("  make test  "));
    sheet->runBoxes()[0]->setChecked(true);
    sheet->commandFields()[1]->setText(QStringLiteral("   "));  // spaces: no command
    sheet->runBoxes()[1]->setChecked(true);
    sheet->commandFields()[2]->setText(QStringLiteral("tail -f log"));
    // Return in a field presses the default button, Save.
    QTest::keyClick(sheet->commandFields()[2], Qt::Key_Return);
    ASSERT_EQ(calls, 1);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->name, std::string(80, 'n'));
    EXPECT_EQ(result->shortcut, 7);
    EXPECT_EQ(result->openIn, LayoutSpec::OpenTarget::replaceTab);
    const auto saved = result->panes();
    EXPECT_EQ(saved[0].command, "make test");
    EXPECT_TRUE(saved[0].runCommand);
    EXPECT_FALSE(saved[1].command);
    EXPECT_FALSE(saved[1].runCommand);
    EXPECT_EQ(saved[2].command, "tail -f log");
    EXPECT_FALSE(saved[2].runCommand);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(saved[i].id, panes[i].id);
    EXPECT_EQ(window->attachedSheet(), nullptr);

    // Escape cancels: nothing handed back.
    auto* cancelled = new SaveLayoutSheet(spec);
    present(cancelled);
    QTest::keyClick(cancelled->nameField(), Qt::Key_Escape);
    EXPECT_EQ(calls, 2);
    EXPECT_FALSE(result);
    window->close();
}

TEST_F(LayoutsPanelTest, PaneTitlesAndTexts) {
    EXPECT_EQ(SaveLayoutSheet::paneTitle(pane("build"), 0), QStringLiteral("build"));
    // A pane name from a layout file shows what would not show as itself.
    EXPECT_EQ(SaveLayoutSheet::paneTitle(pane("bu\u202Eild"), 0),
              QString::fromUtf8("bu\u27E6U+202E\u27E7ild"));
    PaneSpec remote = pane();
    remote.host = "db";
    EXPECT_EQ(SaveLayoutSheet::paneTitle(remote, 0), QStringLiteral("ssh db"));
    EXPECT_EQ(SaveLayoutSheet::paneTitle(pane(std::nullopt, "/srv/app"), 1), QStringLiteral("app"));
    EXPECT_EQ(SaveLayoutSheet::paneTitle(pane(), 0), QStringLiteral("Pane 1"));

    EXPECT_EQ(LayoutsPanel::detailText(layout("a", 1)), QStringLiteral("1 pane \u00B7 New Tab"));
    EXPECT_EQ(LayoutsPanel::detailText(layout("a", 3, 2, LayoutSpec::OpenTarget::newWindow)),
              QStringLiteral("3 panes \u00B7 New Window"));
    EXPECT_EQ(LayoutsPanel::accessibleLabel(layout("a", 1)), QStringLiteral("a, 1 pane"));
    EXPECT_EQ(LayoutsPanel::accessibleLabel(layout("b", 2, 5)),
              QStringLiteral("b, 2 panes, shortcut Ctrl+Alt+Super+5"));
}

TEST_F(LayoutsPanelTest, StatusSearchAndArrows) {
    panel.show(nullptr);
    EXPECT_EQ(
        panel.status()->text(),
        QStringLiteral("No saved layouts yet: Ctrl+Alt+Shift+Super+L saves the current tab."));
    EXPECT_TRUE(rows().isEmpty());
    key(Qt::Key_Down);  // nothing to move
    panel.openSelected();
    EXPECT_EQ(beeps, 1);

    const LayoutLibrary library(folder());
    for (const char* name : {"alpha", "beta", "gamma"}) library.save(layout(name, 2));
    std::ofstream(folder() / "broken.toml") << "name = [";
    panel.show(nullptr);
    EXPECT_TRUE(panel.status()->text().startsWith(QStringLiteral("Unreadable: broken.toml")))
        << panel.status()->text().toStdString();
    EXPECT_EQ(rows(), (QStringList{"alpha", "beta", "gamma"}));
    EXPECT_EQ(panel.table()->currentRow(), 0);
    key(Qt::Key_Up);
    EXPECT_EQ(panel.table()->currentRow(), 0);
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    EXPECT_EQ(panel.table()->currentRow(), 2);

    panel.search()->setText(QStringLiteral("ama"));  // g-a-m-m-a holds a, m, a in order
    EXPECT_EQ(rows(), QStringList{"gamma"});
    panel.search()->setText(QStringLiteral("   "));
    EXPECT_EQ(rows().size(), 3);
    panel.search()->setText(QStringLiteral("zzz"));
    EXPECT_TRUE(rows().isEmpty());
    EXPECT_EQ(panel.table()->currentRow(), -1);
    EXPECT_TRUE(panel.status()->text().startsWith(QStringLiteral("Unreadable")));

    std::filesystem::remove(folder() / "broken.toml");
    panel.show(nullptr);
    EXPECT_EQ(panel.search()->text(), QString());
    EXPECT_EQ(panel.status()->text(), QStringLiteral("3 layouts"));
    key(Qt::Key_Escape);
    EXPECT_FALSE(panel.isVisible());
}

TEST_F(LayoutsPanelTest, DeleteMovesTheFileToTheTrashAndRevealSelects) {
    const LayoutLibrary library(folder());
    library.save(layout("keep", 1));
    const auto gone = library.save(layout("old", 1));
    panel.show(nullptr);
    key(Qt::Key_Down);
    ASSERT_EQ(rows()[panel.table()->currentRow()], QStringLiteral("old"));

    panel.reveal();
    EXPECT_EQ(revealed.first, gone);
    EXPECT_TRUE(revealed.second);

    answer = false;
    panel.deleteSelected();
    EXPECT_EQ(questions, QStringList{QStringLiteral("Delete \u201Cold\u201D?")});
    EXPECT_TRUE(std::filesystem::exists(gone));
    answer = true;
    panel.deleteSelected();
    EXPECT_FALSE(std::filesystem::exists(gone));
    const auto trash = std::filesystem::path(root.filePath("data").toStdString()) / "Trash";
    EXPECT_TRUE(std::filesystem::exists(trash / "files" / "old.toml"));
    EXPECT_TRUE(std::filesystem::exists(trash / "info" / "old.toml.trashinfo"));
    EXPECT_EQ(rows(), QStringList{"keep"});
    EXPECT_EQ(panel.status()->text(), QStringLiteral("1 layout"));

    panel.search()->setText(QStringLiteral("zzz"));
    panel.reveal();
    EXPECT_EQ(revealed.first, folder());
    EXPECT_FALSE(revealed.second);
    panel.deleteSelected();
    EXPECT_EQ(beeps, 1);
}

TEST_F(LayoutsPanelTest, FileGoneBeforeOpeningBeepsAndReloads) {
    const LayoutLibrary library(folder());
    const auto file = library.save(layout("vanishing", 1));
    library.save(layout("stays", 1));
    panel.show(nullptr);
    ASSERT_EQ(rows(), (QStringList{"stays", "vanishing"}));
    key(Qt::Key_Down);
    std::filesystem::remove(file);
    const auto windows = Ombry::Testing::allTerminalWindows().size();
    key(Qt::Key_Return);
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(rows(), QStringList{"stays"});
    EXPECT_EQ(Ombry::Testing::allTerminalWindows().size(), windows);
}

}  // namespace
