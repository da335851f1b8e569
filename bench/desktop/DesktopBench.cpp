// The desktop integration's two loads. The tray's activity lines over 100 panes, as every
// two-second refresh computes them (goal: under 1 ms). A program flooding its pane with 10,000
// notifications a second for ten seconds, through the pane's engine, event mailbox and the
// attention center to a notification server on a private session bus: the main thread's busy
// time per second, the notifications posted (goal: three at once, then one every five seconds)
// and the resident memory growth. Runs offscreen.

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDBusConnection>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QWidget>
#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include "app/attention/AttentionCenter.h"
#include "app/attention/DockProgress.h"
#include "app/attention/PaneAttention.h"
#include "app/desktop/AgentHub.h"
#include "app/desktop/MenuBarActivity.h"
#include "app/pane/PaneView.h"
#include "app/profile/AppDefaults.h"
#include "app/session/PaneEffects.h"
#include "app/tabs/TabContentView.h"
#include "app/tests/support/ScopedAttention.h"
#include "app/tests/support/TestPanes.h"
#include "app/tests/support/TestWorkspace.h"
#include "app/window/TerminalWindowPanes.h"
#include "bench/FedPaneSession.h"
#include "bench/desktop/CountingNotificationServer.h"

namespace {

using Clock = std::chrono::steady_clock;

// Measures two loads in one process, sharing the QApplication that application() makes on first
// use. The first builds its panes once and times only the computing of their lines. The second
// joins a counting server and the attention center as two peers on a private bus, then feeds one
// pane from a second thread while the main thread runs its event loop. Its counters come from
// hooks on the event dispatcher, the server's total and the process's resident pages.
constexpr int paneCount = 100;
constexpr int notificationsPerSecond = 10'000;
constexpr auto floodTime = std::chrono::seconds(10);
constexpr auto batchPeriod = std::chrono::milliseconds(10);

QApplication& application() {
    // QApplication keeps references to argc and argv, so both must live as long as it does.
    static int argc = 1;
    static char name[] = "ombry-bench-desktop";
    static char* argv[] = {name, nullptr};
    // The platform is chosen in the QApplication constructor, so this has to come first; a
    // platform already set in the environment wins.
    if (!::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// The second field of statm counts resident pages: 25,600 pages of 4,096 bytes give 100 MiB.
double residentMiB() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return double(resident) * double(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

using OmbryBench::FedPaneSession;

void BM_ActivityLinesOverAHundredPanes(benchmark::State& state) {
    application();
    std::vector<std::unique_ptr<Ombry::PaneView>> owned;
    // Borrowed pointers, valid only while `owned` keeps the views.
    std::vector<Ombry::PaneControls*> panes;
    // One fixed time for the whole run: the commands started 10 to 109 seconds before it, and
    // every iteration computes the same ages.
    const auto now = std::chrono::system_clock::now();
    for (int i = 0; i < paneCount; ++i) {
        auto session = std::make_shared<FedPaneSession>();
        session->last = TermSession::CommandLog::Entry{
            "make -j8 target" + std::to_string(i), std::nullopt, now - std::chrono::seconds(10 + i),
            std::nullopt, std::nullopt};
        owned.push_back(std::make_unique<Ombry::PaneView>(session, new QWidget));
        panes.push_back(owned.back().get());
    }
    Ombry::DockProgress progress({});
    Ombry::TerminalWindowPanes openPanes{Ombry::Testing::testWorkspace()};
    Ombry::PaneAttention attention(progress, openPanes);
    Ombry::AgentHub agents(attention);
    const Ombry::MenuBarActivity activity(agents);
    std::size_t lines = 0;
    for (auto _ : state) {
        auto computed = activity.lines(panes, now);
        lines = computed.size();
        benchmark::DoNotOptimize(computed);
    }
    state.counters["lines"] = double(lines);
}
BENCHMARK(BM_ActivityLinesOverAHundredPanes)->Unit(benchmark::kMicrosecond);

// A private dbus-daemon of the benchmark's own.
struct PrivateBus {
    PrivateBus() {
        daemon.start(QStringLiteral("dbus-daemon"),
                     {QStringLiteral("--session"), QStringLiteral("--nofork"),
                      QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1"),
                      QStringLiteral("--address=unix:path=") + folder.filePath("bus")});
        // The daemon prints its address on standard output once it has one, so this wait of up to
        // 15 seconds comes before the read.
        daemon.waitForReadyRead(15000);
        address = QString::fromUtf8(daemon.readLine()).trimmed();
    }
    ~PrivateBus() {
        // With --nofork the child is the daemon itself, so the kill reaches it; waiting ends it
        // before the members, and the folder with its socket, are destroyed.
        daemon.kill();
        daemon.waitForFinished();
    }
    QTemporaryDir folder;
    QProcess daemon;
    QString address;
};

void BM_NotificationFloodFromAPane(benchmark::State& state) {
    // Becomes the data home for this benchmark and holds the desktop entry written below; it is
    // removed when the function returns.
    QTemporaryDir data;
    ::setenv("XDG_DATA_HOME", data.path().toLocal8Bit().constData(), 1);
    ::setenv("OMBRY_CONFIG", (data.path() + QStringLiteral("/config")).toLocal8Bit().constData(),
             1);
    application();
    QDir().mkpath(data.path() + QStringLiteral("/applications"));
    QFile entry(data.path() + QStringLiteral("/applications/") +
                Ombry::AttentionCenter::desktopEntryName());
    entry.open(QIODevice::WriteOnly);
    entry.write("[Desktop Entry]\nType=Application\nName=Ombry\nExec=Ombry\n");
    entry.close();

    PrivateBus bus;
    // QtDBus shares a connection between users of one name. The distinct names "server" and
    // "client" give two connections, so each notification really crosses the daemon.
    auto serverConnection = QDBusConnection::connectToBus(bus.address, QStringLiteral("server"));
    OmbryBench::CountingNotificationServer server;
    // Exports the slots only, so count() stays off the bus. The object is registered before the
    // service name, so whoever finds the name finds the object too.
    serverConnection.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &server,
                                    QDBusConnection::ExportAllSlots);
    serverConnection.registerService(QStringLiteral("org.freedesktop.Notifications"));
    Ombry::Testing::ScopedAttention attention;
    auto& center = attention.center;
    center.delivery().setConnection(
        QDBusConnection::connectToBus(bus.address, QStringLiteral("client")));
    const auto effects = std::make_shared<Ombry::PaneEffects>();
    attention.integrate(*effects);
    Ombry::AppDefaults::shared().set(Ombry::AttentionCenter::contentKey, true);

    std::shared_ptr<FedPaneSession> owned;
    // The launcher keeps a second reference to the session it hands out, which lets the flood feed
    // the same session that the tab's pane shows.
    Ombry::Testing::useSessionPanes(
        [&owned](const TermMux::PaneLaunchRequest&) {
            owned = std::make_shared<FedPaneSession>();
            return owned;
        },
        Ombry::Testing::plainViews(
            [effects](Ombry::PaneView& pane) { Ombry::PaneEffects::handTo(pane, effects); }));
    const std::unique_ptr<Ombry::TabContentView> tab(Ombry::TabContentView::open(
        Ombry::Testing::testTabServices(), Ombry::Testing::testWorkspace(), {}, QSize(800, 600)));

    for (auto _ : state) {
        const int postedBefore = server.count();
        double busySeconds = 0;
        double residentAfterFirstSecond = 0;
        auto* dispatcher = QAbstractEventDispatcher::instance();
        Clock::time_point woke = Clock::now();
        const auto start = Clock::now();
        // Busy time is the sum of the spans from waking to the next block: awake at 100 ms and
        // blocking at 103 ms adds 3 ms.
        const auto awake = QObject::connect(dispatcher, &QAbstractEventDispatcher::awake,
                                            [&] { woke = Clock::now(); });
        const auto blocking =
            QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, [&] {
                const auto now = Clock::now();
                busySeconds += std::chrono::duration<double>(now - woke).count();
                // Zero means not sampled yet. The baseline is taken at the first block after one
                // second, which leaves start-up allocations out of the growth.
                if (residentAfterFirstSecond == 0 && now - start > std::chrono::seconds(1))
                    residentAfterFirstSecond = residentMiB();
            });
        std::atomic<std::uint64_t> sent{0};
        QEventLoop loop;
        std::thread program([&] {
            // 10,000 × 10 / 1000 = 100 notifications in each batch.
            const int perBatch = int(notificationsPerSecond * batchPeriod.count() / 1000);
            auto next = Clock::now();
            while (Clock::now() - start < floodTime) {
                std::string batch;
                for (int i = 0; i < perBatch; ++i)
                    batch += "\x1b]777;notify;build;step " + std::to_string(sent++) + "\a";
                owned->feed(batch);
                // The deadline moves on from the previous deadline, not from the current time, so
                // a late batch is followed by others without sleep until the rate is made up.
                next += batchPeriod;
                std::this_thread::sleep_until(next);
            }
            // Queued, the quit runs on the main thread, after the events already posted there.
            QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        });
        loop.exec();
        program.join();
        // Both hooks write to locals of this iteration while the dispatcher outlives them.
        // Disconnecting here also keeps the settling below out of the busy time.
        QObject::disconnect(awake);
        QObject::disconnect(blocking);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        // Let the last posts arrive.
        const auto settle = Clock::now();
        // The server's slots run on this thread, so its total rises only while events are
        // processed.
        while (Clock::now() - settle < std::chrono::milliseconds(500))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        state.counters["notifications_sent_per_s"] = double(sent) / seconds;
        // Two busy seconds in a ten-second flood read as 200 ms per second.
        state.counters["main_thread_ms_per_s"] = busySeconds * 1000 / seconds;
        state.counters["posted"] = double(server.count() - postedBefore);
        state.counters["resident_growth_MiB"] = residentMiB() - residentAfterFirstSecond;
    }
}
// One iteration is already a complete ten-second flood.
BENCHMARK(BM_NotificationFloodFromAPane)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
