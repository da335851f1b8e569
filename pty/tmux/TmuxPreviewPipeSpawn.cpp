/*
 * Checks its input, makes three pipes and starts a child that has their far ends as its standard
 * streams. The pipe ends stay in owning descriptors until posix_spawn has succeeded, so a throw at
 * any earlier step closes them. Only then are the parent's three ends released into the result,
 * and the caller must close them.
 */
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

#include "common/OwnedDescriptor.h"
#include "pty/process/CStringVector.h"
#include "pty/process/SpawnSetup.h"

namespace TermPTY::TmuxPreviewPipeSpawn {
namespace {

// The posix_spawn functions return their error number instead of setting errno.
void check(int result) {
    if (result != 0) throw SpawnError{result};
}

// C strings end at the first zero byte, so the child would get such a text cut short.
bool hasZeroByte(const std::string& text) {
    return text.find('\0') != std::string::npos;
}

using Descriptor = OmbryCommon::OwnedDescriptor;

// Moves a pipe end to a close-on-exec descriptor at or above 3, so it is never 0, 1 or 2.
int raised(int fd) {
    const int moved = raiseAboveStandardStreams(fd);
    if (moved < 0) throw SpawnError{errno};
    return moved;
}

struct Pipe {
    Descriptor read;
    Descriptor write;
};

// Both ends raised; nothing stays open on failure.
void makePipe(Pipe& pipe) {
    int ends[2];
    if (::pipe(ends) != 0) throw SpawnError{errno};
    // The write end gets an owner before the read end is raised, since raised may throw and would
    // otherwise leak it.
    Descriptor writeEnd(ends[1]);
    pipe.read = Descriptor(raised(ends[0]));
    pipe.write = Descriptor(raised(writeEnd.release()));
}

void setNonBlocking(int fd) {
    // The existing flags are read first because F_SETFL replaces the whole set.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0) throw SpawnError{errno};
}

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

    Pipe input;
    Pipe output;
    Pipe errors;
    makePipe(input);
    makePipe(output);
    makePipe(errors);
    // Only the parent's ends change. The two ends of a pipe have separate status flags, so the
    // child's standard streams stay blocking.
    setNonBlocking(input.write.get());
    setNonBlocking(output.read.get());
    setNonBlocking(errors.read.get());

    SpawnFileActions actions;
    check(actions.error());
    // File actions run in the order they are added. The pipe ends are all at 3 or above, so no
    // dup2 overwrites a source that a later one needs, and the closes must come after all three.
    check(::posix_spawn_file_actions_adddup2(actions.get(), input.read.get(), STDIN_FILENO));
    check(::posix_spawn_file_actions_adddup2(actions.get(), output.write.get(), STDOUT_FILENO));
    check(::posix_spawn_file_actions_adddup2(actions.get(), errors.write.get(), STDERR_FILENO));
    for (const Pipe* pipe : {&input, &output, &errors}) {
        check(::posix_spawn_file_actions_addclose(actions.get(), pipe->read.get()));
        check(::posix_spawn_file_actions_addclose(actions.get(), pipe->write.get()));
    }
    check(::posix_spawn_file_actions_addclosefrom_np(actions.get(), STDERR_FILENO + 1));

    SpawnAttributes attributes;
    check(attributes.error());
    check(applyCleanSignalState(attributes.get()));

    CStringVector argv;
    CStringVector envp;
    try {
        // The path itself becomes argv[0]; the caller's arguments follow it.
        argv.add(executable);
        for (const auto& argument : arguments) argv.add(argument);
        for (const auto& [key, value] : environment) envp.add(key + "=" + value);
    } catch (const std::bad_alloc&) {
        throw SpawnError{ENOMEM};
    }

    Spawned spawned;
    check(::posix_spawn(&spawned.pid, executable.c_str(), actions.get(), attributes.get(),
                        argv.data(), envp.data()));
    // The child's ends stay owned and close on return. If the parent kept the write ends of output
    // and errors, it would never read end of file from them.
    spawned.write = input.write.release();
    spawned.control = output.read.release();
    spawned.diagnostic = errors.read.release();
    return spawned;
}

}  // namespace TermPTY::TmuxPreviewPipeSpawn
