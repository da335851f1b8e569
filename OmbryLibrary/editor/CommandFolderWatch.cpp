// The inotify watch of an external command file's folder.
#include "OmbryLibrary/editor/CommandFolderWatch.h"

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

namespace OmbryLibrary {
namespace {

// IN_MOVED_TO catches an editor that saves by renaming a new file over the old one; the two _SELF
// events concern the folder itself.
constexpr std::uint32_t watchedEvents = IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB | IN_CREATE |
                                        IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF |
                                        IN_MOVE_SELF;

}  // namespace

// Keeps a reference to `file`, which must therefore outlive the watch.
CommandFolderWatch::CommandFolderWatch(const ExternalCommandFile& file) : file_(file) {
    // drain() relies on IN_NONBLOCK: it reads until nothing is left, and would otherwise wait
    // there.
    fd_ = OmbryCommon::OwnedDescriptor(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    if (!fd_) throw ExternalCommandFile::Failure::io(errno);
    // The descriptor's own entry in /proc names exactly the held folder, whatever its path
    // names now.
    const std::string held = "/proc/self/fd/" + std::to_string(file.directoryDescriptor());
    if (::inotify_add_watch(fd_.get(), held.c_str(), watchedEvents) < 0)
        throw ExternalCommandFile::Failure::io(errno);
}

CommandFolderWatch::Change CommandFolderWatch::drain() {
    Change change = Change::none;
    alignas(inotify_event) std::array<char, 4096> buffer{};
    while (true) {
        const ssize_t got = ::read(fd_.get(), buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) continue;
        // With the queue empty, read() fails with EAGAIN, which is the normal way out.
        if (got <= 0) break;
        for (ssize_t offset = 0; offset < got;) {
            inotify_event event{};
            // The header is copied out, and the name follows it in the buffer, ended and padded
            // with NUL bytes that event.len includes.
            std::memcpy(&event, buffer.data() + offset, sizeof event);
            const char* name = buffer.data() + offset + sizeof event;
            // folderReplaced outranks file: it overwrites an earlier file, while file is set only
            // over none.
            if (event.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED))
                change = Change::folderReplaced;
            else if (change == Change::none && event.len > 0 &&
                     std::strcmp(name, ExternalCommandFile::fileName) == 0)
                change = Change::file;
            // Events vary in length. "command.sh" with its padding takes 16 bytes after a 16-byte
            // header, so the next event starts 32 bytes on.
            offset += ssize_t(sizeof event + event.len);
        }
    }
    // A folder renamed away and another put in its place sends nothing to this watch.
    struct stat held {
    }, named{};
    // Device and inode together identify a folder. lstat() makes a symbolic link put at the path
    // count as a replacement, even one that leads to the held folder. This runs on every call,
    // also when no event was waiting.
    if (::fstat(file_.directoryDescriptor(), &held) != 0 ||
        ::lstat(file_.directoryURL().c_str(), &named) != 0 || held.st_dev != named.st_dev ||
        held.st_ino != named.st_ino)
        change = Change::folderReplaced;
    return change;
}

}  // namespace OmbryLibrary
