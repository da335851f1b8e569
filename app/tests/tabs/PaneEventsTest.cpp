#include <gtest/gtest.h>
#include <unistd.h>

#include <QRegularExpression>
#include <QTabBar>
#include <atomic>
#include <fstream>
#include <thread>

#include "app/attention/DockProgress.h"
#include "app/tabgroup/TabGroupWindow.h"
#include "TermMux/workspace/PaneEventMailbox.h"
#include "app/tests/support/EnginePane.h"
#include "app/tests/support/EngineWindowFixture.h"
#include "app/tests/support/QtApp.h"
#include "app/window/TerminalWindow.h"

using namespace Ombry;
using Ombry::Testing::engineSessionOf;
using Ombry::Testing::spinUntil;

namespace {

double residentMiB() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return double(resident) * double(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// A window around one tab whose first pane runs bash through the engine.
struct EnginePaneFixture : Ombry::Testing::EngineWindowFixture {
    void SetUp() override {
        EngineWindowFixture::SetUp();
        ASSERT_TRUE(showTitle("ready"));
    }

    OmbrySession& session() { return engineSessionOf(pane); }
    QString tabText() const {
        auto* group = window->tabGroup();
        return group ? group->tabBar()->tabText(group->tabBar()->currentIndex()) : QString();
    }
    QString groupTitle() const {
        return window->tabGroup() ? window->tabGroup()->windowTitle() : "";
    }
    // Sets a plain title through the shell and waits until the tab shows it.
    bool showTitle(const std::string& title) {
        session().sendText("printf '\\033]0;" + title + "\\007'\r");
        const QString expected = QString::fromStdString(title);
        return spinUntil([&] { return tabText() == expected; }, std::chrono::seconds(20));
    }
};

}  // namespace

// Titles a program sets reach the pane, the tab and the window only through the title policy.
TEST_F(EnginePaneFixture, ProgramTitlesPassTheTitlePolicy) {
    struct Case {
        const char* name;
        std::string printfArgument;  // what printf turns into the title
        std::string shown;
    };
    const Case cases[] = {
        {"access_key", "deploy AKIAIOSFODNN7EXAMPLE", "Ombry"},
        {"bearer_token",
         "curl -H \"Authorization: Bearer ghp_16C7e42F292c6912E7710c838347Ae178B4a\"", "Ombry"},
        {"line_separator", "first\\342\\200\\250second", "Ombry"},
        {"plain", "make test", "make test"},
    };
    int step = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string before = "step " + std::to_string(++step);
        ASSERT_TRUE(showTitle(before));
        session().sendText("printf '\\033]0;" + c.printfArgument + "\\007'\r");
        ASSERT_TRUE(spinUntil([&] { return pane->title() != QString::fromStdString(before); },
                              std::chrono::seconds(20)));
        EXPECT_EQ(pane->title().toStdString(), c.shown);
        EXPECT_EQ(tabText().toStdString(), c.shown);
        EXPECT_EQ(groupTitle().toStdString(), c.shown);
        EXPECT_EQ(window->title().toStdString(), c.shown);
    }

    // Set while the session is private: ignored. The progress report behind it shows when the
    // title was handled (progress is kept in a private session).
    ASSERT_TRUE(showTitle("public"));
    session().setPrivate(true);
    session().sendText("printf '\\033]0;private title\\007\\033]9;4;1;7\\007'\r");
    ASSERT_TRUE(spinUntil([&] {
        return attention->progress.current() == TermSession::ProgressState::percentDone(7);
    }));
    session().setPrivate(false);
    session().sendText("printf '\\033]9;4;0\\007'\r");
    ASSERT_TRUE(spinUntil([&] { return !attention->progress.current(); }));
    EXPECT_EQ(pane->title().toStdString(), "public");
    EXPECT_EQ(tabText().toStdString(), "public");
}

// A program floods titles, progress, notifications, bells and command marks for ten seconds
// while the main thread is busy for a second at a time: the mailbox stays within its slots and
// queues, the last title wins and the resident memory stays flat.
TEST_F(EnginePaneFixture, AFloodStaysBoundedWhileTheMainThreadIsBusy) {
    auto mailbox = tab->mailbox(pane);
    ASSERT_TRUE(mailbox);
    std::atomic<bool> sampling{true};
    std::atomic<std::size_t> mostSlots{0}, mostQueued{0};
    std::thread sampler([&] {
        while (sampling) {
            const auto counts = mailbox->occupancy();
            mostSlots = std::max(mostSlots.load(), counts.slots);
            mostQueued = std::max(mostQueued.load(), counts.notifications + counts.completions);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    session().sendText(
        "i=0; end=$((SECONDS+10)); while [ $SECONDS -lt $end ]; do i=$((i+1)); "
        "printf '\\033]0;flood %d\\007\\033]9;4;1;%d\\007\\033]777;notify;n;%d\\007\\007"
        "\\033]133;C\\007\\033]133;D;0\\007' $i $((i%100)) $i; done; "
        "printf '\\033]0;flood %d done\\007' $i\r");
    const QRegularExpression finished(QStringLiteral("^flood [0-9]+ done$"));
    const auto start = std::chrono::steady_clock::now();
    double residentAfterFirstSecond = 0;
    while (!finished.match(pane->title()).hasMatch() &&
           std::chrono::steady_clock::now() - start < std::chrono::seconds(40)) {
        Ombry::Testing::spinFor(std::chrono::milliseconds(100));
        if (residentAfterFirstSecond == 0 &&
            std::chrono::steady_clock::now() - start > std::chrono::seconds(1))
            residentAfterFirstSecond = residentMiB();
        // Stands for a main thread busy with other work for a second.
        std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    sampling = false;
    sampler.join();
    EXPECT_TRUE(finished.match(pane->title()).hasMatch()) << pane->title().toStdString();
    EXPECT_LE(mostSlots.load(), TermMux::PaneEventMailbox::slotCount);
    EXPECT_LE(mostQueued.load(), 2 * TermMux::PaneEventMailbox::queueCapacity);
    EXPECT_GE(mailbox->occupancy().sequence, 1000u);  // it was a flood
#if !defined(__SANITIZE_ADDRESS__)
    // (AddressSanitizer keeps freed blocks in its quarantine, so memory grows with churn there.)
    EXPECT_LT(residentMiB() - residentAfterFirstSecond, 8.0);
#endif
    session().sendText("printf '\\033]9;4;0\\007'\r");
    ASSERT_TRUE(spinUntil([&] { return !attention->progress.current(); }));
}
