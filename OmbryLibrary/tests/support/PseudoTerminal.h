// A program run on a real pseudo-terminal by the test: its output collected as it comes, input
// typed into it, and waits with a deadline for text to appear or the program to end.
#pragma once

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace OmbryLibrary::Testing {

// Forks a program onto a new terminal and keeps the controlling side in fd_. Nothing reads in the
// background: output_ grows just while waitFor or waitForExit runs, both through readSome, which
// adds one chunk at a time. The destructor kills and reaps a program that waitForExit has not
// already collected, so no child outlives the object.
class PseudoTerminal final {
  public:
    PseudoTerminal(const std::string& executable, const std::vector<std::string>& arguments,
                   const std::map<std::string, std::string>& environment,
                   unsigned short columns = 100, unsigned short rows = 30) {
        std::vector<std::string> pairs;
        for (const auto& [key, value] : environment) pairs.push_back(key + "=" + value);
        // These pointers borrow from `arguments` and `pairs`, and execve needs a null at the end
        // of both arrays. The caller gives argv[0] as the first argument, and the program sees
        // just the variables in `environment`, none inherited from the test.
        std::vector<char*> argv, envp;
        for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
        for (const auto& e : pairs) envp.push_back(const_cast<char*>(e.c_str()));
        argv.push_back(nullptr);
        envp.push_back(nullptr);
        winsize size{rows, columns, 0, 0};
        pid_ = ::forkpty(&fd_, nullptr, nullptr, &size);
        if (pid_ < 0) throw std::runtime_error("forkpty failed");
        // In the child, execve returns only on failure. _exit then skips the test process's exit
        // handlers and copied stdio buffers, and waitForExit sees exit code 127.
        if (pid_ == 0) {
            ::execve(executable.c_str(), argv.data(), envp.data());
            ::_exit(127);
        }
    }
    ~PseudoTerminal() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (fd_ >= 0) ::close(fd_);
    }
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    void type(const std::string& text) {
        std::size_t done = 0;
        while (done < text.size()) {
            const ssize_t n = ::write(fd_, text.data() + done, text.size() - done);
            // A failed write ends the typing without an error, so the test notices through output
            // that never comes.
            if (n <= 0) return;
            done += static_cast<std::size_t>(n);
        }
    }

    // True once the output holds the text (searched from `from` on).
    bool waitFor(const std::string& text, std::chrono::seconds limit = std::chrono::seconds(30),
                 std::size_t from = 0) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (output_.find(text, from) == std::string::npos) {
            if (!readSome(deadline)) return output_.find(text, from) != std::string::npos;
        }
        return true;
    }

    // The wait status once the program ended; nothing when the deadline passed first.
    std::optional<int> waitForExit(std::chrono::seconds limit = std::chrono::seconds(30)) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (pid_ > 0) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                // The id may be reused once the program is reaped, so it is cleared to keep the
                // destructor from killing a stranger. The stored status answers later calls at
                // once.
                pid_ = -1;
                status_ = status;
                break;
            }
            // Reading while waiting keeps the program from blocking on a full terminal buffer,
            // which would stop it from ever ending.
            if (!readSome(deadline) && std::chrono::steady_clock::now() > deadline) break;
        }
        return status_;
    }

    const std::string& output() const { return output_; }

  private:
    // False when the deadline passed or the terminal closed.
    bool readSome(std::chrono::steady_clock::time_point deadline) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd p{fd_, POLLIN, 0};
        // One wait lasts at most 100 ms, so waitForExit gets back to waitpid while the program is
        // silent. With 30 ms left it lasts 30.
        const int ready = ::poll(&p, 1, static_cast<int>(std::min<long>(left.count(), 100)));
        if (ready <= 0) return std::chrono::steady_clock::now() < deadline;
        char buffer[4096];
        const ssize_t n = ::read(fd_, buffer, sizeof buffer);
        // On Linux the read fails once the program's side is closed, and poll then returns at
        // once. The pause keeps the callers' loops from spinning until the deadline.
        if (n <= 0) {
            ::usleep(10000);
            return std::chrono::steady_clock::now() < deadline;
        }
        output_.append(buffer, static_cast<std::size_t>(n));
        return true;
    }

    pid_t pid_ = -1;
    int fd_ = -1;
    std::string output_;
    std::optional<int> status_;
};

}  // namespace OmbryLibrary::Testing
