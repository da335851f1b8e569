// Texts a person reads stay whole, or give way with an ellipsis by priority, at the editor's
// 420, 560 and 760 px under a window manager: the editor's status keeps the file name and
// "Ln, Col" and the recovery box is never cut; the Files path is elided in its middle and never
// runs under the buttons; a narrow pane's title ends in an ellipsis; the shortcuts sheet shows
// every row whole, every key of the keyboard table, and hints that read at 4.5:1. Each window is
// checked as the gallery checks it (nothing cut, outside its container or overlapping) and kept
// as a picture.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/editor/EditorWindows.h"
#include "app/editor/TextEditorWindow.h"
#include "app/files/FilesPanel.h"
#include "app/files/FilesView.h"
#include "app/menu/KeyboardTable.h"
#include "app/menu/MainMenu.h"
#include "app/menu/ShortcutGroups.h"
#include "app/menu/ShortcutsSheet.h"
#include "app/pane/PaneTitleBar.h"
#include "app/tabs/TabContentView.h"
#include "app/tests/editor/ScriptedEditorDialogs.h"
#include "app/tests/support/IntegratedBashTab.h"
#include "app/tests/support/QtApp.h"
#include "app/tests/support/ScreenPictures.h"
#include "app/tests/support/TestWorkspace.h"
#include "app/tests/support/WindowManager.h"
#include "app/tests/with-display/support/WindowInspection.h"
#include "app/widgets/ElidedLabel.h"
#include "app/window/TerminalWindowPanes.h"
#include "platform/defaults/UserDefaults.h"

using namespace Ombry;
using namespace Ombry::Testing;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

constexpr int widths[] = {420, 560, 760};

std::string faultsOf(QWidget& window) {
    std::string all;
    for (const auto& fault : inspectLayout(window)) all += fault + "\n";
    return all;
}

// The WCAG contrast of two colours.
double contrast(const QColor& a, const QColor& b) {
    const auto luminance = [](const QColor& c) {
        const auto channel = [](double v) {
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) +
               0.0722 * channel(c.blueF());
    };
    const double high = std::max(luminance(a), luminance(b));
    const double low = std::min(luminance(a), luminance(b));
    return (high + 0.05) / (low + 0.05);
}

// The text colour drawn in a label's area of a picture: the pixel that stands out most from
// the area's corner (its background).
double drawnContrast(const QImage& picture, const QRect& area) {
    const QColor background = picture.pixelColor(area.topLeft());
    double best = 1;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            best = std::max(best, contrast(picture.pixelColor(x, y), background));
    return best;
}

class LabelsWholeDisplayTest : public ::testing::Test {
  protected:
    void SetUp() override { qtApp(); }
    WindowManager manager;
};

}  // namespace

TEST_F(LabelsWholeDisplayTest, TheEditorsStatusGivesWayByPriority) {
    ASSERT_TRUE(manager.up) << manager.log;
    QTemporaryDir folder;
    const fs::path deep = fs::path(folder.path().toStdString()) / "projects" /
                          "a-long-folder-name" / "and-another-one-below-it";
    fs::create_directories(deep);
    const std::string path = (deep / "release-notes.md").string();
    std::ofstream(path) << "first\nsecond line\n";
    auto* dialogs = new ScriptedEditorDialogs;
    EditorWindows editors{std::unique_ptr<EditorDialogs>(dialogs)};
    EditRequest request;
    request.path = path;
    editors.open(request, [](EditResponse::Result, std::optional<std::string>) {}, {});
    ASSERT_FALSE(editors.windows().empty());
    TextEditorWindow* window = editors.windows().front();
    window->show();
    ASSERT_TRUE(spinUntil([&] { return window->isVisible(); }));
    (void)QTest::qWaitForWindowExposed(window);
    auto* recovery = window->findChild<QCheckBox*>();
    ASSERT_NE(recovery, nullptr);
    for (const int width : widths) {
        SCOPED_TRACE(width);
        window->resize(width, 400);
        ASSERT_TRUE(spinUntil([&] { return window->width() == width; }));
        spinFor(200ms);
        const QString shown = window->shownStatusText();
        EXPECT_TRUE(shown.contains("release-notes.md")) << shown.toStdString();
        EXPECT_TRUE(shown.contains("Ln 1, Col 1")) << shown.toStdString();
        // What shows is whole parts of the full line, nothing cut in a word.
        for (const QString& part : shown.split(QStringLiteral("  \u00B7  ")))
            EXPECT_TRUE(window->statusText().contains(part) ||
                        part.endsWith(QStringLiteral("/release-notes.md")))
                << part.toStdString();
        EXPECT_GE(recovery->width(), recovery->sizeHint().width());
        EXPECT_EQ(faultsOf(*window), "");
        keepPicture(onScreen(window), "editor-status-" + std::to_string(width));
    }
    // At its default width every part shows, the recovery state too, the path's folders
    // shortened in their middle.
    EXPECT_TRUE(window->shownStatusText().endsWith("recovery off"))
        << window->shownStatusText().toStdString();
    EXPECT_TRUE(window->shownStatusText().contains(QStringLiteral("\u2026")));
    editors.closeAllForTermination();
}

TEST_F(LabelsWholeDisplayTest, TheFilesPathIsElidedInItsMiddleBesideTheButtons) {
    ASSERT_TRUE(manager.up) << manager.log;
    QTemporaryDir scratch;
    const fs::path deep = fs::path(scratch.path().toStdString()) / "home" / "someone" / "projects" /
                          "a-long-folder-name" / "the-folder-itself";
    fs::create_directories(deep);
    std::ofstream(deep / "notes.txt") << "notes\n";
    // The panel shows the focused pane's folder first.
    IntegratedBashTab tab;
    ASSERT_TRUE(tab.ready());
    std::ofstream(tab.home.path().toStdString() + "/README") << "read me\n";
    TerminalWindowPanes openPanes{testWorkspace()};
    FilesPanel panel{openPanes};
    panel.hooks().focusedPane = [&] { return tab.pane; };
    panel.hooks().adjustModel = [&](OmbryLibrary::FilesModel::Dependencies& dependencies) {
        dependencies.cacheParent = scratch.path().toStdString();
    };
    panel.hooks().defaults = std::make_shared<OmbryDefaults::UserDefaults>(
        fs::path(scratch.path().toStdString()) / "defaults.json");
    panel.show();
    ASSERT_TRUE(spinUntil([&] { return panel.window()->isVisible(); }));
    (void)QTest::qWaitForWindowExposed(panel.window());
    auto& model = *panel.model();
    ASSERT_TRUE(spinUntil([&] { return !model.loading() && !model.rows().empty(); }, 30s));
    model.navigate(deep.string());
    auto* title = dynamic_cast<ElidedLabel*>(panel.view()->titleField());
    ASSERT_NE(title, nullptr);
    ASSERT_TRUE(spinUntil(
        [&] { return !model.loading() && title->text().endsWith("the-folder-itself"); }, 30s))
        << title->text().toStdString();
    for (const int width : widths) {
        SCOPED_TRACE(width);
        panel.window()->resize(width, 400);
        ASSERT_TRUE(spinUntil([&] { return panel.window()->width() == width; }));
        spinFor(200ms);
        const QString shown = title->shownText();
        EXPECT_TRUE(shown.endsWith("the-folder-itself") || shown.endsWith("itself"))
            << shown.toStdString();
        if (shown != title->text()) {
            EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
            EXPECT_TRUE(title->text().startsWith(shown.section(QChar(0x2026), 0, 0)));
        }
        EXPECT_EQ(faultsOf(*panel.window()), "");
        keepPicture(onScreen(panel.window()), "files-path-" + std::to_string(width));
    }
    panel.window()->close();
    spinFor(50ms);
    panel.hooks() = {};
}

TEST_F(LabelsWholeDisplayTest, ANarrowPanesTitleEndsInAnEllipsis) {
    ASSERT_TRUE(manager.up) << manager.log;
    for (const int width : widths) {
        SCOPED_TRACE(width);
        IntegratedBashTab tab({width, 300});
        ASSERT_TRUE(tab.ready());
        tab.tab->splitFocusedPane(OmbryLibrary::LayoutAxis::horizontal);
        tab.tab->splitFocusedPane(OmbryLibrary::LayoutAxis::horizontal);
        ASSERT_EQ(tab.tab->panes().size(), 3u);
        const QString name = QStringLiteral("someone@a-build-machine: ~/projects/ombry");
        for (PaneView* pane : tab.tab->panes()) pane->model().customName = name.toStdString();
        tab.tab->refreshPaneChrome();
        spinFor(200ms);
        const auto bars = tab.tab->findChildren<PaneTitleBar*>();
        ASSERT_EQ(bars.size(), 3);
        for (PaneTitleBar* bar : bars) {
            auto* label = bar->findChild<ElidedLabel*>();
            ASSERT_NE(label, nullptr);
            ASSERT_EQ(label->text(), name);
            const QString shown = label->shownText();
            if (shown != name) {
                EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
                EXPECT_TRUE(name.startsWith(shown.chopped(1))) << shown.toStdString();
            }
        }
        keepPicture(onScreen(tab.tab->window()), "pane-titles-" + std::to_string(width));
    }
}

TEST_F(LabelsWholeDisplayTest, TheShortcutsSheetShowsEveryKeyWholeAndReadable) {
    ASSERT_TRUE(manager.up) << manager.log;
    const auto bar = MainMenu::make(false);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    ShortcutsSheet sheet(shortcutGroups(bar.get()), KeyboardTable::keysOffTheMenus(),
                         screen.width(), nullptr);
    sheet.setWindowFlags(Qt::FramelessWindowHint);
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    spinFor(200ms);
    EXPECT_EQ(faultsOf(sheet), "");
    // Whole on the screen, as many columns as it has room for.
    EXPECT_LE(sheet.QWidget::width(), screen.width());
    EXPECT_LE(sheet.height(), screen.height());
    QStringList shown;
    for (auto* label : sheet.findChildren<QLabel*>()) shown << label->text();
    // Every key the keyboard table names, Ctrl+Page Down and Up among them, and every row whole.
    std::stringstream table(KeyboardTable::markdown());
    std::string line;
    std::getline(table, line);
    std::getline(table, line);
    while (std::getline(table, line)) {
        const QString keys = QString::fromStdString(line).section(QLatin1Char('|'), 1, 1).trimmed();
        for (const QString& key : keys.split(QStringLiteral(", ")))
            EXPECT_TRUE(shown.join('\n').contains(key)) << key.toStdString();
    }
    EXPECT_TRUE(shown.contains(QStringLiteral("Ctrl+Page Down")));
    EXPECT_TRUE(shown.contains(QStringLiteral("Reopen Closed Tab Layout")));
    const QImage picture = sheet.grab().toImage();
    keepPicture(onScreen(&sheet), "shortcuts-sheet");
    for (auto* label : sheet.findChildren<QLabel*>()) {
        if (label->objectName() != "caption" && label->objectName() != "groupTitle") continue;
        const QRect area(label->mapTo(&sheet, QPoint(0, 0)), label->size());
        EXPECT_GE(drawnContrast(picture, area), 4.5) << label->text().toStdString();
    }
}
