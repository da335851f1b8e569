// Runs a bash script with exactly the given environment and collects what it prints.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

namespace Ombry::Testing {

// Carries the result of one bash run, in which the script's two output streams share a pipe that
// is read to its end before the child is reaped. The status stays -1 if the pipe or the child
// could not be made, or if a signal ended bash; otherwise it is the exit code.
struct Run {
    int status = -1;
    std::string output;
};

// bash -c script with exactly this environment; standard output and error together.
inline Run runBash(const std::map<std::string, std::string>& environment,
                   const std::string& script) {
    // Owns the strings envp points into, so it must be complete before the first pointer is taken.
    std::vector<std::string> entries;
    for (const auto& [name, value] : environment) entries.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (auto& entry : entries) envp.push_back(entry.data());
    envp.push_back(nullptr);
    int pipeFDs[2];
    // The child's copies on 1 and 2 lose the close-on-exec flag, while the original ends close in
    // it. With the parent's write end closed too, the read loop ends once the script and its
    // background children have let go of the output.
    if (::pipe2(pipeFDs, O_CLOEXEC) != 0) return {};
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, pipeFDs[1], 1);
    ::posix_spawn_file_actions_adddup2(&actions, pipeFDs[1], 2);
    const char* argv[] = {"/bin/bash", "--norc", "--noprofile", "-c", script.c_str(), nullptr};
    pid_t pid = -1;
    const int spawned =
        ::posix_spawn(&pid, "/bin/bash", &actions, nullptr, const_cast<char**>(argv), envp.data());
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFDs[1]);
    Run run;
    char chunk[4096];
    ssize_t got = 0;
    while ((got = ::read(pipeFDs[0], chunk, sizeof chunk)) > 0) run.output.append(chunk, got);
    ::close(pipeFDs[0]);
    if (spawned != 0) return run;
    int status = 0;
    ::waitpid(pid, &status, 0);
    // For example, "exit 3" gives 3.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

}  // namespace Ombry::Testing
