// The path operations of a session: one request each, except the listing.
#include "OmbryLibrary/sftp/SFTPClient.h"
#include "OmbryLibrary/sftp/SFTPDecoders.h"

namespace OmbryLibrary {

using SFTP::Failure;
using SFTP::PacketType;

namespace {

// Captures the path by reference, so the result must not outlive it. The callers here pass it
// straight to request(), which is done with it before returning.
SFTP::PayloadWriter pathPayload(const std::string& path) {
    return [&path](Bytes& to) { SFTP::appendString(path, to); };
}

}  // namespace

std::string SFTPClient::realpath(const std::string& path) {
    const auto entries = SFTP::names(request(PacketType::realpath, pathPayload(path)));
    // A successful reply without a name is refused here, whereas readlink() turns it into an empty
    // string.
    if (entries.empty()) throw Failure::malformed("empty realpath");
    return entries.front().name;
}

std::string SFTPClient::readlink(const std::string& path) {
    const auto entries = SFTP::names(request(PacketType::readlink, pathPayload(path)));
    return entries.empty() ? std::string() : entries.front().name;
}

SFTP::Attributes SFTPClient::stat(const std::string& path) {
    // STAT follows a symbolic link to its target; LSTAT, below, describes the link itself.
    return SFTP::attributes(request(PacketType::stat, pathPayload(path)));
}

SFTP::Attributes SFTPClient::lstat(const std::string& path) {
    return SFTP::attributes(request(PacketType::lstat, pathPayload(path)));
}

void SFTPClient::mkdir(const std::string& path, std::uint32_t permissions) {
    SFTP::checkStatus(request(PacketType::mkdir, [&](Bytes& to) {
        SFTP::appendString(path, to);
        // Only the permissions are set; the other attributes keep their defaults.
        SFTP::appendAttributes({.permissions = permissions}, to);
    }));
}

void SFTPClient::rmdir(const std::string& path) {
    SFTP::checkStatus(request(PacketType::rmdir, pathPayload(path)));
}

void SFTPClient::remove(const std::string& path) {
    SFTP::checkStatus(request(PacketType::remove, pathPayload(path)));
}

void SFTPClient::rename(const std::string& from, const std::string& to, bool replacing) {
    // Without the extension a replacing rename falls back to plain RENAME, and what happens to an
    // existing target is then up to the server.
    if (replacing && extensions_.contains(SFTP::posixRenameExtension)) {
        SFTP::checkStatus(request(PacketType::extended, [&](Bytes& bytes) {
            SFTP::appendString(SFTP::posixRenameExtension, bytes);
            SFTP::appendString(from, bytes);
            SFTP::appendString(to, bytes);
        }));
        return;
    }
    SFTP::checkStatus(request(PacketType::rename, [&](Bytes& bytes) {
        SFTP::appendString(from, bytes);
        SFTP::appendString(to, bytes);
    }));
}

void SFTPClient::setstat(const std::string& path, const SFTP::Attributes& attributes) {
    SFTP::checkStatus(request(PacketType::setstat, [&](Bytes& to) {
        SFTP::appendString(path, to);
        SFTP::appendAttributes(attributes, to);
    }));
}

std::vector<SFTP::Entry> SFTPClient::listDirectory(const std::string& path) {
    // Outside the try block: if OPENDIR fails there is no handle to close.
    const Bytes handle = SFTP::handle(request(PacketType::opendir, pathPayload(path)));
    std::vector<SFTP::Entry> entries;
    std::size_t nameBytes = 0;
    try {
        // Checked between batches, so the result can pass a bound by up to one batch: with 200000
        // entries held, a further batch of 100 is still read and kept whole.
        while (entries.size() < listingEntryBound && nameBytes < listingByteBound) {
            std::vector<SFTP::Entry> batch;
            try {
                batch = SFTP::names(request(PacketType::readdir,
                                            [&](Bytes& to) { SFTP::appendBytes(handle, to); }));
            } catch (const Failure& failure) {
                // The end of a listing arrives as an end-of-file status, which is the normal way
                // out; other failures go on to the outer handler, which closes the handle.
                if (failure.isEndOfFile()) break;
                throw;
            }
            for (auto& entry : batch) {
                nameBytes += entry.name.size() + entry.longName.size();
                entries.push_back(std::move(entry));
            }
        }
    } catch (...) {
        closeHandle(handle);
        throw;
    }
    closeHandle(handle);
    // Filtered last, so names that are dropped still count towards both bounds and a server
    // sending only such names cannot keep the loop going.
    std::erase_if(entries,
                  [](const SFTP::Entry& entry) { return !SFTP::isSafeEntryName(entry.name); });
    return entries;
}

void SFTPClient::closeHandle(const Bytes& handle) {
    // Sent now, its reply discarded when it comes: the caller does not wait for it.
    start(PacketType::close, [&](Bytes& to) { SFTP::appendBytes(handle, to); });
}

}  // namespace OmbryLibrary
