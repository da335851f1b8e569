// Exported files: never opened blocking, never anything but a regular file.
#include "app/screenshot/OutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QSaveFile>
#include <QString>
#include <cerrno>

namespace Ombry::OutputFile {
namespace {

// Applies when writeInPlace() creates the file. The process umask can still clear bits, so a umask
// of 077 gives 0600; a file that already exists keeps its own mode.
constexpr mode_t newFileMode = 0644;

// Nothing at the path, or a regular file.
bool regularOrAbsent(const std::string& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) return errno == ENOENT;
    // lstat() describes the link itself, so a link is judged by what it points to. A dangling link
    // gives ENOENT here and counts as absent.
    if (S_ISLNK(status.st_mode) && ::stat(path.c_str(), &status) != 0) return errno == ENOENT;
    return S_ISREG(status.st_mode);
}

bool writeAll(int descriptor, const QByteArray& bytes) {
    const char* next = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(descriptor, next, static_cast<std::size_t>(left));
        if (written < 0 && errno == EINTR) continue;
        // A short write is not a failure: the loop goes on with the remaining bytes. A result of
        // zero ends it, as retrying without progress could spin forever.
        if (written <= 0) return false;
        next += written;
        left -= written;
    }
    return true;
}

bool writeInPlace(const std::string& path, const QByteArray& bytes) {
    // Non-blocking, so a FIFO without a reader fails instead of waiting for one.
    const int descriptor =
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, newFileMode);
    if (descriptor < 0) return false;
    struct stat status {};
    // The type is checked again on the open descriptor, because the path may have changed since
    // regularOrAbsent() looked at it. Truncating waits for this check, which is why open() is not
    // given O_TRUNC.
    bool written = ::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) &&
                   ::ftruncate(descriptor, 0) == 0 && writeAll(descriptor, bytes);
    // Some file systems report a delayed write error only at close, so a failed close makes the
    // whole write fail.
    if (::close(descriptor) != 0) written = false;
    return written;
}

bool writeAtomically(const std::string& path, const QByteArray& bytes) {
    QSaveFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly)) return false;
    if (file.write(bytes) != bytes.size()) {
        // The bytes went to a temporary file, so giving up here leaves any earlier file at the
        // path as it was.
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

}  // namespace

bool write(const std::string& path, const QByteArray& bytes, bool atomically) {
    if (path.empty() || !regularOrAbsent(path)) return false;
    return atomically ? writeAtomically(path, bytes) : writeInPlace(path, bytes);
}

}  // namespace Ombry::OutputFile
