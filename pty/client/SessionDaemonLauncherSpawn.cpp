#include "pty/client/SessionDaemonLauncherSpawn.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "pty/client/SessionDaemonLauncher.h"

namespace TermPTY::SessionDaemonLauncher {

namespace {

void closeDescriptor(int& descriptor) {
    if (descriptor >= 0) ::close(std::exchange(descriptor, -1));
}

// Moves a pipe end to a close-on-exec descriptor at or above 3, so it is never 0, 1 or 2.
int raised(int descriptor) {
    const int moved = ::fcntl(descriptor, F_DUPFD_CLOEXEC, 3);
    const int error = errno;
    ::close(descriptor);
    if (moved < 0) throw Failure::spawn(error);
    return moved;
}

class FileActions final {
  public:
    FileActions() {
        if (const int result = ::posix_spawn_file_actions_init(&actions_); result != 0) {
            throw Failure::spawn(result);
        }
    }
    ~FileActions() { ::posix_spawn_file_actions_destroy(&actions_); }
    FileActions(const FileActions&) = delete;
    FileActions& operator=(const FileActions&) = delete;
    posix_spawn_file_actions_t* get() { return &actions_; }

  private:
    posix_spawn_file_actions_t actions_{};
};

class Attributes final {
  public:
    Attributes() {
        if (const int result = ::posix_spawnattr_init(&attributes_); result != 0) {
            throw Failure::spawn(result);
        }
    }
    ~Attributes() { ::posix_spawnattr_destroy(&attributes_); }
    Attributes(const Attributes&) = delete;
    Attributes& operator=(const Attributes&) = delete;
    posix_spawnattr_t* get() { return &attributes_; }

  private:
    posix_spawnattr_t attributes_{};
};

void check(int result) {
    if (result != 0) throw Failure::spawn(result);
}

}  // namespace

Pipe::~Pipe() {
    closeRead();
    closeWrite();
}

Pipe::Pipe(Pipe&& other) noexcept
    : read(std::exchange(other.read, -1)), write(std::exchange(other.write, -1)) {}

Pipe& Pipe::operator=(Pipe&& other) noexcept {
    if (this != &other) {
        closeRead();
        closeWrite();
        read = std::exchange(other.read, -1);
        write = std::exchange(other.write, -1);
    }
    return *this;
}

Pipe Pipe::make() {
    int ends[2];
    if (::pipe(ends) != 0) throw Failure::spawn(errno);
    Pipe pipe;
    try {
        pipe.read = raised(ends[0]);
    } catch (...) {
        ::close(ends[1]);
        throw;
    }
    pipe.write = raised(ends[1]);
    return pipe;
}

void Pipe::closeRead() { closeDescriptor(read); }
void Pipe::closeWrite() { closeDescriptor(write); }

Spawned spawnHelper(const std::string& path) {
    Spawned spawned;
    spawned.request = Pipe::make();
    spawned.reply = Pipe::make();

    FileActions actions;
    check(::posix_spawn_file_actions_adddup2(actions.get(), spawned.request.read, STDIN_FILENO));
    check(::posix_spawn_file_actions_adddup2(actions.get(), spawned.reply.write, STDOUT_FILENO));
    check(::posix_spawn_file_actions_addopen(actions.get(), STDERR_FILENO, "/dev/null", O_WRONLY,
                                             0));
    for (const int descriptor : {spawned.request.read, spawned.request.write, spawned.reply.read,
                                 spawned.reply.write}) {
        check(::posix_spawn_file_actions_addclose(actions.get(), descriptor));
    }
    // Nothing else of this process reaches the daemon.
    check(::posix_spawn_file_actions_addclosefrom_np(actions.get(), STDERR_FILENO + 1));

    Attributes attributes;
    sigset_t signals;
    sigemptyset(&signals);
    check(::posix_spawnattr_setsigmask(attributes.get(), &signals));
    for (const int signal : {SIGTERM, SIGINT, SIGPIPE, SIGHUP}) sigaddset(&signals, signal);
    check(::posix_spawnattr_setsigdefault(attributes.get(), &signals));
    check(::posix_spawnattr_setflags(attributes.get(), POSIX_SPAWN_SETSIGDEF |
                                                           POSIX_SPAWN_SETSIGMASK |
                                                           POSIX_SPAWN_SETSID));

    std::string program = path;
    char* arguments[] = {program.data(), nullptr};
    char* environment[] = {nullptr};
    check(::posix_spawn(&spawned.pid, path.c_str(), actions.get(), attributes.get(), arguments,
                        environment));
    spawned.request.closeRead();
    spawned.reply.closeWrite();
    return spawned;
}

}  // namespace TermPTY::SessionDaemonLauncher
