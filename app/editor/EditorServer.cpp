// The editor server: construction, listening, the accept loop, the request line through the
// line gate, the once-only reply and the shells' environment.
#include "app/editor/EditorServer.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <semaphore>

#include "OmbryLibrary/agent/BridgeLineGate.h"
#include "OmbryLibrary/ai/localmodel/LocalModelSpec.h"
#include "OmbryLibrary/files/AbandonedSocket.h"
#include "TermMux/launch/CommandLineToolFolder.h"
#include "TermMux/launch/SessionServices.h"
#include "VarekSecurity/comparison/ConstantTime.h"
#include "app/profile/AppValidationProfile.h"
#include "app/profile/ConfigurationFilePath.h"
#include "common/Locked.h"
#include "common/PrivateFolder.h"
#include "common/RuntimeFolder.h"
#include "platform/crypto/SystemRandom.h"
#include "platform/dispatch/DispatchSource.h"

namespace Ombry {

// What the line gate, the replies and the main-thread hand-off share with the server; the
// hand-off holds it weakly, so a server that is gone answers "editor unavailable".
struct EditorServer::Core {
    // Set in the constructor, before a listener can exist, and only read afterwards, so it needs
    // no lock. The same holds for the time-out and the poster. The two handlers can be replaced
    // while requests are under way, hence their locks.
    std::string token;
    double requestTimeout = defaultRequestTimeout;
    MainPoster post;
    OmbryCommon::Locked<Handler> onRequest;
    OmbryCommon::Locked<AgentHandler> onAgentRequest;
    // Shared by reply contexts, which may outlive the server.
    struct Admission {
        // The number reported by activeClients(); the semaphore beside it is what enforces the
        // limit of 16.
        OmbryCommon::Locked<int> activeClients{0};
        std::counting_semaphore<maximumClients> clients{maximumClients};
    };
    std::shared_ptr<Admission> admission = std::make_shared<Admission>();
};

// Exists from a successful start() until stop(). The queue is serial, so accepting connections and
// closing the gate never overlap.
struct EditorServer::Listener {
    std::shared_ptr<OmbryDispatch::SerialQueue> queue;
    OmbryDispatch::DispatchSource source;
    std::shared_ptr<OmbryLibrary::BridgeLineGate> gate;  // on the queue
};

namespace {

using Admission = EditorServer::Core::Admission;

// One admitted connection's reply state.
struct ReplyContext {
    // Closed in answerLine and nowhere else once the context exists. A route that never answers
    // would keep both the descriptor and one of the 16 places.
    int fd;
    OmbryCommon::Locked<bool> answered{false};
    std::shared_ptr<Admission> admission;
};

// Needs a descriptor in blocking mode with a send time-out. A signal restarts the send, while a
// time-out or a vanished client abandons the rest of the reply.
void writeAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        // MSG_NOSIGNAL turns a write to a client that has hung up into an error; a SIGPIPE would
        // by default end the whole application.
        const ssize_t wrote = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return;
        done += std::size_t(wrote);
    }
}

// Writes the line (none: nothing) once and ends the connection.
void answerLine(const std::shared_ptr<ReplyContext>& context, const std::string& line) {
    // The flag is swapped in one step, so of two racing replies just one gets past. A later one
    // must not touch the descriptor: its number may already belong to another connection.
    if (context->answered.exchange(true)) return;
    if (!line.empty()) writeAll(context->fd, line);
    ::close(context->fd);
    // Counted down before the place is released, as serveArrival takes the place before counting
    // up. That keeps the count at 16 or below; the other order could briefly show 17.
    context->admission->activeClients.withLock([](int& count) { --count; });
    context->admission->clients.release();
}

void answer(const std::shared_ptr<ReplyContext>& context, EditResponse::Result result,
            std::optional<std::string> message) {
    std::string line;
    try {
        line = EditResponse{result, std::move(message)}.encode() + "\n";
    } catch (...) {
        // An empty line still goes through answerLine, so a reply that cannot be encoded closes
        // the connection and frees its place.
        line.clear();
    }
    answerLine(context, line);
}

void answerAgent(const std::shared_ptr<ReplyContext>& context,
                 const OmbryLibrary::AgentSocketResponse& response) {
    std::string line;
    try {
        // dump() throws on text that is not valid UTF-8; the client then sees the connection end
        // without a reply.
        line = response.json().dump() + "\n";
    } catch (...) {
        line.clear();
    }
    answerLine(context, line);
}

// An agent socket record: a JSON object with a "method" member; none for an edit request.
std::optional<nlohmann::json> agentRecord(const std::string& line) {
    // With exceptions switched off, malformed JSON yields a discarded value, which is not an
    // object. Such a line therefore goes on to the edit request decoder.
    auto object = nlohmann::json::parse(line, nullptr, false);
    if (!object.is_object() || !object.contains("method")) return std::nullopt;
    return object;
}

// An agent record: refused at once when malformed or unauthorised, else answered by the agent
// handler on the main thread.
void serveAgentRequest(const std::shared_ptr<EditorServer::Core>& core,
                       const std::shared_ptr<ReplyContext>& context, const nlohmann::json& object) {
    using OmbryLibrary::AgentSocketResponse;
    // Shape first, then token, and both before anything is posted: a refused record never reaches
    // the main thread.
    const auto request = OmbryLibrary::AgentSocketRequest::read(object);
    if (!request) return answerAgent(context, AgentSocketResponse::failure("bad request"));
    if (!VarekSecurity::ConstantTime::equal(request->token, core->token))
        return answerAgent(context, AgentSocketResponse::failure("not a Ombry shell"));
    std::weak_ptr<EditorServer::Core> weakCore = core;
    // The context is held strongly and the core weakly. Waiting work thus keeps the connection
    // open for its answer but does not keep the server's state alive.
    core->post([weakCore, request = *request, context] {
        auto server = weakCore.lock();
        // Looked up when the work runs, not when it is posted, so a handler set or cleared in
        // between counts. The copy is called outside the lock, so a handler may itself replace the
        // handler without blocking.
        auto handler = server ? server->onAgentRequest.withLock([](auto& h) { return h; })
                              : EditorServer::AgentHandler();
        if (!handler) return answerAgent(context, AgentSocketResponse::failure("agent status unavailable"));
        answerAgent(context, handler(request));
    });
}

EditorServer::Reply replyFunction(std::shared_ptr<ReplyContext> context) {
    return [context](EditResponse::Result result, std::optional<std::string> message) {
        answer(context, result, std::move(message));
    };
}

// Splits seconds into whole seconds and microseconds: 2.5 becomes 2 and 500000. The value must
// stay above zero, because a zero interval means no time-out at all; clampedTimeout sees to that.
void setTimeouts(int fd, double seconds) {
    timeval interval{};
    interval.tv_sec = time_t(seconds);
    interval.tv_usec = suseconds_t((seconds - double(interval.tv_sec)) * 1e6);
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &interval, sizeof interval);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &interval, sizeof interval);
}

// The first non-empty line of a buffer that holds a line feed.
std::optional<std::string> firstLine(const std::string& buffer) {
    // Without a line feed the request counts as unfinished, so "abc" gives none.
    if (buffer.find('\n') == std::string::npos) return std::nullopt;
    std::size_t start = 0;
    while (start < buffer.size()) {
        std::size_t end = buffer.find('\n', start);
        if (end == std::string::npos) end = buffer.size();
        // Empty lines are stepped over: for "\n\nabc\ndef" start moves 0, 1, 2 and the result is
        // "abc". A buffer of line feeds alone gives none.
        if (end > start) return buffer.substr(start, end - start);
        start = end + 1;
    }
    return std::nullopt;
}

// Runs on the listener's queue up to the post. Each way out either replies or hands the reply on,
// which is what gives the client's place back.
void serveRequest(const std::shared_ptr<EditorServer::Core>& core, const std::string& buffer,
                  const std::shared_ptr<ReplyContext>& context) {
    const auto reply = replyFunction(context);
    const auto line = firstLine(buffer);
    if (!line) return reply(EditResponse::Result::refused, "bad request");
    // Asked before the edit decoder, since both kinds of record arrive on the same socket and the
    // "method" member tells them apart.
    if (const auto agent = agentRecord(*line)) return serveAgentRequest(core, context, *agent);
    EditRequest request;
    try {
        request = EditRequest::decode(*line);
    } catch (const EditRequest::Failure&) {
        return reply(EditResponse::Result::refused, "bad request");
    }
    // The token is compared before the location is looked at, so a caller without it learns
    // nothing about the path it named. The constant-time comparison does not reveal by its
    // duration how much of a guess matched.
    if (!VarekSecurity::ConstantTime::equal(request.token, core->token))
        return reply(EditResponse::Result::refused, "not a Ombry shell");
    if (!request.hasValidLocation())
        return reply(EditResponse::Result::refused, "invalid file location");
    std::weak_ptr<EditorServer::Core> weakCore = core;
    // Same hand-off as for agent records, except that the handler receives the reply function and
    // may call it long after it returns, for example when an editor window closes.
    core->post([weakCore, request = std::move(request), reply] {
        auto server = weakCore.lock();
        auto handler = server ? server->onRequest.withLock([](auto& h) { return h; })
                              : EditorServer::Handler();
        if (!handler) return reply(EditResponse::Result::refused, "editor unavailable");
        handler(request, reply);
    });
}

// A connection that sent its request line (or ended without one) takes a place among the
// clients being answered; with every place taken, or closed to make room, it is dropped unread
// (the client sends it again).
void serveArrival(const std::shared_ptr<EditorServer::Core>& core,
                  OmbryLibrary::BridgeLineGate::Arrival arrival) {
    // The descriptor is this function's to close until the reply context takes it over.
    const int fd = arrival.descriptor;
    // The eviction test comes first, so a connection closed to make room never takes a place.
    if (arrival.evicted || !core->admission->clients.try_acquire()) {
        ::close(fd);
        return;
    }
    core->admission->activeClients.withLock([](int& count) { ++count; });
    const int flags = ::fcntl(fd, F_GETFL);
    // On a non-blocking descriptor a full send buffer would fail at once and cut the reply short.
    // In blocking mode the send waits, bounded by the time-out set next.
    if (flags != -1) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    setTimeouts(fd, core->requestTimeout);
    auto context = std::make_shared<ReplyContext>();
    context->fd = fd;
    context->admission = core->admission;
    // An incomplete request is passed on as an empty buffer, in which firstLine finds nothing, so
    // the client is told "bad request".
    serveRequest(core, arrival.complete ? arrival.bytes : std::string(), context);
}

// Drains the backlog on each wake-up. The listening descriptor must be non-blocking: the loop ends
// when accept4 reports that nobody is waiting, and a blocking call would hold up the queue.
void acceptAll(int listenFD, OmbryLibrary::BridgeLineGate& gate) {
    while (true) {
        // Close-on-exec from the start, so no child started meanwhile inherits it.
        const int fd = ::accept4(listenFD, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR) continue;
            return;
        }
        ucred peer{};
        socklen_t length = sizeof peer;
        // The kernel supplies the peer's user id, so the client cannot choose it. If it cannot be
        // read, the connection is closed like one of another user.
        if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 ||
            peer.uid != ::geteuid()) {
            ::close(fd);
            continue;
        }
        // From here the gate holds the descriptor, until it comes back as an arrival.
        gate.admit(fd);
    }
}

// The queued connection defers the work to the event loop even when called on the main thread.
// With no application object the work runs at once on the calling thread.
void postToMainThread(std::function<void()> work) {
    if (auto* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, std::move(work), Qt::QueuedConnection);
    else
        work();
}

}  // namespace

double EditorServer::clampedTimeout(double seconds) {
    // NaN would slip through clamp, as it compares false with both bounds. Infinity gives the
    // default too, so 0 becomes 0.05, 600 becomes 60 and infinity becomes 5.
    if (!std::isfinite(seconds)) return defaultRequestTimeout;
    return std::clamp(seconds, minimumRequestTimeout, maximumRequestTimeout);
}

std::filesystem::path EditorServer::applicationFolder() {
    if (const auto* profile = AppValidationProfile::active()) return profile->runtime;
    return OmbryCommon::RuntimeFolder::path();
}

// Uses the overloads that report errors by code: a missing or unreadable folder ends the loop
// quietly instead of throwing.
void EditorServer::sweepAbandoned(const std::filesystem::path& folder) {
    std::error_code error;
    for (std::filesystem::directory_iterator entries(folder, error), end; !error && entries != end;
         entries.increment(error)) {
        const std::string name = entries->path().filename().string();
        const auto owner =
            OmbryLibrary::AbandonedSocket::ownerInName(name, socketNamePrefix, socketNameSuffix);
        // A name without an owner in it is never tested further, so unrelated files in the folder
        // stay.
        if (owner && OmbryLibrary::AbandonedSocket::isAbandoned(entries->path(), *owner)) {
            std::filesystem::remove(entries->path(), error);
            // The loop condition stops on an error; clearing it lets the sweep go on past a file
            // that could not be removed.
            error.clear();
        }
    }
}

EditorServer::EditorServer(std::optional<std::filesystem::path> directory, double requestTimeout,
                           MainPoster poster)
    : core_(std::make_shared<Core>()), helperLookup_(&EditorServer::commandLineHelperDirectory) {
    core_->requestTimeout = clampedTimeout(requestTimeout);
    core_->post = poster ? std::move(poster) : MainPoster(postToMainThread);
    const std::filesystem::path folder =
        directory ? *directory : OmbryCommon::RuntimeFolder::path();
    OmbryCommon::makePrivateFolders(folder);  // start() checks what matters
    // Process 4711 gets "edit-4711.sock", the form sweepAbandoned looks for.
    socketPath_ = folder / (std::string(socketNamePrefix) + std::to_string(::getpid()) +
                            std::string(socketNameSuffix));
    // 24 random bytes, 192 bits. If they cannot be had, the token stays empty, and start() takes
    // that as disabled.
    std::array<std::uint8_t, tokenBytes> bytes{};
    if (OmbryCrypto::SystemRandom::fill(bytes) != 0) {
        startupError_ = randomnessMessage;
        return;
    }
    core_->token = OmbryLibrary::hexDigits(bytes);
}

EditorServer::~EditorServer() {
    // Work on the queue can hold the core a moment longer than this object lives, so letting go of
    // core_ would not by itself keep the handlers from being called.
    stop();
    // Connections still being read find no handler: "editor unavailable".
    setOnRequest({});
    setOnAgentRequest({});
}

// A request that has already copied the old handler finishes with it; an empty handler makes later
// requests be refused.
void EditorServer::setOnRequest(Handler handler) {
    core_->onRequest.withLock([&](Handler& slot) { slot = std::move(handler); });
}

void EditorServer::setOnAgentRequest(AgentHandler handler) {
    core_->onAgentRequest.withLock([&](AgentHandler& slot) { slot = std::move(handler); });
}

const std::string& EditorServer::token() const {
    return core_->token;
}

double EditorServer::requestTimeout() const {
    return core_->requestTimeout;
}

int EditorServer::activeClients() const {
    return core_->admission->activeClients.withLock([](int& count) { return count; });
}

void EditorServer::start() {
    if (listenFD_ != -1 || core_->token.empty()) return;
    // The constructor ignores whether making the folder worked, so its privacy is settled here,
    // before a socket appears in it.
    if (!OmbryCommon::isPrivateFolder(socketPath_.parent_path())) {
        startupError_ = directoryMessage;
        return;
    }
    ::unlink(socketPath_.c_str());
    const std::string path = socketPath_.string();
    // 103 bytes and the terminating zero copied below fit in sun_path, which has 108 bytes on
    // Linux.
    if (path.size() > maximumSocketPathBytes) return;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int flags = ::fcntl(fd, F_GETFL);
    // The mode is narrowed before listen(): a bound socket refuses connections until then, so
    // nobody gets in under the wider mode.
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::chmod(path.c_str(), 0600) != 0 || ::listen(fd, listenBacklog) != 0 || flags == -1 ||
        ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) {
        ::close(fd);
        return;
    }
    // Forgets the directory message of an earlier attempt that failed.
    startupError_.reset();
    listenFD_ = fd;
    listener_ = std::make_unique<Listener>();
    listener_->queue = OmbryDispatch::SerialQueue::create("ombry.editor-server");
    listener_->source = OmbryDispatch::DispatchSource::read(listener_->queue, fd);
    std::weak_ptr<Core> weakCore = core_;
    const OmbryLibrary::BridgeLineGate::Limits limits{
        maximumWaitingClients, maximumRequestBytes,
        std::chrono::duration_cast<OmbryLibrary::BridgeLineGate::Clock::duration>(
            std::chrono::duration<double>(core_->requestTimeout))};
    listener_->gate = OmbryLibrary::BridgeLineGate::make(
        listener_->queue, limits, [weakCore](OmbryLibrary::BridgeLineGate::Arrival arrival) {
            // The gate can deliver after the server has gone; the arrival's descriptor is still
            // open then and has to be closed here.
            if (auto core = weakCore.lock()) {
                serveArrival(core, std::move(arrival));
            } else {
                ::close(arrival.descriptor);
            }
        });
    listener_->source.setEventHandler([weakCore, fd, gate = listener_->gate] {
        if (weakCore.lock()) acceptAll(fd, *gate);
    });
    // Closed only once the source has let go of it. Closing it earlier could leave the source
    // watching a number that has been given to another file.
    listener_->source.setCancelHandler([fd] { ::close(fd); });
    listener_->source.activate();
}

// Cancelling comes before the gate's closing is queued, so no accept follows on a closed gate.
// Token and path survive, so after another start() the variables of older shells still fit. A
// second call finds no listener to close.
void EditorServer::stop() {
    if (listener_) {
        listener_->source.cancel();  // its cancel handler closes the listening descriptor
        listener_->queue->async([gate = listener_->gate] { gate->close(); });
        listener_.reset();
    } else if (listenFD_ != -1) {
        ::close(listenFD_);
    }
    listenFD_ = -1;
    ::unlink(socketPath_.c_str());
}

// Returns additions only, not a full environment; the caller merges them over the base.
EditorServer::Environment EditorServer::shellEnvironment(const Environment& base) const {
    if (!isListening()) return {};
    Environment out{{"OMBRY_SOCKET", socketPath_.string()},
                    {"OMBRY_TOKEN", core_->token},
                    {"OMBRY_CONFIG", configurationFilePath().string()}};
    // Without the tool, "ombry edit --wait" would break every program that starts an editor.
    const auto helper = helperLookup_ ? helperLookup_() : std::nullopt;
    if (!helper) return out;
    const auto path = base.find("PATH");
    // With the tool in /opt/tools and a PATH of /usr/bin this gives "/opt/tools:/usr/bin". The
    // tool's folder goes first so that its "ombry" is the one found.
    out["PATH"] = helper->string() + ":" + (path != base.end() ? path->second : defaultSearchPath);
    // Either variable in the base counts as the user's choice and leaves both alone: with just
    // VISUAL=vim set, EDITOR is not added.
    if (!base.count("EDITOR") && !base.count("VISUAL")) {
        out["EDITOR"] = editorCommand;
        out["VISUAL"] = editorCommand;
    }
    return out;
}

std::optional<std::filesystem::path> EditorServer::commandLineHelperDirectory() {
    return TermMux::commandLineToolFolder();
}

}  // namespace Ombry
