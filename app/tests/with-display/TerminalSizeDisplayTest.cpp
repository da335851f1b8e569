// The size a program in a real bash pane sees: 80/132-column switching that leaves the grid,
// the pseudo-terminal and the drawing at the pane's size (before and after a full reset), size
// queries answered with the pane's cells and pixels, the pseudo-terminal's pixel size after a
// resize, and programs that switch in a loop or flood queries.
#include <QFile>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "app/tests/support/PaneScreen.h"
#include "app/tabs/TabContentView.h"
#include "app/tests/support/ScreenPictures.h"
#include "app/tests/support/ShellWindow.h"
#include "app/tests/support/TerminalProbe.h"

using namespace Ombry;
using Ombry::Testing::ShellWindow;
using Ombry::Testing::spinUntil;
using Ombry::Testing::viewportOf;

namespace {

// The probe's questions, one "name=answer" line each: cpr (cursor report after a move to column
// 200), decrqm3 (the 132-column mode report), tN (CSI N t), winsize (rows, columns, x and y
// pixels of TIOCGWINSZ), deccolm (mode 40 then 132 columns), ris (full reset), line (131
// characters), loopN (N switches to 132 and back), floodN (N size queries in batches, each sent
// once the one before is answered: how many replies came).
constexpr const char* kSizeAnswers = R"PY(
def flood(count):
    # At most one batch unanswered (about 2 KB of replies), as a program that reads its
    # replies has: a terminal stops answering a program that leaves more than a few KiB unread.
    got, sent, batch = 0, 0, 200
    deadline = time.monotonic() + 30
    while got < count and time.monotonic() < deadline:
        if sent < count and got >= sent:
            os.write(1, b'\x1b[18t' * min(batch, count - sent))
            sent += min(batch, count - sent)
        ready, _, _ = select.select([fd], [], [], 0.01 if sent < count else 1)
        if ready:
            got += os.read(fd, 65536).count(b't')
    ready, _, _ = select.select([fd], [], [], 1)
    while ready:
        got += os.read(fd, 65536).count(b't')
        ready, _, _ = select.select([fd], [], [], 1)
    return str(got)
def answer(action):
    if action == 'deccolm':
        os.write(1, b'\x1b[?40h\x1b[?3h')
    elif action == 'ris':
        os.write(1, b'\x1bc')
    elif action == 'line':
        os.write(1, b'\r\n' + b'0123456789' * 13 + b'X\r\n')
    elif action == 'decrqm3':
        return 'decrqm3=' + ask(b'\x1b[?3$p', b'y')
    elif action == 'cpr':
        return 'cpr=' + ask(b'\x1b[1;200H\x1b[6n', b'R')
    elif action == 'winsize':
        size = struct.unpack('HHHH', fcntl.ioctl(fd, termios.TIOCGWINSZ, b'\0' * 8))
        return 'winsize=%d %d %d %d' % size
    elif action.startswith('loop'):
        os.write(1, b'\x1b[?40h' + b'\x1b[?3h\x1b[?3l' * int(action[4:]))
    elif action.startswith('flood'):
        return 'flood=' + flood(int(action[5:]))
    elif action.startswith('t'):
        return action + '=' + ask(b'\x1b[' + action[1:].encode() + b't', b't')
    return None
)PY";

using Answers = std::map<std::string, std::string>;

// The answer to one question; "missing" when the probe gave none.
std::string answer(const Answers& answers, const std::string& name) {
    const auto found = answers.find(name);
    return found == answers.end() ? "missing" : found->second;
}

struct TerminalSizeDisplay : ::testing::Test {
    void SetUp() override {
        ASSERT_TRUE(ShellWindow::waitForPrompt(shell.pane));
    }
    std::string home() const { return shell.home.path().toStdString(); }
    TermView::TerminalSurfaceView* surface() const {
        return qobject_cast<TermView::TerminalSurfaceView*>(shell.pane->surface());
    }
    int columns() const { return surface()->grid().cols; }
    int rows() const { return surface()->grid().rows; }
    int cellWidth() const { return static_cast<int>(surface()->geo().metrics.cellWidth); }
    int cellHeight() const { return static_cast<int>(surface()->geo().metrics.cellHeight); }

    // The probe's answers, one "name=answer" line each, after it ran in the pane.
    Answers probe(const std::string& actions) {
        Answers answers;
        for (const std::string& line : sizeProbe.run(actions)) {
            const auto equals = line.find('=');
            if (equals != std::string::npos)
                answers[line.substr(0, equals)] = line.substr(equals + 1);
        }
        return answers;
    }
    // The answers a pane of the surface's grid and cell size gives.
    std::string cursorAtLastColumn() const { return "1;" + std::to_string(columns()) + "R"; }
    std::string textAreaInCells() const {
        return "8;" + std::to_string(rows()) + ";" + std::to_string(columns()) + "t";
    }
    std::string winsize() const {
        return std::to_string(rows()) + " " + std::to_string(columns()) + " " +
               std::to_string(columns() * cellWidth()) + " " +
               std::to_string(rows() * cellHeight());
    }
    void expectPaneSized(const Answers& answers, const char* when) {
        EXPECT_EQ(answer(answers, "cpr"), cursorAtLastColumn()) << when;
        EXPECT_EQ(answer(answers, "t18"), textAreaInCells()) << when;
        EXPECT_EQ(Testing::sttySize(shell.pane), std::pair(rows(), columns())) << when;
        // Nothing drawn beyond the pane's right edge.
        for (const std::string& line : Testing::sessionOf(shell.pane).engine()->viewportLines())
            EXPECT_LE(static_cast<int>(line.size()), columns()) << when << ": " << line;
    }

    // What the window shows once the last output has been drawn.
    void keepPicture(const char* name) {
        Testing::spinFor(std::chrono::milliseconds(500));
        Testing::keepPicture(Testing::onScreen(shell.tab->window()), name);
    }

    ShellWindow shell{"bash", QSize(900, 520)};
    Testing::TerminalProbe sizeProbe{shell.pane, home(), kSizeAnswers};
};

}  // namespace

TEST_F(TerminalSizeDisplay, ColumnSwitchLeavesGridPtyAndDrawingAtThePanesSizeUntilAndAfterReset) {
    ASSERT_LT(columns(), 131);
    expectPaneSized(probe("cpr t18"), "before");

    const auto switched = probe("deccolm decrqm3 cpr t18 winsize line");
    expectPaneSized(switched, "after 132 columns were asked for");
    // The mode report agrees with the grid: the switch was declined.
    EXPECT_EQ(answer(switched, "decrqm3"), "?3;2$y");
    EXPECT_EQ(answer(switched, "winsize"), winsize());
    // 131 characters printed after the switch wrap at the pane's edge.
    ASSERT_TRUE(ShellWindow::run(shell.pane, "python3 probe.py answers deccolm line"));
    std::string line;
    for (int i = 0; i < 13; ++i) line += "0123456789";
    line += "X";
    const std::string wrapped = line.substr(0, columns()) + "\n" + line.substr(columns()) + "\n";
    EXPECT_TRUE(spinUntil(
        [&] { return viewportOf(shell.pane).find(wrapped) != std::string::npos; }))
        << viewportOf(shell.pane);
    keepPicture("terminal-size-132-asked");

    expectPaneSized(probe("ris cpr t18"), "after a full reset");
    keepPicture("terminal-size-after-reset");
}

TEST_F(TerminalSizeDisplay, SizeQueriesAnswerWithThePanesCellsAndPixels) {
    const auto answers = probe("t14 t16 t18 t19 winsize");
    const std::string rowsText = std::to_string(rows()), columnsText = std::to_string(columns());
    EXPECT_EQ(answer(answers, "t14"), "4;" + std::to_string(rows() * cellHeight()) + ";" +
                                     std::to_string(columns() * cellWidth()) + "t");
    EXPECT_EQ(answer(answers, "t16"),
              "6;" + std::to_string(cellHeight()) + ";" + std::to_string(cellWidth()) + "t");
    EXPECT_EQ(answer(answers, "t18"), "8;" + rowsText + ";" + columnsText + "t");
    EXPECT_EQ(answer(answers, "t19"), "9;" + rowsText + ";" + columnsText + "t");
    EXPECT_EQ(answer(answers, "winsize"), winsize());
    EXPECT_GT(cellWidth(), 0);
    keepPicture("terminal-size-queries");
}

TEST_F(TerminalSizeDisplay, PixelSizeFollowsWindowAndFontResizes) {
    const int columnsBefore = columns(), cellBefore = cellWidth();
    shell.tab->window()->resize(1100, 640);
    ASSERT_TRUE(spinUntil([&] { return columns() > columnsBefore; }));
    auto answers = probe("winsize t14");
    EXPECT_EQ(answer(answers, "winsize"), winsize());
    EXPECT_EQ(answer(answers, "t14"), "4;" + std::to_string(rows() * cellHeight()) + ";" +
                                     std::to_string(columns() * cellWidth()) + "t");

    // The new size is kept out of the application's settings file (a failed write alerts).
    auto& writer = shell.tab->tools().fontSizeWriter;
    const auto configurationWriter = writer;
    std::vector<double> written;
    writer = [&](double size) { written.push_back(size); };
    shell.window->adjustFontSize(5, false);
    writer = configurationWriter;
    EXPECT_EQ(written.size(), 1u);
    ASSERT_TRUE(spinUntil([&] { return cellWidth() > cellBefore; }));
    answers = probe("winsize t16");
    EXPECT_EQ(answer(answers, "winsize"), winsize());
    EXPECT_EQ(answer(answers, "t16"),
              "6;" + std::to_string(cellHeight()) + ";" + std::to_string(cellWidth()) + "t");
    keepPicture("terminal-size-after-resize");
}

TEST_F(TerminalSizeDisplay, SwitchingLoopsAndQueryFloodsKeepThePaneUsable) {
    const auto answers = probe("loop5000 cpr t18 flood20000 cpr");
    EXPECT_EQ(answer(answers, "cpr"), cursorAtLastColumn());
    EXPECT_EQ(answer(answers, "t18"), textAreaInCells());
    // One reply to each query, no more.
    EXPECT_EQ(answer(answers, "flood"), "20000");
    ASSERT_TRUE(ShellWindow::run(shell.pane, "echo still-$((6*7))"));
    EXPECT_TRUE(Testing::viewportShows(shell.pane, "\nstill-42")) << viewportOf(shell.pane);
    EXPECT_EQ(Testing::sttySize(shell.pane), std::pair(rows(), columns()));
}
