// The colours a program in a real bash pane hears when it asks: OSC 10, 11 and 12 answered with
// the colours the pane is drawn with (no theme, a program's own background and its reset, an
// imported theme checked against the drawn pixels), the colour-scheme report and its
// unsolicited form when a light theme is applied, and a flood of queries answered in order.
#include <QFile>
#include <QImage>
#include <cstdio>
#include <string>
#include <vector>

#include "TermSession/session/TerminalSurfaceSession.h"
#include "TermView/view/TerminalSurfaceView.h"
#include "app/tests/support/PaneScreen.h"
#include "app/tests/support/ScreenPictures.h"
#include "app/tests/support/ShellWindow.h"
#include "app/tests/support/TerminalProbe.h"

using namespace Ombry;
using Ombry::Testing::ShellWindow;
using Ombry::Testing::spinUntil;
using Ombry::Testing::viewportOf;

namespace {

// The probe's questions, one answer line each: qN (OSC N;? ended by BEL), q11st (ended by
// ESC \), set11 and reset111 (a program's own background and its reset: no line), scheme
// (CSI ? 996 n), watch (mode 2031 on and reported on, a file "watching" made, then the first
// report that comes within 30 seconds), floodN (N pairs of OSC 10 and 11 queries in batches,
// each sent once the one before is answered: "N in order" when every answer came in the order
// asked).
constexpr const char* kColourAnswers = R"PY(
def flood(pairs):
    sent, batch, replies = 0, 50, b''
    deadline = time.monotonic() + 60
    while replies.count(b'\x07') < 2 * pairs and time.monotonic() < deadline:
        # The next batch once the last one is answered: a program that reads what it asked.
        if sent < pairs and replies.count(b'\x07') >= 2 * sent:
            count = min(batch, pairs - sent)
            os.write(1, b'\x1b]10;?\x07\x1b]11;?\x07' * count)
            sent += count
        ready, _, _ = select.select([fd], [], [], 0.01 if sent < pairs else 1)
        if ready:
            replies += os.read(fd, 65536)
    answers = replies.split(b'\x07')[:-1]
    for i, reply in enumerate(answers):
        if not reply.startswith(b'\x1b]1' + (b'0;' if i % 2 == 0 else b'1;')):
            return 'out of order at %d' % i
    if len(answers) != 2 * pairs:
        return '%d answers' % len(answers)
    return '%d in order' % pairs
def answer(action):
    if action == 'set11':
        os.write(1, b'\x1b]11;rgb:20/30/40\x07')
    elif action == 'reset111':
        os.write(1, b'\x1b]111\x07')
    elif action == 'q11st':
        return ask(b'\x1b]11;?\x1b\\', b'\x1b\\')
    elif action.startswith('q'):
        return ask(b'\x1b]' + action[1:].encode() + b';?\x07', b'\x07')
    elif action == 'scheme':
        return ask(b'\x1b[?996n', b'n')
    elif action == 'watch':
        # The mode report comes back once the terminal has read the mode's change.
        ask(b'\x1b[?2031h\x1b[?2031$p', b'y')
        open('watching', 'w').close()
        reply = read_until(b'n', 30)
        os.write(1, b'\x1b[?2031l')
        return 'none' if reply is None else reply[reply.rfind(b'\x1b') + 2:].decode()
    elif action.startswith('flood'):
        return flood(int(action[5:]))
    return None
)PY";

using Answers = std::vector<std::string>;

// The answer to OSC 11 for a drawn colour.
std::string dynamicAnswer(int number, const QColor& colour) {
    char text[48];
    std::snprintf(text, sizeof text, "%d;rgb:%02x%02x/%02x%02x/%02x%02x", number, colour.red(),
                  colour.red(), colour.green(), colour.green(), colour.blue(), colour.blue());
    return text;
}

struct ColourQueriesDisplay : ::testing::Test {
    void SetUp() override { ASSERT_TRUE(ShellWindow::waitForPrompt(shell.pane)); }
    std::string home() const { return shell.home.path().toStdString(); }
    Answers probe(const std::string& actions) { return colourProbe.run(actions); }

    TermView::TerminalSurfaceView* surface() const {
        return qobject_cast<TermView::TerminalSurfaceView*>(shell.pane->surface());
    }
    // The pane's bottom-right corner, where no text is drawn: its background.
    QColor drawnBackground() const {
        const QImage image = Testing::onScreen(shell.pane->surface());
        return QColor(image.pixel(image.width() - 4, image.height() - 4));
    }
    // What "Apply to This Pane" of a theme import does.
    void applyTheme(const TermEngine::TerminalThemeColors& colours, const QColor& drawn) {
        auto* session = dynamic_cast<TermSession::TerminalSurfaceSession*>(&shell.pane->session());
        ASSERT_NE(session, nullptr);
        ASSERT_TRUE(session->applyThemeColors(colours));
        surface()->redrawAll();
        ASSERT_TRUE(spinUntil([&] { return drawnBackground() == drawn; }))
            << drawnBackground().name().toStdString();
    }
    void keepPicture(const char* name) {
        Testing::spinFor(std::chrono::milliseconds(300));
        Testing::keepPicture(Testing::onScreen(shell.tab->window()), name);
    }

    ShellWindow shell{"bash", QSize(900, 520)};
    Testing::TerminalProbe colourProbe{shell.pane, home(), kColourAnswers};
};

const Answers kWhiteOnBlack = {"10;rgb:ffff/ffff/ffff", "11;rgb:0000/0000/0000",
                               "12;rgb:ffff/ffff/ffff"};

}  // namespace

TEST_F(ColourQueriesDisplay, QueriesAnswerTheDefaultAndAProgramsOwnColours) {
    EXPECT_EQ(probe("q10 q11 q12"), kWhiteOnBlack);
    EXPECT_EQ(dynamicAnswer(11, drawnBackground()), kWhiteOnBlack[1]);
    EXPECT_EQ(probe("q11st scheme"), (Answers{"11;rgb:0000/0000/0000", "?997;1n"}));
    EXPECT_EQ(probe("set11 q11 reset111 q11 q10"),
              (Answers{"11;rgb:2020/3030/4040", "11;rgb:0000/0000/0000", "10;rgb:ffff/ffff/ffff"}));
    keepPicture("colour-queries-default");
}

TEST_F(ColourQueriesDisplay, AnImportedThemeIsAnsweredAsDrawn) {
    const QColor dracula(0x28, 0x2a, 0x36);
    applyTheme({TermEngine::RGB{0xf8, 0xf8, 0xf2},
                TermEngine::RGB{0x28, 0x2a, 0x36},
                TermEngine::RGB{0xbd, 0x93, 0xf9},
                {}},
               dracula);
    const Answers themed = probe("q10 q11 q12 scheme");
    EXPECT_EQ(themed, (Answers{"10;rgb:f8f8/f8f8/f2f2", "11;rgb:2828/2a2a/3636",
                               "12;rgb:bdbd/9393/f9f9", "?997;1n"}));
    ASSERT_EQ(themed.size(), 4u);
    EXPECT_EQ(themed[1], dynamicAnswer(11, drawnBackground()));
    keepPicture("colour-queries-imported-theme");
}

TEST_F(ColourQueriesDisplay, ALightThemeIsReportedToAProgramThatAskedForReports) {
    colourProbe.start("watch scheme q11");
    const QString watching = QString::fromStdString(colourProbe.path("watching"));
    ASSERT_TRUE(spinUntil([&] { return QFile::exists(watching); }, std::chrono::seconds(30)))
        << viewportOf(shell.pane);
    applyTheme(
        {TermEngine::RGB{0x07, 0x36, 0x42}, TermEngine::RGB{0xfd, 0xf6, 0xe3}, std::nullopt, {}},
        QColor(0xfd, 0xf6, 0xe3));
    EXPECT_EQ(colourProbe.answers(), (Answers{"?997;2n", "?997;2n", "11;rgb:fdfd/f6f6/e3e3"}));
    keepPicture("colour-queries-light-theme");
}

TEST_F(ColourQueriesDisplay, AFloodOfQueriesIsAnsweredInOrderAndThePaneStaysUsable) {
    EXPECT_EQ(probe("flood10000 q11"), (Answers{"10000 in order", "11;rgb:0000/0000/0000"}));
    ASSERT_TRUE(ShellWindow::run(shell.pane, "echo still-$((6*7))"));
    EXPECT_TRUE(Testing::viewportShows(shell.pane, "\nstill-42")) << viewportOf(shell.pane);
}
