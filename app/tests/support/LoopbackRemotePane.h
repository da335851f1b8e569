// Remote panes against the library's loopback sshd fixture, offscreen: launch plans for the
// fixture's alias whose program is the fixture's ssh wrapper, and a remote shell whose files the
// test reads in the fixture's remote home.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "OmbryLibrary/ssh/HostProfile.h"
#include "OmbryLibrary/ssh/SSHLaunchPlan.h"
#include "OmbryLibrary/ssh/SSHTarget.h"
#include "OmbryLibrary/tests/support/LoopbackSSHD.h"
#include "app/tests/support/QtApp.h"

namespace Ombry::Testing {

using OmbryLibrary::Testing::LoopbackSSHD;

// A saved profile of the fixture's host.
inline OmbryLibrary::HostProfile loopbackProfile() {
    OmbryLibrary::HostProfile profile;
    profile.destination = LoopbackSSHD::alias;
    return profile;
}

// The plan of a profile of the fixture, without connection sharing or shell integration, run
// through the fixture's wrapper.
inline OmbryLibrary::SSHLaunchPlan loopbackPlan(const LoopbackSSHD& server,
                                                const OmbryLibrary::HostProfile& profile) {
    OmbryLibrary::SSHLaunchPlan::Context context;
    context.home = server.folder().string();
    context.controlDirectory = (server.folder() / "cm").string();
    auto plan = OmbryLibrary::SSHLaunchPlan::make(profile, context);
    plan.executable = server.sshWrapper();
    return plan;
}

inline OmbryLibrary::SSHTarget loopbackTarget(const LoopbackSSHD& server,
                                              const OmbryLibrary::HostProfile& profile) {
    return *OmbryLibrary::SSHTarget::fromPlan(loopbackPlan(server, profile));
}

// The command line that makes the remote shell create a file in its home (a login shell starts
// in the account's folder, not in the fixture's HOME).
inline std::string touchInRemoteHome(const std::string& name) {
    return "touch \"$HOME/" + name + "\"\r";
}

// Waits for a file the remote shell writes in its home.
inline bool remoteFileAppears(const LoopbackSSHD& server, const std::string& name,
                              std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    return spinUntil([&] { return std::filesystem::exists(server.remoteHome() / name); }, limit);
}

// A file of /proc/<pid>, empty when the process went away meanwhile (a stream would throw on the
// failed read instead).
inline std::string processFile(const char* pid, const char* name) {
    const std::string path = std::string("/proc/") + pid + "/" + name;
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) return {};
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t count = ::read(descriptor, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) break;
        text.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(descriptor);
    return text;
}

// Kills the server's per-connection processes (the listener's children): every client's ssh
// then ends with status 255, as on a dropped network. Answers how many it killed.
inline int dropConnections(const LoopbackSSHD& server) {
    std::ifstream pidFile(server.folder() / "sshd.pid");
    long listener = 0;
    if (!(pidFile >> listener) || listener <= 0) return 0;
    int killed = 0;
    std::unique_ptr<DIR, int (*)(DIR*)> proc(::opendir("/proc"), ::closedir);
    if (!proc) return 0;
    while (dirent* entry = ::readdir(proc.get())) {
        const long pid = std::atol(entry->d_name);
        if (pid <= 0) continue;
        const std::string line = processFile(entry->d_name, "stat");
        const auto close = line.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream fields(line.substr(close + 2));
        char state = 0;
        long parent = 0;
        fields >> state >> parent;
        if (parent == listener && ::kill(static_cast<pid_t>(pid), SIGKILL) == 0) ++killed;
    }
    return killed;
}

// Ends the connection-sharing masters that clients of the server left behind (they keep the
// test's output open for ControlPersist), found by their control path in the fixture's folder,
// and waits until they are gone.
inline void stopSharedConnections(const LoopbackSSHD& server) {
    const std::string folder = server.folder().string();
    std::vector<pid_t> masters;
    std::unique_ptr<DIR, int (*)(DIR*)> proc(::opendir("/proc"), ::closedir);
    if (!proc) return;
    while (dirent* entry = ::readdir(proc.get())) {
        const long pid = std::atol(entry->d_name);
        if (pid <= 0) continue;
        const std::string command = processFile(entry->d_name, "cmdline");
        if (command.find(folder) != std::string::npos &&
            command.find("[mux]") != std::string::npos &&
            ::kill(static_cast<pid_t>(pid), SIGTERM) == 0)
            masters.push_back(static_cast<pid_t>(pid));
    }
    spinUntil([&] {
        return std::all_of(masters.begin(), masters.end(),
                           [](pid_t pid) { return ::kill(pid, 0) != 0; });
    });
}

}  // namespace Ombry::Testing
