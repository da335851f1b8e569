// The companion's socket: process identity from /proc, the checked connection, and line input
// and output under one deadline.
#include "OmbryLibrary/agent/KettrinPaneUsageTransport.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "common/RuntimeFolder.h"
#include "platform/codesign/GuestCode.h"
#include "pty/wire/SessionDaemonSocket.h"

#ifndef OMBRY_KETTRIN_DIGEST
#define OMBRY_KETTRIN_DIGEST ""
#endif

namespace OmbryLibrary {
namespace {

using Transport = KettrinPaneUsageTransport;
using Case = KettrinPaneUsageTransportFailureCase;
namespace Socket = TermPTY::SessionDaemonSocket;

[[noreturn]] void fail(Case failureCase) {
    throw Transport::Failure(failureCase);
}

std::optional<std::string> fileText(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    std::ostringstream text;
    // Files under /proc report a size of zero, so the stream is copied until it ends instead of
    // being measured first.
    text << file.rdbuf();
    return text.str();
}

template <typename Integer>
std::optional<Integer> numberIn(std::string_view text) {
    Integer value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The number must fill the whole text: "12" parses, while "12a" stops early and gives none.
    // Empty text and values too large for the type give none through the error code.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// The words of a line, split at spaces and tabs.
std::vector<std::string_view> wordsOf(std::string_view line) {
    // The words are views into the caller's text, so that text has to stay alive for as long as
    // they are used.
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
        const std::size_t start = at;
        while (at < line.size() && line[at] != ' ' && line[at] != '\t') ++at;
        if (at > start) words.push_back(line.substr(start, at - start));
    }
    return words;
}

// The value words of the first line starting with the key ("Uid:", "btime").
std::vector<std::string_view> fieldOf(std::string_view text, std::string_view key) {
    std::size_t start = 0;
    while (start < text.size()) {
        // A last line without a line feed runs to the end of the text. The next start then lies
        // past the end, which stops the loop.
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const auto line = text.substr(start, end - start);
        if (line.starts_with(key)) return wordsOf(line.substr(key.size()));
        start = end + 1;
    }
    return {};
}

// The process's effective user id from its status file.
std::optional<uid_t> ownerOf(const std::string& folder) {
    const auto status = fileText(folder + "/status");
    if (!status) return std::nullopt;
    // The Uid line lists the real id first and the effective one second, hence index 1: for "Uid:
    // 1000 0 0 0" the result is 0.
    const auto ids = fieldOf(*status, "Uid:");
    if (ids.size() < 2) return std::nullopt;
    return numberIn<uid_t>(ids[1]);
}

// The stat file's fields after the command name (which may hold spaces and parentheses): the
// first is the state (field 3), so field n is at n - 3.
std::vector<std::string_view> statFields(std::string_view stat) {
    // Searching from the end finds the parenthesis that closes the name even if the name contains
    // one. In "42 (a) b) S 1" the words after it are "S" and "1".
    const auto close = stat.rfind(')');
    if (close == std::string_view::npos) return {};
    return wordsOf(stat.substr(close + 1));
}

std::optional<std::int64_t> bootSeconds() {
    const auto stat = fileText("/proc/stat");
    if (!stat) return std::nullopt;
    const auto words = fieldOf(*stat, "btime");
    if (words.empty()) return std::nullopt;
    return numberIn<std::int64_t>(words[0]);
}

}  // namespace

const char* KettrinPaneUsageTransport::Failure::what() const noexcept {
    return "The companion's local agent API could not be reached.";
}

std::optional<Transport::ProcessIdentity> Transport::ProcessIdentity::lookup(std::int32_t pid) {
    if (pid < KettrinPaneUsageWire::smallestProcessID) return std::nullopt;
    const std::string folder = "/proc/" + std::to_string(pid);
    const auto stat = fileText(folder + "/stat");
    const auto owner = ownerOf(folder);
    const auto boot = bootSeconds();
    const long ticksPerSecond = ::sysconf(_SC_CLK_TCK);
    // Every failed read gives the same empty result, and so does a process owned by another
    // effective user, so callers cannot tell these cases apart.
    if (!stat || !owner || !boot || ticksPerSecond <= 0 || *owner != ::geteuid())
        return std::nullopt;
    // The stat file names its own process id first.
    if (numberIn<std::int32_t>(std::string_view(*stat).substr(0, stat->find(' '))) != pid)
        return std::nullopt;
    const auto fields = statFields(*stat);
    // The start time is field 22 of the stat line, counted from 1, which puts it at index 19 of
    // the words that follow the name.
    constexpr std::size_t startTimeField = 22 - 3;
    if (fields.size() <= startTimeField) return std::nullopt;
    const auto ticks = numberIn<std::uint64_t>(fields[startTimeField]);
    if (!ticks) return std::nullopt;
    const auto ticksRate = std::uint64_t(ticksPerSecond);
    // The start time counts clock ticks since boot. At 100 ticks per second, 12345 ticks give the
    // boot time plus 123 seconds, and the remaining 45 ticks give 450000 microseconds. Taking the
    // remainder before multiplying keeps the product small.
    ProcessIdentity identity{pid, *boot + std::int64_t(*ticks / ticksRate),
                             std::int64_t((*ticks % ticksRate) * 1'000'000 / ticksRate)};
    if (identity.startSeconds <= 0) return std::nullopt;
    return identity;
}

Transport::Configuration Transport::defaultConfiguration() {
    Configuration configuration;
    // Without a session runtime folder the configured folder stays empty, and fetchUsage then
    // fails as unavailable before it tries to connect.
    if (const auto runtime = OmbryCommon::RuntimeFolder::session())
        configuration.folder = *runtime / socketFolder;
    configuration.trustedDigest = OmbryCodeSign::CodeDigest::fromHex(OMBRY_KETTRIN_DIGEST);
    return configuration;
}

void Transport::waitUntilReady(int socket, short events, Clock::time_point deadline) {
    for (;;) {
        const auto now = Clock::now();
        if (now >= deadline) fail(Case::deadline);
        // The time left is worked out again on each pass, so a poll interrupted by a signal
        // resumes with what remains and cannot stretch the deadline.
        const auto remaining =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count();
        pollfd descriptor{socket, events, 0};
        // The conversion to milliseconds truncates, so 0.4 ms left would become 0 and poll would
        // not wait at all. At least 1 ms is used instead.
        const int ready = ::poll(&descriptor, 1, int(std::max<long long>(remaining, 1)));
        if (ready < 0) {
            if (errno == EINTR) continue;
            fail(Case::unavailable);
        }
        if (ready == 0) fail(Case::deadline);
        // The wanted event is tested first, so data that arrives together with a hang-up can still
        // be read. A hang-up or error on its own is unavailable.
        if (descriptor.revents & events) return;
        fail(Case::unavailable);
    }
}

void Transport::sendAll(int socket, std::string_view line, Clock::time_point deadline) {
    if (line.empty()) fail(Case::invalidFrame);
    while (!line.empty()) {
        waitUntilReady(socket, POLLOUT, deadline);
        // MSG_NOSIGNAL turns a write to a closed connection into an error return; otherwise
        // SIGPIPE would by default end the process.
        const auto sent = ::send(socket, line.data(), line.size(), MSG_NOSIGNAL);
        // These errors are passing conditions, and the retry goes back through waitUntilReady, so
        // the deadline still bounds it.
        if (sent < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
        if (sent <= 0) fail(Case::unavailable);
        // A send may take only part of the line: if 60 of 100 bytes go out, the loop continues
        // with the other 40.
        line.remove_prefix(std::size_t(sent));
    }
}

std::string Transport::readLine(int socket, Clock::time_point deadline) {
    std::string buffer;
    char chunk[receiveChunk];
    for (;;) {
        // A buffer that has reached the limit without a line feed can no longer become a valid
        // line. The room computed below keeps it from growing past that limit: with 10 bytes left,
        // at most 10 are received.
        if (buffer.size() >= KettrinPaneUsageWire::maximumLineBytes) fail(Case::invalidFrame);
        waitUntilReady(socket, POLLIN, deadline);
        const std::size_t room =
            std::min(receiveChunk, KettrinPaneUsageWire::maximumLineBytes - buffer.size());
        const auto received = ::recv(socket, chunk, room, 0);
        if (received < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
        // Zero means the peer closed the connection before finishing its line, and the partial
        // text is dropped.
        if (received <= 0) fail(Case::unavailable);
        const std::string_view piece(chunk, std::size_t(received));
        buffer.append(piece);
        // Searching the new piece is enough, because the loop only continues when the earlier
        // pieces held no line feed.
        const auto feed = piece.find('\n');
        if (feed == std::string_view::npos) continue;
        // The line feed must be the last byte received. Anything after it would belong to no
        // request and would be lost with this buffer, so "{}\nx" in one piece is refused.
        if (feed != piece.size() - 1) fail(Case::invalidFrame);
        // The line feed stays in the returned line, because the framing rules for replies require
        // it as the last byte.
        return buffer;
    }
}

std::optional<KettrinPaneUsageWire::Usage> Transport::fetchUsage(
    const ProcessIdentity& identity, const Configuration& configuration) {
    if (!configuration.folder) fail(Case::unavailable);
    // The pid may have been reused since the caller obtained the identity. A vanished process
    // gives an empty lookup, which also differs from the identity, so both cases stop here.
    if (ProcessIdentity::lookup(identity.pid) != identity) fail(Case::unavailable);
    const Socket::Endpoint endpoint(configuration.folder->string(), std::string(socketName));
    const auto peer = endpoint.connect();
    const int socket = peer->fileDescriptor();
    // The peer must run the companion's very program; with no digest configured, nothing is.
    const auto guest = OmbryCodeSign::GuestCode::ofSocketPeer(socket);
    // All of this is settled before the first byte is sent. The digest and the guest are tested
    // for presence ahead of the comparisons that dereference them.
    if (!configuration.trustedDigest || !guest || guest->user != ::geteuid() ||
        guest->digest != *configuration.trustedDigest)
        fail(Case::untrustedPeer);

    // One deadline covers both exchanges and starts only after the connection and the peer check.
    // With a limit of 2 seconds, a hello that takes 0.5 leaves 1.5 for the match.
    const auto deadline = Clock::now() + configuration.deadline;
    sendAll(socket, KettrinPaneUsageWire::helloRequestLine(helloRequestID), deadline);
    const auto hello = readLine(socket, deadline);
    // No return value is used, so only an exception from this check keeps the match request from
    // being sent.
    KettrinPaneUsageWire::checkHelloReply(hello, helloRequestID);
    // The request carries the start time in whole seconds. The microsecond part is used only in
    // the local identity comparisons.
    const KettrinPaneUsageWire::MatchRequest request(matchRequestID, identity.pid,
                                                     identity.startSeconds);
    sendAll(socket, KettrinPaneUsageWire::matchRequestLine(request), deadline);
    const auto match = readLine(socket, deadline);
    // The answer may describe another process that took over the pid meanwhile.
    if (ProcessIdentity::lookup(identity.pid) != identity) fail(Case::unavailable);
    // Wall-clock time is taken in whole seconds since the epoch, the same scale as the start time
    // sent in the request.
    const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    return KettrinPaneUsageWire::usage(match, request, std::int64_t(now));
}

}  // namespace OmbryLibrary
