#include <QApplication>
#include <QLabel>
#include <QtTest/QTest>
#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <regex>

#include "TermView/tests/support/PointerTestSupport.h"

// The pointer over a real engine: selection, the wheel, mouse reporting to a program that tracks
// the mouse, folds, cursor clicks and links, with synthetic Qt events on a virtual X server.
namespace TermView::Testing {
namespace {

using TermView::TerminalSurfaceView;

using PointerTest = PointerSurfaceTest;

std::string repeat(std::string_view piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += piece;
    return text;
}

std::string numberedLines(int count) {
    std::string text;
    for (int line = 1; line <= count; ++line) text += "line " + std::to_string(line) + "\r\n";
    return text;
}

TEST_F(PointerTest, DragDoubleAndTripleClickAndAltRectangleSelectText) {
    feed("hello world\r\nsecond line\r\n");
    QGuiApplication::clipboard()->clear(QClipboard::Selection);

    press(cell(-0.4, 0));
    drag(cell(4.4, 0));
    release(cell(4.4, 0));
    EXPECT_EQ(engine().selectionText(), "hello");
    // Selecting sets the primary selection; the clipboard only with copy on select.
    if (QGuiApplication::clipboard()->supportsSelection()) {
        EXPECT_EQ(QGuiApplication::clipboard()->text(QClipboard::Selection), "hello");
    }

    pause();
    click(cell(8, 0));
    click(cell(8, 0));
    EXPECT_EQ(engine().selectionText(), "world");

    pause();
    click(cell(2, 1));
    click(cell(2, 1));
    click(cell(2, 1));
    EXPECT_EQ(engine().selectionText().value_or(""), "second line");

    pause();
    press(cell(-0.4, 0), Qt::AltModifier);
    drag(cell(2.4, 1), Qt::AltModifier);
    release(cell(2.4, 1), Qt::AltModifier);
    EXPECT_EQ(engine().selectionText().value_or(""), "hel\nsec");

    // A plain click selects nothing and clears the selection.
    pause();
    click(cell(20, 5));
    EXPECT_EQ(engine().selectionText(), std::nullopt);
}

// Shift+click (and Shift+drag) moves the selection's far end to the cell by the unit the
// selection was made in, backwards too, and sets the primary selection; so does Select All.
TEST_F(PointerTest, ShiftClickExtendsTheSelectionByItsUnit) {
    feed("alpha beta gamma\r\ndelta epsilon\r\nzeta eta\r\n");
    QClipboard* clipboard = QGuiApplication::clipboard();
    const auto expectPrimary = [&](const std::string& text, const char* what) {
        if (clipboard->supportsSelection()) {
            EXPECT_EQ(clipboard->text(QClipboard::Selection).toStdString(), text) << what;
        }
    };
    const auto selected = [&] { return engine().selectionText().value_or(""); };

    const struct {
        const char* what;
        int clicks;
        QPointF at;
        const char* made;  // what the clicks select
        QPointF extendTo;
        const char* extended;
    } cases[] = {
        {"characters", 1, cell(-0.4, 0), "", cell(4.4, 0), "alpha"},
        {"words", 2, cell(7, 0), "beta", cell(2, 1), "beta gamma\ndelta"},
        {"words backwards", 2, cell(8, 1), "epsilon", cell(12, 0), "gamma\ndelta epsilon"},
        {"lines", 3, cell(1, 0), "alpha beta gamma", cell(1, 2),
         "alpha beta gamma\ndelta epsilon\nzeta eta"},
    };
    for (const auto& c : cases) {
        pause();
        clipboard->clear(QClipboard::Selection);
        for (int click = 0; click < c.clicks; ++click) this->click(c.at);
        ASSERT_EQ(selected(), c.made) << c.what;
        this->click(c.extendTo, Qt::ShiftModifier);
        EXPECT_EQ(selected(), c.extended) << c.what;
        expectPrimary(c.extended, c.what);
    }

    // Extending again, and with a drag, keeps the first click's cell as the anchor.
    pause();
    click(cell(-0.4, 0));
    click(cell(9.4, 0), Qt::ShiftModifier);
    EXPECT_EQ(selected(), "alpha beta");
    press(cell(9.4, 0), Qt::ShiftModifier);
    drag(cell(3.4, 1), Qt::ShiftModifier);
    release(cell(3.4, 1), Qt::ShiftModifier);
    EXPECT_EQ(selected(), "alpha beta gamma\ndelt");

    // Select All sets the primary selection too.
    clipboard->clear(QClipboard::Selection);
    view->selectAll();
    ASSERT_TRUE(engine().selectionText().has_value());
    expectPrimary(*engine().selectionText(), "select all");
}

TEST_F(PointerTest, CopyOnSelectSetsTheClipboardButAClickThatSelectsNothingLeavesIt) {
    feed("copy me\r\n");
    view->setCopiesOnSelect(true);
    QGuiApplication::clipboard()->setText("before");
    click(cell(10, 3));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "before");
    pause();
    press(cell(-0.4, 0));
    drag(cell(3.4, 0));
    release(cell(3.4, 0));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "copy");
}

TEST_F(PointerTest, DraggingBelowTheViewScrollsOneRowPerTickUntilTheButtonIsReleased) {
    feed(numberedLines(200));
    engine().scroll(-100);
    const auto topBefore = shown().front();
    press(cell(0, 5));
    drag(QPointF(cell(0, 5).x(), view->height() + 20));
    EXPECT_TRUE(view->isAutoscrolling());
    ASSERT_TRUE(eventuallyInQt([&] { return shown().front() != topBefore; }, 3s));
    const auto moved = shown().front();
    // Back inside: it stops.
    drag(cell(0, 5));
    EXPECT_FALSE(view->isAutoscrolling());
    press(cell(0, 5));
    drag(QPointF(cell(0, 5).x(), -20));
    EXPECT_TRUE(view->isAutoscrolling());
    release(QPointF(cell(0, 5).x(), -20));
    EXPECT_FALSE(view->isAutoscrolling());
    EXPECT_NE(moved, topBefore);
}

TEST_F(PointerTest, TheWheelScrollsTheScrollbackWithTrackpadRemaindersKept) {
    feed(numberedLines(200));
    const auto bottom = shown();
    const double lineHeight = view->geo().metrics.cellHeight / view->devicePixelRatioF();

    // A notch of a wheel scrolls the desktop's lines per notch.
    const auto linesPerNotch = static_cast<std::size_t>(QApplication::wheelScrollLines());
    wheel(cell(3, 3), {}, {0, 1});
    EXPECT_EQ(shown()[linesPerNotch], bottom[0]);
    EXPECT_NEAR(view->scrollAccumulator(), 0, 1e-9);

    // Trackpad deltas of 0.3 rows: three scroll nothing, the fourth one row, leaving 0.2.
    wheel(cell(3, 3), {0, -static_cast<int>(linesPerNotch * lineHeight)});
    const auto before = shown();
    const int step = static_cast<int>(0.3 * lineHeight);
    const double stepRows = step / lineHeight;
    for (int i = 0; i < 3; ++i) wheel(cell(3, 3), {0, step});
    EXPECT_EQ(shown(), before);
    EXPECT_NEAR(view->scrollAccumulator(), 3 * step, 1e-9);
    wheel(cell(3, 3), {0, step});
    EXPECT_EQ(shown()[1], before[0]);
    EXPECT_NEAR(view->scrollAccumulator() / lineHeight, 4 * stepRows - 1, 1e-9);
}

TEST_F(PointerTest, TheWheelSendsArrowKeysOnTheAlternateScreenAndShiftBypassesMouseReports) {
    feed("\x1b[?1049h");
    wheel(cell(3, 3), {}, {0, 1});
    const int linesPerNotch = QApplication::wheelScrollLines();
    EXPECT_EQ(host.take(), repeat("\x1b[A", linesPerNotch));
    wheel(cell(3, 3), {}, {0, -1});
    EXPECT_EQ(host.take(), repeat("\x1b[B", linesPerNotch));

    // A program tracking the mouse gets one wheel report per notch; with Shift it gets arrows
    // again.
    feed("\x1b[?1000h\x1b[?1006h");
    wheel(cell(3, 3), {}, {0, 1});
    EXPECT_EQ(host.take(), "\x1b[<64;4;4M");
    wheel(cell(3, 3), {}, {0, 1}, Qt::ShiftModifier);
    EXPECT_EQ(host.take(), repeat("\x1b[A", linesPerNotch));

    // A refusing input gate consumes the movement: nothing is sent.
    view->userInputGate = [] { return false; };
    wheel(cell(3, 3), {}, {0, 1});
    EXPECT_EQ(host.take(), "");
    EXPECT_NEAR(view->scrollAccumulator(), 0, 1e-9);
}

// Wheel reports count notches: a smooth wheel's fractions add up, several notches in one event
// are as many reports, a device that gives only pixels reports a row as a notch, and no delta
// sends more than the bound; the scrollback's rows are bounded the same way.
TEST_F(PointerTest, TheWheelReportsOneReportPerNotchAndBoundsEveryEvent) {
    feed("\x1b[?1000h\x1b[?1006h");
    const std::string up = "\x1b[<64;4;4M", down = "\x1b[<65;4;4M";
    const double lineHeight = view->geo().metrics.cellHeight / view->devicePixelRatioF();
    const auto bound = static_cast<int>(TerminalSurfaceView::maximumWheelSteps);
    struct Case {
        const char* what;
        QPoint pixels;
        QPoint angle;
        std::string sent;
    };
    const Case cases[] = {
        {"three notches in one event", {}, {0, 360}, repeat(up, 3)},
        {"a third of a notch", {}, {0, 40}, ""},
        {"two more thirds make a notch", {}, {0, 80}, up},
        {"a notch down", {}, {0, -120}, down},
        {"a touchpad's pixels and angle: the angle counts", {0, 999}, {0, 120}, up},
        {"pixels alone: a row is a notch", {0, static_cast<int>(2.5 * lineHeight)}, {}, repeat(up, 2)},
        {"a huge delta sends the bound", {}, {0, 1 << 30}, repeat(up, bound)},
        {"the most negative delta too", {}, {0, std::numeric_limits<int>::min()},
         repeat(down, bound)},
        {"sideways only", {}, {240, 0}, ""},
    };
    for (const auto& c : cases) {
        wheelEvent(cell(3, 3), c.pixels, c.angle);
        EXPECT_EQ(host.take(), c.sent) << c.what;
        EXPECT_LT(std::fabs(view->wheelNotchAccumulator()), 1.0) << c.what;
    }

    // Without mouse reports the scrollback moves at most the bound's rows for one event.
    feed("\x1b[?1000l\x1b[?1006l");
    std::string lines;
    for (int line = 1; line <= 400; ++line) lines += "line " + std::to_string(line) + "\r\n";
    feed(lines);
    const int top = std::stoi(shown()[0].substr(5));
    wheelEvent(cell(3, 3), {}, {0, 1 << 30});
    EXPECT_EQ(shown()[0].substr(0, shown()[0].find_last_not_of(' ') + 1),
              "line " + std::to_string(top - bound));
    EXPECT_EQ(host.take(), "");
}

TEST_F(PointerTest, ReportedPressesGetTheirReleasesAndSelectNothing) {
    feed("text\r\n\x1b[?1000h\x1b[?1006h");
    press(cell(2, 1));
    EXPECT_EQ(host.take(), "\x1b[<0;3;2M");
    EXPECT_EQ(view->reportedButtons(), std::set<int>{0});
    release(cell(2, 1));
    EXPECT_EQ(host.take(), "\x1b[<0;3;2m");
    EXPECT_TRUE(view->reportedButtons().empty());
    // The program turns tracking off between press and release: the release still goes to the
    // reporter (which now encodes nothing), not to selection.
    press(cell(0, 0));
    host.take();
    feed("\x1b[?1000l");
    drag(cell(3.4, 0));
    release(cell(3.4, 0));
    EXPECT_TRUE(view->reportedButtons().empty());
    EXPECT_EQ(engine().selectionText(), std::nullopt);

    feed("\x1b[?1000h");
    click(cell(5, 2), Qt::NoModifier, Qt::RightButton);
    EXPECT_EQ(host.take(), "\x1b[<2;6;3M\x1b[<2;6;3m");
    click(cell(5, 2), Qt::NoModifier, Qt::MiddleButton);
    EXPECT_EQ(host.take(), "\x1b[<1;6;3M\x1b[<1;6;3m");

    // Shift selects instead of reporting.
    press(cell(-0.4, 0), Qt::ShiftModifier);
    drag(cell(3.4, 0), Qt::ShiftModifier);
    release(cell(3.4, 0), Qt::ShiftModifier);
    EXPECT_EQ(host.take(), "");
    EXPECT_EQ(engine().selectionText(), "text");

    // A refusing gate swallows the press; no selection starts and no release follows.
    engine().clearSelection();
    view->userInputGate = [] { return false; };
    press(cell(0, 0));
    drag(cell(3, 0));
    release(cell(3, 0));
    EXPECT_EQ(host.take(), "");
    EXPECT_EQ(engine().selectionText(), std::nullopt);
}

TEST_F(PointerTest, AClickInTheLeftPaddingTogglesTheFoldOfThatCommand) {
    feed(
        "\x1b]133;A\x07$ \x1b]133;B\x07"
        "echo hi\r\n\x1b]133;C\x07"
        "hi\r\nhi\r\n\x1b]133;D;0\x07"
        "\x1b]133;A\x07$ \x1b]133;B\x07");
    shown();
    ASSERT_FALSE(engine().folds().commandBlocks().empty());
    const QPointF gutter(1, cell(0, 0).y());
    const auto folded = [&] {
        shown();  // the frame after each click
        return engine().folds().isFolded(0);
    };
    click(gutter);
    EXPECT_EQ(folded(), std::optional<bool>(true));
    pause();
    click(gutter);
    EXPECT_EQ(folded(), std::optional<bool>(false));
    pause();
    click(gutter);
    ASSERT_EQ(folded(), std::optional<bool>(true));
    // Alt-click there unfolds every block.
    pause();
    click(gutter, Qt::AltModifier);
    EXPECT_EQ(folded(), std::optional<bool>(false));
}

TEST_F(PointerTest, APlainClickOnTheInputLineMovesTheShellCursorWithArrows) {
    feed(
        "\x1b]133;A\x07$ \x1b]133;B\x07"
        "abcdefgh");
    view->promptDidStart();
    int userInputs = 0;
    view->onUserInput = [&] { ++userInputs; };
    click(cell(5, 0));  // "d": five cells left of the cursor after "h"
    EXPECT_EQ(host.take(), repeat("\x1b[D", 5));
    EXPECT_EQ(userInputs, 1);
    EXPECT_EQ(engine().selectionText(), std::nullopt);

    // The second press of a double click and a Shift-click move nothing.
    pause();
    click(cell(4, 0));
    host.take();
    click(cell(4, 0));
    EXPECT_EQ(host.take(), "");
    pause();
    click(cell(3, 0), Qt::ShiftModifier);
    EXPECT_EQ(host.take(), "");
}

TEST_F(PointerTest, OneCursorClickSendsAtMostTwoThousandArrows) {
    feed("\x1b]133;A\x07$ \x1b]133;B\x07" + std::string(2500, 'a'));
    view->promptDidStart();
    click(cell(2, 0));
    EXPECT_EQ(host.take(), repeat("\x1b[D", TerminalSurfaceView::maximumCursorClickSteps));
}

TEST_F(PointerTest, CtrlClickOpensLinksUnlessTheProgramTracksTheMouseWithoutShift) {
    feed("see https://example.com/page now\r\n");
    click(cell(10, 0), Qt::ControlModifier);
    EXPECT_EQ(opener->opened, std::vector<QString>{"https://example.com/page"});
    EXPECT_TRUE(prompts->questions.empty());

    feed("\x1b[?1000h\x1b[?1006h");
    click(cell(10, 0), Qt::ControlModifier);
    EXPECT_EQ(opener->opened.size(), 1u);
    EXPECT_EQ(host.take(), "\x1b[<16;11;1M\x1b[<16;11;1m");
    click(cell(10, 0), Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(opener->opened.size(), 2u);
}

TEST_F(PointerTest, HoldingCtrlOverALinkShowsItsAddressAndUnderlinesIt) {
    feed("go to https://example.com/x please\r\n");
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QCursor::setPos(view->mapToGlobal(cell(12, 0).toPoint()));
    ASSERT_TRUE(
        eventuallyInQt([&] { return view->rect().contains(view->mapFromGlobal(QCursor::pos())); }));

    QTest::keyPress(view, Qt::Key_Control, Qt::NoModifier);
    ASSERT_TRUE(view->hoverLink().has_value());
    EXPECT_EQ(view->hoverLink()->url, "https://example.com/x");
    EXPECT_TRUE(view->noticeLabel()->isVisible());
    EXPECT_EQ(view->noticeLabel()->text(), "  https://example.com/x  ");
    ASSERT_FALSE(record->links.empty());
    ASSERT_TRUE(record->links.back().has_value());
    EXPECT_EQ(record->links.back()->startCol, 6);
    EXPECT_EQ(record->links.back()->endCol, 26);
    EXPECT_EQ(view->cursor().shape(), Qt::PointingHandCursor);

    // Moving within the link changes nothing further.
    const auto handed = record->links.size();
    mouse(QEvent::MouseMove, cell(14, 0), Qt::NoButton, Qt::NoButton, Qt::ControlModifier);
    QCursor::setPos(view->mapToGlobal(cell(14, 0).toPoint()));
    mouse(QEvent::MouseMove, cell(14, 0), Qt::NoButton, Qt::NoButton, Qt::ControlModifier);
    EXPECT_EQ(record->links.size(), handed);

    QTest::keyRelease(view, Qt::Key_Control, Qt::ControlModifier);
    EXPECT_FALSE(view->hoverLink().has_value());
    EXPECT_FALSE(view->noticeLabel()->isVisible());
    EXPECT_EQ(record->links.back(), std::nullopt);
    EXPECT_EQ(view->cursor().shape(), Qt::IBeamCursor);
}

// A real program on a pseudo-terminal turns mouse tracking on and prints what it reads.
using PointerProgramTest = ProgramSurfaceTest;

TEST_F(PointerProgramTest, AProgramThatTracksTheMouseReadsTheReports) {
    open(
        "stty raw -echo; printf '\\033[?1000h\\033[?1006hready\\r\\n'; "
        "head -c 28 | tr '\\033' E; printf '\\r\\ndone\\r\\n'; sleep 30");
    ASSERT_TRUE(eventuallyInQt([&] { return shows("ready"); }));
    ASSERT_TRUE(session->isMouseReportingActive());

    const auto& geo = view->geo();
    const double scale = view->devicePixelRatioF();
    const QPointF at((geo.paddingX + 4.5 * geo.metrics.cellWidth) / scale,
                     (geo.paddingY + 2.5 * geo.metrics.cellHeight) / scale);
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, at.toPoint());
    QWheelEvent wheel(at, view->mapToGlobal(at), {}, {0, 120}, Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(view, &wheel);
    ASSERT_TRUE(eventuallyInQt([&] { return shows("done"); })) << screenText(*session->engine());
    EXPECT_TRUE(shows("E[<0;5;3ME[<0;5;3mE[<64;5;3M")) << screenText(*session->engine());
}

// A program that switches the mouse and keyboard modes as fast as it can while keys and the
// wheel arrive: everything it reads is a whole key or report of one of the modes, each key is
// there exactly once, and no wheel notch sends more than one report.
TEST_F(PointerProgramTest, AFloodOfModeSwitchesNeverMangledKeysOrWheelReports) {
    const std::string heard = folder.path() + "/heard";
    {
        std::ofstream script(folder.path() + "/flood.py");
        script << R"(import os, sys, threading, time, tty
tty.setraw(0)
heard = open(sys.argv[1], 'wb')
modes = [b'\x1b[?1000h', b'\x1b[?1006h', b'\x1b[>4;2m', b'\x1b[>1u', b'\x1b[?1006l',
         b'\x1b[<u', b'\x1b[>4;0m', b'\x1b[?1000l']
def flood():
    end = time.monotonic() + 3
    i = 0
    while time.monotonic() < end:
        os.write(1, modes[i % len(modes)])
        i += 1
    os.write(1, b'\x1b[?1006l\x1b[?1000l\x1b[>4;0m\x1b[<u\x1b[<u\r\ncalm\r\n')
threading.Thread(target=flood, daemon=True).start()
os.write(1, b'flooding\r\n')
while True:
    data = os.read(0, 4096)
    heard.write(data)
    heard.flush()
    if b'\x04' in data:
        break
)";
    }
    open("/usr/bin/python3 " + folder.path() + "/flood.py " + heard + "; echo done");
    ASSERT_TRUE(eventuallyInQt([&] { return shows("flooding"); }));
    const auto& geo = view->geo();
    const double scale = view->devicePixelRatioF();
    const QPointF at((geo.paddingX + 4.5 * geo.metrics.cellWidth) / scale,
                     (geo.paddingY + 2.5 * geo.metrics.cellHeight) / scale);
    constexpr int rounds = 300;
    for (int round = 0; round < rounds && !shows("calm"); ++round) {
        QTest::keyClick(view, Qt::Key_A);
        QTest::keyClick(view, Qt::Key_Return, Qt::ControlModifier);
        QWheelEvent wheel(at, view->mapToGlobal(at), {}, {0, 120}, Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(view, &wheel);
        QCoreApplication::processEvents();
    }
    ASSERT_TRUE(eventuallyInQt([&] { return shows("calm"); }));
    QTest::keyClick(view, Qt::Key_D, Qt::ControlModifier);
    ASSERT_TRUE(eventuallyInQt([&] { return shows("done"); })) << screenText(*session->engine());

    std::ifstream file(heard, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), {});
    // Each token: a key of one mode, a wheel report in SGR or X10 form, or the closing Ctrl+D.
    static const std::regex token(R"(a|\r|\x1b\[27;5;13~|\x1b\[13;5u|\x1b\[<64;5;3M|\x1b\[M`%#|\x04)");
    int keys = 0, returns = 0, wheels = 0;
    for (std::size_t offset = 0; offset < bytes.size();) {
        std::smatch match;
        const std::string rest = bytes.substr(offset);
        ASSERT_TRUE(std::regex_search(rest, match, token, std::regex_constants::match_continuous))
            << "malformed at byte " << offset << " of " << bytes.size();
        const std::string found = match.str();
        if (found == "a") {
            ++keys;
        } else if (found == "\r" || found.ends_with("13~") || found.ends_with("13;5u")) {
            ++returns;
        } else if (found != "\x04") {
            ++wheels;
        }
        offset += found.size();
    }
    EXPECT_GT(keys, 0);
    EXPECT_EQ(returns, keys);
    EXPECT_LE(wheels, keys);
}

}  // namespace
}  // namespace TermView::Testing
