// The byte state machine and the DCS passthrough.
#include "OmbryLibrary/remote/RemoteStreamScanner.h"

#include <unistd.h>

#include <array>
#include <cstring>

#include "ai-core/base/UnicodeText.h"

namespace OmbryLibrary {

namespace {

constexpr std::uint8_t bel = 0x07;
constexpr std::uint8_t can = 0x18;
constexpr std::uint8_t sub = 0x1A;
constexpr std::uint8_t esc = 0x1B;
constexpr std::uint8_t backslash = 0x5C;
constexpr std::uint8_t dcs8 = 0x90;
constexpr std::uint8_t st8 = 0x9C;
constexpr std::uint8_t osc8 = 0x9D;
constexpr std::string_view tmuxPrefix = "tmux;";
constexpr std::size_t hostNameBufferSize = 256;

std::set<std::string> localHostsFor(std::string_view name) {
    std::set<std::string> hosts{"", "localhost"};
    std::string lower = VarekAICore::lowercased(name);
    if (lower.empty()) return hosts;
    hosts.insert(lower);
    std::size_t start = 0;
    while (start < lower.size() && lower[start] == '.') ++start;
    if (start < lower.size()) hosts.insert(lower.substr(start, lower.find('.', start) - start));
    return hosts;
}

}  // namespace

std::string localHostName() {
    std::array<char, hostNameBufferSize> name{};
    if (gethostname(name.data(), name.size()) != 0) return {};
    std::size_t length = 0;
    while (length < name.size() && name[length] != '\0') ++length;
    std::string text;
    VarekAICore::forEachScalar(std::string_view(name.data(), length),
                               [&](char32_t scalar) { VarekAICore::appendScalar(text, scalar); });
    return text;
}

RemoteStreamScanner::Event RemoteStreamScanner::Event::directory(std::optional<std::string> host,
                                                                 std::string path) {
    Event event;
    event.kind = Kind::directory;
    event.host = std::move(host);
    event.path = std::move(path);
    return event;
}

RemoteStreamScanner::Event RemoteStreamScanner::Event::notification(std::string title,
                                                                    std::string body,
                                                                    Source source) {
    Event event;
    event.kind = Kind::notification;
    event.title = std::move(title);
    event.body = std::move(body);
    event.source = source;
    return event;
}

RemoteStreamScanner::Event RemoteStreamScanner::Event::commandStarted() {
    return Event{};
}

bool operator==(const RemoteStreamScanner::Event& a, const RemoteStreamScanner::Event& b) {
    using Kind = RemoteStreamScanner::Event::Kind;
    if (a.kind != b.kind) return false;
    switch (a.kind) {
        case Kind::directory:
            return a.host == b.host && a.path == b.path;
        case Kind::notification:
            return a.title == b.title && a.body == b.body && a.source == b.source;
        case Kind::commandStarted:
            return true;
    }
    return false;
}

RemoteStreamScanner::RemoteStreamScanner(std::string_view localHostName)
    : localHosts_(localHostsFor(localHostName)) {}

RemoteStreamScanner::RemoteStreamScanner(std::set<std::string> localHosts, bool fromPassthrough,
                                         std::map<std::string, KittyEntry> kittyPending)
    : localHosts_(std::move(localHosts)),
      fromPassthrough_(fromPassthrough),
      kittyPending_(std::move(kittyPending)) {}

std::vector<RemoteStreamScanner::Event> RemoteStreamScanner::scan(
    std::span<const std::uint8_t> bytes) {
    std::vector<Event> events;
    std::size_t at = 0;
    while (at < bytes.size()) {
        // Most output is text between sequences: skip what cannot change the state.
        if (state_ == State::ground && utf8Continuation_ == 0) {
            at += inertGroundPrefix(bytes.subspan(at));
            if (at == bytes.size()) break;
        }
        consume(bytes[at++], events);
    }
    return events;
}

std::size_t RemoteStreamScanner::inertGroundPrefix(std::span<const std::uint8_t> bytes) {
    constexpr std::uint64_t highBits = 0x8080808080808080ull;
    constexpr std::uint64_t lowBits = 0x0101010101010101ull;
    const std::size_t size = bytes.size();
    std::size_t at = 0;
    while (at < size) {
        // Eight ASCII bytes without ESC at a time.
        while (at + 8 <= size) {
            std::uint64_t word;
            std::memcpy(&word, bytes.data() + at, 8);
            const std::uint64_t escapes = word ^ (lowBits * esc);
            if ((word & highBits) != 0 || ((escapes - lowBits) & ~escapes & highBits) != 0) break;
            at += 8;
        }
        if (at == size) break;
        const std::uint8_t byte = bytes[at];
        if (byte < 0x80) {
            if (byte == esc) return at;
            ++at;
            continue;
        }
        if (byte >= 0xC2 && byte <= 0xF4) {
            // A whole scalar (lead and its continuation bytes) changes nothing; a cut or broken
            // one goes through the byte-by-byte rules.
            const std::size_t continuation = byte < 0xE0 ? 1 : byte < 0xF0 ? 2 : 3;
            if (at + continuation >= size) return at;
            for (std::size_t i = 1; i <= continuation; ++i)
                if (bytes[at + i] < 0x80 || bytes[at + i] > 0xBF) return at;
            at += continuation + 1;
            continue;
        }
        if (byte == osc8 || byte == dcs8) return at;
        ++at;
    }
    return at;
}

std::vector<RemoteStreamScanner::Event> RemoteStreamScanner::scan(std::string_view bytes) {
    return scan(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                              bytes.size()));
}

void RemoteStreamScanner::consume(std::uint8_t byte, std::vector<Event>& events) {
    if (utf8Continuation_ > 0) {
        if (byte >= 0x80 && byte <= 0xBF) {
            --utf8Continuation_;
            if (state_ == State::osc)
                append(byte, oscBodyLimit);
            else if (state_ == State::dcs)
                append(byte, dcsBodyLimit);
            return;
        }
        utf8Continuation_ = 0;
    }
    if (byte >= 0xC2 && byte <= 0xF4 &&
        (state_ == State::ground || state_ == State::osc || state_ == State::dcs)) {
        utf8Continuation_ = byte < 0xE0 ? 1 : byte < 0xF0 ? 2 : 3;
    }
    dispatch(byte, events);
}

void RemoteStreamScanner::dispatch(std::uint8_t byte, std::vector<Event>& events) {
    switch (state_) {
        case State::ground:
            if (byte == osc8)
                startSequence(State::osc);
            else if (byte == dcs8)
                startSequence(State::dcs);
            else if (byte == esc)
                state_ = State::esc;
            return;
        case State::esc:
            if (byte == esc) return;
            if (byte == 'P')
                startSequence(State::dcs);
            else if (byte == ']')
                startSequence(State::osc);
            else
                state_ = State::ground;
            return;
        case State::osc:
            if (byte == bel || byte == st8)
                finishOsc(events);
            else if (byte == can || byte == sub)
                state_ = State::ground;
            else if (byte == esc)
                state_ = State::oscEsc;
            else
                append(byte, oscBodyLimit);
            return;
        case State::oscEsc:
            if (byte == backslash) {
                finishOsc(events);
            } else {
                state_ = State::esc;
                dispatch(byte, events);
            }
            return;
        case State::dcs:
            if (byte == can || byte == sub)
                state_ = State::ground;
            else if (byte == esc)
                state_ = State::dcsEsc;
            else if (byte == st8)
                finishDcs(events);
            else
                append(byte, dcsBodyLimit);
            return;
        case State::dcsEsc:
            if (byte == backslash) {
                finishDcs(events);
                return;
            }
            append(esc, dcsBodyLimit);
            state_ = State::dcs;
            if (byte != esc) {
                // The byte is handled again in dcs, as a lead byte there if it is one.
                if (byte >= 0xC2 && byte <= 0xF4)
                    utf8Continuation_ = byte < 0xE0 ? 1 : byte < 0xF0 ? 2 : 3;
                dispatch(byte, events);
            }
            return;
    }
}

void RemoteStreamScanner::startSequence(State state) {
    state_ = state;
    buffer_.clear();
    overflow_ = false;
}

void RemoteStreamScanner::append(std::uint8_t byte, std::size_t limit) {
    if (buffer_.size() >= limit) {
        overflow_ = true;
        return;
    }
    buffer_.push_back(byte);
}

void RemoteStreamScanner::finishOsc(std::vector<Event>& events) {
    state_ = State::ground;
    if (overflow_) return;
    handleOsc(std::string_view(reinterpret_cast<const char*>(buffer_.data()), buffer_.size()),
              events);
}

void RemoteStreamScanner::finishDcs(std::vector<Event>& events) {
    state_ = State::ground;
    if (overflow_ || fromPassthrough_) return;
    std::string_view body(reinterpret_cast<const char*>(buffer_.data()), buffer_.size());
    if (!body.starts_with(tmuxPrefix)) return;
    handlePassthrough(body.substr(tmuxPrefix.size()), events);
}

void RemoteStreamScanner::handlePassthrough(std::string_view inner, std::vector<Event>& events) {
    RemoteStreamScanner scanner(localHosts_, true, std::move(kittyPending_));
    std::vector<Event> innerEvents = scanner.scan(inner);
    kittyPending_ = std::move(scanner.kittyPending_);
    for (Event& event : innerEvents) {
        if (event.kind != Event::Kind::notification) continue;
        event.source = Source::passthrough;
        events.push_back(std::move(event));
    }
}

}  // namespace OmbryLibrary
