/*
 * Keeps a bounded queue of request entries and tells observers when it changes. Starting a request
 * appends an entry and returns its id, which the caller passes back to report bytes and the
 * outcome; an id whose entry has left the queue is ignored. Each change is made under the lock,
 * and observers run afterwards on the thread that made it. Readers get copies, so they can work on
 * them without the lock. Entries also convert to and from JSON and to lines of text.
 */
#include "OmbryLibrary/safety/NetworkLedger.h"

#include <fmt/chrono.h>
#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "ai-core/base/AIDecodingError.h"
#include "ai-core/base/DateText.h"
#include "OmbryLibrary/safety/ArgumentTests.h"

namespace OmbryLibrary {

namespace JSONRead = VarekAICore::JSONRead;
using VarekAICore::AIDecodingError;
using VarekAICore::UUID;
using Outcome = NetworkLedger::Entry::Outcome;

namespace {

// fromJSON searches this list, so a new outcome must be added here as well as in rawValue, or an
// entry written with it could not be read back.
constexpr std::array<Outcome, 4> allOutcomes{Outcome::running, Outcome::ok, Outcome::failed,
                                             Outcome::cancelled};

// Being noreturn, it lets callers use an optional right after the check that calls it.
[[noreturn]] void corrupted(const std::string& what) {
    throw AIDecodingError(AIDecodingError::Kind::dataCorrupted, what);
}

NetworkLedger::Clock::time_point readDate(const nlohmann::json& value) {
    const auto date = VarekAICore::parseInternetDateTime(JSONRead::string(value));
    if (!date) corrupted("Expected date string to be ISO8601-formatted.");
    return *date;
}

bool isSchemeCharacter(char c, bool first) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (first) return letter;
    return letter || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

}  // namespace

// These words are written to JSON and matched exactly when it is read, so changing one makes
// earlier data unreadable.
std::string_view rawValue(Outcome outcome) {
    switch (outcome) {
        case Outcome::running: return "running";
        case Outcome::ok: return "ok";
        case Outcome::failed: return "failed";
        case Outcome::cancelled: return "cancelled";
    }
    return {};
}

nlohmann::json NetworkLedger::Entry::toJSON() const {
    nlohmann::json json{{"id", id.text()},
                        {"started", VarekAICore::internetDateTime(started)},
                        {"module", module},
                        {"host", host},
                        {"method", method},
                        {"reason", reason},
                        {"bytes", bytes},
                        {"outcome", std::string(rawValue(outcome))}};
    if (finished) json["finished"] = VarekAICore::internetDateTime(*finished);
    if (detail) json["detail"] = *detail;
    return json;
}

// Fields are read into a local entry and the first bad one throws, so a half-filled entry never
// reaches the caller.
NetworkLedger::Entry NetworkLedger::Entry::fromJSON(const nlohmann::json& json) {
    JSONRead::object(json, "Entry");
    Entry entry;
    const auto id = UUID::parse(JSONRead::string(JSONRead::required(json, "id")));
    if (!id) corrupted("Attempted to decode UUID from invalid UUID string.");
    entry.id = *id;
    entry.started = readDate(JSONRead::required(json, "started"));
    if (const auto* finished = JSONRead::optional(json, "finished")) {
        entry.finished = readDate(*finished);
    }
    entry.module = JSONRead::string(JSONRead::required(json, "module"));
    entry.host = JSONRead::string(JSONRead::required(json, "host"));
    entry.method = JSONRead::string(JSONRead::required(json, "method"));
    entry.reason = JSONRead::string(JSONRead::required(json, "reason"));
    entry.bytes = JSONRead::integer(JSONRead::required(json, "bytes"));
    const auto outcome = JSONRead::string(JSONRead::required(json, "outcome"));
    const auto found = std::find_if(allOutcomes.begin(), allOutcomes.end(),
                                    [&](Outcome o) { return rawValue(o) == outcome; });
    if (found == allOutcomes.end()) {
        corrupted("Cannot initialize Outcome from invalid String value " + outcome);
    }
    entry.outcome = *found;
    if (const auto* detail = JSONRead::optional(json, "detail")) {
        entry.detail = JSONRead::string(*detail);
    }
    return entry;
}

NetworkLedger& NetworkLedger::shared() {
    // Initialisation of a local static is thread-safe, so simultaneous first calls still make one
    // ledger.
    static NetworkLedger ledger(sharedCapacity);
    return ledger;
}

// The clamp comes before the cast: -1 cast directly would become a huge capacity, and 0 would make
// beginWithHost drop the entry it has just added.
NetworkLedger::NetworkLedger(std::ptrdiff_t capacity)
    : capacity_(static_cast<std::size_t>(std::max<std::ptrdiff_t>(capacity, 1))) {}

// Reads the scheme up to the first colon, then narrows the rest step by step. With scheme https
// and authority user@host:8443, the user goes, the host ends at the colon, and the label is
// host:8443.
std::string NetworkLedger::hostLabel(std::string_view url) {
    std::size_t schemeEnd = 0;
    while (schemeEnd < url.size() && isSchemeCharacter(url[schemeEnd], schemeEnd == 0)) {
        ++schemeEnd;
    }
    if (schemeEnd == 0 || schemeEnd >= url.size() || url[schemeEnd] != ':') return "?";
    const auto scheme = url.substr(0, schemeEnd);
    auto rest = url.substr(schemeEnd + 1);
    std::string_view host;
    std::string_view port;
    if (rest.starts_with("//")) {
        // The authority is cut off before the search for @, so an @ in a path or query is not
        // taken for the end of the user part. With no delimiter, npos - 2 is still larger than the
        // text and substr stops at its end.
        auto authority = rest.substr(2, rest.find_first_of("/?#", 2) - 2);
        // The last @ is used, so a user part that itself holds an @ is removed whole.
        if (const auto at = authority.rfind('@'); at != std::string_view::npos) {
            authority.remove_prefix(at + 1);
        }
        // A bracketed IPv6 literal keeps its brackets, so the port stays readable.
        const auto hostEnd = authority.starts_with('[') ? authority.find(']') : authority.find(':');
        if (hostEnd == std::string_view::npos) {
            host = authority;
        } else {
            // The search for the port starts after the host, which passes over colons inside
            // brackets. In [x:y]:443 the ] is at 4, the host takes 5 characters, and the colon
            // found at 5 leaves 443.
            host = authority.substr(0, authority.starts_with('[') ? hostEnd + 1 : hostEnd);
            const auto colon = authority.find(':', host.size());
            if (colon != std::string_view::npos) port = authority.substr(colon + 1);
        }
    }
    // all_of is true for an empty range, so the empty port of host: needs its own test. A port
    // that is not all digits is left out of the label.
    const bool portIsNumber = !port.empty() && std::all_of(port.begin(), port.end(), [](char c) {
        return c >= '0' && c <= '9';
    });
    if (!host.empty()) {
        return portIsNumber ? std::string(host) + ":" + std::string(port) : std::string(host);
    }
    // This is reached when there is no host, so a file URL that names one gets that host as its
    // label instead.
    if (ArgumentTests::asciiLowercased(scheme) == "file") return "local socket";
    return std::string(scheme);
}

UUID NetworkLedger::begin(std::string_view module, std::string_view url, std::string_view method,
                          std::string_view reason) {
    return beginWithHost(module, hostLabel(url), method, reason);
}

UUID NetworkLedger::beginWithHost(std::string_view module, std::string_view host,
                                  std::string_view method, std::string_view reason) {
    Entry entry;
    entry.id = UUID::random();
    entry.started = Clock::now();
    entry.module = module;
    // A URL given as the host is reduced to its label, and a path after a host is dropped, so
    // no path or query (which may carry a token) is ever kept.
    entry.host = host.find("://") != std::string_view::npos
                     ? hostLabel(host)
                     : std::string(host.substr(0, host.find_first_of("/?#")));
    entry.method = method;
    entry.reason = reason;
    // The id is copied out first because the entry is moved into the queue below.
    const auto id = entry.id;
    // Age alone decides what leaves: at capacity 2 with A and B held, adding C drops A even if A
    // is still running.
    state_.withLock([&](State& state) {
        state.entries.push_back(std::move(entry));
        while (state.entries.size() > capacity_) state.entries.pop_front();
    });
    // notify takes the same lock, so it is called after this one is released; the same holds for
    // the other methods that change entries and notify.
    notify();
    return id;
}

// The outcome is not checked, so a finished entry's count can change too.
void NetworkLedger::update(const UUID& id, std::int64_t bytes) {
    state_.withLock([&](State& state) {
        const auto found = std::find_if(state.entries.begin(), state.entries.end(),
                                        [&](const Entry& entry) { return entry.id == id; });
        if (found != state.entries.end()) found->bytes = bytes;
    });
}

void NetworkLedger::finish(const UUID& id, Outcome outcome, std::optional<std::int64_t> bytes,
                           std::optional<std::string> detail) {
    // The time is taken before the lock, so waiting for the lock does not make the request look
    // longer.
    const auto now = Clock::now();
    state_.withLock([&](State& state) {
        const auto found = std::find_if(state.entries.begin(), state.entries.end(),
                                        [&](const Entry& entry) { return entry.id == id; });
        // This leaves the lambda and not finish, so notify still runs.
        if (found == state.entries.end()) return;
        found->finished = now;
        found->outcome = outcome;
        if (bytes) found->bytes = *bytes;
        found->detail = std::move(detail);
    });
    notify();
}

std::vector<NetworkLedger::Entry> NetworkLedger::snapshot() {
    return state_.withLock([](State& state) {
        return std::vector<Entry>(state.entries.begin(), state.entries.end());
    });
}

std::vector<NetworkLedger::Entry> NetworkLedger::activeEntries() {
    return state_.withLock([](State& state) {
        std::vector<Entry> running;
        std::copy_if(state.entries.begin(), state.entries.end(), std::back_inserter(running),
                     [](const Entry& entry) { return entry.outcome == Outcome::running; });
        return running;
    });
}

// Running entries stay, because their callers still hold ids to finish them with.
void NetworkLedger::clearFinished() {
    state_.withLock([](State& state) {
        std::erase_if(state.entries,
                      [](const Entry& entry) { return entry.outcome != Outcome::running; });
    });
    notify();
}

UUID NetworkLedger::addObserver(Observer observer) {
    const auto token = UUID::random();
    // The observer must hold a callable: an empty std::function would throw when notify calls it.
    // Adding one does not call it.
    state_.withLock([&](State& state) { state.observers.emplace(token, std::move(observer)); });
    return token;
}

// A notify on another thread may already have copied the observer, so it can still be called once
// after this returns; what it captures must live long enough for that.
void NetworkLedger::removeObserver(const UUID& token) {
    state_.withLock([&](State& state) { state.observers.erase(token); });
}

void NetworkLedger::notify() {
    // Working on a copy lets an observer read the ledger or add and remove observers while it
    // runs. The map is ordered by random token, so the calling order says nothing about the order
    // of registration. An exception from one observer skips the rest and reaches whoever made the
    // change.
    const auto observers = state_.withLock([](State& state) {
        std::vector<Observer> copied;
        copied.reserve(state.observers.size());
        for (const auto& [token, observer] : state.observers) copied.push_back(observer);
        return copied;
    });
    for (const auto& observer : observers) observer();
}

std::string NetworkLedger::exportText() {
    const auto entries = snapshot();
    std::string text;
    for (const auto& entry : entries) {
        if (!text.empty()) text += '\n';
        // The clock counts in UTC, so the literal Z is right. Without floor, the seconds field
        // would also print a fraction.
        text += fmt::format("{:%Y-%m-%dT%H:%M:%S}Z\t{}\t{} {}\t{}\t{} B\t{}",
                            std::chrono::floor<std::chrono::seconds>(entry.started), entry.module,
                            entry.method, entry.host, rawValue(entry.outcome), entry.bytes,
                            entry.reason);
    }
    return text;
}

}  // namespace OmbryLibrary
