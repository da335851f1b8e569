// A private local stream socket through which the application replaces the command line that
// one integrated zsh is editing. Only the shell's own process (same user, same process id,
// checked with SO_PEERCRED) is accepted, once; it greets, then answers one request per edit.
//
// States: starting -> ready <-> busy -> closed. Closed is final: reached by close(), by any
// failure of the accept, and by any exchange failure except a cancellation before sending.
// The accept and every exchange run on the channel's serial queue "ombry.shell.edit".
#pragma once

#include <sys/types.h>

#include <chrono>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

#include "TermShell/edit/ShellBufferEdit.h"
#include "TermShell/edit/ShellEditResult.h"
#include "common/CaseFailure.h"
#include "common/Locked.h"
#include "platform/dispatch/SerialQueue.h"

namespace TermShell {

class ShellEditChannel final : public std::enable_shared_from_this<ShellEditChannel> {
  public:
    enum class Availability { disabled, starting, ready, busy, closed };

    enum class SetupFailureCase { system, invalidIdentity, pathTooLong };
    class SetupFailure final : public OmbryCommon::CaseFailure<SetupFailureCase, int> {
      public:
        SetupFailure(Case failureCase, int errorNumber = 0)
            : CaseFailure(failureCase, errorNumber) {}
        int errorNumber() const { return payload(); }  // for system
        const char* what() const noexcept override;
    };

    // Nudges the shell to read a request; false when it cannot be (not in the foreground, or
    // exited).
    using Wake = std::function<bool()>;
    using Completion = std::function<void(ShellEditResult)>;

    static constexpr const char* queueLabel = "ombry.shell.edit";
    static constexpr std::size_t maximumSocketPathBytes = 103;
    static constexpr int maximumAcceptAttempts = 16;
    static constexpr std::chrono::milliseconds acceptDeadline{5000};
    static constexpr std::chrono::milliseconds exchangeDeadline{1000};
    static constexpr std::chrono::milliseconds pollSlice{25};

    // Makes the private folder "ombry-e-" + 12 random characters in the temporary folder (by
    // default $XDG_RUNTIME_DIR/ombry, else the system's), and the listening socket "s" in it.
    // Throws SetupFailure; whatever was made is removed first.
    static std::shared_ptr<ShellEditChannel> create(
        std::string reportingID,
        const std::optional<std::filesystem::path>& temporaryFolder = std::nullopt);

    ~ShellEditChannel();
    ShellEditChannel(const ShellEditChannel&) = delete;
    ShellEditChannel& operator=(const ShellEditChannel&) = delete;

    const std::string& reportingID() const { return reportingID_; }
    const std::filesystem::path& resourceDirectory() const { return resourceDirectory_; }
    const std::string& socketPath() const { return socketPath_; }

    // The first call starts accepting the shell's connection; later calls do nothing.
    void start(pid_t shellProcessID, Wake wake);

    // Sends one edit. The completion runs exactly once: on the calling thread when the edit is
    // refused before reaching the queue (wrong session, cancelled, closed, busy, not ready),
    // else on the channel's queue. Cancellation through the stop token is observed every 25 ms.
    void replace(const ShellBufferEdit& edit, std::stop_token cancellation, Completion completion);

    Availability availability();
    // Shuts the channel down for good. Descriptors are released on destruction.
    void close();

  private:
    struct State {
        std::optional<Wake> wake;
        bool started = false;
        bool ready = false;
        bool busy = false;
        bool closed = false;
        int peer = -1;
    };
    ShellEditChannel(std::string reportingID, std::filesystem::path folder, std::string socketPath,
                     int listener);
    void accept(pid_t shellProcessID);
    ShellEditResult exchange(const ShellBufferEdit& edit, const std::stop_token& cancellation);
    bool isClosed();

    const std::string reportingID_;
    const std::filesystem::path resourceDirectory_;
    const std::string socketPath_;
    const int listener_;
    std::shared_ptr<OmbryDispatch::SerialQueue> queue_;
    OmbryCommon::Locked<State> state_;
};

}  // namespace TermShell
