/*
 * Builds the two pipes and spawns the helper with them as standard input and output. Pipe owns its
 * ends, so an exception at any step of spawnHelper() closes those already stored in it. Errors
 * leave as Failure::spawn with the error number. On success the parent keeps only the request's
 * write end and the reply's read end.
 */
#include "pty/client/SessionDaemonLauncherSpawn.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "pty/client/SessionDaemonLauncher.h"
#include "pty/process/SpawnSetup.h"

namespace TermPTY::SessionDaemonLauncher {

namespace {

void closeDescriptor(int& descriptor) {
    // The field becomes -1 before the close, so closing twice, by hand and then in the destructor,
    // does nothing the second time.
    if (descriptor >= 0) ::close(std::exchange(descriptor, -1));
}

// Moves a pipe end to a close-on-exec descriptor at or above 3, so it is never 0, 1 or 2.
int raised(int descriptor) {
    const int moved = raiseAboveStandardStreams(descriptor);
    if (moved < 0) throw Failure::spawn(errno);
    return moved;
}

// The posix_spawn functions return their error number instead of setting errno, so the result
// itself goes into the failure.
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

void Pipe::closeRead() {
    closeDescriptor(read);
}
void Pipe::closeWrite() {
    closeDescriptor(write);
}

Spawned spawnHelper(const std::string& path) {
    Spawned spawned;
    spawned.request = Pipe::make();
    spawned.reply = Pipe::make();

    SpawnFileActions actions;
    check(actions.error());
    // Both sources are at or above 3, so neither dup2 can overwrite the other's source, and the
    // copies on 0 and 1 lose close-on-exec.
    check(::posix_spawn_file_actions_adddup2(actions.get(), spawned.request.read, STDIN_FILENO));
    check(::posix_spawn_file_actions_adddup2(actions.get(), spawned.reply.write, STDOUT_FILENO));
    check(
        ::posix_spawn_file_actions_addopen(actions.get(), STDERR_FILENO, "/dev/null", O_WRONLY, 0));
    // File actions run in the order added, so these closes must follow the dup2 calls. A write end
    // of the request left open in the daemon would keep its input from ever reaching end of file.
    for (const int descriptor :
         {spawned.request.read, spawned.request.write, spawned.reply.read, spawned.reply.write}) {
        check(::posix_spawn_file_actions_addclose(actions.get(), descriptor));
    }
    // Nothing else of this process reaches the daemon.
    check(::posix_spawn_file_actions_addclosefrom_np(actions.get(), STDERR_FILENO + 1));

    SpawnAttributes attributes;
    check(attributes.error());
    check(applyCleanSignalState(attributes.get()));

    std::string program = path;
    char* arguments[] = {program.data(), nullptr};
    char* environment[] = {nullptr};
    check(::posix_spawn(&spawned.pid, path.c_str(), actions.get(), attributes.get(), arguments,
                        environment));
    // With the parent's copy of the reply's write end closed, reading the reply meets end of file
    // if the daemon dies without answering.
    spawned.request.closeRead();
    spawned.reply.closeWrite();
    return spawned;
}

}  // namespace TermPTY::SessionDaemonLauncher
