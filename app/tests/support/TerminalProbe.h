// A small program run at a real pane's bash prompt that asks its terminal questions in raw
// mode and writes one answer line per question to a file, for display tests of the replies a
// program hears. A probe is kProbeRuntime, then the probe's own `answer(action)` (a string to
// record, or None), then `run(answer)`.
#pragma once

#include <QFile>
#include <QTest>
#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "app/tests/support/ShellWindow.h"

namespace Ombry::Testing {

// ask(query, final): writes the query and reads up to the reply's final bytes (5 seconds at
// most: 'none'); the answer is the reply after its introducer (ESC and one byte), without a
// string terminator (BEL, ESC \). read_until(final, seconds): the raw reply, or None.
inline constexpr const char* kProbeRuntime = R"PY(
import fcntl, os, select, struct, sys, termios, time, tty
out, actions = sys.argv[1], sys.argv[2:]
fd = sys.stdin.fileno()
def read_until(final, seconds):
    reply = b''
    while not reply.endswith(final):
        ready, _, _ = select.select([fd], [], [], seconds)
        if not ready:
            return None
        reply += os.read(fd, 1)
    return reply
def ask(query, final):
    os.write(1, query)
    reply = read_until(final, 5)
    if reply is None:
        return 'none'
    if final in (b'\x07', b'\x1b\\'):
        reply = reply[:-len(final)]
    return reply[reply.rfind(b'\x1b') + 2:].decode()
def run(answer):
    saved = termios.tcgetattr(fd)
    tty.setraw(fd)
    results = []
    try:
        for action in actions:
            result = answer(action)
            if result is not None:
                results.append(result)
    finally:
        termios.tcsetattr(fd, termios.TCSAFLUSH, saved)
    with open(out, 'w') as f:
        f.write('\n'.join(results) + '\n')
    print('\r\n' + ' '.join(results))
)PY";

// One probe in one pane: the program written to the pane's home folder as probe.py, its
// answers read from the file "answers" there.
class TerminalProbe {
  public:
    TerminalProbe(PaneView* pane, std::string home, const std::string& answerFunction)
        : pane_(pane), home_(std::move(home)) {
        std::ofstream(path("probe.py")) << kProbeRuntime << answerFunction << "run(answer)\n";
    }

    std::string path(const std::string& name) const { return home_ + "/" + name; }

    // Types the probe's command line and Return without waiting for it to end.
    void start(const std::string& actions) {
        QFile::remove(QString::fromStdString(path("answers")));
        pane_->focusSurface();
        QTest::keyClicks(pane_->surface(),
                         QString::fromStdString("python3 probe.py answers " + actions));
        pane_->model().atPrompt = false;
        QTest::keyClick(pane_->surface(), Qt::Key_Return);
    }
    // The answer lines of the probe last started, once it has ended and the prompt is back;
    // the probe writes them in one piece as it ends.
    std::vector<std::string> answers() {
        const QString file = QString::fromStdString(path("answers"));
        EXPECT_TRUE(spinUntil([&] { return QFile(file).size() > 0; }, std::chrono::seconds(90)))
            << viewportOf(pane_);
        EXPECT_TRUE(ShellWindow::waitForPrompt(pane_));
        std::vector<std::string> lines;
        std::ifstream in(path("answers"));
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    std::vector<std::string> run(const std::string& actions) {
        start(actions);
        return answers();
    }

  private:
    PaneView* pane_;
    std::string home_;
};

}  // namespace Ombry::Testing
