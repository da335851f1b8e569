// Reconnecting a persistent-terminal window to a running session, as the application does it
// (the session layer's attach: connect, the daemon's code checked, a client transport and a
// daemon-backed session), until its first frame is due: the daemon accepted and the shell's
// answer to a key reached the engine. Compare with BM_PersistentSessionAttach (the bare client
// transport's attach) in the same run; the goal is within twice its time.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "TermSession/session/PersistentSessionDaemon.h"
#include "TermEngine/engine/TerminalEngine.h"
#include "platform/codesign/SessionDaemonDigest.h"
#include "pty/client/SessionDaemonLauncher.h"

namespace {

using Clock = std::chrono::steady_clock;
using Event = TermSession::DaemonTerminalSurfaceSession::Event;
namespace Launcher = TermPTY::SessionDaemonLauncher;

void BM_PersistentTerminalReconnect(benchmark::State& state) {
    std::string pattern =
        std::filesystem::canonical(std::filesystem::temp_directory_path()).string() + "/ombry-r-XXXXXX";
    const std::string folder = ::mkdtemp(pattern.data());
    TermPTY::SessionDaemonBootstrap::Launch launch;
    launch.executable = "/bin/cat";
    launch.arguments = {"cat"};
    launch.workingDirectory = folder;
    launch.environment = {{"PATH", "/usr/bin:/bin"}};
    launch.grid = {80, 24, 0, 0};
    const auto daemon = Launcher::launch(OMBRY_SESSIOND_PATH, folder, launch);
    const auto capability = daemon->capability().bytes();
    const std::vector<std::uint8_t> bytes(capability.begin(), capability.end());
    for (auto _ : state) {
        for (;;) {
            const auto started = Clock::now();
            std::shared_ptr<TermSession::DaemonTerminalSurfaceSession> session;
            try {
                session = TermSession::PersistentSessionDaemon::attach(
                    daemon->endpoint().directory, bytes, OMBRY_SESSIOND_PATH,
                    OmbryCodeSign::sessionDaemonDigest(), 80, 24);
            } catch (const std::exception&) {
                continue;  // the daemon is still letting the previous client go
            }
            auto closed = std::make_shared<std::atomic<bool>>(false);
            session->start([closed](const Event& event) {
                if (std::holds_alternative<Event::AttachmentClosed>(event.value)) *closed = true;
            });
            const auto deadline = started + std::chrono::seconds(20);
            while (!session->isReady() && !*closed && Clock::now() < deadline) std::this_thread::yield();
            if (!session->isReady()) continue;
            const std::string mark = "m" + std::to_string(state.iterations());
            session->paste(mark + "\r", true);
            const auto shown = [&] {
                for (std::int64_t row = 0; row < 24; ++row)
                    if (session->engine()->screenRowText(row, 80, true).find(mark) != std::string::npos)
                        return true;
                return false;
            };
            while (!shown() && Clock::now() < deadline) std::this_thread::yield();
            state.SetIterationTime(std::chrono::duration<double>(Clock::now() - started).count());
            session->requestDetach();
            while (!*closed && Clock::now() < deadline) std::this_thread::yield();
            break;
        }
    }
    daemon->terminate();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}
BENCHMARK(BM_PersistentTerminalReconnect)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(50);

}  // namespace
