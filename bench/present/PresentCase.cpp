/*
 * Runs one case: shows a host's window around a new pane, echoes one character at a time, and
 * times each from the request for a frame to its swap and to the change on screen. The window must
 * have swapped a frame and settled before its position is read, because that position turns pane
 * rectangles into the screen areas to watch. Warm-up frames take the same path but leave no
 * figures. The back buffer is inspected last, so its extra frames stay out of the results.
 */
#include "bench/present/PresentCase.h"

#include <time.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "bench/present/EchoPane.h"
#include "bench/present/ScreenProbe.h"

namespace PresentBench {
namespace {

// A second longer than the watch's own limit, so the watch can report before the event loop gives
// up.
constexpr std::chrono::milliseconds frameLimit =
    std::chrono::duration_cast<std::chrono::milliseconds>(VisibilityWatch::limit) +
    std::chrono::seconds(1);
// The window's first frames (mapping, exposure) are left to settle this long.
constexpr std::chrono::milliseconds settleTime{300};

double milliseconds(Clock::duration span) {
    return std::chrono::duration<double, std::milli>(span).count();
}

// Covers all threads of the process, which is why runCase() takes the watch's own share off.
double processCPUSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Nearest rank.
double percentile(std::vector<double> values, double fraction) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    // Of 5 values, 0.5 gives rank 3 and 0.9 gives rank 5. The clamp keeps a fraction of 0 from
    // reaching before the first value.
    const auto rank =
        static_cast<std::size_t>(std::ceil(fraction * static_cast<double>(values.size())));
    return values[std::clamp<std::size_t>(rank, 1, values.size()) - 1];
}

// Pss splits each shared page among the processes that map it. The kernel gives it in kB; the
// result is 0 when the file or the key is not there.
double proportionalSetMiB() {
    std::ifstream rollup("/proc/self/smaps_rollup");
    std::string key;
    double kilobytes = 0;
    while (rollup >> key) {
        if (key == "Pss:") {
            rollup >> kilobytes;
            break;
        }
    }
    return kilobytes / 1024;
}

// Runs the event loop for a while (or until `done`).
void spin(std::chrono::milliseconds time, const std::function<bool()>& done = {}) {
    // The condition is asked before each round of events, so one that already holds returns at
    // once.
    const auto until = Clock::now() + time;
    while (Clock::now() < until && !(done && done()))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

struct FrameTiming {
    double swapMs = 0;
    double visibleMs = 0;
};

// Requests one frame of a host and waits until it swapped and an area of the pane changed on
// screen; none when either did not happen within the limit.
class FramePresenter {
  public:
    FramePresenter(PresentHost& host, VisibilityWatch& watch, QPoint paneOnScreen)
        : host_(host), watch_(watch), paneOnScreen_(paneOnScreen) {}

    // The swap and the watch's report may come in either order, and the later of the two ends the
    // loop. A report without a time ends it as well, but then the frame counts as missed.
    std::optional<FrameTiming> present(const QRect& paneArea) {
        QEventLoop loop;
        std::optional<Clock::time_point> swappedAt, visibleAt;
        bool watched = false;
        host_.onFrameSwapped = [&] {
            // Only the first swap counts; a later one must not move the time.
            if (!swappedAt) swappedAt = Clock::now();
            if (watched) loop.quit();
        };
        // Armed before the frame is requested, so that a quick change is not missed. The report is
        // queued to the loop's thread, so the callback itself touches none of the locals it refers
        // to.
        watch_.arm(paneArea.translated(paneOnScreen_), [&](std::optional<Clock::time_point> at) {
            QMetaObject::invokeMethod(
                &loop,
                [&, at] {
                    visibleAt = at;
                    watched = true;
                    if (swappedAt) loop.quit();
                },
                Qt::QueuedConnection);
        });
        const auto start = Clock::now();
        host_.requestFrame();
        QTimer::singleShot(frameLimit, &loop, &QEventLoop::quit);
        loop.exec();
        // Both callbacks refer to locals of this call, so they are taken away before it returns.
        watch_.disarm();
        host_.onFrameSwapped = nullptr;
        if (!swappedAt || !visibleAt) return std::nullopt;
        return FrameTiming{milliseconds(*swappedAt - start), milliseconds(*visibleAt - start)};
    }

  private:
    PresentHost& host_;
    VisibilityWatch& watch_;
    QPoint paneOnScreen_;
};

}  // namespace

CaseResult runCase(HostKind kind, Grid grid, const CaseOptions& options) {
    EchoPane pane(grid);
    std::unique_ptr<PresentHost> host = PresentHost::make(kind, pane);
    QWidget& window = host->window();
    ScreenReader screen;
    window.move(0, 0);
    window.show();
    bool drawn = false;
    host->onFrameSwapped = [&drawn] { drawn = true; };
    spin(std::chrono::seconds(10), [&drawn] { return drawn; });
    if (!drawn) throw std::runtime_error("the window never showed a frame");
    spin(settleTime);
    host->onFrameSwapped = nullptr;
    const QRect onScreen(screen.screenPosition(static_cast<std::uint32_t>(window.winId())),
                         window.size());
    // The watch and the picture both read the screen, so no part of the window may lie outside it.
    if (!QRect(QPoint(), screen.screenSize()).contains(onScreen))
        throw std::runtime_error(
            "the window does not fit the screen (run the X server with "
            "-screen 0 1920x1200x24)");

    VisibilityWatch watch;
    FramePresenter presenter(*host, watch, onScreen.topLeft() + host->paneOrigin());
    // One keystroke's echo; a full prompt row is cleared first, in a frame of its own.
    const auto echoFrame = [&] {
        if (pane.promptFull()) {
            pane.clearPrompt();
            presenter.present(pane.promptRow());
        }
        // Taken before the echo, which moves the column on to the next cell.
        const QRect cell = pane.nextEchoCell();
        pane.echo();
        return presenter.present(cell);
    };

    CaseResult result;
    result.host = hostKindName(kind);
    result.grid = grid;
    for (int frame = 0; frame < options.warmupFrames; ++frame) echoFrame();
    std::vector<double> swaps, visibles;
    double cpuSeconds = 0, redrawnRows = 0;
    for (int frame = 0; frame < options.frames; ++frame) {
        const double cpuBefore = processCPUSeconds() - watch.cpuSeconds();
        const auto timing = echoFrame();
        const double cpuAfter = processCPUSeconds() - watch.cpuSeconds();
        // A missed frame adds to no sum, so the means are over the frames that were timed: 200
        // asked for with 3 missed are divided by 197.
        if (!timing) {
            ++result.missed;
            continue;
        }
        swaps.push_back(timing->swapMs);
        visibles.push_back(timing->visibleMs);
        cpuSeconds += cpuAfter - cpuBefore;
        redrawnRows += pane.lastRedrawnRows();
    }
    result.frames = static_cast<int>(swaps.size());
    result.swapP50 = percentile(swaps, 0.5);
    result.swapP90 = percentile(swaps, 0.9);
    result.visibleP50 = percentile(visibles, 0.5);
    result.visibleP90 = percentile(visibles, 0.9);
    // Keeps the divisions from being by zero when every frame was missed; the means are then 0.
    const double measured = std::max(1.0, static_cast<double>(result.frames));
    // From seconds to milliseconds: 0.4 s over 200 frames is 2 ms each.
    result.cpuPerFrame = 1000 * cpuSeconds / measured;
    result.redrawnRows = redrawnRows / measured;
    result.paneHeight = pane.pixelSize().height();
    // Read before the picture is taken, so the image's memory is not counted.
    result.pssMiB = proportionalSetMiB();

    std::filesystem::create_directories(options.pictureFolder);
    result.picture = options.pictureFolder + "/" + result.host + "-" + gridName(grid) + ".png";
    // A picture that cannot be saved does not fail the case; a dash takes the place of its path.
    if (!screen.image(onScreen).save(QString::fromStdString(result.picture))) result.picture = "-";

    if (host->inspectsBackBuffer()) {
        host->inspectBackBuffer();
        echoFrame();
        echoFrame();
        result.backBufferKept = host->backBufferKept();
    }
    return result;
}

}  // namespace PresentBench
