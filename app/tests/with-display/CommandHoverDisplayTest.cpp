// The hover explanation and its options panel in a real integrated bash pane, with Debian's
// manual pages (and two pages of the test's own, on MANPATH).
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "OmbryLibrary/ai/ManPageSource.h"
#include "TermView/view/TerminalSurfaceView.h"
#include "app/ai/AssistantBox.h"
#include "app/ai/CommandHoverController.h"
#include "app/ai/ExplainBubble.h"
#include "app/ai/OptionsPanel.h"
#include "app/ai/OptionsTableModel.h"
#include "app/pane/PaneHovers.h"
#include "app/profile/AppDefaults.h"
#include "app/tests/support/IntegratedBashTab.h"
#include "app/tests/support/PaneScreen.h"
#include "app/tests/support/ScreenPictures.h"

namespace Ombry {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using OmbryLibrary::ManPageSource;
using Testing::spinFor;
using Testing::spinUntil;

// A section-1 page in roff: its NAME line and its options (name, text).
void writePage(const fs::path& folder, const std::string& name, const std::string& summary,
               const std::vector<std::pair<std::string, std::string>>& options) {
    fs::create_directories(folder / "man1");
    std::ofstream page(folder / "man1" / (name + ".1"));
    page << ".TH " << name << " 1\n.SH NAME\n" << name << " \\- " << summary << "\n";
    if (!options.empty()) page << ".SH OPTIONS\n";
    for (const auto& [flag, text] : options) page << ".TP\n.B \\" << flag << "\n" << text << "\n";
}

class CommandHoverDisplayTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Testing::qtApp();
        // The test's own pages first, then Debian's.
        writePage(manFolder.path().toStdString(), "ombryplain", "a page without options", {});
        writePage(manFolder.path().toStdString(), "ombryfew", "a page with one option",
                  {{"-a", "Show all."}});
        ::setenv("MANPATH", (manFolder.path().toStdString() + ":/usr/share/man").c_str(), 1);
        AppDefaults::shared().remove(CommandHoverController::enabledDefault);
        bash = std::make_unique<Testing::IntegratedBashTab>();
        ASSERT_TRUE(bash->ready());
        // The options panels open in the test's registry, through the pane's effects.
        bash->effects->optionsPanels = [this] { return &panels; };
        // The hovers here are events of the test's own; the server's pointer must rest outside
        // the tab, or a window opening under it (the options panel) gives the surface a real
        // leave that ends the hover being driven. Another test may have left it there.
        const QRect tabFrame = bash->tab->frameGeometry();
        if (tabFrame.contains(QCursor::pos())) {
            const QRect screen = QGuiApplication::primaryScreen()->geometry();
            QPoint outside = screen.bottomRight();
            if (tabFrame.contains(outside)) outside = screen.topLeft();
            QCursor::setPos(outside);
        }
        ASSERT_TRUE(spinUntil([&] { return !tabFrame.contains(QCursor::pos()); }))
            << "the X pointer stays on the tab at " << QCursor::pos().x() << ","
            << QCursor::pos().y();
        pane = bash->pane;
        view = qobject_cast<TermView::TerminalSurfaceView*>(pane->surface());
        hover = installPaneHovers(*pane);
        ASSERT_NE(hover, nullptr);
    }
    void TearDown() override {
        AppDefaults::shared().remove(CommandHoverController::enabledDefault);
        bash.reset();
    }

    void type(const std::string& line) {
        pane->focusSurface();
        QTest::keyClicks(pane->surface(), QString::fromStdString(line));
        ASSERT_TRUE(spinUntil([&] {
            const auto typed = pane->surfaceSession()->promptCommandLine();
            return typed && *typed == line;
        }));
    }
    // The view cell of the text's first character on the prompt row.
    std::optional<QPoint> pointOf(const std::string& needle, int offset = 0) {
        const auto lines = Testing::sessionOf(pane).engine()->viewportLines();
        for (std::size_t row = lines.size(); row-- > 0;) {
            const auto column = lines[row].find(needle);
            if (column == std::string::npos) continue;
            const auto& geo = view->geo();
            const double scale = view->devicePixelRatioF();
            return QPoint(
                static_cast<int>(
                    (geo.paddingX + geo.metrics.cellWidth * (double(column + offset) + 0.5)) /
                    scale),
                static_cast<int>((geo.paddingY + geo.metrics.cellHeight * (double(row) + 0.5)) /
                                 scale));
        }
        return std::nullopt;
    }
    void moveTo(QPoint point, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QMouseEvent move(QEvent::MouseMove, QPointF(point), QPointF(view->mapToGlobal(point)),
                         Qt::NoButton, Qt::NoButton, modifiers);
        QApplication::sendEvent(view, &move);
    }
    // Rests on the text until a bubble shows (the page may be rendered first).
    ExplainBubble* restOn(const std::string& needle, int offset = 0) {
        const auto point = pointOf(needle, offset);
        if (!point) return nullptr;
        moveTo(*point);
        if (!spinUntil([&] { return hover->bubble() != nullptr; }, 30s)) return nullptr;
        return hover->bubble();
    }
    // Rests on the text and waits until the command's page is known and the answer is back.
    void restWithoutBubble(const std::string& needle, const std::string& command) {
        const auto point = pointOf(needle);
        ASSERT_TRUE(point);
        moveTo(*point);
        ASSERT_TRUE(spinUntil(
            [&] {
                return ManPageSource::shared().cached(command).state !=
                       ManPageSource::Lookup::State::neverLookedUp;
            },
            30s));
        spinFor(1s);
        EXPECT_EQ(hover->bubble(), nullptr) << needle;
    }
    static QStringList labelTexts(ExplainBubble* bubble, const char* name) {
        QStringList texts;
        for (auto* label : bubble->findChildren<QLabel*>(QString::fromLatin1(name)))
            texts << label->text();
        return texts;
    }

    QTemporaryDir manFolder;
    // Without a model, so the assistant shows its note; deletes its panels as it goes.
    OptionsPanels panels{AssistantBox::Model{[] { return false; }, {}}};
    std::unique_ptr<Testing::IntegratedBashTab> bash;
    PaneView* pane = nullptr;
    TermView::TerminalSurfaceView* view = nullptr;
    CommandHoverController* hover = nullptr;
};

TEST_F(CommandHoverDisplayTest, RestingOnAnOptionExplainsItFromTheRealPage) {
    type("tar -xzf file.tgz");
    ExplainBubble* bubble = restOn("-xzf");
    ASSERT_NE(bubble, nullptr);
    const auto tar = ManPageSource::shared().cached("tar");
    ASSERT_EQ(tar.state, ManPageSource::Lookup::State::page);
    EXPECT_EQ(labelTexts(bubble, "flagName"), (QStringList{"-x", "-z", "-f"}));
    EXPECT_EQ(labelTexts(bubble, "flagText").front(),
              QString::fromStdString(tar.page->options().at("-x")));
    EXPECT_FALSE(bubble->allButton()->isHidden());
    EXPECT_EQ(bubble->allButton()->text(),
              ExplainBubble::allOptionsTitle(tar.page->entries().size()));
    spinFor(100ms);
    Testing::keepPicture(Testing::onScreen(bash->tab), "command-hover-tar-x");

    // Inside the same word: the same bubble, no timer.
    moveTo(*pointOf("-xzf", 2));
    EXPECT_EQ(hover->bubble(), bubble);
    EXPECT_FALSE(hover->isArmed());
    // Onto the next word: hidden at once, re-armed, then the new word's bubble.
    moveTo(*pointOf("file.tgz"));
    EXPECT_EQ(hover->bubble(), nullptr);
    EXPECT_TRUE(hover->isArmed());
    ASSERT_TRUE(spinUntil([&] { return hover->bubble() != nullptr; }, 30s));
    EXPECT_EQ(hover->shownFor()->offset, 9);
}

TEST_F(CommandHoverDisplayTest, KeysAndTheSwitchDiscardExplanations) {
    type("tar -xzf file.tgz");
    ASSERT_NE(restOn("tar"), nullptr);  // the page is in the cache from now on

    // A key while a lookup is in flight: its answer is dropped.
    moveTo(*pointOf("-xzf"));
    ASSERT_TRUE(hover->isArmed());
    hover->timerFired();
    QTest::keyClick(pane->surface(), Qt::Key_End);
    spinFor(1s);
    EXPECT_EQ(hover->bubble(), nullptr);

    // Switched off: the next move hides the bubble and arms nothing.
    ASSERT_NE(restOn("file.tgz"), nullptr);
    AppDefaults::shared().set(CommandHoverController::enabledDefault, false);
    moveTo(*pointOf("tar"));
    EXPECT_EQ(hover->bubble(), nullptr);
    EXPECT_FALSE(hover->isArmed());
    spinFor(1s);
    EXPECT_EQ(hover->bubble(), nullptr);
}

TEST_F(CommandHoverDisplayTest, BackOnTheCellItLeftThePointerRestsAnew) {
    type("tar -xzf file.tgz");
    ASSERT_NE(restOn("-xzf"), nullptr);
    // Out of the surface (out of the window, or a window opened over it) and back to the cell.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(view, &leave);
    EXPECT_EQ(hover->bubble(), nullptr);
    moveTo(*pointOf("-xzf"));
    EXPECT_TRUE(hover->isArmed());
    EXPECT_TRUE(spinUntil([&] { return hover->bubble() != nullptr; }, 30s));
}

// The fold peek sees every pointer move first: while it takes the pointer nothing is armed, a
// key hides what the peek shows, and once the peek lets go the same rest arms the explanation.
TEST_F(CommandHoverDisplayTest, TheFoldPeekSeesEachMoveFirst) {
    type("tar -xzf file.tgz");
    struct PeekState {
        bool takes = true;
        int moves = 0;
        int hides = 0;
    };
    const auto peek = std::make_shared<PeekState>();
    delete hover;
    hover = CommandHoverController::install(*pane, {[peek](std::int64_t, std::int64_t, QPoint) {
                                                        ++peek->moves;
                                                        return peek->takes;
                                                    },
                                                    [peek] { ++peek->hides; }});
    ASSERT_NE(hover, nullptr);
    const auto point = pointOf("-xzf");
    ASSERT_TRUE(point);
    moveTo(*point);
    EXPECT_EQ(peek->moves, 1);
    EXPECT_FALSE(hover->isArmed());
    EXPECT_FALSE(hover->pending());
    QTest::keyClick(view, Qt::Key_Shift);
    EXPECT_GE(peek->hides, 1);
    peek->takes = false;
    moveTo(*point);
    EXPECT_EQ(peek->moves, 2);
    EXPECT_TRUE(hover->isArmed());
    EXPECT_TRUE(spinUntil([&] { return hover->bubble() != nullptr; }, 30s));
}

TEST_F(CommandHoverDisplayTest, APressOnTheBubbleStartsASelectionInTheTerminal) {
    type("tar -xzf file.tgz");
    ExplainBubble* bubble = restOn("-xzf");
    ASSERT_NE(bubble, nullptr);
    const QPoint onBubble = bubble->geometry().topLeft() + QPoint(4, 4);
    QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, onBubble);
    EXPECT_EQ(hover->bubble(), nullptr);
    const QPoint end = *pointOf("file.tgz", 7);
    QTest::mouseMove(view, end);
    QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, end);
    EXPECT_TRUE(spinUntil([&] { return pane->surfaceSession()->hasSelection(); }));
}

TEST_F(CommandHoverDisplayTest, WordsWithoutOptionsOrPagesAndUnknownOptions) {
    type("nosuchcommandxyz ; ombryplain -q ; ombryfew -ab");
    restWithoutBubble("nosuchcommandxyz", "nosuchcommandxyz");

    ExplainBubble* plain = restOn("-q");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(labelTexts(plain, "warning"),
              QStringList{QStringLiteral("\u26a0\ufe0e ombryplain documents no options \u2014 is "
                                         "it the command you meant?")});
    EXPECT_TRUE(labelTexts(plain, "flagName").isEmpty());
    EXPECT_TRUE(plain->allButton()->isHidden());

    moveTo(*pointOf("ombryfew"));  // away, so the next word re-arms
    ExplainBubble* few = restOn("-ab");
    ASSERT_TRUE(spinUntil([&] { return hover->bubble() && hover->shownFor()->offset > 40; }, 30s));
    few = hover->bubble();
    EXPECT_EQ(labelTexts(few, "flagName"), (QStringList{"-a", "-b"}));
    EXPECT_EQ(labelTexts(few, "flagText").back(),
              QStringLiteral("Not an option of ombryfew \u2014 typo?"));
    const auto* unknown = few->findChildren<QLabel*>(QStringLiteral("flagName")).back();
    EXPECT_EQ(unknown->palette().color(QPalette::WindowText), ExplainBubble::warningColor());
    Testing::keepPicture(Testing::onScreen(bash->tab), "command-hover-unknown-option");
}

TEST_F(CommandHoverDisplayTest, AllOptionsOpensOnePanelThatInsertsWithoutRunning) {
    const fs::path marker = fs::path(bash->home.path().toStdString()) / "marker";
    type("touch marker; tar -xzf file.tgz");
    ExplainBubble* bubble = restOn("-xzf");
    ASSERT_NE(bubble, nullptr);
    bubble->allButton()->click();
    ASSERT_NE(panels.find("tar"), nullptr);
    OptionsPanel* panel = panels.find("tar");
    ASSERT_TRUE(spinUntil([&] { return panel->isVisible(); }));
    const auto tar = ManPageSource::shared().cached("tar");
    EXPECT_EQ(panel->windowTitle(), OptionsPanel::titleFor("tar", tar.page->entries().size()));
    EXPECT_FALSE(panel->assistant()->isActive());
    const auto* note = panel->assistant()->findChild<QLabel*>(QStringLiteral("note"));
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->text(), AssistantBox::unavailableNote());

    // Used options are marked.
    for (int row = 0; row < panel->rows()->rowCount(); ++row) {
        const auto& entry = panel->rows()->shownEntry(row);
        const bool used = std::any_of(entry.flags.begin(), entry.flags.end(), [](const auto& f) {
            return f == "-x" || f == "-z" || f == "-f";
        });
        EXPECT_EQ(panel->rows()->flagText(entry).startsWith(QStringLiteral("\u2713 ")), used)
            << entry.header;
    }

    // A second opening raises the same panel.
    moveTo(*pointOf("file.tgz"));
    ASSERT_TRUE(spinUntil([&] { return hover->bubble() != nullptr; }, 30s));
    hover->bubble()->allButton()->click();
    EXPECT_EQ(panels.openCount(), 1u);
    EXPECT_EQ(panels.find("tar"), panel);

    // Filter, then Return types the first name with its spaces; nothing runs.
    const int all = panel->rows()->rowCount();
    panel->search()->setText(QStringLiteral("gzip"));
    EXPECT_LT(panel->rows()->rowCount(), all);
    ASSERT_GT(panel->rows()->rowCount(), 0);
    const std::string first = panel->rows()->shownEntry(0).flags.front();
    spinFor(100ms);
    Testing::keepPicture(Testing::onScreen(panel), "options-panel-tar-gzip");
    QTest::keyClick(panel->search(), Qt::Key_Return);
    ASSERT_TRUE(spinUntil([&] {
        const auto typed = pane->surfaceSession()->promptCommandLine();
        return typed && *typed == "touch marker; tar -xzf file.tgz " + first;
    }));
    spinFor(500ms);
    EXPECT_FALSE(fs::exists(marker));
    pane->focusSurface();
    QTest::keyClick(pane->surface(), Qt::Key_Return);
    EXPECT_TRUE(spinUntil([&] { return fs::exists(marker); }));
}

}  // namespace
}  // namespace Ombry
