#pragma once

#include <sys/types.h>

#include <cstdint>

// Thin functions with the conventions of system calls under the pseudo-terminal layer: they
// return -1 with errno set on failure. Between fork and exec the child makes only
// async-signal-safe calls.
namespace TermPTY {

// How long pty_spawn_in_directory waits for the child's report of its directory change.
inline constexpr int directoryHandshakeMilliseconds = 2000;
// Exit status of a child whose directory handshake failed.
inline constexpr int directoryFailureStatus = 126;
// Exit status of a child whose program could not be executed.
inline constexpr int execFailureStatus = 127;

// Forks on a new pseudo-terminal with the given window size, with every signal blocked across
// the fork. The child resets signals 1 to 31 to their default actions, then empties its signal
// mask, closes every descriptor above standard error (except its end of the handshake pair),
// changes directory and executes the program.
// syncPair is null or the parent's and the child's ends of the handshake pair. Returns the
// child's pid and stores the master descriptor in masterOut.
pid_t pty_fork_exec(const char* path, char* const argv[], char* const envp[],
                    const char* directory, std::uint16_t cols, std::uint16_t rows,
                    std::uint16_t widthPx, std::uint16_t heightPx, int* masterOut,
                    const int* syncPair);

// pty_fork_exec without a handshake: a failed directory change is ignored; the master is made
// close-on-exec.
pid_t pty_spawn(const char* path, char* const argv[], char* const envp[], const char* directory,
                std::uint16_t cols, std::uint16_t rows, std::uint16_t widthPx,
                std::uint16_t heightPx, int* masterOut);

// Succeeds only once the child has changed into the absolute directory. On failure childOut
// holds the pid of a started child that the caller must reap (or -1), and the master is closed.
pid_t pty_spawn_in_directory(const char* path, char* const argv[], char* const envp[],
                             const char* directory, std::uint16_t cols, std::uint16_t rows,
                             std::uint16_t widthPx, std::uint16_t heightPx, int* masterOut,
                             pid_t* childOut);

int pty_set_cloexec(int fd);

// TIOCSWINSZ with rows, columns, width and height in pixels.
int pty_set_window_size(int fd, std::uint16_t cols, std::uint16_t rows, std::uint16_t widthPx,
                        std::uint16_t heightPx);

}  // namespace TermPTY
