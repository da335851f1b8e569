#include <sched.h>

#include <QDir>
#include <QHBoxLayout>
#include <QImage>
#include <QInputMethodEvent>
#include <QLabel>
#include <QMainWindow>
#include <QtTest/QTest>
#include <atomic>
#include <filesystem>
#include <fstream>

#include "TermSession/session/TerminalSession.h"
#include "TermSession/tests/support/DaemonTestSupport.h"
#include "TermView/input/CompositionOverlay.h"
#include "TermView/tests/support/ViewTestSupport.h"
#include "TermView/view/TerminalView.h"
#include "common/Locked.h"
#include "platform/dispatch/ThreadPriority.h"
#include "pty/process/PTYProcess.h"

// A window hosting one view with the OpenGL renderer, over a real bash on a real pseudo-terminal
// and over the real session daemon. Screenshots land in the build folder.
namespace TermView::Testing {
namespace {

using TermView::TerminalSurfaceView;
using TermView::TerminalView;

QString picturePath(const QString& name) {
    QDir().mkpath(OMBRY_TEST_OUTPUT_DIR);
    return QString(OMBRY_TEST_OUTPUT_DIR) + "/" + name + ".png";
}

// Pixels of a band of rows that differ from the band's background colour (its top-left pixel).
int inkIn(const QImage& image, int top, int height) {
    const QRgb background = image.pixel(image.width() - 2, top);
    int ink = 0;
    for (int y = top; y < std::min(top + height, image.height()); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != background) ++ink;
        }
    }
    return ink;
}

// The pixel band of a viewport row in the framebuffer.
std::pair<int, int> rowBand(const TerminalSurfaceView& view, int row) {
    const auto& geo = view.geo();
    return {static_cast<int>(geo.paddingY + row * geo.metrics.cellHeight),
            static_cast<int>(geo.metrics.cellHeight)};
}

int rowShowing(const TermEngine::TerminalEngine& engine, const std::string& text) {
    const auto lines = engine.viewportLines();
    for (std::size_t row = 0; row < lines.size(); ++row) {
        if (lines[row] == text) return static_cast<int>(row);
    }
    return -1;
}

class TerminalViewShellTest : public ::testing::Test {
  protected:
    void SetUp() override { application(); }

    void host(TerminalSurfaceView* surface) {
        window = std::make_unique<QMainWindow>();
        window->setCentralWidget(surface);
        window->resize(900, 560);
        window->show();
        surface->setFocus();
        ASSERT_TRUE(eventuallyInQt([&] { return surface->isSurfaceVisible(); }));
    }

    // A view over a new bash session in a shown window, once the prompt is on screen.
    TerminalView* startBashView() {
        bash = std::make_shared<TermSession::TerminalSession>(100, 30, plainBash(folder.path()),
                                                              false);
        bash->start(nullptr, nullptr);
        auto* view = new TerminalView(bash);
        host(view);
        EXPECT_TRUE(eventuallyInQt([&] { return screenShows(*bash->engine(), "ombry$"); }))
            << screenText(*bash->engine());
        return view;
    }

    void type(QWidget* target, const QString& text) {
        QTest::keyClicks(target, text);
        QTest::keyClick(target, Qt::Key_Return);
    }

    ScratchFolder folder;
    std::shared_ptr<TermSession::TerminalSession> bash;
    std::unique_ptr<QMainWindow> window;
};

TEST_F(TerminalViewShellTest, TypedKeysReachBashAndItsEchoIsDrawn) {
    auto* view = startBashView();
    const auto& engine = *bash->engine();

    type(view, "echo OMBRY-$((40+2))");
    ASSERT_TRUE(eventuallyInQt([&] { return rowShowing(engine, "OMBRY-42") >= 0; }))
        << screenText(engine);
    const int row = rowShowing(engine, "OMBRY-42");
    processEvents();
    QImage frame;
    ASSERT_TRUE(eventuallyInQt([&] {
        frame = view->grabFramebuffer();
        const auto [top, height] = rowBand(*view, row);
        return inkIn(frame, top, height) > 0;
    })) << "the echoed row was not drawn";
    frame.save(picturePath("bash-echo"));
    const auto [blankTop, blankHeight] = rowBand(*view, row + 3);
    EXPECT_EQ(inkIn(frame, blankTop, blankHeight), 0) << "rows below the prompt are blank";
}

// What the view paints after many frames that redrew only some rows (echoes, edits, cursor
// moves, colours, a scroll) is, pixel for pixel, the same frame redrawn in full.
TEST_F(TerminalViewShellTest, WhatTheViewShowsAfterPartialFramesEqualsAFullRedraw) {
    auto* view = startBashView();
    const auto& engine = *bash->engine();
    type(view, "seq 1 40; printf '\\e[1;31mred\\e[0m \\e[42mgreen\\e[0m\\n'");
    ASSERT_TRUE(eventuallyInQt([&] { return rowShowing(engine, "red green") >= 0; }))
        << screenText(engine);
    // One key at a time, each echo drawn before the next key.
    const auto drawn = [] { QTest::qWait(40); };
    for (const QChar letter : QString("echo partial edits")) {
        QTest::keyClicks(view, letter);
        drawn();
    }
    for (const auto& [key, count] : {std::pair{Qt::Key_Backspace, 5}, {Qt::Key_Left, 4}}) {
        for (int i = 0; i < count; ++i) {
            QTest::keyClick(view, key);
            drawn();
        }
    }
    QTest::keyClicks(view, "XY");
    ASSERT_TRUE(eventuallyInQt([&] { return screenShows(engine, "echo partXYial"); }))
        << screenText(engine);
    // Every frame for those keys is drawn and painted: the view is idle.
    ASSERT_TRUE(eventuallyInQt([&] { return !view->isFrameTickRunning(); }));
    const QImage shown = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage redrawn = view->grabFramebuffer().convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(redrawn.isNull());
    shown.save(picturePath("partial-frames-shown"));
    EXPECT_EQ(shown, redrawn) << "the painted rows differ from a full redraw";
}

TEST_F(TerminalViewShellTest, AHoveredLinkAndASelectionAreDrawn) {
    auto* view = startBashView();
    const auto& engine = *bash->engine();
    type(view, "echo see https://example.test/page now");
    ASSERT_TRUE(eventuallyInQt([&] {
        return rowShowing(engine, "see https://example.test/page now") >= 0;
    })) << screenText(engine);
    const int row = rowShowing(engine, "see https://example.test/page now");
    // Bash's next prompt must be in before the hover: new output clears a hovered link.
    ASSERT_TRUE(eventuallyInQt([&] {
        const auto lines = engine.viewportLines();
        return static_cast<std::size_t>(row + 1) < lines.size() &&
               lines[row + 1].rfind("ombry$", 0) == 0;
    })) << screenText(engine);
    const auto [top, height] = rowBand(*view, row);
    processEvents();
    QImage plain;
    ASSERT_TRUE(eventuallyInQt([&] {
        plain = view->grabFramebuffer();
        return inkIn(plain, top, height) > 0;
    }));

    // The link as the view finds it under the pointer with Ctrl held: underlined, its target
    // shown in the label.
    const auto link = view->link(6, row);
    ASSERT_TRUE(link.has_value());
    EXPECT_EQ(link->url, "https://example.test/page");
    view->updateHoverLink(link);
    QImage hovered;
    ASSERT_TRUE(eventuallyInQt([&] {
        hovered = view->grabFramebuffer();
        return hovered.copy(0, top, hovered.width(), height) !=
               plain.copy(0, top, plain.width(), height);
    })) << "the hovered link's underline was not drawn";
    EXPECT_TRUE(view->noticeLabel()->isVisible());
    EXPECT_EQ(view->noticeLabel()->text().trimmed().toStdString(), "https://example.test/page");

    // A selection of the whole output changes the selected rows' pixels.
    bash->selectAll();
    view->setForceFrame(true);
    ASSERT_TRUE(eventuallyInQt([&] {
        const QImage selected = view->grabFramebuffer();
        return selected.copy(0, top, selected.width(), height) !=
               hovered.copy(0, top, hovered.width(), height);
    })) << "the selection was not drawn";
    processEvents();
    EXPECT_TRUE(view->noticeLabel()->isVisible());
    // The view's own paint shows the label's filled background over the terminal.
    const QImage picture = view->grab().toImage();
    const QRect label = view->noticeLabel()->geometry();
    EXPECT_GT(inkIn(picture, label.y(), label.height()), label.width() * label.height() / 2)
        << "the link label is not shown";
    picture.save(picturePath("link-hover-and-selection"));
}

TEST_F(TerminalViewShellTest, ResizingTheWindowChangesSttySize) {
    auto* view = startBashView();
    const auto& engine = *bash->engine();
    for (const QSize size : {QSize(700, 400), QSize(1000, 640)}) {
        window->resize(size);
        ASSERT_TRUE(eventuallyInQt([&] { return view->size() != QSize(); }));
        processEvents();
        const auto grid = view->grid();
        type(view, "clear; stty size");
        const std::string expected = std::to_string(grid.rows) + " " + std::to_string(grid.cols);
        EXPECT_TRUE(eventuallyInQt([&] { return rowShowing(engine, expected) >= 0; }))
            << expected << "\n"
            << screenText(engine);
    }
}

TEST_F(TerminalViewShellTest, AnInputMethodCommitReachesBashAndItsPreeditIsDrawn) {
    auto* view = startBashView();
    const auto& engine = *bash->engine();

    QTest::keyClicks(view, "echo ");
    QInputMethodEvent preedit(QString::fromUtf8("にほん"),
                              {QInputMethodEvent::Attribute(QInputMethodEvent::Cursor, 3, 1)});
    QCoreApplication::sendEvent(view, &preedit);
    ASSERT_NE(view->compositionOverlay(), nullptr);
    EXPECT_TRUE(view->compositionOverlay()->isVisible());
    EXPECT_EQ(view->compositionOverlay()->shownText(), QString::fromUtf8("にほん"));
    EXPECT_TRUE(view->hasComposition());
    processEvents();
    window->grab().save(picturePath("input-method-preedit"));
    EXPECT_FALSE(screenShows(engine, "にほん"));  // nothing is sent while composing

    QInputMethodEvent commit;
    commit.setCommitString(QString::fromUtf8("日本"));
    QCoreApplication::sendEvent(view, &commit);
    EXPECT_FALSE(view->hasComposition());
    EXPECT_FALSE(view->compositionOverlay()->isVisible());
    QTest::keyClick(view, Qt::Key_Return);
    EXPECT_TRUE(eventuallyInQt([&] { return rowShowing(engine, "日本") >= 0; }))
        << screenText(engine);
}

// Two bash views side by side: the one without the keyboard reads and parses its output in the
// background (the kernel shows the background policy on its threads: idle, or batch where the
// process could not leave idle), still shows all of it, and gets its priority back with the
// keyboard, while the other goes to the background in turn.
TEST_F(TerminalViewShellTest, TheViewWithoutTheKeyboardReadsItsOutputInTheBackground) {
    const auto startShell = [&] {
        auto session =
            std::make_shared<TermSession::TerminalSession>(60, 30, plainBash(folder.path()), false);
        session->start(nullptr, nullptr);
        return session;
    };
    const auto left = startShell(), right = startShell();
    window = std::make_unique<QMainWindow>();
    auto* pair = new QWidget;
    auto* layout = new QHBoxLayout(pair);
    auto* leftView = new TerminalView(left);
    auto* rightView = new TerminalView(right);
    layout->addWidget(leftView);
    layout->addWidget(rightView);
    window->setCentralWidget(pair);
    window->resize(1200, 560);
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    for (const auto& session : {left, right})
        ASSERT_TRUE(eventuallyInQt([&] { return screenShows(*session->engine(), "ombry$"); }))
            << screenText(*session->engine());
    const auto policies = [](const TermSession::TerminalSession& session) {
        std::vector<int> found;
        for (const pid_t thread : session.outputThreadIDs())
            found.push_back(::sched_getscheduler(thread));
        return found;
    };
    const int idle = OmbryDispatch::ThreadPriority::backgroundPolicy();
    const std::vector<int> normal{SCHED_OTHER, SCHED_OTHER}, background{idle, idle};

    leftView->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(eventuallyInQt([&] { return leftView->hasFocus(); }));
    type(leftView, "sleep 0.3; seq 1 20000; echo left-$((1+1))");
    rightView->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(eventuallyInQt([&] { return rightView->hasFocus(); }));
    EXPECT_EQ(policies(*left), background);
    EXPECT_EQ(policies(*right), normal);
    ASSERT_TRUE(eventuallyInQt([&] { return screenShows(*left->engine(), "left-2"); }))
        << screenText(*left->engine());
    EXPECT_GE(rowShowing(*left->engine(), "20000"), 0) << screenText(*left->engine());
    QImage frame;
    ASSERT_TRUE(eventuallyInQt([&] {
        frame = leftView->grabFramebuffer();
        const int row = rowShowing(*left->engine(), "left-2");
        const auto [top, height] = rowBand(*leftView, row);
        return row >= 0 && inkIn(frame, top, height) > 0;
    })) << "the background view's output was not drawn";
    frame.save(picturePath("background-view"));

    leftView->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(eventuallyInQt([&] { return leftView->hasFocus(); }));
    EXPECT_EQ(policies(*left), normal);
    EXPECT_EQ(policies(*right), background);
    window.reset();
}

// A key typed into one view holds the other view's shell output until the key's echo is drawn,
// and never its own; the held shell's output all arrives afterwards.
TEST_F(TerminalViewShellTest, TypingIntoOneViewHoldsTheOtherViewsOutputUntilItsEcho) {
    const auto startShell = [&] {
        auto session =
            std::make_shared<TermSession::TerminalSession>(60, 30, plainBash(folder.path()), false);
        session->start(nullptr, nullptr);
        return session;
    };
    const auto left = startShell(), right = startShell();
    window = std::make_unique<QMainWindow>();
    auto* pair = new QWidget;
    auto* layout = new QHBoxLayout(pair);
    auto* leftView = new TerminalView(left);
    auto* rightView = new TerminalView(right);
    layout->addWidget(leftView);
    layout->addWidget(rightView);
    window->setCentralWidget(pair);
    window->resize(1200, 560);
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    for (const auto& session : {left, right})
        ASSERT_TRUE(eventuallyInQt([&] { return screenShows(*session->engine(), "ombry$"); }))
            << screenText(*session->engine());
    leftView->setFocus(Qt::MouseFocusReason);
    type(leftView, "sleep 0.5; seq 1 30000; echo left-$((1+1))");
    rightView->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(eventuallyInQt([&] { return rightView->hasFocus(); }));

    QTest::keyClick(rightView, Qt::Key_X);
    EXPECT_TRUE(left->process()->outputHeld());
    EXPECT_FALSE(right->process()->outputHeld());
    ASSERT_TRUE(eventuallyInQt([&] { return rowShowing(*right->engine(), "ombry$ x") >= 0; }))
        << screenText(*right->engine());
    EXPECT_TRUE(eventuallyInQt([&] { return !left->process()->outputHeld(); }));
    ASSERT_TRUE(eventuallyInQt([&] { return screenShows(*left->engine(), "left-2"); }))
        << screenText(*left->engine());
    EXPECT_GE(rowShowing(*left->engine(), "30000"), 0) << screenText(*left->engine());
}

// Keys typed into one view without a pause, each echoed, never stop the other view's program for
// good: its hold is capped, so a `cat` of a known file there ends while the typing goes on, and
// every byte of the file arrives, in order.
TEST_F(TerminalViewShellTest, AViewFloodingWhileAnotherIsTypedIntoEndsAndLosesNothing) {
    const std::filesystem::path file = std::filesystem::path(folder.path()) / "flood";
    constexpr std::size_t size = 8'000'000;
    std::uint64_t expected = 1469598103934665603ull;
    {
        // Printable bytes without line feeds pass the terminal's output processing unchanged.
        std::string bytes(size, ' ');
        std::uint32_t state = 12345;
        for (char& byte : bytes) {
            state = state * 1103515245u + 12345u;
            byte = static_cast<char>(' ' + (state >> 16) % 94);
            expected = (expected ^ static_cast<std::uint8_t>(byte)) * 1099511628211ull;
        }
        std::ofstream(file, std::ios::binary) << bytes;
    }
    TermSession::TerminalLaunch flood = plainBash(folder.path());
    flood.executable = "/bin/sh";
    flood.arguments = {"sh", "-c", "sleep 1; exec cat " + file.string()};
    const auto left = std::make_shared<TermSession::TerminalSession>(60, 30, flood, false);
    struct Received {
        std::size_t bytes = 0;
        std::uint64_t digest = 1469598103934665603ull;
    };
    auto received = std::make_shared<OmbryCommon::Locked<Received>>();
    left->setOutputTap([received](TermSession::TerminalSession::Bytes bytes) {
        received->withLock([&](Received& r) {
            for (const std::uint8_t byte : bytes) r.digest = (r.digest ^ byte) * 1099511628211ull;
            r.bytes += bytes.size();
        });
    });
    std::atomic<bool> ended{false};
    left->start([&ended](int) { ended = true; }, nullptr);
    const auto right =
        std::make_shared<TermSession::TerminalSession>(60, 30, plainBash(folder.path()), false);
    right->start(nullptr, nullptr);
    window = std::make_unique<QMainWindow>();
    auto* pair = new QWidget;
    auto* layout = new QHBoxLayout(pair);
    layout->addWidget(new TerminalView(left));
    auto* rightView = new TerminalView(right);
    layout->addWidget(rightView);
    window->setCentralWidget(pair);
    window->resize(1200, 560);
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    rightView->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(eventuallyInQt([&] { return screenShows(*right->engine(), "ombry$"); }))
        << screenText(*right->engine());

    bool sawHeld = false;
    int keys = 0;
    const auto readByLeft = [&] { return received->withLock([](Received& r) { return r.bytes; }); };
    EXPECT_TRUE(eventuallyInQt(
        [&] {
            QTest::keyClick(rightView, Qt::Key_X);
            ++keys;
            sawHeld = sawHeld || left->process()->outputHeld();
            return ended.load() && readByLeft() == size;
        },
        60s))
        << readByLeft() << " of " << size << " bytes after " << keys << " keys";
    EXPECT_TRUE(sawHeld) << "the typing never held the flooding view";
    const Received got = received->withLock([](Received& r) { return r; });
    EXPECT_EQ(got.bytes, size);
    EXPECT_EQ(got.digest, expected);
}

TEST_F(TerminalViewShellTest, ADaemonShellOutlivesItsViewAndANewViewReattaches) {
    DaemonFixture daemon;
    pid_t shell = -1;
    const auto askPid = [&](TerminalSurfaceView* view, const TermEngine::TerminalEngine& engine) {
        type(view, "echo pid=$$");
        pid_t pid = -1;
        EXPECT_TRUE(eventuallyInQt([&] {
            const std::string text = screenText(engine);
            for (auto at = text.find("\npid="); at != std::string::npos;
                 at = text.find("\npid=", at + 1)) {
                pid = std::atoi(text.c_str() + at + 5);
                if (pid > 0) return true;
            }
            return false;
        })) << screenText(engine);
        return pid;
    };
    {
        EventLog log;
        auto session = daemon.attach(log);
        ASSERT_TRUE(session->isReady());
        auto* view = new TerminalSurfaceView(session);
        host(view);
        shell = askPid(view, *session->engine());
        ASSERT_GT(shell, 0);
        view->grabFramebuffer().save(picturePath("daemon-first-view"));
        window.reset();  // the view goes, and with the last reference the session detaches
    }
    ASSERT_TRUE(eventually([&] { return ::kill(shell, 0) == 0; }));

    EventLog log;
    auto session = daemon.attach(log);
    ASSERT_TRUE(session->isReady());
    auto* view = new TerminalSurfaceView(session);
    host(view);
    EXPECT_EQ(askPid(view, *session->engine()), shell);
    view->grabFramebuffer().save(picturePath("daemon-reattached-view"));
    window.reset();  // the session, and its observer's log, go before the test's locals
}

}  // namespace
}  // namespace TermView::Testing
