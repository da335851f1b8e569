// One SFTP version 3 session to one host over the pipes of an ssh child (or of any two
// descriptors), shared by every operation on it. Requests carry 32-bit ids, are written whole
// under a write lock and matched to their replies by a reader thread ("ombry.sftp.read"); a
// request with no reply within the request time-out ends the whole session. The deadline is
// kept by the one who waits (the caller waiting for the reply, or the writer stuck on a child
// that does not read), so a request costs no timer of its own.
//
// Operations block the calling thread; any number of threads may call them at once. Transfers
// keep up to maxInFlight chunk requests outstanding.
//
// Invariants: an id is pending only while its caller may still collect it, and each pending
// request is completed exactly once, with a reply or a failure; once closed, nothing is
// registered or written again; id 0 is used only by the handshake. The reader owns its
// descriptor, which is never closed under it. The last reference going closes the session and
// ends its child.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "OmbryLibrary/sftp/SFTPFailure.h"
#include "OmbryLibrary/sftp/SFTPWireTypes.h"
#include "OmbryLibrary/sftp/SFTPWriter.h"
#include "common/OwnedDescriptor.h"

namespace OmbryLibrary {

struct SSHLaunchPlan;
class SFTPChild;

class SFTPClient final : public std::enable_shared_from_this<SFTPClient> {
  public:
    using Environment = std::map<std::string, std::string>;
    using Progress = std::function<void(std::uint64_t position)>;
    using ShouldStop = std::function<bool()>;

    static constexpr std::size_t chunkSize = 32'768;
    static constexpr std::size_t maxInFlight = 32;
    static constexpr double defaultRequestTimeout = 30;
    static constexpr std::size_t readBlock = 65'536;
    // The capacity asked for the pipes to and from the child: a window of chunks.
    static constexpr std::size_t pipeCapacity = maxInFlight * chunkSize;
    // A listing stops reading once it holds this many entries (counted before filtering).
    static constexpr std::size_t listingEntryBound = 200'001;
    // ... or once its names and listing lines take this many bytes, so that a server that lists
    // without end cannot exhaust memory.
    static constexpr std::size_t listingByteBound = 64 * 1024 * 1024;
    static constexpr const char* subsystem = "sftp";
    static constexpr const char* readerThreadName = "ombry.sftp.read";

    // A request on its way: its reply is collected once with wait(). Dropping it leaves the
    // reply, when it comes, to be discarded.
    class Pending;

    // Starts "ssh" (sshExecutable) with the plan's one-shot vector for the sftp subsystem, in
    // the given environment less SSH_AUTH_SOCK when the plan has an agent directive, plus the
    // plan's environment; then runs the handshake. Throws ProcessRunner::Failure when ssh cannot
    // start and Failure when the handshake fails (the child is then ended).
    static std::shared_ptr<SFTPClient> connect(const SSHLaunchPlan& plan,
                                               const Environment& environment,
                                               const std::string& sshExecutable = "/usr/bin/ssh",
                                               double requestTimeout = defaultRequestTimeout);
    // A client over a started program (no handshake yet).
    static std::shared_ptr<SFTPClient> launch(const std::string& executable,
                                              const std::vector<std::string>& arguments,
                                              const std::optional<Environment>& environment,
                                              double requestTimeout = defaultRequestTimeout);
    // A client over existing descriptors (no handshake yet, no child).
    static std::shared_ptr<SFTPClient> make(OmbryCommon::OwnedDescriptor input,
                                            OmbryCommon::OwnedDescriptor output,
                                            double requestTimeout = defaultRequestTimeout);

    ~SFTPClient();
    SFTPClient(const SFTPClient&) = delete;
    SFTPClient& operator=(const SFTPClient&) = delete;

    // Starts the reader, sends INIT under id 0 and reads VERSION: serverVersion and the
    // extension pairs up to the first that cannot be read (a later name replaces an earlier).
    void handshake();

    // One request under the next id; the reply is returned undecoded. Throws Failure closed or
    // timedOut.
    SFTPReply request(SFTP::PacketType type, const SFTP::PayloadWriter& payload);
    Pending start(SFTP::PacketType type, const SFTP::PayloadWriter& payload);
    // Sends a finished packet under a given id and waits for its reply.
    SFTPReply send(const Bytes& packet, std::uint32_t id);

    bool isClosed() const;
    void close();
    // Closes the session and fails every waiting request with the failure; with an id, only
    // while that id still waits.
    void close(const SFTP::Failure& failure, std::optional<std::uint32_t> ifPending);

    const std::map<std::string, std::string>& extensions() const { return extensions_; }
    std::uint32_t serverVersion() const { return serverVersion_; }
    const SFTPChild* child() const { return child_.get(); }
    // The id the next request takes (for tests of the wrap).
    void setNextID(std::uint32_t id);

    // Path operations.
    std::string realpath(const std::string& path);
    SFTP::Attributes stat(const std::string& path);
    SFTP::Attributes lstat(const std::string& path);
    // Entries in the server's order, without unsafe names; stops reading at listingEntryBound.
    std::vector<SFTP::Entry> listDirectory(const std::string& path);
    void mkdir(const std::string& path, std::uint32_t permissions);
    void rmdir(const std::string& path);
    void remove(const std::string& path);
    // With replacing, the POSIX rename extension when the server offers it.
    void rename(const std::string& from, const std::string& to, bool replacing);
    void setstat(const std::string& path, const SFTP::Attributes& attributes);
    std::string readlink(const std::string& path);

    // Streams the remote file into the local file from offset on and returns the final
    // position, with a window of READs that opens at one and doubles per full chunk. The local file
    // is opened without following a link and must be a regular file of this user with one link, at
    // least offset long; it is cut to offset first. Throws std::system_error (EINVAL, EFBIG past
    // maxSize, the open's errno), Failure, or OmbryAsync::CancellationError once shouldStop says
    // so.
    std::uint64_t download(const std::string& remotePath, const std::string& localPath,
                           std::uint64_t offset, const Progress& progress = {},
                           const ShouldStop& shouldStop = {},
                           std::optional<std::uint64_t> maxSize = std::nullopt);
    // Streams the local file from offset on into the remote file and returns the final
    // position. exclusive: the remote file must not exist, and is removed again on failure.
    std::uint64_t upload(const std::string& localPath, const std::string& remotePath,
                         std::uint64_t offset, std::uint32_t permissions,
                         const Progress& progress = {}, const ShouldStop& shouldStop = {},
                         bool exclusive = false);

  private:
    struct Waiter;
    struct Reader;

    SFTPClient(OmbryCommon::OwnedDescriptor input,
               std::shared_ptr<OmbryCommon::OwnedDescriptor> output,
               std::shared_ptr<SFTPChild> child, double requestTimeout);
    std::uint32_t takeID();
    std::shared_ptr<Waiter> enqueue(std::uint32_t id, const Bytes& packet);
    // Writes the whole packet; closed when the session closed or the child stopped reading,
    // timedOut when the child did not take it before the deadline.
    std::optional<SFTP::Failure> write(const Bytes& packet,
                                       std::chrono::steady_clock::time_point deadline);
    void startReader();
    void deliver(Bytes packet);
    void requestTimedOut(std::uint32_t id);
    // Sends CLOSE without waiting for its reply.
    void closeHandle(const Bytes& handle);
    // Sends CLOSE and waits for it, ignoring its reply and any failure.
    void closeHandleAndWait(const Bytes& handle);

    OmbryCommon::OwnedDescriptor input_;                    // under writeLock_
    std::shared_ptr<OmbryCommon::OwnedDescriptor> output_;  // read only by the reader thread
    OmbryCommon::OwnedDescriptor wake_;  // raised on close: a blocked write gives up
    std::shared_ptr<SFTPChild> child_;
    double requestTimeout_;

    mutable std::mutex lock_;
    std::uint32_t nextID_ = 1;
    std::unordered_map<std::uint32_t, std::shared_ptr<Waiter>> pending_;
    bool closed_ = false;
    bool readerStarted_ = false;

    std::mutex writeLock_;

    std::map<std::string, std::string> extensions_;  // written by the handshake only
    std::uint32_t serverVersion_ = 0;
};

class SFTPClient::Pending final {
  public:
    Pending() = default;
    // The reply; throws the failure that ended the request.
    SFTPReply wait();
    explicit operator bool() const { return waiter_ != nullptr; }

  private:
    friend class SFTPClient;
    explicit Pending(std::shared_ptr<Waiter> waiter) : waiter_(std::move(waiter)) {}
    std::shared_ptr<Waiter> waiter_;
};

}  // namespace OmbryLibrary
