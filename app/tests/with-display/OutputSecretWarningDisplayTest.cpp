// The output secret warning over a real bash with shell integration: an access key in the first
// lines of the last output shows the notice once; the same key in the middle of 1,000 lines does
// not; Hide and Exclude takes that output out of the pane's search. And the fold peek over a
// folded `seq 1 500`, its timer skipped.
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest/QTest>

#include "app/pane/FindBar.h"
#include "app/pane/OutputSecretWarning.h"
#include "app/tests/support/ScreenPictures.h"
#include "app/tests/support/ShellWindow.h"

using namespace Ombry;
using Ombry::Testing::sessionOf;
using Ombry::Testing::ShellWindow;
using Ombry::Testing::spinFor;
using Ombry::Testing::spinUntil;
using Ombry::Testing::viewportOf;

namespace {

struct SecretWarningDisplay : ::testing::Test {
    void SetUp() override {
        ASSERT_TRUE(ShellWindow::waitForPrompt(shell.pane));
        ASSERT_TRUE(
            spinUntil([] { return QGuiApplication::applicationState() == Qt::ApplicationActive; }));
    }
    // Runs the command, waits until its output was scanned (a scan started for it and ended).
    bool runScanned(const std::string& line) {
        // Scans start at least a quarter second apart.
        spinFor(std::chrono::milliseconds(300));
        if (!ShellWindow::run(shell.pane, line)) return false;
        return spinUntil([&] {
            const auto last = shell.pane->session().lastCommand();
            const auto request = scans.lastRequest();
            return last && request && request->commandStart == last->started && !scans.inFlight();
        });
    }

    // The test's own scans, handed to its panes in their effects.
    OutputSecretScans scans;
    std::shared_ptr<PaneEffects> effects = [this] {
        auto made = std::make_shared<PaneEffects>();
        made->outputSecretScans = [this] { return &scans; };
        return made;
    }();
    ShellWindow shell{"bash", {1000, 560}, effects};
};

constexpr const char* accessKey = "AKIA' 'IOSFODNN7EXAMPLE";

}  // namespace

TEST_F(SecretWarningDisplay, KeyNearTheStartShowsTheNoticeTheMiddleDoesNot) {
    // The key is printed joined from two words, so the typed line does not hold it.
    ASSERT_TRUE(runScanned(std::string("printf '%s%s\\n' '") + accessKey + "'; seq 1 10"));
    EXPECT_TRUE(spinUntil([&] { return shell.pane->toastText() == OutputSecretWarning::notice(); }))
        << viewportOf(shell.pane);
    Ombry::Testing::keepPicture(Ombry::Testing::onScreen(shell.tab->window()),
                                "secret-warning-notice");
    ASSERT_TRUE(spinUntil([&] { return shell.pane->toastText().isEmpty(); }));

    ASSERT_TRUE(
        runScanned(std::string("seq 1 500; printf '%s%s\\n' '") + accessKey + "'; seq 1 500"));
    spinFor(std::chrono::milliseconds(200));
    EXPECT_NE(shell.pane->toastText(), OutputSecretWarning::notice());

    // A private pane is never eligible.
    shell.pane->togglePrivateSession();
    EXPECT_FALSE(OutputSecretWarning::isEligible(*shell.pane));
    shell.pane->togglePrivateSession();
    EXPECT_TRUE(OutputSecretWarning::isEligible(*shell.pane));
}

TEST_F(SecretWarningDisplay, HideAndExcludeTakesTheOutputOutOfSearchAndSharing) {
    ASSERT_TRUE(runScanned(std::string("printf '%s%s\\n' '") + accessKey + "'; seq 1 10"));
    ASSERT_TRUE(spinUntil([&] { return shell.pane->toastText() == OutputSecretWarning::notice(); }))
        << viewportOf(shell.pane);
    EXPECT_TRUE(shell.window->validate("excludeLastCommandOutput:").enabled);
    auto* session = dynamic_cast<OmbrySession*>(&shell.pane->session());
    ASSERT_NE(session, nullptr);
    const auto last = *session->lastCommand();
    const TerminalMCPSource::Stamp stamp{session->privacyState().stamp(), session->secureStamp()};
    EXPECT_TRUE(session->publicOutputSource()->accepts(last, stamp));

    shell.window->perform("excludeLastCommandOutput:", 0);
    EXPECT_EQ(shell.pane->toastText().toStdString(), OutputSecretWarning::hiddenText);
    EXPECT_FALSE(session->publicOutputSource()->accepts(last, stamp));
    EXPECT_FALSE(shell.window->validate("excludeLastCommandOutput:").enabled);

    // The printed key is no longer found (the typed line holds it only in two parts).
    shell.window->perform("showFind:", 0);
    FindBar* bar = shell.tab->findBar();
    ASSERT_NE(bar, nullptr);
    QTest::keyClicks(bar->field(), "AKIAIOSFODNN7EXAMPLE");
    EXPECT_TRUE(spinUntil([&] { return bar->countText() == "No results"; }))
        << bar->countText().toStdString();
    // The screen catches up with the bar and the toast.
    spinFor(std::chrono::milliseconds(300));
    Ombry::Testing::keepPicture(Ombry::Testing::onScreen(shell.tab->window()),
                                "secret-warning-hidden");
}

TEST_F(SecretWarningDisplay, FoldPeekOverAFoldedOutput) {
    ASSERT_TRUE(ShellWindow::run(shell.pane, "seq 1 500"));
    auto* session = shell.pane->surfaceSession();
    ASSERT_TRUE(spinUntil([&] { return session->toggleLastCommandFold(); }));
    auto* surface = qobject_cast<TermView::TerminalSurfaceView*>(shell.pane->surface());
    surface->redrawAll();
    std::optional<std::int64_t> summary;
    ASSERT_TRUE(spinUntil([&] {
        for (std::int64_t row = 0; row < surface->grid().rows; ++row)
            if (session->isFoldSummary(row)) summary = row;
        return summary.has_value();
    }));
    FoldPeekController* peek = FoldPeekController::of(*shell.pane);
    ASSERT_NE(peek, nullptr);
    const QPoint point(200, 40);
    EXPECT_TRUE(peek->hover(5, *summary, point));
    EXPECT_TRUE(peek->isPending());
    // Moving within the row keeps the one pending show.
    EXPECT_TRUE(peek->hover(9, *summary, point + QPoint(30, 0)));
    peek->timerFired();
    FoldPeekBubble* bubble = peek->bubble();
    ASSERT_NE(bubble, nullptr);
    EXPECT_EQ(
        FoldPeekBubble::bodyLines(*session->foldPeek(*summary, 5, 3)),
        (QStringList{"1", "2", "3", QStringLiteral("\u22ef 494 more lines"), "498", "499", "500"}));
    EXPECT_TRUE(bubble->footerText().startsWith("500 lines \u00b7 succeeded"))
        << bubble->footerText().toStdString();
    // 12 points left of the pointer, 18 below it.
    EXPECT_EQ(bubble->geometry().topLeft(), QPoint(point.x() - 12, point.y() + 18));
    Ombry::Testing::spinFor(std::chrono::milliseconds(100));
    Ombry::Testing::keepPicture(Ombry::Testing::onScreen(shell.tab->window()), "fold-peek-seq-500");
    // Over the bubble it stays; a key hides it.
    EXPECT_TRUE(peek->hover(0, 0, bubble->geometry().center()));
    EXPECT_NE(peek->bubble(), nullptr);
    peek->hide();
    EXPECT_EQ(peek->bubble(), nullptr);
    EXPECT_FALSE(peek->isPending());
}
