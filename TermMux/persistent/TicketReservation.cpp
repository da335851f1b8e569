// Taking and releasing the ticket lock.
#include "TermMux/persistent/TicketReservation.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "TermMux/persistent/PersistentTerminalSessions.h"

namespace TermMux {

TicketReservation::TicketReservation(const std::string& folder) {
    const std::string path = folder + "/" + lockFileName;
    // O_NOFOLLOW makes the open fail when the name is a symbolic link, so the checks below judge
    // the file in the folder itself.
    const int opened = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, lockFileMode);
    // Copied at once, since a later call may overwrite errno before the failure is built.
    const int error = errno;
    fd_ = OmbryCommon::OwnedDescriptor(opened);
    if (!fd_) throw PersistentTerminalSessions::Failure::inFolder(folder, error);
    struct stat status {};
    // The && chain tries the lock last, on a file that has passed the checks. Mode 0640 fails, as
    // does 04600, because 07777 keeps the special bits.
    const bool usable = ::fstat(fd_.get(), &status) == 0 && S_ISREG(status.st_mode) &&
                        (status.st_mode & 07777) == lockFileMode && status.st_nlink == 1 &&
                        status.st_uid == ::geteuid() && ::flock(fd_.get(), LOCK_EX | LOCK_NB) == 0;
    // The descriptor closes as the constructor gives up.
    if (!usable)
        throw PersistentTerminalSessions::Failure(
            PersistentTerminalSessions::FailureCase::unavailable);
}

}  // namespace TermMux
