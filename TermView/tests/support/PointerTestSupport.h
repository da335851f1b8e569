// Pointer tests: a shown view over a stream session, synthetic mouse and wheel events at cells,
// and prompts and a link opener that record what the view asked and opened.
#pragma once

#include <QClipboard>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QWheelEvent>
#include <string_view>
#include <vector>

#include "TermSession/session/TerminalSession.h"
#include "TermView/links/LinkOpener.h"
#include "TermView/tests/support/ViewTestSupport.h"
#include "TermView/view/ViewPrompts.h"

namespace TermView::Testing {

class RecordingPrompts final : public TermView::ViewPrompts {
  public:
    bool confirm(QWidget*, const Question& question) override {
        questions.push_back(question);
        if (duringQuestion) duringQuestion();
        return answer;
    }
    void beep() override { ++beeps; }

    std::vector<Question> questions;
    bool answer = false;
    int beeps = 0;
    std::function<void()> duringQuestion;
};

class RecordingOpener final : public TermView::LinkOpener {
  public:
    bool open(const QUrl& url) override {
        opened.push_back(url.toString());
        return true;
    }
    std::vector<QString> opened;
};

// The text of the rows a forced frame walk shows (ASCII cells only), as the renderer would see
// them; walking also gives the engine the view rows that folds and selection resolve against.
class ShownRows final : public TermEngine::FrameVisitor {
  public:
    void beginFrame(const TermEngine::FrameHeader& header) override {
        rows.assign(header.rows, std::string());
    }
    void visitCell(std::uint16_t column, const TermEngine::RowDescriptor& row,
                   const std::uint32_t* codepoints, std::size_t count, TermEngine::RGB,
                   std::optional<TermEngine::RGB>, TermEngine::CellFlags,
                   std::optional<TermEngine::RGB>) override {
        if (row.row >= rows.size() || count == 0 || codepoints == nullptr) return;
        std::string& line = rows[row.row];
        if (line.size() <= column) line.resize(column + 1, ' ');
        line[column] = codepoints[0] < 0x80 ? static_cast<char>(codepoints[0]) : '?';
    }
    std::vector<std::string> rows;
};

class PointerSurfaceTest : public HostedSurfaceTest {
  protected:
    void SetUp() override {
        HostedSurfaceTest::SetUp();
        view->setPrompts(prompts);
        view->setLinkOpener(opener);
        show();
        host.take();
    }

    void feed(std::string_view text) {
        session->feed(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    }
    TermEngine::TerminalEngine& engine() { return *session->engine(); }
    // The rows the viewport shows now.
    std::vector<std::string> shown() {
        ShownRows reader;
        engine().visitFrame(reader, true);
        return reader.rows;
    }

    // The middle of a cell in the view's logical coordinates.
    QPointF cell(double column, double row) const {
        const auto& geo = view->geo();
        const double scale = view->devicePixelRatioF();
        return {(geo.paddingX + (column + 0.5) * geo.metrics.cellWidth) / scale,
                (geo.paddingY + (row + 0.5) * geo.metrics.cellHeight) / scale};
    }

    void mouse(QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons held,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        clock += 20;
        QMouseEvent event(type, at, view->mapToGlobal(at), button, held, modifiers);
        event.setTimestamp(clock);
        QCoreApplication::sendEvent(view, &event);
    }
    void press(QPointF at, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
               Qt::MouseButton button = Qt::LeftButton) {
        mouse(QEvent::MouseButtonPress, at, button, button, modifiers);
    }
    void drag(QPointF to, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
              Qt::MouseButton button = Qt::LeftButton) {
        mouse(QEvent::MouseMove, to, Qt::NoButton, button, modifiers);
    }
    void release(QPointF at, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                 Qt::MouseButton button = Qt::LeftButton) {
        mouse(QEvent::MouseButtonRelease, at, button, Qt::NoButton, modifiers);
    }
    void click(QPointF at, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
               Qt::MouseButton button = Qt::LeftButton) {
        press(at, modifiers, button);
        release(at, modifiers, button);
    }
    // Presses far enough apart in time that they never count as one repeated click.
    void pause() { clock += 5000; }

    // pixels: a trackpad's precise delta in logical pixels; else notches of a wheel.
    void wheel(QPointF at, QPoint pixels, QPoint notches = {},
               Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        wheelEvent(at, pixels, notches * 120, modifiers);
    }
    // The event as a device sends it: pixels and angle (120 a notch) as they are.
    void wheelEvent(QPointF at, QPoint pixels, QPoint angle,
                    Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWheelEvent event(at, view->mapToGlobal(at), pixels, angle, Qt::NoButton, modifiers,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(view, &event);
    }

    std::shared_ptr<RecordingPrompts> prompts = std::make_shared<RecordingPrompts>();
    std::shared_ptr<RecordingOpener> opener = std::make_shared<RecordingOpener>();
    std::uint64_t clock = 100'000;
};

// A view (with a drawing the test controls) over a real program on a pseudo-terminal: a shell
// script run by /bin/sh in a scratch folder, with recording prompts.
class ProgramSurfaceTest : public ::testing::Test {
  protected:
    void SetUp() override { application(); }
    void TearDown() override {
        window.reset();
        if (session) session->terminate();
    }

    void open(const std::string& script) {
        TermSession::TerminalLaunch launch = plainBash(folder.path());
        launch.executable = "/bin/sh";
        launch.arguments = {"sh", "-c", script};
        session = std::make_shared<TermSession::TerminalSession>(80, 24, launch, false);
        session->start([this](std::int32_t) { exited = true; }, nullptr);
        window = std::make_unique<QMainWindow>();
        view = new TermView::TerminalSurfaceView(
            session, std::make_unique<FakeDrawing>(std::make_shared<FakeDrawing::Record>()));
        view->setPrompts(prompts);
        window->setCentralWidget(view);
        window->resize(800, 500);
        window->show();
    }
    bool shows(const std::string& text) const { return screenShows(*session->engine(), text); }

    ScratchFolder folder;
    std::shared_ptr<TermSession::TerminalSession> session;
    std::unique_ptr<QMainWindow> window;
    TermView::TerminalSurfaceView* view = nullptr;
    std::shared_ptr<RecordingPrompts> prompts = std::make_shared<RecordingPrompts>();
    std::atomic<bool> exited = false;
};

}  // namespace TermView::Testing
