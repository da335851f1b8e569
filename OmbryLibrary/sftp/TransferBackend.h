// The operations on one host's files through which transfers move files, without knowing how
// the host is reached. Every operation blocks its caller and may be called from any thread, by
// several transfers at once. Paths on the host are absolute; local files are local paths.
//
// A missing remote file is a value (none, false), every other problem an exception. Transfers
// report absolute positions (the resume offset included) through progress and give up with an
// exception once shouldStop returns true; both are called on the caller's thread, never at once.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace OmbryLibrary {

class TransferBackend {
  public:
    // Whether the host has a checksum tool: only `absent` lets a transfer say so; `unknown` when
    // the host could not be asked.
    enum class ChecksumTool { present, absent, unknown };

    using Progress = std::function<void(std::uint64_t position)>;
    using ShouldStop = std::function<bool()>;

    virtual ~TransferBackend() = default;

    // Follows a final link; none when there is no such file or its attributes carry no size.
    virtual std::optional<std::uint64_t> remoteSize(const std::string& path) = 0;
    // Does not follow a final link: a dangling link exists.
    virtual bool remoteExists(const std::string& path) = 0;
    // Continues the local file at offset until the remote file's end; a local file that would
    // pass maxSize bytes fails with EFBIG, the chunk that passes it unwritten.
    virtual void download(const std::string& remotePath, const std::string& localPath,
                          std::uint64_t offset, const Progress& progress,
                          const ShouldStop& shouldStop, std::uint64_t maxSize) = 0;
    // Creates the remote file, which must not exist yet, and writes it from its first byte.
    virtual void upload(const std::string& localPath, const std::string& remotePath,
                        const Progress& progress, const ShouldStop& shouldStop) = 0;
    // Without overwrite a target that exists makes it fail.
    virtual void rename(const std::string& from, const std::string& to, bool overwrite) = 0;
    virtual void remove(const std::string& path) = 0;
    // 64 lowercase hexadecimal digits, or none when the host cannot say; throws only when no
    // command can be started at all.
    virtual std::optional<std::string> remoteChecksum(const std::string& path) = 0;
    // Asked only after remoteChecksum gave none, to tell a host without a checksum tool from a
    // checksum that failed for another reason.
    virtual ChecksumTool remoteChecksumTool() { return ChecksumTool::unknown; }
};

}  // namespace OmbryLibrary
