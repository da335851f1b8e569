/*
 * Starts child programs with posix_spawn and connects their standard streams to pipes, a socket
 * pair, the caller's descriptors or /dev/null. One route runs a single program in a session of its
 * own and hands back the parent's non-blocking ends; the other runs a program in a process group
 * on streams the caller supplies. Both collect their stream actions first and then go through
 * spawn, which adds the closing of other descriptors, the signal setup and the environment. A
 * pipe, socket pair or program that cannot be created ends in a ProcessRunner::Failure.
 */
#include "OmbryLibrary/process/ChildSpawn.h"

#include "OmbryLibrary/process/ProcessRunner.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include <fmt/format.h>

extern char** environ;

namespace OmbryLibrary {
namespace {

// The error is a parameter because posix_spawn returns its error code, while the other calls leave
// theirs in errno.
[[noreturn]] void cannotStart(const std::string& executable, int error) {
    throw ProcessRunner::Failure(fmt::format("Cannot start \"{}\": {}.", executable, std::strerror(error)));
}

// Both ends close on exec; the child's end is put in place by dup2, which clears that flag.
std::pair<OmbryCommon::OwnedDescriptor, OmbryCommon::OwnedDescriptor> makePipe(
    const std::string& executable) {
    int ends[2];
    // Setting the flag in the same call leaves no moment in which another thread could start a
    // child that inherits an end. Such a stray copy of a write end would keep the reader from ever
    // seeing the end of the output.
    if (::pipe2(ends, O_CLOEXEC) != 0) cannotStart(executable, errno);
    return {OmbryCommon::OwnedDescriptor(ends[0]), OmbryCommon::OwnedDescriptor(ends[1])};
}

std::pair<OmbryCommon::OwnedDescriptor, OmbryCommon::OwnedDescriptor> makeSocketPair(
    const std::string& executable) {
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) cannotStart(executable, errno);
    return {OmbryCommon::OwnedDescriptor(ends[0]), OmbryCommon::OwnedDescriptor(ends[1])};
}

// The existing flags are read first so that they are kept. If they cannot be read, the descriptor
// stays as it was.
void setNonBlocking(const OmbryCommon::OwnedDescriptor& descriptor) {
    const int flags = ::fcntl(descriptor.get(), F_GETFL);
    if (flags >= 0) ::fcntl(descriptor.get(), F_SETFL, flags | O_NONBLOCK);
}

// Ties the release of the actions to the scope, so they are also freed when spawn throws.
struct FileActions {
    posix_spawn_file_actions_t actions{};
    FileActions() { posix_spawn_file_actions_init(&actions); }
    ~FileActions() { posix_spawn_file_actions_destroy(&actions); }
};

struct Attributes {
    posix_spawnattr_t attributes{};
    Attributes() { posix_spawnattr_init(&attributes); }
    ~Attributes() { posix_spawnattr_destroy(&attributes); }
};

// The pointers lead into the given strings, which must outlive the call that uses them and must
// not be changed meanwhile.
std::vector<char*> nullTerminated(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    pointers.reserve(texts.size() + 1);
    for (auto& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Starts the program with the given stream actions, the default disposition of every signal, an
// empty signal mask and the given session or group flag.
pid_t spawn(const std::string& executable, const std::vector<std::string>& arguments,
            const std::optional<std::map<std::string, std::string>>& environment, FileActions& files,
            short groupFlag, pid_t group) {
    // File actions run in the order they were added, so this must come after the callers' dup2
    // actions: earlier, it would close the descriptors they copy from. It also closes those opened
    // without the close-on-exec flag.
    posix_spawn_file_actions_addclosefrom_np(&files.actions, STDERR_FILENO + 1);

    Attributes attributes;
    sigset_t noSignals, allSignals;
    sigemptyset(&noSignals);
    sigfillset(&allSignals);
    posix_spawnattr_setsigmask(&attributes.attributes, &noSignals);
    // A signal ignored in the parent would otherwise stay ignored in the new program.
    posix_spawnattr_setsigdefault(&attributes.attributes, &allSignals);
    // Takes effect only with POSIX_SPAWN_SETPGROUP in groupFlag; with POSIX_SPAWN_SETSID the value
    // is not used.
    posix_spawnattr_setpgroup(&attributes.attributes, group);
    posix_spawnattr_setflags(&attributes.attributes,
                             static_cast<short>(groupFlag | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF));

    // By convention the first argument is the program itself, so the caller passes only the ones
    // after it.
    std::vector<std::string> argumentTexts{executable};
    argumentTexts.insert(argumentTexts.end(), arguments.begin(), arguments.end());
    auto argv = nullTerminated(argumentTexts);
    std::vector<std::string> environmentTexts;
    std::vector<char*> envp;
    // No environment means that the child inherits the parent's. An empty map is different: envp
    // then holds just the final null and the child starts with no variables.
    if (environment) {
        for (const auto& [name, value] : *environment) environmentTexts.push_back(name + "=" + value);
        envp = nullTerminated(environmentTexts);
    }

    pid_t pid = -1;
    // posix_spawn does not search PATH, so the executable must be given as a path.
    const int result = ::posix_spawn(&pid, executable.c_str(), &files.actions, &attributes.attributes,
                                     argv.data(), environment ? envp.data() : environ);
    if (result != 0) cannotStart(executable, result);
    return pid;
}

}  // namespace

std::pair<OmbryCommon::OwnedDescriptor, OmbryCommon::OwnedDescriptor> ChildSpawn::pipe(
    const std::string& executable) {
    return makePipe(executable);
}

// The input or error end stays empty in the result when input is not fed or errors are discarded;
// the child then has /dev/null there.
ChildSpawn ChildSpawn::start(const std::string& executable, const std::vector<std::string>& arguments,
                             const std::optional<std::map<std::string, std::string>>& environment,
                             bool feedsInput, bool discardsError) {
    auto [outputRead, outputWrite] = makePipe(executable);
    OmbryCommon::OwnedDescriptor errorRead, errorWrite;
    if (!discardsError) std::tie(errorRead, errorWrite) = makePipe(executable);
    OmbryCommon::OwnedDescriptor inputParent, inputChild;
    if (feedsInput) std::tie(inputParent, inputChild) = makeSocketPair(executable);

    FileActions files;
    if (feedsInput)
        posix_spawn_file_actions_adddup2(&files.actions, inputChild.get(), STDIN_FILENO);
    else
        posix_spawn_file_actions_addopen(&files.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&files.actions, outputWrite.get(), STDOUT_FILENO);
    if (discardsError)
        posix_spawn_file_actions_addopen(&files.actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    else
        posix_spawn_file_actions_adddup2(&files.actions, errorWrite.get(), STDERR_FILENO);

    ChildSpawn child;
    // The new session separates the child from the parent's controlling terminal and makes it the
    // leader of its own process group.
    child.pid = spawn(executable, arguments, environment, files, POSIX_SPAWN_SETSID, 0);
    child.input = std::move(inputParent);
    child.output = std::move(outputRead);
    child.error = std::move(errorRead);
    // Only the parent's ends are changed: the child's ends are separate open files and stay
    // blocking, as ordinary programs expect.
    for (const auto* end : {&child.input, &child.output, &child.error})
        if (*end) setNonBlocking(*end);
    return child;
}

// A negative input means /dev/null, and errors that are not discarded go to the parent's own error
// stream. The descriptors in streams remain the caller's to close.
pid_t ChildSpawn::startStage(const std::string& executable, const std::vector<std::string>& arguments,
                             const std::optional<std::map<std::string, std::string>>& environment,
                             const StageStreams& streams) {
    FileActions files;
    if (streams.input >= 0)
        posix_spawn_file_actions_adddup2(&files.actions, streams.input, STDIN_FILENO);
    else
        posix_spawn_file_actions_addopen(&files.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&files.actions, streams.output, STDOUT_FILENO);
    if (streams.discardsErrors)
        posix_spawn_file_actions_addopen(&files.actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // Group 0 makes the child the leader of a new group named by its pid; passing that pid for
    // later stages puts them into the same group.
    return spawn(executable, arguments, environment, files, POSIX_SPAWN_SETPGROUP, streams.group);
}

}  // namespace OmbryLibrary
