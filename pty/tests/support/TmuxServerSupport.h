#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "pty/process/PTYProcess.h"
#include "pty/tests/support/PTYTestSupport.h"

extern char** environ;

namespace TermPTY::Testing::TmuxServer {

inline constexpr const char* tmuxPath = "/usr/bin/tmux";

// A private tmux server on a socket in the test's own folder, killed when the test ends.
class TmuxServer {
  public:
    TmuxServer() : socket_((folder_.path / "sock").string()) {}
    // The server that a tmux run with TMUX_TMPDIR set to temporaryFolder() reaches by default,
    // as a host's own tmux does: the socket "default" in the private folder "tmux-<uid>".
    struct AtDefaultSocket {};
    explicit TmuxServer(AtDefaultSocket) : socket_(defaultSocketIn(folder_.path)) {}
    ~TmuxServer() { run({"kill-server"}); }
    TmuxServer(const TmuxServer&) = delete;
    TmuxServer& operator=(const TmuxServer&) = delete;

    const std::string& socket() const { return socket_; }
    std::string temporaryFolder() const { return folder_.path.string(); }

    // Runs a tmux command line, its words split at white space.
    std::string runLine(const std::string& line) const {
        std::vector<std::string> words;
        std::istringstream in(line);
        for (std::string word; in >> word;) words.push_back(word);
        return run(words);
    }

    // Runs one tmux command against the server and answers its standard output (empty when it
    // failed to run).
    std::string run(const std::vector<std::string>& arguments) const {
        std::vector<std::string> words = {"tmux", "-S", socket_, "-f", "/dev/null"};
        words.insert(words.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (auto& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        int pipeFds[2];
        if (::pipe2(pipeFds, O_CLOEXEC) != 0) return {};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
        pid_t pid = -1;
        const int spawned = ::posix_spawn(&pid, tmuxPath, &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipeFds[1]);
        std::string output;
        if (spawned == 0) {
            char buffer[4096];
            ssize_t count;
            while ((count = ::read(pipeFds[0], buffer, sizeof buffer)) > 0) output.append(buffer, count);
            int status = 0;
            ::waitpid(pid, &status, 0);
        }
        ::close(pipeFds[0]);
        return output;
    }

    // `tmux -CC attach` of the session on a pseudo-terminal, not yet started.
    std::shared_ptr<TermPTY::PTYProcess> controlClient(const std::string& session) const {
        TermPTY::PTYProcess::Environment environment = {{"PATH", "/usr/bin:/bin"},
                                                        {"HOME", folder_.path.string()}};
        return TermPTY::PTYProcess::create(
            tmuxPath, {"tmux", "-S", socket_, "-f", "/dev/null", "-CC", "attach", "-t", session},
            TermPTY::Testing::Process::gridSize, std::nullopt, environment);
    }

  private:
    static std::string defaultSocketIn(const std::filesystem::path& folder) {
        const auto own = folder / ("tmux-" + std::to_string(::getuid()));
        ::mkdir(own.c_str(), 0700);
        return (own / "default").string();
    }

    TermPTY::Testing::Process::TemporaryFolder folder_;
    std::string socket_;
};

}  // namespace TermPTY::Testing::TmuxServer
