// One run of a program of the tree (the tool, the MCP server) with its own arguments,
// environment and standard input: its output, its errors and its exit status, within a time
// limit after which it is killed (so a test never hangs on it). It can be driven line by line.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace OmbryCLI::Testing {

class ToolRun final {
  public:
    using Environment = std::map<std::string, std::string>;
    static constexpr std::chrono::seconds limit{20};

    ToolRun(const std::vector<std::string>& arguments, const Environment& environment) {
        ::signal(SIGPIPE, SIG_IGN);  // a program that ends before reading its input
        int in[2], out[2], err[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 ||
            ::pipe2(err, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe failed");
        std::vector<std::string> entries;
        for (const auto& [name, value] : environment) entries.push_back(name + "=" + value);
        std::vector<char*> argv, envp;
        for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        for (const auto& entry : entries) envp.push_back(const_cast<char*>(entry.c_str()));
        argv.push_back(nullptr);
        envp.push_back(nullptr);
        pid_ = ::fork();
        if (pid_ < 0) throw std::runtime_error("fork failed");
        if (pid_ == 0) {
            ::dup2(in[0], 0);
            ::dup2(out[1], 1);
            ::dup2(err[1], 2);
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        ::close(err[1]);
        input_ = in[1];
        output_ = out[0];
        errors_ = err[0];
        deadline_ = std::chrono::steady_clock::now() + limit;
    }
    ~ToolRun() {
        closeInput();
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (output_ >= 0) ::close(output_);
        if (errors_ >= 0) ::close(errors_);
    }
    ToolRun(const ToolRun&) = delete;
    ToolRun& operator=(const ToolRun&) = delete;

    void write(const std::string& text) {
        std::size_t done = 0;
        while (done < text.size()) {
            const ssize_t wrote = ::write(input_, text.data() + done, text.size() - done);
            if (wrote <= 0) return;
            done += std::size_t(wrote);
        }
    }
    void closeInput() {
        if (input_ >= 0) ::close(input_);
        input_ = -1;
    }
    // Reads until the output holds the text; false when the program ends or the limit passes.
    bool readUntil(const std::string& text) {
        while (output.find(text) == std::string::npos)
            if (!pump()) return false;
        return true;
    }
    // Closes standard input, reads to the end and returns the exit status (-1: killed).
    int finish() {
        closeInput();
        while (pump()) {
        }
        if (pid_ > 0) {
            if (std::chrono::steady_clock::now() >= deadline_) ::kill(pid_, SIGKILL);
            int status = 0;
            ::waitpid(pid_, &status, 0);
            pid_ = -1;
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        return status_;
    }

    std::string output, errors;

  private:
    // One read of whatever comes; false once both streams ended or the limit passed.
    bool pump() {
        if (output_ < 0 && errors_ < 0) return false;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline_ - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd entries[2] = {{output_, POLLIN, 0}, {errors_, POLLIN, 0}};
        if (::poll(entries, 2, int(left.count())) <= 0) return false;
        char chunk[4096];
        for (int i = 0; i < 2; ++i) {
            if (entries[i].revents == 0) continue;
            int& fd = i == 0 ? output_ : errors_;
            const ssize_t got = ::read(fd, chunk, sizeof chunk);
            if (got > 0) (i == 0 ? output : errors).append(chunk, std::size_t(got));
            else {
                ::close(fd);
                fd = -1;
            }
        }
        return true;
    }

    pid_t pid_ = -1;
    int input_ = -1, output_ = -1, errors_ = -1;
    int status_ = -1;
    std::chrono::steady_clock::time_point deadline_;
};

// Runs the program to its end with the text on standard input.
struct ToolResult {
    int status;
    std::string output, errors;
};
inline ToolResult runTool(const std::vector<std::string>& arguments,
                          const ToolRun::Environment& environment, const std::string& input = {}) {
    ToolRun run(arguments, environment);
    run.write(input);
    const int status = run.finish();
    return {status, run.output, run.errors};
}

}  // namespace OmbryCLI::Testing
