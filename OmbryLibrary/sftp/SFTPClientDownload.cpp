// The streamed download: up to maxInFlight READs ahead, each chunk written at its own offset in
// order, resumable at any position reached.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <system_error>

#include "OmbryLibrary/sftp/POSIXFailure.h"
#include "OmbryLibrary/sftp/SFTPClient.h"
#include "OmbryLibrary/sftp/SFTPDecoders.h"
#include "platform/async/Async.h"

namespace OmbryLibrary {

using SFTP::Failure;
using SFTP::PacketType;

namespace {

// The local destination: never through a link, never a special file that could block, and
// only a private regular file of this user with no second name.
OmbryCommon::OwnedDescriptor openDestination(const std::string& localPath, std::uint64_t offset) {
    OmbryCommon::OwnedDescriptor file(
        ::open(localPath.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600));
    if (!file) throwPOSIXError(errno);
    struct stat status {};
    if (::fstat(file.get(), &status) != 0) throwPOSIXError(errno);
    if (!S_ISREG(status.st_mode) || status.st_nlink != 1 || status.st_uid != ::getuid())
        throwPOSIXError(EINVAL);
    if (static_cast<std::uint64_t>(status.st_size) < offset) throwPOSIXError(EINVAL);
    if (::ftruncate(file.get(), static_cast<off_t>(offset)) != 0) throwPOSIXError(errno);
    return file;
}

void writeAt(const OmbryCommon::OwnedDescriptor& file, const Bytes& data, std::uint64_t position) {
    std::size_t written = 0;
    while (written < data.size()) {
        const ssize_t count = ::pwrite(file.get(), data.data() + written, data.size() - written,
                                       static_cast<off_t>(position + written));
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) throwPOSIXError(count < 0 ? errno : EIO);
        written += static_cast<std::size_t>(count);
    }
}

}  // namespace

std::uint64_t SFTPClient::download(const std::string& remotePath, const std::string& localPath,
                                   std::uint64_t offset, const Progress& progress,
                                   const ShouldStop& shouldStop,
                                   std::optional<std::uint64_t> maxSize) {
    const Bytes handle = SFTP::handle(request(PacketType::open, [&](Bytes& to) {
        SFTP::appendString(remotePath, to);
        SFTP::appendUInt32(SFTP::OpenFlags{SFTP::OpenFlag::read}.rawValue, to);
        SFTP::appendAttributes({}, to);
    }));
    struct Chunk {
        std::uint64_t offset;
        Pending reply;
    };
    std::uint64_t position = offset;
    try {
        const OmbryCommon::OwnedDescriptor file = openDestination(localPath, offset);
        std::uint64_t next = offset;
        std::deque<Chunk> window;
        // The window opens at one request and doubles with every full chunk up to maxInFlight,
        // so a small file costs two READs instead of two windows' worth.
        std::size_t windowLimit = 1;
        while (true) {
            while (window.size() < windowLimit) {
                window.push_back({next, start(PacketType::read, [&](Bytes& to) {
                                      SFTP::appendBytes(handle, to);
                                      SFTP::appendUInt64(next, to);
                                      SFTP::appendUInt32(static_cast<std::uint32_t>(chunkSize), to);
                                  })});
                next += chunkSize;
            }
            Chunk oldest = std::move(window.front());
            window.pop_front();
            if (shouldStop && shouldStop()) throw OmbryAsync::CancellationError();
            Bytes data;
            try {
                data = SFTP::data(oldest.reply.wait());
            } catch (const Failure& failure) {
                if (failure.isEndOfFile()) break;
                throw;
            }
            if (oldest.offset != position)
                throw Failure::malformed("invalid read response at " +
                                         std::to_string(oldest.offset));
            if (data.empty() || data.size() > chunkSize)
                throw Failure::malformed("invalid read response at " + std::to_string(position));
            if (maxSize && (position > *maxSize || data.size() > *maxSize - position))
                throwPOSIXError(EFBIG);
            writeAt(file, data, position);
            position += data.size();
            if (progress) progress(position);
            if (data.size() == chunkSize) windowLimit = std::min(maxInFlight, windowLimit * 2);
            if (data.size() < chunkSize) {
                // A short read: what was asked beyond it is dropped, and reading goes on right
                // after the bytes received.
                window.clear();
                next = position;
            }
        }
    } catch (...) {
        closeHandle(handle);
        throw;
    }
    // The reply to CLOSE is of no use to a finished read: it is not waited for.
    closeHandle(handle);
    return position;
}

}  // namespace OmbryLibrary
