// The streamed upload: up to maxInFlight WRITEs ahead, confirmed in sending order; an exclusive
// upload removes what it created when it fails.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <deque>
#include <exception>
#include <system_error>

#include "OmbryLibrary/sftp/POSIXFailure.h"
#include "OmbryLibrary/sftp/SFTPClient.h"
#include "OmbryLibrary/sftp/SFTPDecoders.h"
#include "platform/async/Async.h"

namespace OmbryLibrary {

using SFTP::Failure;
using SFTP::PacketType;

namespace {

// Up to `capacity` bytes of the file from its current offset; empty at its end.
Bytes readChunk(const OmbryCommon::OwnedDescriptor& file, std::size_t capacity) {
    // The buffer starts at full capacity and is cut to what arrived, so an empty result means the
    // file had nothing left at its offset, which upload takes as its end.
    Bytes chunk(capacity);
    std::size_t filled = 0;
    while (filled < capacity) {
        // One read may return fewer bytes than asked for, so the loop goes on filling; a chunk is
        // shorter than capacity only when the file ends inside it.
        const ssize_t count = ::read(file.get(), chunk.data() + filled, capacity - filled);
        // A signal interrupted the call before any byte was read, so the same read is tried again.
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) throwPOSIXError(errno);
        if (count == 0) break;
        filled += static_cast<std::size_t>(count);
    }
    chunk.resize(filled);
    return chunk;
}

// Exclusive wins over the offset: write, create and exclusive give 0x02 | 0x08 | 0x20 = 0x2A. A
// fresh upload gives 0x1A and empties an existing file. A resumed one sends 0x02 alone, so the
// bytes below the offset stay and a missing file is not created.
SFTP::OpenFlags uploadFlags(bool exclusive, std::uint64_t offset) {
    using SFTP::OpenFlag;
    if (exclusive) return {OpenFlag::write, OpenFlag::create, OpenFlag::exclusive};
    if (offset == 0) return {OpenFlag::write, OpenFlag::create, OpenFlag::truncate};
    return {OpenFlag::write};
}

}  // namespace

// Used on the failure path, where the first error matters more than this one: the reply is awaited
// but its status is not looked at.
void SFTPClient::closeHandleAndWait(const Bytes& handle) {
    try {
        request(PacketType::close, [&](Bytes& to) { SFTP::appendBytes(handle, to); });
    } catch (const Failure&) {
        // The handle is gone with the session, or the server refused: nothing to do either way.
    }
}

std::uint64_t SFTPClient::upload(const std::string& localPath, const std::string& remotePath,
                                 std::uint64_t offset, std::uint32_t permissions,
                                 const Progress& progress, const ShouldStop& shouldStop,
                                 bool exclusive) {
    // The local file is opened before anything is sent, so a missing or unreadable source leaves
    // the remote side untouched.
    const OmbryCommon::OwnedDescriptor file(::open(localPath.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file) throwPOSIXError(errno);
    if (exclusive && offset != 0) throwPOSIXError(EINVAL);
    // This stands outside the try block on purpose of order: when an exclusive open is refused
    // because the path exists, the cleanup below does not run and cannot remove a file this call
    // did not create.
    const Bytes handle = SFTP::handle(request(PacketType::open, [&](Bytes& to) {
        SFTP::appendString(remotePath, to);
        SFTP::appendUInt32(uploadFlags(exclusive, offset).rawValue, to);
        SFTP::appendAttributes({.permissions = permissions}, to);
    }));

    struct Chunk {
        std::size_t length;
        Pending reply;
    };
    // Writes sent but not yet confirmed, oldest at the front.
    std::deque<Chunk> window;
    // The remote offset of the next write; confirmed counts only the bytes whose STATUS was ok,
    // without the starting offset.
    std::uint64_t position = offset;
    std::uint64_t confirmed = 0;
    bool closeAnswered = false;
    // Takes the oldest write out of the window and requires its STATUS ok.
    const auto confirmOldest = [&] {
        // The chunk leaves the window before its reply is awaited, so if the wait or the status
        // check throws, the cleanup loop does not wait for the same reply again.
        Chunk oldest = std::move(window.front());
        window.pop_front();
        SFTP::checkStatus(oldest.reply.wait());
        confirmed += oldest.length;
    };
    try {
        // Local and remote offsets start equal and both grow by each chunk's length, so every byte
        // lands at the offset it has in the local file.
        if (::lseek(file.get(), static_cast<off_t>(offset), SEEK_SET) < 0) throwPOSIXError(errno);
        while (true) {
            // Asked once per chunk; the cancellation takes the same cleanup path as a failure.
            if (shouldStop && shouldStop()) throw OmbryAsync::CancellationError();
            Bytes data = readChunk(file, chunkSize);
            if (data.empty()) break;
            const std::size_t length = data.size();
            // The builder holds data and position by reference, and data ends with this pass, so
            // the packet has to be built before start returns. For the same reason position moves
            // on only afterwards.
            window.push_back({length, start(PacketType::write, [&](Bytes& to) {
                                  SFTP::appendBytes(handle, to);
                                  SFTP::appendUInt64(position, to);
                                  SFTP::appendBytes(data, to);
                              })});
            position += length;
            // Each pass adds one write and a full window gives one up, so equality is enough. With
            // a limit of 4, the fourth write waits for the first, and from then on each new write
            // waits for the oldest.
            if (window.size() == maxInFlight) {
                confirmOldest();
                // What the server has confirmed, which short chunks cannot push below the offset.
                if (progress) progress(offset + confirmed);
            }
        }
        while (!window.empty()) confirmOldest();
        // The window is empty here, so position equals offset + confirmed. This also reports once
        // for files too short to fill the window.
        if (progress) progress(position);
        const SFTPReply closing =
            request(PacketType::close, [&](Bytes& to) { SFTP::appendBytes(handle, to); });
        // Set before the status check: a close the server answered with an error still fails the
        // upload, but is not sent a second time.
        closeAnswered = true;
        SFTP::checkStatus(closing);
    } catch (...) {
        // The caller gets this error; an SFTP failure met while cleaning up is swallowed and does
        // not replace it.
        const std::exception_ptr first = std::current_exception();
        // The writes still in flight are answered before the handle is closed and the file
        // removed; their status no longer matters.
        for (auto& chunk : window) {
            try {
                chunk.reply.wait();
            } catch (const Failure&) {
            }
        }
        if (!closeAnswered) closeHandleAndWait(handle);
        // The exclusive open succeeded, so the file is this call's own. Without exclusive the
        // partial file stays.
        if (exclusive) {
            try {
                request(PacketType::remove, [&](Bytes& to) { SFTP::appendString(remotePath, to); });
            } catch (const Failure&) {
            }
        }
        std::rethrow_exception(first);
    }
    // The end offset, not the number of bytes sent: offset 100 with 50 bytes left to read returns
    // 150.
    return position;
}

}  // namespace OmbryLibrary
