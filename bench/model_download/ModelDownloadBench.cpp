// The local model panel while a pinned file downloads at full speed from a loopback HTTPS
// server, through the application's controller, installer and fetcher: how long after the
// installation ended the panel showed it (lag), how much of the GUI thread's time the download
// took (its CPU time, and the share spent in the controller's posted work and the panel's
// redraws), how many posts reached the GUI thread, and how late a 10 ms timer on the GUI thread
// fired meanwhile (what a key typed into a pane would wait for). Needs a display: run it under
// TermRender/tests/with-display.
#include <benchmark/benchmark.h>
#include <time.h>

#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <random>
#include <vector>

#include "OmbryLibrary/ai/LocalModelController.h"
#include "OmbryLibrary/ai/LocalModelInstallation.h"
#include "OmbryLibrary/ai/localmodel/URLSessionModelFetcher.h"
#include "OmbryLibrary/safety/NetworkLedger.h"
#include "OmbryLibrary/tests/support/LoopbackHTTPS.h"
#include "OmbryLibrary/tests/support/LoopbackModelHub.h"
#include "OmbryLibrary/tests/support/TemporaryFolder.h"
#include "app/ai/LocalModelPanel.h"
#include "bench/QtBenchApplication.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Case = OmbryLibrary::LocalModelController::State::Case;

constexpr std::int64_t fileBytes = 256 * 1024 * 1024;
constexpr std::chrono::milliseconds probeInterval{10};

double threadCPUSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

double milliseconds(Clock::duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

// The pinned test file and its server, made once for the run.
struct Served {
    OmbryLibrary::Testing::TemporaryFolder folder{"model-download-bench"};
    fs::path files = [this] {
        fs::create_directory(folder.path / "served");
        std::ofstream out(folder.path / "served" / "model.gguf", std::ios::binary);
        std::mt19937_64 random(42);
        std::vector<std::uint64_t> block(1 << 16);
        for (std::int64_t written = 0; written < fileBytes;
             written += static_cast<std::int64_t>(block.size() * sizeof(std::uint64_t))) {
            for (auto& word : block) word = random();
            out.write(reinterpret_cast<const char*>(block.data()),
                      static_cast<std::streamsize>(block.size() * sizeof(std::uint64_t)));
        }
        return folder.path / "served";
    }();
    OmbryLibrary::LocalModelSpec::File file{
        "model.gguf", fileBytes,
        OmbryLibrary::LocalModelSpec::File::Digest::sha256(
            OmbryLibrary::Testing::sha256sumOf(files / "model.gguf"))};
    OmbryLibrary::Testing::LoopbackHTTPS server{folder.path, files};

    static Served& shared() {
        static Served served;
        return served;
    }
};

// Tells when the real installation's work ended, on whichever thread it ended.
struct TimedInstallation final : OmbryLibrary::LocalModelController::Installation {
    explicit TimedInstallation(std::shared_ptr<OmbryLibrary::LocalModelInstallation> real)
        : real_(std::move(real)) {}
    bool isInstalled() const override { return real_->isInstalled(); }
    OmbryAsync::Awaitable<void> install(
        std::function<void(const OmbryLibrary::LocalModelInstaller::Progress&)> progress) override {
        auto installing = real_->install(std::move(progress));
        co_await std::move(installing);
        ended = Clock::now();
    }
    void remove() const override { real_->remove(); }
    std::shared_ptr<VarekAICore::AITextModel> makeModel() const override { return nullptr; }
    bool hasRemovableModel() const override { return real_->hasRemovableModel(); }
    Clock::time_point ended;

  private:
    std::shared_ptr<OmbryLibrary::LocalModelInstallation> real_;
};

void BM_ModelDownload_PanelAtFullSpeed(benchmark::State& state) {
    OmbryBench::application();
    auto& served = Served::shared();
    std::vector<double> lags, busy, postedWork, posts, probeP50, probeMax, rates;
    for (auto _ : state) {
        OmbryLibrary::Testing::TemporaryFolder models{"model-download-bench-models"};
        const OmbryLibrary::LocalModelSpec spec{"bench-owner/model", std::string(40, 'b'),
                                                {served.file}};
        OmbryLibrary::NetworkLedger ledger(10);
        OmbryLibrary::URLSessionModelFetcher::Options options;
        options.certificateAuthorities = served.server.certificate;
        OmbryLibrary::URLSessionModelFetcher real(ledger, options);
        auto fetcher = std::make_shared<OmbryLibrary::Testing::AddressTableFetcher>(real);
        fetcher->table = {{spec.url(served.file), served.server.url("/file/model.gguf")}};
        auto installation = std::make_shared<TimedInstallation>(
            std::make_shared<OmbryLibrary::LocalModelInstallation>(
                OmbryLibrary::LocalModelInstaller(spec, models.path / "Models", fetcher),
                [] { return std::optional<fs::path>(); }));

        // The application's post, timed: the controller's work and the panel's redraws in it.
        // After each, whether the panel shows the end (it redraws within the work).
        int postCount = 0;
        double workSeconds = 0;
        bool setting = false;
        std::optional<Clock::time_point> shown;
        QEventLoop loop;
        std::function<void()> afterWork;
        auto post = [&](std::function<void()> work) {
            QMetaObject::invokeMethod(
                qApp,
                [&postCount, &workSeconds, &afterWork, work = std::move(work)] {
                    ++postCount;
                    const double before = threadCPUSeconds();
                    work();
                    workSeconds += threadCPUSeconds() - before;
                    if (afterWork) afterWork();
                },
                Qt::QueuedConnection);
        };
        auto controller = OmbryLibrary::LocalModelController::make(
            installation, {[&] { return setting; }, [&](bool on) { setting = on; }}, post);
        Ombry::LocalModelPanel panel(controller, [](const std::string&) {});
        panel.showPanel();
        OmbryBench::spinUntil([&] { return panel.isVisible(); });

        // A timer that should fire every interval: how late it fires is how long the GUI
        // thread was busy between two turns of its loop.
        std::vector<double> lateness;
        auto expected = Clock::now() + probeInterval;
        QTimer probe;
        probe.setTimerType(Qt::PreciseTimer);
        probe.setInterval(probeInterval);
        QObject::connect(&probe, &QTimer::timeout, [&] {
            const auto now = Clock::now();
            lateness.push_back(std::max(0.0, milliseconds(now - expected)));
            expected = now + probeInterval;
        });

        afterWork = [&] {
            if (!shown && panel.status()->text() == QStringLiteral("On and ready.")) {
                shown = Clock::now();
                loop.quit();
            }
            if (controller->state().kind == Case::failed) loop.quit();
        };

        const auto started = Clock::now();
        const double cpuBefore = threadCPUSeconds();
        probe.start();
        controller->install();
        QTimer::singleShot(std::chrono::minutes(5), &loop, &QEventLoop::quit);
        loop.exec();
        const double cpuSeconds = threadCPUSeconds() - cpuBefore;
        probe.stop();
        afterWork = {};
        if (!shown) {
            state.SkipWithError(("the download did not end as ready: " +
                                 panel.status()->text().toStdString())
                                    .c_str());
            return;
        }
        lags.push_back(milliseconds(*shown - installation->ended));
        busy.push_back(cpuSeconds * 1000);
        postedWork.push_back(workSeconds * 1000);
        posts.push_back(postCount);
        rates.push_back(static_cast<double>(fileBytes) / 1e6 /
                        std::chrono::duration<double>(installation->ended - started).count());
        std::sort(lateness.begin(), lateness.end());
        probeP50.push_back(lateness.empty() ? 0 : lateness[lateness.size() / 2]);
        probeMax.push_back(lateness.empty() ? 0 : lateness.back());
    }
    const auto median = [](std::vector<double> values) {
        std::sort(values.begin(), values.end());
        return values.empty() ? 0.0 : values[values.size() / 2];
    };
    state.counters["MB/s"] = median(rates);
    state.counters["panel lag ms"] = median(lags);
    state.counters["GUI CPU ms"] = median(busy);
    state.counters["posted work ms"] = median(postedWork);
    state.counters["posts"] = median(posts);
    state.counters["timer late p50 ms"] = median(probeP50);
    state.counters["timer late max ms"] = median(probeMax);
}
BENCHMARK(BM_ModelDownload_PanelAtFullSpeed)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
