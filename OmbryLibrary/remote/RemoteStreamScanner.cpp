// The byte state machine and the DCS passthrough.
#include "OmbryLibrary/remote/RemoteStreamScanner.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
            at += skipInertGround(bytes.subspan(at));
            if (at == bytes.size()) break;
        } else if (state_ == State::osc && utf8Continuation_ == 0) {
            at += appendPrintableOscBody(bytes.subspan(at));
            if (at == bytes.size()) break;
        }
        consume(bytes[at++], events);
    }
    return events;
}

namespace {

// How many continuation bytes the UTF-8 scalar at the end of `bytes` still lacks, by the
// scanner's own rule: a lead byte C2..F4 opens one, bytes 80..BF continue it, any other byte
// closes it.
std::size_t openContinuation(std::span<const std::uint8_t> bytes) {
    for (std::size_t back = 1; back <= 3 && back <= bytes.size(); ++back) {
        const std::uint8_t byte = bytes[bytes.size() - back];
        if (byte >= 0x80 && byte <= 0xBF) continue;
        if (byte < 0xC2 || byte > 0xF4) return 0;
        const std::size_t needed = byte < 0xE0 ? 1 : byte < 0xF0 ? 2 : 3;
        return needed > back - 1 ? needed - (back - 1) : 0;
    }
    return 0;
}

// The offset, from `from`, of the first byte that may start an OSC or a DCS from the ground
// state: a ']' or 'P' right after an ESC, or an 8-bit introducer; the size when there is none.
// Text and colour or cursor sequences hold none of them, so they go by sixteen bytes at a time.
std::size_t nextIntroducerCandidate(std::span<const std::uint8_t> bytes, std::size_t from) {
    std::size_t at = from;
#if defined(__SSE2__)
    const __m128i escapes = _mm_set1_epi8(static_cast<char>(esc));
    const __m128i oscFinals = _mm_set1_epi8(']');
    const __m128i dcsFinals = _mm_set1_epi8('P');
    const __m128i oscs = _mm_set1_epi8(static_cast<char>(osc8));
    const __m128i dcss = _mm_set1_epi8(static_cast<char>(dcs8));
    // Whether the byte before the block is an ESC, as bit 0 of the next block's ESC mask.
    unsigned escapeCarry = at > 0 && bytes[at - 1] == esc ? 1 : 0;
    while (at + 16 <= bytes.size()) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data() + at));
        const __m128i escapeBytes = _mm_cmpeq_epi8(block, escapes);
        const __m128i introducerBytes =
            _mm_or_si128(_mm_cmpeq_epi8(block, oscs), _mm_cmpeq_epi8(block, dcss));
        // Plain text: one test for the block, as many blocks hold neither ESC nor introducer.
        if (_mm_movemask_epi8(_mm_or_si128(escapeBytes, introducerBytes)) == 0 &&
            escapeCarry == 0) {
            at += 16;
            continue;
        }
        const auto escapeMask = static_cast<unsigned>(_mm_movemask_epi8(escapeBytes));
        const auto finalMask = static_cast<unsigned>(_mm_movemask_epi8(
            _mm_or_si128(_mm_cmpeq_epi8(block, oscFinals), _mm_cmpeq_epi8(block, dcsFinals))));
        const auto introducerMask = static_cast<unsigned>(_mm_movemask_epi8(introducerBytes));
        const unsigned afterEscape = (escapeMask << 1) | escapeCarry;
        if (const unsigned found = (finalMask & afterEscape) | introducerMask; found != 0)
            return at + static_cast<std::size_t>(__builtin_ctz(found));
        escapeCarry = escapeMask >> 15;
        at += 16;
    }
#endif
    for (; at < bytes.size(); ++at) {
        const std::uint8_t byte = bytes[at];
        if (byte == osc8 || byte == dcs8) return at;
        if ((byte == ']' || byte == 'P') && at > 0 && bytes[at - 1] == esc) return at;
    }
    return at;
}

// How many continuation bytes the text ending at `end` leaves open, where every byte before `end`
// is in the ground state and none is a sequence introducer: the text starts after the last ESC
// and the byte that ends its escape (the scalar rules start afresh there).
std::size_t openContinuationBefore(std::span<const std::uint8_t> bytes, std::size_t end) {
    std::size_t textStart = end > 4 ? end - 4 : 0;
    for (std::size_t at = textStart; at < end; ++at)
        if (bytes[at] == esc) textStart = at + 2;
    return textStart >= end ? 0 : openContinuation(bytes.subspan(textStart, end - textStart));
}

}  // namespace

std::size_t RemoteStreamScanner::skipInertGround(std::span<const std::uint8_t> bytes) {
    // In the ground state only ESC ] and ESC P (after any run of ESCs) and the 8-bit OSC and DCS
    // introducers (when no scalar continues with them and no ESC comes just before) start a
    // sequence. Any other ESC ends its escape with the next byte, back in the ground state with
    // no scalar open, so text and such escapes are skipped alike; the search stops at the ESC of
    // an introducer, at a trailing ESC (its escape is still open) and at an 8-bit introducer, and
    // carries on the scalar the skipped text may leave open.
    std::size_t at = 0;
    for (;;) {
        at = nextIntroducerCandidate(bytes, at);
        if (at == bytes.size()) {
            if (at > 0 && bytes[at - 1] == esc) {
                utf8Continuation_ = 0;
                return at - 1;
            }
            break;
        }
        const bool afterEscape = at > 0 && bytes[at - 1] == esc;
        if (bytes[at] != osc8 && bytes[at] != dcs8) {
            // ESC ] or ESC P: the scanner takes it from the ESC.
            utf8Continuation_ = 0;
            return at - 1;
        }
        if (!afterEscape) break;
        ++at;  // an 8-bit byte that only ends an escape
    }
    utf8Continuation_ = static_cast<int>(openContinuationBefore(bytes, at));
    return at;
}

std::size_t RemoteStreamScanner::appendPrintableOscBody(std::span<const std::uint8_t> bytes) {
    // Bytes 20..7F neither end an OSC nor start a scalar: the body takes them as they come.
    std::size_t count = 0;
    while (count < bytes.size() && bytes[count] >= 0x20 && bytes[count] < 0x80) ++count;
    const std::size_t room = oscBodyLimit - std::min(buffer_.size(), oscBodyLimit);
    buffer_.insert(buffer_.end(), bytes.begin(),
                   bytes.begin() + std::ptrdiff_t(std::min(count, room)));
    if (count > room) overflow_ = true;
    return count;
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
