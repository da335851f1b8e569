#pragma once

#include <sys/types.h>

#include <string>

// Starting the daemon program with its two pipes.
namespace TermPTY::SessionDaemonLauncher {

// Both ends of a pipe, each -1 once closed; releasing it closes what is still open.
class Pipe final {
  public:
    Pipe() = default;
    ~Pipe();
    Pipe(Pipe&& other) noexcept;
    Pipe& operator=(Pipe&& other) noexcept;
    Pipe(const Pipe&) = delete;

    // A new pipe whose ends are close-on-exec and above standard error. Throws spawn.
    static Pipe make();
    void closeRead();
    void closeWrite();

    int read = -1;
    int write = -1;
};

struct Spawned {
    pid_t pid = -1;
    Pipe request;  // its read end became the daemon's standard input
    Pipe reply;    // its write end became the daemon's standard output
};

// Spawns the program in a session of its own with the request pipe on standard input, the
// reply pipe on standard output, /dev/null on standard error, no other descriptor, default
// signal handling, an empty signal mask, no environment and its path as its only argument.
// The caller holds the process-wide spawn lock. Throws spawn.
Spawned spawnHelper(const std::string& path);

}  // namespace TermPTY::SessionDaemonLauncher
