// A host the test plays for the transfer queue: remote files in memory, dangling links, a count
// of existence queries, a checksum the test chooses, and a gate that holds transfers after their
// first progress report until the test opens it (or the run is told to stop).
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <system_error>

#include "OmbryLibrary/sftp/TransferBackend.h"
#include "OmbryLibrary/sftp/TransferNames.h"
#include "OmbryLibrary/tests/sftp/TransferGate.h"
#include "platform/crypto/Sha256.h"

namespace OmbryLibrary::Testing {

inline std::string sha256Text(const std::string& bytes) {
    return TransferNames::digestText(OmbryCrypto::Sha256::digest(
        {std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size())}));
}

// One mutex guards the maps, the rename hold and the chosen checksum, while the two public atomics
// need no lock. Methods take the mutex themselves and it is not recursive, so code that holds it
// must not call file() or putFile(). Transfers enter the gate without it, which lets the test look
// at the files while a transfer is held.
class FakeTransferBackend final : public TransferBackend {
  public:
    TransferGate gate;

    // While held, a rename waits until released.
    void holdRenames(bool held) {
        {
            // The flag changes under the mutex so that a rename between testing it and going to
            // sleep cannot miss the change.
            const std::lock_guard lock(mutex_);
            renamesHeld_ = held;
        }
        changed_.notify_all();
    }
    int renamesWaiting() {
        const std::lock_guard lock(mutex_);
        // Above zero only while a rename is blocked: without a hold, the count goes up and down
        // again under one lock and is not seen from outside.
        return renamesWaiting_;
    }

    void putFile(const std::string& path, std::string bytes) {
        const std::lock_guard lock(mutex_);
        files_[path] = std::move(bytes);
    }
    void putDanglingLink(const std::string& path) {
        const std::lock_guard lock(mutex_);
        dangling_.insert(path);
    }
    std::optional<std::string> file(const std::string& path) {
        const std::lock_guard lock(mutex_);
        const auto found = files_.find(path);
        if (found == files_.end()) return std::nullopt;
        // A copy, so the caller can use the bytes after the lock is gone.
        return found->second;
    }
    std::map<std::string, std::string> files() {
        const std::lock_guard lock(mutex_);
        return files_;
    }
    // Replaces the checksum the host reports: none stands for a host without a checksum tool.
    void reportChecksum(std::optional<std::optional<std::string>> checksum) {
        // The outer optional says whether the test chose an answer, the inner one is that answer.
        // An empty std::optional<std::string> makes the host report none, while std::nullopt
        // clears the choice and brings back the digest of the stored bytes.
        const std::lock_guard lock(mutex_);
        checksum_ = std::move(checksum);
    }

    std::atomic<int> existsQueries = 0;
    std::atomic<ChecksumTool> checksumTool = ChecksumTool::present;

    // Looks at stored files alone, so a dangling link has no size although remoteExists() says yes
    // to it.
    std::optional<std::uint64_t> remoteSize(const std::string& path) override {
        const auto bytes = file(path);
        if (!bytes) return std::nullopt;
        return bytes->size();
    }
    bool remoteExists(const std::string& path) override {
        ++existsQueries;
        const std::lock_guard lock(mutex_);
        return files_.contains(path) || dangling_.contains(path);
    }
    void download(const std::string& remotePath, const std::string& localPath, std::uint64_t offset,
                  const Progress& progress, const ShouldStop& shouldStop,
                  std::uint64_t maxSize) override {
        const auto bytes = file(remotePath);
        if (!bytes) throw std::runtime_error("No such file");
        // Refused before the local file is opened, so an oversized remote file leaves the local
        // one untouched.
        if (bytes->size() > maxSize) throw std::system_error(EFBIG, std::generic_category());
        const int fd = ::open(localPath.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0) throw std::runtime_error("open failed");
        ::ftruncate(fd, static_cast<off_t>(offset));
        // The minimum keeps substr from throwing when the offset lies past the end. With 10 remote
        // bytes and offset 4, the local file is set to 4 bytes, 6 are written at position 4, and
        // the gate is given 10.
        const std::string rest = bytes->substr(std::min<std::size_t>(offset, bytes->size()));
        const auto written = ::pwrite(fd, rest.data(), rest.size(), static_cast<off_t>(offset));
        ::close(fd);
        if (written != static_cast<ssize_t>(rest.size())) throw std::runtime_error("short write");
        // The bytes are already on disk here, so a run stopped at the gate leaves the complete
        // local file behind.
        gate.pass(offset + rest.size(), progress, shouldStop);
    }
    void upload(const std::string& localPath, const std::string& remotePath,
                const Progress& progress, const ShouldStop& shouldStop) override {
        if (file(remotePath)) throw std::runtime_error("exists");
        const std::string bytes = contentsOf(localPath);
        // Stored before the gate, so the test can see the remote name while the upload is held; if
        // the gate throws, the name is taken away again.
        putFile(remotePath, bytes);
        try {
            gate.pass(bytes.size(), progress, shouldStop);
        } catch (...) {
            const std::lock_guard lock(mutex_);
            files_.erase(remotePath);
            throw;
        }
    }
    void rename(const std::string& from, const std::string& to, bool overwrite) override {
        std::unique_lock lock(mutex_);
        ++renamesWaiting_;
        // The wait gives up the mutex, so other calls go on while a rename is held. The target is
        // looked up afterwards, so a file put there during the hold still blocks a rename that may
        // not overwrite.
        changed_.wait(lock, [&] { return !renamesHeld_; });
        --renamesWaiting_;
        if (!overwrite && (files_.contains(to) || dangling_.contains(to)))
            throw std::runtime_error("Failure");
        auto node = files_.extract(from);
        // Thrown before anything is stored, so a missing source leaves the target as it was.
        if (node.empty()) throw std::runtime_error("No such file");
        node.key() = to;
        // Replaces an existing target; inserting the node itself would keep the old bytes.
        files_.insert_or_assign(to, std::move(node.mapped()));
    }
    void remove(const std::string& path) override {
        const std::lock_guard lock(mutex_);
        files_.erase(path);
    }
    std::optional<std::string> remoteChecksum(const std::string& path) override {
        {
            const std::lock_guard lock(mutex_);
            // The block ends before file() is called below, which locks the same mutex.
            if (checksum_) return *checksum_;
        }
        const auto bytes = file(path);
        if (!bytes) return std::nullopt;
        return sha256Text(*bytes);
    }

    ChecksumTool remoteChecksumTool() override { return checksumTool; }

  private:
    static std::string contentsOf(const std::string& path) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        // Carries errno, so a missing local file shows up as ENOENT.
        if (fd < 0) throw std::system_error(errno, std::generic_category());
        std::string bytes;
        char buffer[4096];
        for (ssize_t count; (count = ::read(fd, buffer, sizeof buffer)) > 0;)
            bytes.append(buffer, static_cast<std::size_t>(count));
        ::close(fd);
        return bytes;
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    bool renamesHeld_ = false;
    int renamesWaiting_ = 0;
    std::map<std::string, std::string> files_;
    std::set<std::string> dangling_;
    std::optional<std::optional<std::string>> checksum_;
};

}  // namespace OmbryLibrary::Testing
