/*
 * Starts a program with its standard output tied to a pipe, reads the pipe to its end and only
 * then waits for the exit status. The order matters: a child that fills the pipe blocks until
 * someone reads, so waiting first could hang both.
 */
#include "bench/present/ChildProcess.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace PresentBench {

std::optional<ChildOutput> runChild(const std::string& program,
                                    const std::vector<std::string>& arguments) {
    int pipeEnds[2];
    // Both ends close when the child's program starts; the copy made as its standard output does
    // not inherit the flag.
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    if (spawned != 0) {
        ::close(pipeEnds[0]);
        return std::nullopt;
    }
    ChildOutput output;
    char buffer[4096];
    // The end of the output comes only once no write end is open, so the parent had to close its
    // own first.
    for (;;) {
        const ssize_t count = ::read(pipeEnds[0], buffer, sizeof buffer);
        if (count > 0)
            output.standardOutput.append(buffer, static_cast<std::size_t>(count));
        else if (count == 0 || errno != EINTR)
            break;
    }
    ::close(pipeEnds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) output.exitStatus = WEXITSTATUS(status);
    return output;
}

}  // namespace PresentBench
