// The quick terminal's hot key: from the release of Ctrl+Shift+Super+T (sent by a second X
// client through XTest) to the first frame the panel's terminal draws with its shell prompt.
// Needs an X server (run it under TermRender/tests/with-display); reports the median of the
// toggles as median_ms.

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <QApplication>
#include <QEvent>
#include <QMetaObject>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

#include "TermEngine/engine/TerminalEngine.h"
#include "app/pane/PaneView.h"
#include "app/quick/QuickTerminalController.h"
#include "app/quick/QuickTerminalHotKey.h"
#include "app/session/OmbrySession.h"
#include "app/tabs/TabContentView.h"
#include "app/tabs/TerminalPaneFactory.h"
#include "app/tests/support/TestWorkspace.h"
#include "bench/QtBenchApplication.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int toggles = 20;
constexpr std::chrono::seconds waitLimit{20};

template <typename Condition>
bool spinUntil(Condition condition) {
    return OmbryBench::spinUntil(condition, waitLimit);
}

// A second X client that types the hot key through XTest.
// Calls back after each paint of the widget it filters.
class PaintWatch final : public QObject {
  public:
    explicit PaintWatch(std::function<void()> painted) : painted_(std::move(painted)) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            QMetaObject::invokeMethod(this, [this] { painted_(); }, Qt::QueuedConnection);
        return QObject::eventFilter(watched, event);
    }

  private:
    std::function<void()> painted_;
};

struct Typist {
    Typist() {
        connection = xcb_connect(nullptr, nullptr);
        xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(connection);
        auto code = [symbols](xcb_keysym_t keysym) {
            xcb_keycode_t found = 0;
            if (xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, keysym)) {
                found = codes[0];
                free(codes);
            }
            return found;
        };
        // The hot key, Ctrl+Super+T: Control_L, Super_L and t.
        keys = {code(0xffe3), code(0xffeb), code(0x0074)};
        xcb_key_symbols_free(symbols);
    }
    ~Typist() { xcb_disconnect(connection); }
    void press() {
        for (auto key : keys) send(XCB_KEY_PRESS, key);
    }
    // Sends the release of T (the moment the hot key acts), then the modifiers'.
    Clock::time_point release() {
        send(XCB_KEY_RELEASE, keys[2]);
        const auto sent = Clock::now();
        for (int index = 1; index >= 0; --index) send(XCB_KEY_RELEASE, keys[index]);
        return sent;
    }
    void send(std::uint8_t type, xcb_keycode_t key) {
        xcb_test_fake_input(connection, type, key, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(connection);
    }
    xcb_connection_t* connection = nullptr;
    std::vector<xcb_keycode_t> keys;
};

// The shell waits at its prompt: a row of the pane ends in "$" (or "#" for root).
bool showsPrompt(Ombry::PaneView* pane) {
    for (const auto& row :
         static_cast<Ombry::OmbrySession&>(pane->session()).engine()->viewportLines())
        if (!row.empty() &&
            (row.back() == '$' || row.back() == '#' || row.ends_with("$ ") || row.ends_with("# ")))
            return true;
    return false;
}

Ombry::PaneView* focusedPane(const Ombry::QuickTerminalController& controller) {
    auto* content = controller.content();
    return content ? static_cast<Ombry::TabContentView*>(content->view)->focused() : nullptr;
}

void BM_QuickTerminalHotKeyToFirstFrame(benchmark::State& state) {
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("no X server: run under TermRender/tests/with-display");
        return;
    }
    static QTemporaryDir settings;
    ::setenv("OMBRY_CONFIG", settings.path().toUtf8().constData(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    static int argc = 1;
    static char name[] = "ombry-bench-quick-terminal";
    static char* argv[] = {name, nullptr};
    static auto* application = new QApplication(argc, argv);
    (void)application;
    Ombry::installTerminalPaneFactory(Ombry::Testing::testTabServices());
    // The application's pair, as the composition root makes them.
    Ombry::QuickTerminalController controller(Ombry::QuickTerminalController::tabContentMaker(
        Ombry::Testing::testTabServices(), Ombry::Testing::testWorkspace()));
    Ombry::QuickTerminalHotKey::X11Registration registration;
    Ombry::QuickTerminalHotKey hotKey(
        Ombry::QuickTerminalHotKey::applicationCollaborators(controller, registration));
    try {
        hotKey.enable();
    } catch (const std::exception& failure) {
        state.SkipWithError(failure.what());
        return;
    }
    // The first showing starts the shell; the measured toggles show a panel whose shell waits
    // at its prompt.
    controller.toggle(false);
    QWidget* surface = focusedPane(controller) ? focusedPane(controller)->surface() : nullptr;
    if (!surface || !spinUntil([&] { return showsPrompt(focusedPane(controller)); })) {
        state.SkipWithError("the panel's terminal could not draw");
        return;
    }
    Typist typist;
    std::vector<double> milliseconds;
    for (auto _ : state) {
        controller.toggle(false);  // hide
        spinUntil([&] { return !controller.isVisible(); });
        // The pane paints its frames onto the window: its first paint shown is the first frame.
        bool drawn = false;
        PaintWatch watch([&] {
            if (controller.isVisible()) drawn = true;
        });
        surface->installEventFilter(&watch);
        typist.press();
        const auto released = typist.release();
        const bool shown = spinUntil([&] { return drawn; });
        const auto elapsed = Clock::now() - released;
        surface->removeEventFilter(&watch);
        if (!shown) {
            state.SkipWithError("the panel drew no frame");
            break;
        }
        const double seconds = std::chrono::duration<double>(elapsed).count();
        state.SetIterationTime(seconds);
        milliseconds.push_back(seconds * 1000);
    }
    if (!milliseconds.empty()) {
        std::sort(milliseconds.begin(), milliseconds.end());
        state.counters["median_ms"] = milliseconds[milliseconds.size() / 2];
    }
    hotKey.terminate();
    controller.close();
}
BENCHMARK(BM_QuickTerminalHotKeyToFirstFrame)
    ->Iterations(toggles)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
