// The find bar over a real bash: a hundred thousand lines of `seq`, counts that grow to complete,
// Return and Shift+Return through the matches with wrapping, Find Next towards older output,
// Escape, the keyboard handed back to the pane, and a query that looks like a pattern.
#include <QLineEdit>
#include <QLocale>
#include <QRegularExpression>

#include "app/pane/FindBar.h"
#include "app/tests/support/ScreenPictures.h"
#include "app/tests/support/ShellWindow.h"

using namespace Ombry;
using Ombry::Testing::ShellWindow;
using Ombry::Testing::spinUntil;
using Ombry::Testing::viewportShows;

namespace {

// The text of the rows a frame shows now (the scrolled viewport, not the screen's bottom).
struct ShownText : TermEngine::FrameVisitor {
    std::string text;
    int row = -1;
    void visitCell(std::uint16_t, const TermEngine::RowDescriptor& at, const std::uint32_t* points,
                   std::size_t count, TermEngine::RGB, std::optional<TermEngine::RGB>,
                   TermEngine::CellFlags, std::optional<TermEngine::RGB>) override {
        if (at.row != row) {
            text += '\n';
            row = at.row;
        }
        for (std::size_t i = 0; points && i < count; ++i)
            if (points[i] < 128) text += static_cast<char>(points[i]);
    }
};

bool shows(PaneView* pane, const std::string& needle) {
    ShownText frame;
    Ombry::Testing::visitShownFrame(pane, frame);
    return frame.text.find(needle) != std::string::npos;
}

struct FindBarDisplay : ::testing::Test {
    void SetUp() override {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        ASSERT_TRUE(ShellWindow::waitForPrompt(shell.pane));
    }
    void TearDown() override { QLocale::setDefault(QLocale::system()); }

    FindBar* openBar() {
        shell.window->perform("showFind:", 0);
        return shell.tab->findBar();
    }
    void search(FindBar* bar, const QString& text) {
        bar->field()->clear();
        QTest::keyClicks(bar->field(), text);
    }
    // Waits for a complete count with a selected match: "<selected> of <total>".
    std::optional<std::pair<long, long>> completeCount(FindBar* bar) {
        static const QRegularExpression complete(QStringLiteral("^([\\d,]+) of ([\\d,]+)$"));
        std::optional<std::pair<long, long>> found;
        spinUntil(
            [&] {
                const auto match = complete.match(bar->countText());
                if (!match.hasMatch()) return false;
                found = std::pair(match.captured(1).remove(',').toLong(),
                                  match.captured(2).remove(',').toLong());
                return true;
            },
            std::chrono::seconds(60));
        return found;
    }
    QString count(long selected, long total) {
        return QLocale().toString(qlonglong(selected)) + " of " +
               QLocale().toString(qlonglong(total));
    }

    ShellWindow shell{"bash", {1000, 560}};
};

}  // namespace

TEST_F(FindBarDisplay, CountsMovesAndClosesOverALongScrollback) {
    ASSERT_TRUE(ShellWindow::run(shell.pane, "seq 1 1000000", std::chrono::seconds(180)));
    FindBar* bar = openBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->field()->hasFocus());
    // The bar sits 8 points below the pane's top and 12 from its right edge.
    const QRect paneFrame = shell.pane->geometry();
    EXPECT_EQ(bar->geometry().top(), paneFrame.top() + 8);
    EXPECT_EQ(bar->geometry().right() + 1, paneFrame.right() + 1 - 12);

    search(bar, "99999");
    const auto counted = completeCount(bar);
    ASSERT_TRUE(counted) << bar->countText().toStdString();
    const long total = counted->second;
    EXPECT_EQ(counted->first, 1);  // the newest match is selected first
    EXPECT_GE(total, 10);
    Ombry::Testing::keepPicture(Ombry::Testing::onScreen(shell.tab->window()),
                                "find-bar-bash-99999");

    // Return walks towards older output, Shift+Return back; both wrap.
    QTest::keyClick(bar->field(), Qt::Key_Return);
    EXPECT_EQ(bar->countText(), count(2, total));
    QTest::keyClick(bar->field(), Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(bar->countText(), count(1, total));
    QTest::keyClick(bar->field(), Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(bar->countText(), count(total, total));
    QTest::keyClick(bar->field(), Qt::Key_Return);
    EXPECT_EQ(bar->countText(), count(1, total));
    // Return is consumed: no line break reaches the field.
    EXPECT_EQ(bar->field()->text(), "99999");

    // A pattern-looking query is searched literally.
    search(bar, "9.9");
    ASSERT_TRUE(
        spinUntil([&] { return bar->countText() == "No results"; }, std::chrono::seconds(60)))
        << bar->countText().toStdString();
    search(bar, "");
    EXPECT_EQ(bar->countText(), "");

    // Escape closes the bar and gives the keyboard back to the pane.
    QTest::keyClick(bar->field(), Qt::Key_Escape);
    EXPECT_EQ(shell.tab->findBar(), nullptr);
    EXPECT_TRUE(spinUntil([&] { return shell.pane->surfaceHasFocus(); }));
}

// With two panes, Escape gives the keyboard back to the pane the bar was over, not to the pane
// Qt's focus chain reaches first when the bar's field goes.
TEST_F(FindBarDisplay, EscapeHandsTheKeyboardBackToThePaneTheBarWasOver) {
    shell.tab->splitFocusedPane(OmbryLibrary::LayoutAxis::horizontal);
    PaneView* second = shell.tab->focused();
    ASSERT_NE(second, shell.pane);
    ASSERT_TRUE(ShellWindow::waitForPrompt(second));
    FindBar* bar = openBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(spinUntil([&] { return bar->field()->hasFocus(); }));
    QTest::keyClick(bar->field(), Qt::Key_Escape);
    EXPECT_EQ(shell.tab->findBar(), nullptr);
    EXPECT_TRUE(spinUntil([&] { return second->surfaceHasFocus(); }));
    EXPECT_EQ(shell.tab->focused(), second);
    EXPECT_FALSE(shell.pane->surfaceHasFocus());
}

// Find Next goes to the next older match and leaves the bar open with the keyboard in the pane;
// Find Previous comes back.
TEST_F(FindBarDisplay, FindNextWalksTowardsOlderOutput) {
    ASSERT_TRUE(ShellWindow::run(shell.pane,
                                 "printf 'mark%s\\n' er-OLD; seq 1 200; printf 'mark%s\\n' er-NEW; "
                                 "seq 1 200"));
    // With no bar, Find Next only opens it.
    shell.window->perform("findNextMatch:", 0);
    FindBar* bar = shell.tab->findBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->countText(), "");
    search(bar, "marker-");
    ASSERT_EQ(completeCount(bar), std::pair(1L, 2L));
    EXPECT_TRUE(spinUntil([&] { return shows(shell.pane, "marker-NEW"); }));
    EXPECT_FALSE(shows(shell.pane, "marker-OLD"));

    shell.window->perform("findNextMatch:", 0);
    EXPECT_EQ(bar->countText(), count(2, 2));
    EXPECT_TRUE(spinUntil([&] { return shows(shell.pane, "marker-OLD"); }));
    EXPECT_EQ(shell.tab->findBar(), bar);
    EXPECT_TRUE(spinUntil([&] { return shell.pane->surfaceHasFocus(); }));
    EXPECT_EQ(shell.tab->findBar(), bar);

    shell.window->perform("findPreviousMatch:", 0);
    EXPECT_EQ(bar->countText(), count(1, 2));
    EXPECT_TRUE(spinUntil([&] { return shows(shell.pane, "marker-NEW"); }));

    // A click into the pane (its surface taking the focus) closes the bar.
    shell.pane->surface()->clearFocus();
    bar->field()->setFocus();
    shell.pane->focusSurface();
    EXPECT_TRUE(spinUntil([&] { return shell.tab->findBar() == nullptr; }));
}

// A query of 10,000 characters, and output arriving while a search runs: no hang, no crash.
TEST_F(FindBarDisplay, LongQueriesAndNewOutputDuringASearch) {
    FindBar* bar = openBar();
    ASSERT_NE(bar, nullptr);
    bar->field()->setMaxLength(20000);
    bar->field()->setText(QString(10000, QLatin1Char('x')));
    EXPECT_TRUE(
        spinUntil([&] { return bar->countText() == "No results"; }, std::chrono::seconds(60)))
        << bar->countText().toStdString();

    shell.pane->focusSurface();
    shell.pane->model().atPrompt = false;
    QTest::keyClicks(shell.pane->surface(), "seq 1 100000");
    QTest::keyClick(shell.pane->surface(), Qt::Key_Return);
    bar = openBar();
    // Searched while the output arrives: the count settles on what it saw (new output does not
    // refresh it); searching again once the prompt is back finds the rest.
    search(bar, "777");
    EXPECT_TRUE(spinUntil([&] { return !bar->countText().contains(QLatin1Char('+')); },
                          std::chrono::seconds(60)))
        << bar->countText().toStdString();
    ASSERT_TRUE(ShellWindow::waitForPrompt(shell.pane, std::chrono::seconds(120)));
    search(bar, "777");
    const auto counted = completeCount(bar);
    ASSERT_TRUE(counted) << bar->countText().toStdString();
    EXPECT_GE(counted->second, 100);
    ASSERT_TRUE(ShellWindow::waitForPrompt(shell.pane));
}
