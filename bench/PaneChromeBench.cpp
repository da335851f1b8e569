// The pane chrome's cost on the main thread: one window tab of 16 panes, each running
// `sleep 1000`, watched for 5 seconds with title bars shown (their running times advance once a
// second) and then for 5 seconds with title bars off, in one run. Reports the main thread's CPU
// time over each period as a percentage of one core, and the difference. Runs offscreen.

#include <benchmark/benchmark.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <memory>
#include <vector>

#include "TermMux/workspace/SessionPrivacyState.h"
#include "app/pane/PaneTitleBar.h"
#include "app/pane/PaneView.h"
#include "app/profile/AppDefaults.h"
#include "app/tabs/TabContentView.h"
#include "app/tests/support/TestPanes.h"
#include "app/tests/support/TestWorkspace.h"
#include "bench/QtBenchApplication.h"

namespace {

constexpr int paneCount = 16;
constexpr int watchMilliseconds = 5'000;

// A pane whose program is one `sleep 1000`, ended with the pane. A plain child process, not a
// QProcess: the pane may let its session go on another thread than the one that made it.
class SleepingPaneSession final : public TermMux::PaneSession {
  public:
    SleepingPaneSession() {
        char program[] = "/bin/sleep";
        char seconds[] = "1000";
        char* arguments[] = {program, seconds, nullptr};
        if (::posix_spawn(&sleep_, program, nullptr, nullptr, arguments, environ) != 0) sleep_ = -1;
    }
    ~SleepingPaneSession() override {
        if (sleep_ <= 0) return;
        ::kill(sleep_, SIGKILL);
        ::waitpid(sleep_, nullptr, 0);
    }
    void start(ExitCallback, EventCallback) override {}
    void terminate() override {
        if (sleep_ > 0) ::kill(sleep_, SIGKILL);
    }
    std::optional<std::string> currentDirectory() const override { return "/tmp"; }
    const std::optional<Ombry::SSHTarget>& remote() const override { return remote_; }
    bool isEditorPane() const override { return false; }
    TermMux::SessionPrivacyState& privacyState() override { return privacy_; }
    double elapsedTime() const override { return 0; }
    void reportFocus(bool) override {}

  private:
    pid_t sleep_ = -1;
    std::optional<Ombry::SSHTarget> remote_;
    TermMux::SessionPrivacyState privacy_;
};

double threadCPUSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// Main-thread CPU over the watch period, in percent of one core.
double watchedCPUPercent() {
    QEventLoop loop;
    QTimer::singleShot(watchMilliseconds, &loop, &QEventLoop::quit);
    const double before = threadCPUSeconds();
    const auto started = std::chrono::steady_clock::now();
    loop.exec();
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return 100.0 * (threadCPUSeconds() - before) / wall;
}

void BM_PaneChromeWhileCommandsRun(benchmark::State& state) {
    static QTemporaryDir configuration;
    ::setenv("OMBRY_CONFIG", configuration.path().toUtf8().constData(), 1);
    if (!::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    OmbryBench::application();
    Ombry::Testing::useSessionPanes(
        [](const Ombry::PaneLaunchRequest&) { return std::make_shared<SleepingPaneSession>(); });
    for (auto _ : state) {
        auto& defaults = Ombry::AppDefaults::shared();
        defaults.set("pane.titleBar", "always");
        std::unique_ptr<Ombry::TabContentView> tab(Ombry::TabContentView::open(
            Ombry::Testing::testTabServices(), Ombry::Testing::testWorkspace(), {}, {1600, 1000}));
        tab->show();
        for (int i = 1; i < paneCount; ++i)
            tab->splitFocusedPane(i % 2 ? OmbryLibrary::LayoutAxis::horizontal
                                        : OmbryLibrary::LayoutAxis::vertical);
        const auto now = Ombry::PaneView::Clock::now();
        for (Ombry::PaneView* pane : tab->panes()) {
            pane->model().atPrompt = false;
            pane->model().commandStartedAt = now;
        }
        tab->refreshPaneChrome();
        if (!tab->chrome().timerRunning()) state.SkipWithError("the chrome timer did not start");
        const double withBars = watchedCPUPercent();

        defaults.set("pane.titleBar", "never");
        tab->refreshPaneChrome();
        if (tab->chrome().timerRunning()) state.SkipWithError("the chrome timer did not stop");
        const double withoutBars = watchedCPUPercent();

        state.counters["panes"] = double(tab->panes().size());
        state.counters["main_cpu_percent_bars"] = withBars;
        state.counters["main_cpu_percent_no_bars"] = withoutBars;
        state.counters["bars_extra_percent_of_core"] = withBars - withoutBars;
    }
}

}  // namespace

BENCHMARK(BM_PaneChromeWhileCommandsRun)->Iterations(1)->Unit(benchmark::kMillisecond);
