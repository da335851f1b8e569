#include "pty/tmux/TmuxPreviewPipeSpawn.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <new>
#include <utility>

#include "pty/process/CStringVector.h"

namespace TermPTY::TmuxPreviewPipeSpawn {
namespace {

void check(int result) {
    if (result != 0) throw SpawnError{result};
}

bool hasZeroByte(const std::string& text) {
    return text.find('\0') != std::string::npos;
}

// A descriptor closed when released unless taken.
class Descriptor final {
  public:
    Descriptor() = default;
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() { reset(); }
    Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        if (this != &other) {
            reset();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    int get() const { return fd_; }
    int take() { return std::exchange(fd_, -1); }
    void reset() {
        if (fd_ >= 0) ::close(std::exchange(fd_, -1));
    }

  private:
    int fd_ = -1;
};

// Moves a pipe end to a close-on-exec descriptor at or above 3, so it is never 0, 1 or 2.
Descriptor raised(int fd) {
    Descriptor original(fd);
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    if (moved < 0) throw SpawnError{errno};
    return Descriptor(moved);
}

struct Pipe {
    Descriptor read;
    Descriptor write;
};

Pipe makePipe() {
    int ends[2];
    if (::pipe(ends) != 0) throw SpawnError{errno};
    Descriptor writeEnd(ends[1]);
    Pipe pipe;
    pipe.read = raised(ends[0]);
    pipe.write = raised(writeEnd.take());
    return pipe;
}

void setNonBlocking(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0) throw SpawnError{errno};
}

class FileActions final {
  public:
    FileActions() { check(::posix_spawn_file_actions_init(&actions_)); }
    ~FileActions() { ::posix_spawn_file_actions_destroy(&actions_); }
    FileActions(const FileActions&) = delete;
    FileActions& operator=(const FileActions&) = delete;
    posix_spawn_file_actions_t* get() { return &actions_; }

  private:
    posix_spawn_file_actions_t actions_{};
};

class Attributes final {
  public:
    Attributes() { check(::posix_spawnattr_init(&attributes_)); }
    ~Attributes() { ::posix_spawnattr_destroy(&attributes_); }
    Attributes(const Attributes&) = delete;
    Attributes& operator=(const Attributes&) = delete;
    posix_spawnattr_t* get() { return &attributes_; }

  private:
    posix_spawnattr_t attributes_{};
};

}  // namespace

Spawned spawn(const std::string& executable, const std::vector<std::string>& arguments,
              const std::map<std::string, std::string>& environment) {
    if (executable.empty() || executable.front() != '/' || arguments.empty()) {
        throw SpawnError{EINVAL};
    }
    const bool zeroByte =
        hasZeroByte(executable) || std::any_of(arguments.begin(), arguments.end(), hasZeroByte) ||
        std::any_of(environment.begin(), environment.end(), [](const auto& entry) {
            return hasZeroByte(entry.first) || hasZeroByte(entry.second);
        });
    if (zeroByte) throw SpawnError{EINVAL};

    Pipe input = makePipe();
    Pipe output = makePipe();
    Pipe errors = makePipe();
    setNonBlocking(input.write.get());
    setNonBlocking(output.read.get());
    setNonBlocking(errors.read.get());

    FileActions actions;
    check(::posix_spawn_file_actions_adddup2(actions.get(), input.read.get(), STDIN_FILENO));
    check(::posix_spawn_file_actions_adddup2(actions.get(), output.write.get(), STDOUT_FILENO));
    check(::posix_spawn_file_actions_adddup2(actions.get(), errors.write.get(), STDERR_FILENO));
    for (const Pipe* pipe : {&input, &output, &errors}) {
        check(::posix_spawn_file_actions_addclose(actions.get(), pipe->read.get()));
        check(::posix_spawn_file_actions_addclose(actions.get(), pipe->write.get()));
    }
    check(::posix_spawn_file_actions_addclosefrom_np(actions.get(), STDERR_FILENO + 1));

    Attributes attributes;
    sigset_t signals;
    sigemptyset(&signals);
    check(::posix_spawnattr_setsigmask(attributes.get(), &signals));
    for (const int signal : {SIGTERM, SIGINT, SIGPIPE, SIGHUP}) sigaddset(&signals, signal);
    check(::posix_spawnattr_setsigdefault(attributes.get(), &signals));
    check(::posix_spawnattr_setflags(
        attributes.get(), POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSID));

    CStringVector argv;
    CStringVector envp;
    try {
        argv.add(executable);
        for (const auto& argument : arguments) argv.add(argument);
        for (const auto& [key, value] : environment) envp.add(key + "=" + value);
    } catch (const std::bad_alloc&) {
        throw SpawnError{ENOMEM};
    }

    Spawned spawned;
    check(::posix_spawn(&spawned.pid, executable.c_str(), actions.get(), attributes.get(),
                        argv.data(), envp.data()));
    spawned.write = input.write.take();
    spawned.control = output.read.take();
    spawned.diagnostic = errors.read.take();
    return spawned;
}

}  // namespace TermPTY::TmuxPreviewPipeSpawn
