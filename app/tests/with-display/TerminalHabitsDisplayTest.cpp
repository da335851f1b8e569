// What a Linux terminal user reaches for, through real X key and pointer events (xdotool) in the
// application's window over a real bash: the control keys' bytes as a raw reader in the pane
// reads them (with and without modifyOtherKeys), the wheel's reports counted by that reader and
// the scrollback moving by the desktop's lines, Escape after a menu the mouse opened, Shift+click
// and Select All read back from the primary selection, full screen read back from the window
// manager's state, and focus reports when another program's window takes the focus and gives it
// back.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QStyleHints>
#include <QTemporaryDir>
#include <cctype>
#include <chrono>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "TermView/view/TerminalSurfaceView.h"
#include "app/menu/MenuBarView.h"
#include "app/tabgroup/TabGroupWindow.h"
#include "app/tabs/TabContentView.h"
#include "app/tests/support/MenuBarApplication.h"
#include "app/tests/support/PaneScreen.h"
#include "app/tests/support/QtApp.h"
#include "app/tests/support/RealPointer.h"
#include "app/tests/support/ScreenPictures.h"
#include "app/tests/support/TypedKeys.h"
#include "app/window/TerminalWindow.h"

using namespace Ombry;
using Ombry::Testing::runProgram;
using Ombry::Testing::spinFor;
using Ombry::Testing::spinUntil;
using Ombry::Testing::press;
using Ombry::Testing::typeLine;
using Ombry::Testing::xdotool;

namespace {

using namespace std::chrono_literals;

// A program that puts its terminal in raw mode, turns on what its argument names (keys alone,
// modifyOtherKeys level 2, SGR mouse reports, focus reports) and prints each read as one line of
// hex bytes until it reads "q".
constexpr const char* readerScript = R"(import os, sys, termios, tty
start = {'keys': b'', 'mok2': b'\x1b[>4;2m', 'mouse': b'\x1b[?1000h\x1b[?1006h',
         'focus': b'\x1b[?1004h'}
end = {'keys': b'', 'mok2': b'\x1b[>4;0m', 'mouse': b'\x1b[?1006l\x1b[?1000l',
       'focus': b'\x1b[?1004l'}
mode = sys.argv[1]
saved = termios.tcgetattr(0)
tty.setraw(0)
os.write(1, start[mode] + b'reader ' + mode.encode() + b' ready\r\n')
try:
    while True:
        data = os.read(0, 1024)
        os.write(1, b'read ' + ' '.join('%02x' % b for b in data).encode() + b'\r\n')
        if data == b'q':
            break
finally:
    os.write(1, end[mode])
    termios.tcsetattr(0, termios.TCSADRAIN, saved)
)";

// Runs a program to its end while the application keeps answering the X server (xclip asks this
// process for the selection it owns); its standard output.
QString runWhileServing(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    spinUntil([&] { return process.state() == QProcess::NotRunning; }, 10s);
    return QString::fromUtf8(process.readAllStandardOutput());
}

QString primarySelection() {
    return runWhileServing("xclip", {"-o", "-selection", "primary"});
}

class TerminalHabitsDisplayTest : public ::testing::Test,
                                  protected Ombry::Testing::MenuBarApplication {
  protected:
    TerminalHabitsDisplayTest() { launch(); }

    void SetUp() override {
        ASSERT_TRUE(manager.up) << manager.log;
        ASSERT_EQ(delegate.windows().size(), 1u);
        window = delegate.windows().front();
        pane = window->content()->focused();
        ASSERT_TRUE(spinUntil([&] { return pane && pane->model().atPrompt; }, 30s));
        ASSERT_TRUE(spinUntil([&] { return keyboardInPane(); }));
        ASSERT_TRUE(folder.isValid());
        std::ofstream(folder.filePath("reader.py").toStdString()) << readerScript;
    }

    bool keyboardInPane() const {
        return TerminalWindow::keyTerminalWindow(*window->workspace()) == window &&
               pane->surfaceHasFocus();
    }
    TabGroupWindow* group() const { return window->tabGroup(); }
    TermView::TerminalSurfaceView* surface() const {
        return qobject_cast<TermView::TerminalSurfaceView*>(pane->surface());
    }

    // The lines the reader printed for its reads, oldest first.
    std::vector<std::string> reads() const {
        std::vector<std::string> found;
        static const std::regex line(R"(^read ((?:[0-9a-f]{2} ?)+))");
        std::istringstream screen(Ombry::Testing::screenOf(pane));
        std::string row;
        while (std::getline(screen, row)) {
            std::smatch match;
            if (!std::regex_search(row, match, line)) continue;
            std::string bytes = match[1];
            bytes.erase(bytes.find_last_not_of(' ') + 1);
            found.push_back(bytes);
        }
        return found;
    }
    void startReader(const char* mode) {
        typeLine(QStringLiteral("clear; /usr/bin/python3 %1 %2")
                     .arg(folder.filePath("reader.py"), QString::fromLatin1(mode)));
        ASSERT_TRUE(spinUntil(
            [&] {
                return Ombry::Testing::viewportShows(pane,
                                                     std::string("reader ") + mode + " ready");
            },
            20s))
            << Ombry::Testing::viewportOf(pane);
    }
    void stopReader() {
        press("q");
        ASSERT_TRUE(spinUntil([&] { return pane->model().atPrompt; }, 20s));
    }
    // The bytes the reader read for the keys, pressed as X key events.
    std::string bytesOf(const QString& keys) {
        const std::size_t before = reads().size();
        press(keys);
        if (!spinUntil([&] { return reads().size() > before; }, 10s)) return "(nothing read)";
        spinFor(100ms);  // a key that sent more than one read would show here
        const auto now = reads();
        std::string bytes;
        for (std::size_t at = before; at < now.size(); ++at)
            bytes += (bytes.empty() ? "" : " | ") + now[at];
        return bytes;
    }

    // The middle of a cell of the pane's viewport, on the screen.
    QPoint cellOnScreen(int column, int row) const {
        const auto& geo = surface()->geo();
        const double scale = surface()->devicePixelRatioF();
        const QPointF local((geo.paddingX + (column + 0.5) * geo.metrics.cellWidth) / scale,
                            (geo.paddingY + (row + 0.5) * geo.metrics.cellHeight) / scale);
        return surface()->mapToGlobal(local.toPoint());
    }
    // The viewport row that starts with the text; -1 when none does.
    int rowStarting(const std::string& text) const {
        const auto rows = Ombry::Testing::shownRowsOf(pane);
        for (std::size_t row = 0; row < rows.size(); ++row)
            if (rows[row].rfind(text, 0) == 0) return static_cast<int>(row);
        return -1;
    }
    bool windowManagerFullScreen() const {
        return runProgram("xprop", {"-id", QString::number(group()->winId()), "_NET_WM_STATE"})
            .contains("_NET_WM_STATE_FULLSCREEN");
    }
    // Waits until the window manager has put the window back in its place: the state reached
    // Qt too and the geometry no longer moves (a pointer aimed at the menu bar before would miss).
    bool settledOutOfFullScreen() const {
        if (!spinUntil([&] { return !windowManagerFullScreen() && !window->isFullScreen(); }, 10s))
            return false;
        QRect last;
        return spinUntil(
            [&] {
                const QRect now = group()->frameGeometry();
                spinFor(150ms);
                const bool still = now == group()->frameGeometry() && now == last;
                last = now;
                return still;
            },
            10s);
    }
    // Clicks a menu bar's title with the pointer; true once its menu is open.
    bool openMenuWithPointer(const QString& title) {
        if (!spinUntil([&] { return Ombry::Testing::placedWhereQtHasIt(*group()); }))
            return false;
        QMenuBar* bar = group()->menuBar();
        for (QAction* action : bar->actions())
            if (action->text() == title) {
                pointer.clickAt(bar->mapToGlobal(bar->actionGeometry(action).center()), 1);
                return spinUntil([&] {
                    auto* open = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                    return open && open->menuAction() == action;
                });
            }
        return false;
    }

    TerminalWindow* window = nullptr;
    PaneView* pane = nullptr;
    QTemporaryDir folder;
    Ombry::Testing::RealPointer pointer;
};

}  // namespace

// The control keys every terminal sends reach a program that asked for nothing special as those
// terminals send them; with modifyOtherKeys level 2 on, modified Return and Ctrl+. keep their
// escape forms. bash, back at its prompt, runs a line ended with Shift+Return and shows nothing
// of an escape sequence.
TEST_F(TerminalHabitsDisplayTest, ControlKeysReachTheProgramAsTerminalsSendThem) {
    const struct {
        const char* keys;
        const char* legacy;
        const char* level2;  // null: as in the legacy mode
    } rows[] = {
        {"ctrl+bracketleft", "1b", nullptr},
        {"ctrl+i", "09", nullptr},
        {"ctrl+m", "0d", nullptr},
        {"shift+Return", "0d", "1b 5b 32 37 3b 32 3b 31 33 7e"},
        {"ctrl+Return", "0d", "1b 5b 32 37 3b 35 3b 31 33 7e"},
        {"ctrl+Tab", "09", "1b 5b 32 37 3b 35 3b 39 7e"},
        {"shift+Tab", "1b 5b 5a", "1b 5b 32 37 3b 32 3b 39 7e"},
        {"ctrl+period", "2e", "1b 5b 32 37 3b 35 3b 34 36 7e"},
        {"ctrl+shift+period", "3e", "1b 5b 32 37 3b 36 3b 36 32 7e"},
        {"ctrl+c", "03", nullptr},
    };
    startReader("keys");
    for (const auto& row : rows) EXPECT_EQ(bytesOf(row.keys), row.legacy) << row.keys;
    Ombry::Testing::keepPicture(Ombry::Testing::onScreen(group()), "control-keys-read-back");
    stopReader();

    startReader("mok2");
    for (const auto& row : rows)
        EXPECT_EQ(bytesOf(row.keys), row.level2 ? row.level2 : row.legacy)
            << row.keys << " (modifyOtherKeys 2)";
    stopReader();

    xdotool({"type", "--clearmodifiers", "--delay", "5", "echo shift-return-$((6*7))"});
    press("shift+Return");
    ASSERT_TRUE(spinUntil([&] { return rowStarting("shift-return-42") >= 0; }, 20s))
        << Ombry::Testing::viewportOf(pane);
    EXPECT_EQ(Ombry::Testing::viewportOf(pane).find(";2;13~"), std::string::npos);
}

// Three notches of the wheel are three reports to a program that reads the mouse; without mouse
// reports they scroll the scrollback by the desktop's lines per notch.
TEST_F(TerminalHabitsDisplayTest, TheWheelSendsOneReportPerNotchAndScrollsTheDesktopsLines) {
    startReader("mouse");
    pointer.moveTo(cellOnScreen(10, 8));
    const std::size_t before = reads().size();
    xdotool({"click", "--repeat", "3", "--delay", "60", "4"});
    const auto wheelUps = [&] {
        int count = 0;
        const auto now = reads();
        for (std::size_t at = before; at < now.size(); ++at)
            for (std::size_t found = now[at].find("1b 5b 3c 36 34 3b"); found != std::string::npos;
                 found = now[at].find("1b 5b 3c 36 34 3b", found + 1))
                ++count;
        return count;
    };
    ASSERT_TRUE(spinUntil([&] { return wheelUps() >= 3; }, 10s)) << wheelUps();
    spinFor(300ms);
    EXPECT_EQ(wheelUps(), 3);
    stopReader();

    typeLine("clear; seq 1 400");
    ASSERT_TRUE(spinUntil([&] { return rowStarting("400") >= 0 && pane->model().atPrompt; }, 20s));
    // The number the viewport's first row shows.
    const auto top = [&] {
        const std::string row = Ombry::Testing::shownRowsOf(pane).front();
        return row.empty() || !std::isdigit(static_cast<unsigned char>(row[0])) ? -1
                                                                                : std::stoi(row);
    };
    const int atBottom = top();
    ASSERT_GT(atBottom, 0);
    pointer.moveTo(cellOnScreen(10, 8));
    xdotool({"click", "--repeat", "3", "--delay", "60", "4"});
    const int lines = 3 * QApplication::wheelScrollLines();
    EXPECT_TRUE(spinUntil([&] { return top() == atBottom - lines; }, 10s))
        << "the first row went from " << atBottom << " to " << top() << ", not back by " << lines;
    Ombry::Testing::keepPicture(Ombry::Testing::onScreen(group()), "wheel-scrolled-back");
}

// Escape in a menu the mouse opened, or a click beside it, gives the keyboard back to the pane:
// the typed lines reach bash and Return opens no menu.
TEST_F(TerminalHabitsDisplayTest, AMenuTheMouseOpenedGivesTheKeysBackWhenItCloses) {
    ASSERT_TRUE(openMenuWithPointer("Edit"));
    press("Escape");
    ASSERT_TRUE(spinUntil([] { return QApplication::activePopupWidget() == nullptr; }));
    typeLine("echo after-escape-$((6*7))");
    EXPECT_TRUE(spinUntil([&] { return rowStarting("after-escape-42") >= 0; }, 20s))
        << Ombry::Testing::viewportOf(pane);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "Return opened a menu";
    EXPECT_TRUE(keyboardInPane());

    ASSERT_TRUE(openMenuWithPointer("View"));
    pointer.clickAt(cellOnScreen(30, 12), 1);
    ASSERT_TRUE(spinUntil([] { return QApplication::activePopupWidget() == nullptr; }));
    typeLine("echo after-click-$((6*8))");
    EXPECT_TRUE(spinUntil([&] { return rowStarting("after-click-48") >= 0; }, 20s))
        << Ombry::Testing::viewportOf(pane);
    Ombry::Testing::keepPicture(Ombry::Testing::onScreen(group()), "keys-back-after-menu");
}

// A double click selects a word and Shift+click extends it by words; a triple click selects a
// line and Shift+click extends it by lines; each sets the primary selection, as Select All does.
TEST_F(TerminalHabitsDisplayTest, ShiftClickExtendsTheSelectionAndSelectAllSetsThePrimary) {
    typeLine("clear; printf 'alpha beta gamma\\ndelta epsilon\\nzeta eta\\n'");
    ASSERT_TRUE(spinUntil([&] { return rowStarting("zeta eta") >= 0 && pane->model().atPrompt; },
                          20s));
    const int first = rowStarting("alpha beta gamma");
    const int interval = QGuiApplication::styleHints()->mouseDoubleClickInterval();
    const QString between = QString::number(std::max(20, interval / 5));

    const QPoint beta = cellOnScreen(7, first);
    xdotool({"mousemove", QString::number(beta.x()), QString::number(beta.y()), "click",
             "--repeat", "2", "--delay", between, "1"});
    ASSERT_TRUE(spinUntil([&] { return primarySelection() == "beta"; }, 10s)) << "double click";
    const QPoint delta = cellOnScreen(2, first + 1);
    xdotool({"keydown", "shift", "mousemove", QString::number(delta.x()),
             QString::number(delta.y()), "click", "1", "keyup", "shift"});
    EXPECT_TRUE(spinUntil([&] { return primarySelection() == "beta gamma\ndelta"; }, 10s))
        << primarySelection().toStdString();
    Ombry::Testing::keepPicture(Ombry::Testing::onScreen(group()), "shift-click-words");

    spinFor(std::chrono::milliseconds(interval + 200));
    const QPoint alpha = cellOnScreen(1, first);
    xdotool({"mousemove", QString::number(alpha.x()), QString::number(alpha.y()), "click",
             "--repeat", "3", "--delay", between, "1"});
    ASSERT_TRUE(spinUntil([&] { return primarySelection() == "alpha beta gamma"; }, 10s))
        << primarySelection().toStdString();
    const QPoint zeta = cellOnScreen(1, first + 2);
    xdotool({"keydown", "shift", "mousemove", QString::number(zeta.x()),
             QString::number(zeta.y()), "click", "1", "keyup", "shift"});
    EXPECT_TRUE(spinUntil(
        [&] { return primarySelection() == "alpha beta gamma\ndelta epsilon\nzeta eta"; }, 10s))
        << primarySelection().toStdString();

    runWhileServing("xclip", {"-i", "-selection", "primary", "/dev/null"});
    ASSERT_TRUE(spinUntil([&] { return primarySelection().isEmpty(); }, 10s));
    press("ctrl+shift+a");
    EXPECT_TRUE(spinUntil(
        [&] {
            // The whole screen: the lines and the prompt after them.
            const QString all = primarySelection();
            const QString lines = QStringLiteral("alpha beta gamma\ndelta epsilon\nzeta eta\n");
            return all.contains(lines) && all.size() > lines.size();
        },
        10s))
        << primarySelection().toStdString();
}

// F11 and View ▸ Full Screen put the window in the window manager's full screen and take it out
// again.
TEST_F(TerminalHabitsDisplayTest, FullScreenIsTheWindowManagersFullScreen) {
    ASSERT_FALSE(windowManagerFullScreen());
    press("F11");
    ASSERT_TRUE(spinUntil([&] { return windowManagerFullScreen(); }, 10s));
    EXPECT_TRUE(window->isFullScreen());
    Ombry::Testing::keepPicture(Ombry::Testing::onScreen(group()), "full-screen");
    press("F11");
    ASSERT_TRUE(settledOutOfFullScreen());
    ASSERT_TRUE(spinUntil([&] { return keyboardInPane(); }));

    ASSERT_TRUE(openMenuWithPointer("View"));
    auto* view = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QAction* row = nullptr;
    for (QAction* action : view->actions())
        if (action->text().startsWith("Full Screen")) row = action;
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(row->text().endsWith("\tF11")) << row->text().toStdString();
    pointer.clickAt(view->mapToGlobal(view->actionGeometry(row).center()), 1);
    ASSERT_TRUE(spinUntil([&] { return windowManagerFullScreen(); }, 10s));
    ASSERT_TRUE(spinUntil([&] { return keyboardInPane(); }));
    press("F11");
    EXPECT_TRUE(spinUntil([&] { return !windowManagerFullScreen(); }, 10s));
}

// Another program's window takes the focus and gives it back: the program in the pane, which
// asked for focus reports, reads one focus-out and one focus-in.
TEST_F(TerminalHabitsDisplayTest, FocusReportsFollowTheWindowAcrossPrograms) {
    startReader("focus");
    const std::size_t before = reads().size();
    QProcess other;
    other.start("xmessage", {"-geometry", "+20+20", "another program"});
    ASSERT_TRUE(other.waitForStarted());
    ASSERT_TRUE(spinUntil([&] { return !group()->isActiveWindow(); }, 20s))
        << "the other program's window took no focus";
    const auto heard = [&] {
        std::string all;
        const auto now = reads();
        for (std::size_t at = before; at < now.size(); ++at) all += now[at] + " | ";
        return all;
    };
    EXPECT_TRUE(spinUntil([&] { return heard() == "1b 5b 4f | "; }, 10s)) << heard();

    other.kill();
    other.waitForFinished();
    window->makeKeyAndOrderFront();
    ASSERT_TRUE(spinUntil([&] { return keyboardInPane(); }, 20s));
    EXPECT_TRUE(spinUntil([&] { return heard() == "1b 5b 4f | 1b 5b 49 | "; }, 10s)) << heard();
    spinFor(300ms);
    EXPECT_EQ(heard(), "1b 5b 4f | 1b 5b 49 | ") << "each change once";
    stopReader();
}
