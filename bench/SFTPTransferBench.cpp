// SFTP transfers, one run each: a 256 MiB file and 10,000 files of 4 KiB, downloaded and
// uploaded (a) through the loopback sshd by our client, by OpenSSH's sftp and by scp -r (same
// host, same client configuration and so the same cipher), (b) over pipes by our client
// against sftp-server and by "sftp -D sftp-server". Counters: MB/s for the large file, files/s
// for the small ones. Both sides' files are in memory (/dev/shm where there is one): the
// transfers are measured without the disk, and emptying a side between runs takes no time (on a
// disk, 10,000 files take seconds to delete). Run: ombry-bench --benchmark_filter=SFTP
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "OmbryLibrary/sftp/SFTPClient.h"
#include "OmbryLibrary/ssh/SSHLaunchPlan.h"
#include "OmbryLibrary/tests/sftp/SFTPTestSupport.h"
#include "OmbryLibrary/tests/support/ChildProcess.h"
#include "OmbryLibrary/tests/support/LoopbackSSHD.h"
#include "bench/BenchFolder.h"

namespace {

using namespace OmbryLibrary;
using OmbryLibrary::Testing::LoopbackSSHD;
namespace fs = std::filesystem;

constexpr std::size_t largeSize = 256u * 1024 * 1024;
constexpr int smallCount = 10'000;
constexpr std::size_t smallSize = 4096;
constexpr const char* sftpServer = "/usr/lib/openssh/sftp-server";

// The folder of the workload's and the transfers' files: in memory where possible.
fs::path memoryBacked() {
    std::error_code error;
    return fs::is_directory("/dev/shm", error) ? fs::path("/dev/shm") : fs::temp_directory_path();
}

// The files to send, made once: "large" and the folder "small".
struct Workload {
    BenchFolder folder{"sftp-workload", memoryBacked()};
    Workload() {
        std::string chunk(1 << 20, '\0');
        for (std::size_t index = 0; index < chunk.size(); ++index)
            chunk[index] = static_cast<char>(index * 131);
        std::ofstream large(folder.path / "large", std::ios::binary);
        for (std::size_t written = 0; written < largeSize; written += chunk.size()) large << chunk;
        fs::create_directory(folder.path / "small");
        for (int index = 0; index < smallCount; ++index)
            std::ofstream(folder.path / "small" / std::to_string(index), std::ios::binary)
                << chunk.substr(static_cast<std::size_t>(index), smallSize);
    }
    fs::path large() const { return folder.path / "large"; }
    fs::path small() const { return folder.path / "small"; }
    static Workload& shared() {
        static Workload workload;
        return workload;
    }
};

// A fresh, empty folder for what arrives.
fs::path freshTarget(const fs::path& path) {
    fs::remove_all(path);
    fs::create_directories(path);
    return path;
}

// The two sides of one run, emptied, and for a download the workload on the host's side (hard
// links to it). Called while the clock is paused.
struct Sides {
    fs::path remote;
    fs::path local;
};
Sides layOut(const fs::path& scratch, bool download, bool large) {
    const auto& workload = Workload::shared();
    Sides sides{freshTarget(scratch / "remote"), freshTarget(scratch / "local")};
    if (download) {
        if (large)
            fs::create_hard_link(workload.large(), sides.remote / "large");
        else
            fs::copy(workload.small(), sides.remote / "small",
                     fs::copy_options::recursive | fs::copy_options::create_hard_links);
    }
    return sides;
}

// Runs one benchmark's body: a failure (a server that does not start, a refused transfer) fails
// that benchmark with its message instead of ending the program.
template <typename Body>
void failingOnThrow(benchmark::State& state, Body body) {
    try {
        body();
    } catch (const std::exception& failure) {
        state.SkipWithError(failure.what());
    }
}

void report(benchmark::State& state, bool large) {
    if (large)
        state.counters["MB/s"] =
            benchmark::Counter(static_cast<double>(largeSize) / 1e6, benchmark::Counter::kIsRate);
    else
        state.counters["files/s"] = benchmark::Counter(smallCount, benchmark::Counter::kIsRate);
}

// Our client: the large file in one transfer; the small files listed, then one transfer each.
void ourTransfer(benchmark::State& state, SFTPClient& client, const fs::path& scratch,
                 bool download, bool large) {
    const auto& workload = Workload::shared();
    for (auto _ : state) {
        // Both sides are laid out before the clock runs.
        state.PauseTiming();
        const auto [remote, local] = layOut(scratch, download, large);
        state.ResumeTiming();
        if (download) {
            if (large) {
                client.download((remote / "large").string(), (local / "large").string(), 0);
            } else {
                fs::create_directory(local / "small");
                for (const auto& entry : client.listDirectory((remote / "small").string()))
                    client.download((remote / "small" / entry.name).string(),
                                    (local / "small" / entry.name).string(), 0);
            }
        } else if (large) {
            client.upload(workload.large().string(), (remote / "large").string(), 0, 0600, {}, {},
                          true);
        } else {
            client.mkdir((remote / "small").string(), 0700);
            for (const auto& entry : fs::directory_iterator(workload.small()))
                client.upload(entry.path().string(),
                              (remote / "small" / entry.path().filename()).string(), 0, 0600, {},
                              {}, true);
        }
    }
    report(state, large);
}

// One OpenSSH program run; its exit status must be 0.
void runProgram(benchmark::State& state, const std::string& program,
                const std::vector<std::string>& arguments) {
    std::vector<std::string> command = {program};
    command.insert(command.end(), arguments.begin(), arguments.end());
    OmbryLibrary::Testing::ChildProcess child(command);
    int status = 0;
    ::waitpid(child.pid(), &status, 0);
    child.forget();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        state.SkipWithError((program + " failed").c_str());
}

// "sftp -b" with one get or put (recursive for the small files).
void openSSHSFTP(benchmark::State& state, const std::vector<std::string>& connection,
                 const fs::path& scratch, bool download, bool large) {
    const auto& workload = Workload::shared();
    for (auto _ : state) {
        state.PauseTiming();
        const auto [remote, local] = layOut(scratch, download, large);
        const std::string name = large ? "large" : "small";
        const std::string recursive = large ? "" : "-r ";
        const std::string command =
            download ? "get " + recursive + (remote / name).string() + " " + (local / name).string()
                     : "put " + recursive + (large ? workload.large() : workload.small()).string() +
                           " " + (remote / name).string();
        const fs::path batch = scratch / "batch";
        std::ofstream(batch) << command << "\n";
        std::vector<std::string> arguments = {"-q", "-b", batch.string()};
        arguments.insert(arguments.end(), connection.begin(), connection.end());
        state.ResumeTiming();
        runProgram(state, "/usr/bin/sftp", arguments);
    }
    report(state, large);
}

// The loopback host with its plan, one per process.
struct Loopback {
    BenchFolder scratchFolder{"sftp-loopback", memoryBacked()};
    LoopbackSSHD server;
    SSHLaunchPlan plan;
    std::shared_ptr<SFTPClient> client;
    Loopback() {
        plan = OmbryLibrary::Testing::sharedConnectionPlan(server);
        client = SFTPClient::connect(
            plan, {{"PATH", "/usr/bin:/bin"}, {"HOME", server.folder().string()}},
            server.sshWrapper());
    }
    // The client's session ends first, then the control master it started, which would
    // otherwise outlive the program for its persist time.
    ~Loopback() {
        client.reset();
        OmbryLibrary::Testing::stopControlMaster(plan, server);
    }
    static Loopback& shared() {
        static Loopback loopback;
        return loopback;
    }
    fs::path scratch() const { return scratchFolder.path; }
};

struct Pipes {
    BenchFolder scratchFolder{"sftp-pipes", memoryBacked()};
    std::shared_ptr<SFTPClient> client;
    Pipes() {
        client = SFTPClient::launch(sftpServer, {}, std::nullopt);
        client->handshake();
    }
    static Pipes& shared() {
        static Pipes pipes;
        return pipes;
    }
};

template <bool download, bool large>
void SFTP_Loopback_Ours(benchmark::State& state) {
    failingOnThrow(state, [&] {
        auto& loopback = Loopback::shared();
        ourTransfer(state, *loopback.client, loopback.scratch() / "ours", download, large);
    });
}

template <bool download, bool large>
void SFTP_Loopback_OpenSSHsftp(benchmark::State& state) {
    failingOnThrow(state, [&] {
        auto& loopback = Loopback::shared();
        openSSHSFTP(state, {"-S", loopback.server.sshWrapper(), LoopbackSSHD::alias},
                    loopback.scratch() / "sftp", download, large);
    });
}

template <bool download, bool large>
void SFTP_Loopback_OpenSSHscp(benchmark::State& state) {
    failingOnThrow(state, [&] {
        auto& loopback = Loopback::shared();
        const auto& workload = Workload::shared();
        const fs::path scratch = loopback.scratch() / "scp";
        const std::string name = large ? "large" : "small";
        for (auto _ : state) {
            state.PauseTiming();
            const auto [remote, local] = layOut(scratch, download, large);
            const std::string host = std::string(LoopbackSSHD::alias) + ":";
            const std::vector<std::string> arguments =
                download ? std::vector<std::string>{"-q",
                                                    "-r",
                                                    "-S",
                                                    loopback.server.sshWrapper(),
                                                    host + (remote / name).string(),
                                                    (local / name).string()}
                         : std::vector<std::string>{
                               "-q",
                               "-r",
                               "-S",
                               loopback.server.sshWrapper(),
                               (large ? workload.large() : workload.small()).string(),
                               host + (remote / name).string()};
            state.ResumeTiming();
            runProgram(state, "/usr/bin/scp", arguments);
        }
        report(state, large);
    });
}

template <bool download, bool large>
void SFTP_Pipes_Ours(benchmark::State& state) {
    failingOnThrow(state, [&] {
        auto& pipes = Pipes::shared();
        ourTransfer(state, *pipes.client, pipes.scratchFolder.path / "ours", download, large);
    });
}

template <bool download, bool large>
void SFTP_Pipes_OpenSSHsftp(benchmark::State& state) {
    failingOnThrow(state, [&] {
        auto& pipes = Pipes::shared();
        openSSHSFTP(state, {"-D", sftpServer}, pipes.scratchFolder.path / "sftp", download, large);
    });
}

#define SFTP_BENCH(name)                   \
    BENCHMARK_TEMPLATE(name, true, true)   \
        ->Name(#name "/download/large")    \
        ->Iterations(1)                    \
        ->UseRealTime()                    \
        ->Unit(benchmark::kMillisecond);   \
    BENCHMARK_TEMPLATE(name, false, true)  \
        ->Name(#name "/upload/large")      \
        ->Iterations(1)                    \
        ->UseRealTime()                    \
        ->Unit(benchmark::kMillisecond);   \
    BENCHMARK_TEMPLATE(name, true, false)  \
        ->Name(#name "/download/small")    \
        ->Iterations(1)                    \
        ->UseRealTime()                    \
        ->Unit(benchmark::kMillisecond);   \
    BENCHMARK_TEMPLATE(name, false, false) \
        ->Name(#name "/upload/small")      \
        ->Iterations(1)                    \
        ->UseRealTime()                    \
        ->Unit(benchmark::kMillisecond)

SFTP_BENCH(SFTP_Loopback_Ours);
SFTP_BENCH(SFTP_Loopback_OpenSSHsftp);
SFTP_BENCH(SFTP_Loopback_OpenSSHscp);
SFTP_BENCH(SFTP_Pipes_Ours);
SFTP_BENCH(SFTP_Pipes_OpenSSHsftp);

}  // namespace
