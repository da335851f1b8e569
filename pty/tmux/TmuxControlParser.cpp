/*
 * Turns tmux's control-mode bytes into events for a sink, however the bytes are cut into chunks.
 * feedInto runs the phases: with terminal framing an opener comes first and a terminator last,
 * with line framing the stream is lines alone. feedLines joins each line, and handleLine either
 * gathers it into the reply whose guard is open or treats it as output, exit or a notification.
 * Events hold views into the chunk or into reused buffers, so a sink must copy what it keeps. An
 * error is final, and finish tells a clean end from a cut one.
 */
#include "pty/tmux/TmuxControlParser.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "pty/tmux/TmuxNumber.h"

namespace TermPTY {
namespace {

using Case = TmuxControlParserFailureCase;
using Bytes = TmuxControlParser::Bytes;

constexpr std::uint8_t lineFeed = 0x0A;
constexpr std::uint8_t carriageReturn = 0x0D;
constexpr std::uint8_t space = 0x20;
constexpr std::uint8_t backslash = 0x5C;

std::string_view asText(Bytes bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// The bytes before the first space, and after it when there is one.
std::pair<Bytes, std::optional<Bytes>> splitAtSpace(Bytes bytes) {
    const auto found = std::find(bytes.begin(), bytes.end(), space);
    // No space gives nullopt, a trailing space an empty second part; handleOutsideResponse uses
    // this to tell empty output from a malformed line.
    if (found == bytes.end()) return {bytes, std::nullopt};
    const auto at = static_cast<std::size_t>(found - bytes.begin());
    return {bytes.first(at), bytes.subspan(at + 1)};
}

bool isNotificationName(std::string_view name) {
    if (name.empty() || name[0] < 'a' || name[0] > 'z') return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
    });
}

// Takes exactly three fields: "1700000000 12 1" gives number 12 with flags 1, while "12 1" fails
// for want of a third.
std::optional<TmuxControlParser::CommandGuard> parseGuard(std::optional<Bytes> tail) {
    if (!tail) return std::nullopt;
    Bytes pieces[3];
    Bytes rest = *tail;
    for (int index = 0; index < 3; ++index) {
        auto [piece, after] = splitAtSpace(rest);
        pieces[index] = piece;
        if (index < 2) {
            if (!after) return std::nullopt;
            rest = *after;
        } else if (after) {
            return std::nullopt;  // a fourth field, or a trailing space
        }
    }
    auto timestamp = TmuxNumber::parseSigned64(pieces[0]);
    auto number = TmuxNumber::parse<std::uint32_t>(pieces[1]);
    auto flags = TmuxNumber::parse<std::uint32_t>(pieces[2]);
    if (!timestamp || !number || !flags) return std::nullopt;
    return TmuxControlParser::CommandGuard{*timestamp, *number, *flags};
}

bool isOctal(std::uint8_t byte, std::uint8_t highest) { return byte >= '0' && byte <= highest; }

}  // namespace

const char* describe(TmuxControlParserFailureCase failureCase) {
    switch (failureCase) {
        case Case::invalidFraming: return "tmux control stream: invalid framing";
        case Case::invalidLine: return "tmux control stream: invalid line";
        case Case::invalidGuard: return "tmux control stream: invalid command guard";
        case Case::mismatchedGuard: return "tmux control stream: mismatched command guard";
        case Case::invalidOctal: return "tmux control stream: invalid octal escape";
        case Case::lineTooLarge: return "tmux control stream: line too large";
        case Case::responseTooLarge: return "tmux control stream: response too large";
        case Case::truncated: return "tmux control stream: truncated";
        case Case::trailingBytes: return "tmux control stream: bytes after the end";
    }
    return "tmux control stream: failure";
}

TmuxControlParser::TmuxControlParser(Framing framing, std::size_t maximumLineBytes,
                                     std::size_t maximumResponseBytes)
    : framing_(framing), maximumLineBytes_(maximumLineBytes),
      maximumResponseBytes_(maximumResponseBytes),
      phase_(framing == Framing::terminal ? Phase::opener : Phase::lines) {
    if (maximumLineBytes < 1 || maximumResponseBytes < 1) std::abort();
}

// Always throws, so callers may use a value right after checking it. The stored failure makes each
// later feedInto or finish throw the same one.
void TmuxControlParser::fail(TmuxControlParserFailureCase failureCase) {
    phase_ = Phase::failed;
    failure_ = failureCase;
    line_.clear();
    openGuard_.reset();
    body_.clear();
    exitReason_.reset();
    throw Failure(failureCase);
}

// An open reply counts as unfinished even when its last line is complete.
bool TmuxControlParser::isBetweenLines() const {
    return phase_ == Phase::lines && line_.empty() && !openGuard_;
}

void TmuxControlParser::feedInto(Bytes bytes, const EventSink& sink) {
    if (phase_ == Phase::failed) throw Failure(*failure_);
    std::size_t position = 0;
    while (position < bytes.size()) {
        const std::uint8_t byte = bytes[position];
        switch (phase_) {
            case Phase::opener:
                // matched_ lives across calls, so the opener may arrive split over several chunks.
                if (byte != opener[matched_]) fail(Case::invalidFraming);
                if (++matched_ == std::size(opener)) {
                    phase_ = Phase::lines;
                    matched_ = 0;
                }
                ++position;
                break;
            case Phase::terminator:
                if (byte != terminator[matched_]) fail(Case::invalidFraming);
                ++position;
                if (++matched_ == std::size(terminator)) {
                    phase_ = Phase::ended;
                    // The reason moves to a local that outlives the sink call, because Exit holds
                    // only a view of it.
                    auto reason = std::move(exitReason_);
                    exitReason_.reset();
                    Exit exit;
                    if (reason) exit.reason = Bytes(*reason);
                    sink(Event(exit));
                }
                break;
            case Phase::ended:
                fail(Case::trailingBytes);
            case Phase::failed:
                throw Failure(*failure_);
            case Phase::lines:
                // feedLines may stop early after an %exit line; the loop then gives the rest to
                // the new phase.
                position += feedLines(bytes.subspan(position), sink);
                break;
        }
    }
}

// Reads lines until the phase leaves `lines` or the bytes run out; answers how many it took.
std::size_t TmuxControlParser::feedLines(Bytes bytes, const EventSink& sink) {
    std::size_t position = 0;
    while (position < bytes.size() && phase_ == Phase::lines) {
        const auto* start = bytes.data() + position;
        const auto available = bytes.size() - position;
        const auto* end = static_cast<const std::uint8_t*>(std::memchr(start, lineFeed, available));
        const std::size_t length = end ? static_cast<std::size_t>(end - start) : available;
        // Checked before buffering, so an endless line cannot grow line_ past the limit: with a
        // limit of 10, 6 bytes held and 5 new ones fail though no line feed has come.
        if (line_.size() + length > maximumLineBytes_) fail(Case::lineTooLarge);
        if (!end) {
            line_.insert(line_.end(), start, start + length);
            return bytes.size();
        }
        position += length + 1;
        Bytes line(start, length);
        if (!line_.empty()) {
            // The line began in an earlier chunk: finish it in the buffer.
            line_.insert(line_.end(), start, start + length);
            line = Bytes(line_);
        }
        // Stripped after joining, so a carriage return that ended the previous chunk goes as well;
        // it still counted towards the limit.
        if (framing_ == Framing::terminal && !line.empty() && line.back() == carriageReturn) {
            line = line.first(line.size() - 1);
        }
        handleLine(line, sink);
        // Cleared only now because line may point into this buffer.
        line_.clear();
    }
    return position;
}

// Guard words are looked for even inside a reply, so a second %begin or an %end with other numbers
// is an error there; any other line, even one like %output, becomes body text.
void TmuxControlParser::handleLine(Bytes line, const EventSink& sink) {
    auto [head, tail] = splitAtSpace(line);
    std::string_view keyword;
    if (!head.empty() && head[0] == '%') keyword = asText(head.subspan(1));

    if (keyword == "begin") {
        if (openGuard_) fail(Case::invalidGuard);
        auto guard = parseGuard(tail);
        if (!guard) fail(Case::invalidGuard);
        openGuard_ = *guard;
        body_.clear();
        return;
    }
    if (keyword == "end" || keyword == "error") {
        auto guard = parseGuard(tail);
        if (!guard) fail(Case::invalidGuard);
        if (!openGuard_ || !(*openGuard_ == *guard)) fail(Case::mismatchedGuard);
        openGuard_.reset();
        Response response{*guard, keyword == "end", Bytes(body_)};
        sink(Event(response));
        body_.clear();
        return;
    }
    if (openGuard_) {
        appendBodyLine(line);
        return;
    }
    handleOutsideResponse(keyword, tail, sink);
}

void TmuxControlParser::appendBodyLine(Bytes line) {
    // The >= keeps room for the line feed added below: with a maximum of 10 and 4 bytes held, a
    // line of 5 fills it and one of 6 fails. body_ thus never passes the maximum and the
    // subtraction cannot wrap.
    if (line.size() >= maximumResponseBytes_ - body_.size()) fail(Case::responseTooLarge);
    body_.insert(body_.end(), line.begin(), line.end());
    body_.push_back(lineFeed);
}

void TmuxControlParser::handleOutsideResponse(std::string_view keyword, std::optional<Bytes> tail,
                                              const EventSink& sink) {
    if (keyword == "output" || keyword == "extended-output") {
        if (!tail) fail(Case::invalidLine);
        auto [paneToken, afterPane] = splitAtSpace(*tail);
        auto pane = TmuxNumber::parseObjectID(paneToken, '%');
        // "%output %3 " is valid empty output; without the last space it fails.
        if (!pane || !afterPane) fail(Case::invalidLine);
        if (keyword == "output") {
            deliverPaneOutput(*pane, std::nullopt, *afterPane, sink);
            return;
        }
        auto [ageToken, afterAge] = splitAtSpace(*afterPane);
        auto age = TmuxNumber::parse<std::uint64_t>(ageToken);
        if (!age || !afterAge) fail(Case::invalidLine);
        Bytes rest = *afterAge;
        // Skips fields up to a lone colon, which a space must follow: "%extended-output %1 250 :
        // hi" gives age 250 and data "hi".
        for (;;) {
            auto [token, after] = splitAtSpace(rest);
            if (token.empty() || !after) fail(Case::invalidLine);
            rest = *after;
            if (asText(token) == ":") break;
        }
        deliverPaneOutput(*pane, *age, rest, sink);
        return;
    }
    if (keyword == "exit") {
        std::optional<Bytes> reason = tail;
        if (framing_ == Framing::lines) {
            phase_ = Phase::ended;
            sink(Event(Exit{reason}));
            return;
        }
        phase_ = Phase::terminator;
        matched_ = 0;
        // Copied because the event waits for the terminator, by when the line's bytes may be gone.
        if (reason) exitReason_.emplace(reason->begin(), reason->end());
        return;
    }
    if (isNotificationName(keyword)) {
        // Any well-formed name is passed on, known or not; which ones matter is the sink's
        // decision.
        sink(Event(Notification{keyword, tail.value_or(Bytes())}));
        return;
    }
    // Blank lines and plain text outside a reply end here, since their keyword is empty.
    fail(Case::invalidLine);
}

void TmuxControlParser::deliverPaneOutput(std::uint32_t pane, std::optional<std::uint64_t> age,
                                          Bytes data, const EventSink& sink) {
    unescaped_.clear();
    std::size_t position = 0;
    while (position < data.size()) {
        // Runs of plain bytes are copied whole; only escapes and controls stop the scan.
        std::size_t run = position;
        while (run < data.size() && data[run] >= space && data[run] != backslash) ++run;
        unescaped_.insert(unescaped_.end(), data.begin() + static_cast<std::ptrdiff_t>(position),
                          data.begin() + static_cast<std::ptrdiff_t>(run));
        position = run;
        if (position == data.size()) break;
        // A run stops at a backslash or a control byte, and a raw control byte is not allowed.
        if (data[position] != backslash) fail(Case::invalidLine);
        // An escape is a backslash and three octal digits, the first at most 3, so the value fits
        // a byte: \033 is 0*64 + 3*8 + 3 = 27 and \377 is 255.
        if (data.size() - position < 4 || !isOctal(data[position + 1], '3') ||
            !isOctal(data[position + 2], '7') || !isOctal(data[position + 3], '7')) {
            fail(Case::invalidOctal);
        }
        unescaped_.push_back(static_cast<std::uint8_t>((data[position + 1] - '0') * 64 +
                                                       (data[position + 2] - '0') * 8 +
                                                       (data[position + 3] - '0')));
        position += 4;
    }
    sink(Event(PaneOutput{pane, age, Bytes(unescaped_)}));
}

// Call this when the input ends. Line framing may stop without %exit if no line or reply is open;
// terminal framing must have reached the end of its terminator, or the stream is truncated.
// Repeated calls after a clean end do nothing.
void TmuxControlParser::finish() {
    switch (phase_) {
        case Phase::failed:
            throw Failure(*failure_);
        case Phase::ended:
            return;
        case Phase::lines:
            if (framing_ == Framing::lines && line_.empty() && !openGuard_) {
                phase_ = Phase::ended;
                return;
            }
            break;
        case Phase::opener:
        case Phase::terminator:
            break;
    }
    fail(Case::truncated);
}

}  // namespace TermPTY
