// What the workspace asks of the session behind a pane: start and end its program, its last
// reported directory, remote target, privacy state and running time, focus reports, and the
// session's own bookkeeping of host events. The application makes one per pane; callbacks may
// arrive on the session's transport queue.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "OmbryLibrary/ssh/SSHTarget.h"
#include "TermMux/workspace/PaneHostEvent.h"
#include "TermMux/workspace/SessionPrivacyState.h"

namespace TermMux {

class PaneSession {
  public:
    using ExitCallback = std::function<void(std::int32_t waitStatus)>;
    using EventCallback = std::function<void(const PaneHostEvent&)>;
    virtual ~PaneSession() = default;

    // Starts the program; both callbacks may run on the session's queue.
    virtual void start(ExitCallback onExit, EventCallback onEvent) = 0;
    // Ends the program; quiet when it never started or already ended.
    virtual void terminate() = 0;
    // Starts the ended program again in this session; `reset` runs on the calling thread
    // before the new process can write. False when refused; throws the spawn's error.
    virtual bool relaunchInPlace(const std::function<void()>& reset) {
        (void)reset;
        return false;
    }
    virtual std::optional<std::string> currentDirectory() const = 0;
    virtual const std::optional<OmbryLibrary::SSHTarget>& remote() const = 0;
    virtual bool isEditorPane() const = 0;
    virtual SessionPrivacyState& privacyState() = 0;
    // Turns the pane private or public (a private session records no commands).
    virtual void setPrivate(bool isPrivate) { privacyState().setPrivate(isPrivate); }
    // The command log's last entry, none when it is empty.
    virtual std::optional<TermSession::CommandLog::Entry> lastCommand() const {
        return std::nullopt;
    }
    // Whether the program was launched with shell integration (its commands reach the log).
    virtual bool isShellIntegrated() const { return false; }
    // Whether the shell itself owns the terminal (no other process group in the foreground);
    // false when it cannot be told.
    virtual bool shellOwnsTerminal() const { return false; }
    // Seconds the program has run, up to its end.
    virtual double elapsedTime() const = 0;
    // Whether the program was started and has not ended yet.
    virtual bool isRunning() const { return false; }
    // A focus report towards the program, when it asked for them.
    virtual void reportFocus(bool focused) = 0;
    // The session's own bookkeeping of a host event, before the tab handles it.
    virtual void observeHostEvent(const PaneHostEvent&) {}
    // Compresses one idle scrollback page when the content did not change since the last call;
    // answers whether a page was compressed. Any thread.
    virtual bool compressIdleScrollback() { return false; }
};

}  // namespace TermMux
