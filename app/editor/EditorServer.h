// The application's end of the editor bridge: a Unix-domain socket in a private per-user folder
// that admits only processes of this user, reads one request line per connection (on the
// listener's queue; at most 64 connections wait for theirs, the longest waiting one closed to make
// room; at most 16 requests are answered at a time), refuses what is malformed or carries the
// wrong token, hands every accepted request to the main thread, and writes the one reply line
// when the chosen route answers. The same socket carries the agent socket records of the `ombry`
// tool (a line with a "method" member), answered by the agent handler. It also gives new local shells the variables that make
// `ombry edit --wait` their editor.
//
// Invariants: a connection is answered at most once (later replies are ignored); a connection
// dropped (another user, a seventeenth request) gets nothing; the token is empty exactly
// when the server is disabled.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "OmbryLibrary/agent/AgentSocketRequest.h"
#include "OmbryLibrary/agent/AgentSocketResponse.h"
#include "OmbryLibrary/editor/EditRequest.h"
#include "OmbryLibrary/editor/EditResponse.h"

namespace Ombry {

using OmbryLibrary::EditRequest;
using OmbryLibrary::EditResponse;

class EditorServer final {
  public:
    static constexpr int maximumClients = 16;
    // Connections that have not sent their request line yet; they take no client's place.
    static constexpr std::size_t maximumWaitingClients = 64;
    static constexpr std::size_t maximumRequestBytes = 65536;
    static constexpr std::size_t readChunkBytes = 4096;
    static constexpr std::size_t maximumSocketPathBytes = 103;
    static constexpr std::size_t tokenBytes = 24;
    static constexpr int listenBacklog = 16;
    static constexpr double defaultRequestTimeout = 5.0;
    static constexpr double minimumRequestTimeout = 0.05;
    static constexpr double maximumRequestTimeout = 60.0;
    static constexpr const char* randomnessMessage =
        "Secure randomness unavailable; editor server disabled.";
    static constexpr const char* directoryMessage =
        "Editor directory is not a private directory owned by this user.";
    static constexpr const char* editorCommand = "ombry edit --wait";
    // The socket's name: prefix, the process id, suffix.
    static constexpr std::string_view socketNamePrefix = "edit-";
    static constexpr std::string_view socketNameSuffix = ".sock";
    static constexpr const char* defaultSearchPath = "/usr/bin:/bin:/usr/sbin:/sbin";

    // Takes effect once per connection; callable from any thread.
    using Reply = std::function<void(EditResponse::Result, std::optional<std::string> message)>;
    // Called on the main thread with an accepted request.
    using Handler = std::function<void(const EditRequest&, Reply)>;
    // Called on the main thread with an agent socket request whose token matched.
    using AgentHandler =
        std::function<OmbryLibrary::AgentSocketResponse(const OmbryLibrary::AgentSocketRequest&)>;
    // Runs work on the main thread (the Qt event loop by default).
    using MainPoster = std::function<void(std::function<void()>)>;
    using Environment = std::map<std::string, std::string>;
    // The folder holding an executable "ombry", when there is one.
    using HelperLookup = std::function<std::optional<std::filesystem::path>()>;

    // No directory: the user's runtime folder. The folder is made (0700) when missing; the
    // server does not listen yet.
    EditorServer(std::optional<std::filesystem::path> directory, double requestTimeout,
                 MainPoster poster = {});
    // Stops listening; requests already handed on are still answered.
    ~EditorServer();
    EditorServer(const EditorServer&) = delete;
    EditorServer& operator=(const EditorServer&) = delete;

    // Listens; nothing when already listening or disabled. A folder that is not private records
    // directoryMessage; other failures leave the server silently not listening.
    void start();
    // Stops listening and removes the socket file.
    void stop();
    bool isListening() const { return listenFD_ != -1; }

    void setOnRequest(Handler handler);
    void setOnAgentRequest(AgentHandler handler);
    const std::string& token() const;
    const std::filesystem::path& socketPath() const { return socketPath_; }
    double requestTimeout() const;
    const std::optional<std::string>& startupError() const { return startupError_; }
    // Connections admitted and not yet answered.
    int activeClients() const;

    // The variables to add to a new local shell whose environment is `base`; empty while not
    // listening.
    Environment shellEnvironment(const Environment& base) const;
    void setHelperLookup(HelperLookup lookup) { helperLookup_ = std::move(lookup); }
    // The folder that holds the executable command-line tool "ombry", when found.
    static std::optional<std::filesystem::path> commandLineHelperDirectory();

    // Removes the sockets in the folder that instances which have ended left behind (named as the
    // server names its own, owned by this user, nobody answering on them); others stay.
    static void sweepAbandoned(const std::filesystem::path& folder);
    // The folder the application's server listens in: the QA profile's runtime folder when that
    // profile is active, else the user's runtime folder.
    static std::filesystem::path applicationFolder();

    // The time-out clamped to its bounds; a value that is not finite gives the default.
    static double clampedTimeout(double seconds);

    struct Core;

  private:
    std::shared_ptr<Core> core_;
    std::filesystem::path socketPath_;
    int listenFD_ = -1;
    std::optional<std::string> startupError_;
    HelperLookup helperLookup_;
    struct Listener;
    std::unique_ptr<Listener> listener_;
};

}  // namespace Ombry
