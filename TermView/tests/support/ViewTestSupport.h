// The view tests' application, a drawing the test completes by hand, and a stream session that
// collects what the view sends.
#pragma once

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QMainWindow>
#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "TermSession/session/StreamTerminalSession.h"
#include "TermSession/tests/support/SessionTestSupport.h"
#include "TermView/view/PaneDrawing.h"
#include "TermView/view/TerminalSurfaceView.h"

namespace TermView::Testing {

// The session tests' helpers serve the view's too.
using namespace TermSession::Testing;

// The process's one application object, made on first use on the test thread.
inline QApplication& application() {
    static int argc = 1;
    static char name[] = "TermView_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

inline void processEvents() {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QCoreApplication::sendPostedEvents();
}

// Waits for the condition while Qt's events run.
inline bool eventuallyInQt(const std::function<bool()>& condition,
                           std::chrono::milliseconds limit = 10s) {
    return eventually(condition, limit, [] {
        processEvents();
        std::this_thread::sleep_for(2ms);
    });
}

// A drawing with fixed 8 x 16 pixel cells that records each pass and completes it when the test
// says so (or at once, when automatic).
class FakeDrawing final : public TermView::PaneDrawing {
  public:
    struct Record {
        int renders = 0;
        // When each pass was asked for.
        std::vector<std::chrono::steady_clock::time_point> requestedAt;
        int forced = 0;
        int releases = 0;
        std::vector<double> scales;
        std::vector<Completion> pending;
        bool automatic = true;
        bool present = true;
        std::optional<TermRender::TerminalCursorPosition> cursor;
        std::optional<TermEngine::StickyCommand> stickyCommand;
        // How long each pass reports it held the main thread.
        std::chrono::microseconds passTime{0};
        // Text capture: how often it was switched on, and where frames' text goes.
        int captures = 0;
        AccessibilityTextHandler accessibilityText;
        // Every link highlight handed over, in order.
        std::vector<std::optional<TermRender::LinkHighlight>> links;
    };

    explicit FakeDrawing(std::shared_ptr<Record> record) : record_(std::move(record)) {
        geometry_.metrics.cellWidth = 8;
        geometry_.metrics.cellHeight = 16;
    }

    TermView::PaneGeometry geometry() override { return geometry_; }
    double fontPointSize() override { return pointSize_; }
    TermView::PaneGeometry update(double scale, float paddingX, float paddingY) override {
        record_->scales.push_back(scale);
        geometry_.paddingX = paddingX;
        geometry_.paddingY = paddingY;
        return geometry_;
    }
    TermView::PaneGeometry setFontSize(double pointSize) override {
        pointSize_ = pointSize;
        geometry_.metrics.cellWidth = static_cast<float>(pointSize * 0.6);
        geometry_.metrics.cellHeight = static_cast<float>(pointSize * 1.2);
        return geometry_;
    }
    void render(bool force, std::optional<TermRender::ViewportSuggestion>,
                Completion completion) override {
        ++record_->renders;
        record_->requestedAt.push_back(std::chrono::steady_clock::now());
        if (force) ++record_->forced;
        record_->pending.push_back(std::move(completion));
        if (record_->automatic) completeAll(*record_);
    }
    void releaseDrawables() override { ++record_->releases; }
    void captureAccessibilityText(AccessibilityTextHandler handler) override {
        ++record_->captures;
        record_->accessibilityText = std::move(handler);
    }
    void setLinkHighlight(const std::optional<TermRender::LinkHighlight>& link) override {
        record_->links.push_back(link);
    }

    static void completeAll(Record& record) {
        auto pending = std::move(record.pending);
        record.pending.clear();
        for (auto& completion : pending) {
            completion(FrameResult{record.present, false, record.cursor, record.stickyCommand,
                                   record.passTime});
        }
    }

  private:
    std::shared_ptr<Record> record_;
    TermView::PaneGeometry geometry_;
    double pointSize_ = 13;
};

// What a stream session's host received.
struct StreamHost {
    std::mutex mutex;
    std::string sent;
    bool accept = true;

    std::shared_ptr<TermSession::StreamTerminalSession> session() {
        return std::make_shared<TermSession::StreamTerminalSession>(
            80, 24,
            [this](std::vector<std::uint8_t> bytes) {
                std::lock_guard guard(mutex);
                sent.append(bytes.begin(), bytes.end());
                return accept;
            },
            nullptr);
    }
    std::string take() {
        std::lock_guard guard(mutex);
        return std::exchange(sent, {});
    }
};

// A surface view over a stream session, with a drawing the test controls, in a window that the
// test shows when it needs to.
class HostedSurfaceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        application();
        session = host.session();
        window = std::make_unique<QMainWindow>();
        view = makeView(session, std::make_unique<FakeDrawing>(record));
        window->setCentralWidget(view);
        window->resize(800, 500);
    }
    virtual TermView::TerminalSurfaceView* makeView(
        std::shared_ptr<TermSession::StreamTerminalSession> stream,
        std::unique_ptr<FakeDrawing> drawing) {
        return new TermView::TerminalSurfaceView(std::move(stream), std::move(drawing));
    }
    void show() {
        window->show();
        ASSERT_TRUE(eventuallyInQt([&] { return view->isSurfaceVisible(); }));
        processEvents();
    }

    StreamHost host;
    std::shared_ptr<TermSession::StreamTerminalSession> session;
    std::shared_ptr<FakeDrawing::Record> record = std::make_shared<FakeDrawing::Record>();
    std::unique_ptr<QMainWindow> window;
    TermView::TerminalSurfaceView* view = nullptr;
};

}  // namespace TermView::Testing
