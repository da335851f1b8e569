// ShellBufferStream::filter: one chunk walked byte by byte through the stream's modes, with a
// fast path over runs of printable ASCII.
#include <cstring>

#include "TermShell/buffer/ShellBufferReport.h"
#include "TermShell/buffer/ShellBufferStream.h"

namespace TermShell {

namespace {

constexpr std::uint8_t ESC = 0x1B;
constexpr std::uint8_t BEL = 0x07;
constexpr std::uint8_t CAN = 0x18;
constexpr std::uint8_t SUB = 0x1A;
constexpr std::uint8_t ST8 = 0x9C;   // 8-bit string terminator
constexpr std::uint8_t OSC8 = 0x9D;  // 8-bit operating system command
// Indexed by the number of bytes already held in prefix mode. Only this ESC form starts a report;
// the same digits after an 8-bit OSC8 are ordinary string content.
constexpr std::uint8_t introducer[] = {ESC, ']', '7', '5', '0', '2', ';'};

bool isPrintable(std::uint8_t byte) {
    return byte >= 0x20 && byte <= 0x7F;
}

// Length of the run of bytes in 0x20-0x7F from `from`, eight bytes at a time while it lasts.
std::size_t printableRun(std::span<const std::uint8_t> chunk, std::size_t from) {
    constexpr std::uint64_t spaces = 0x2020202020202020ULL;
    constexpr std::uint64_t highBits = 0x8080808080808080ULL;
    std::size_t i = from;
    while (chunk.size() - i >= 8) {
        std::uint64_t word;
        // Copied instead of read through a cast pointer, because i may fall on any alignment.
        std::memcpy(&word, chunk.data() + i, 8);
        // A byte below 0x20 or above 0x7F sets its high bit here (a borrow may also flag a
        // good byte, which only ends the word scan early).
        if (((word - spaces) | word) & highBits) break;
        i += 8;
    }
    while (i < chunk.size() && isPrintable(chunk[i])) ++i;
    return i - from;
}

}  // namespace

// One pass over one chunk. Bytes that pass stay in place; a consumed byte first copies the
// bytes passed since the last consumed one into the output, which is created at that moment.
class ShellBufferStream::Walk {
  public:
    // Lives for one filter call under the stream's lock, holding references to the state and a
    // view of the chunk. What must survive to the next chunk belongs in State.
    Walk(State& state, const std::string& id, std::span<const std::uint8_t> chunk)
        : state_(state), id_(id), chunk_(chunk) {}

    std::optional<Bytes> run() {
        std::size_t i = 0;
        while (i < chunk_.size()) {
            // An open UTF-8 sequence rules out the fast path, because step must see the ASCII byte
            // that breaks it. For E2 'a' 9C, skipping the 'a' would leave two bytes expected, and
            // 9C would pass for a continuation byte instead of a terminator.
            if (state_.utf8Remaining == 0 && hasFastPath(state_.mode)) {
                const std::size_t run = printableRun(chunk_, i);
                if (run > 0) {
                    // Report text moves into the frame and out of the output; in the other fast
                    // modes the run simply stays in place.
                    if (state_.mode == Mode::report) appendRun(i, run);
                    i += run;
                    continue;
                }
            }
            step(i);
            ++i;
        }
        // Adds the bytes passed since the last consumed one. If nothing was consumed, out_ is
        // still unset and the caller keeps its own chunk uncopied; if everything was, the result
        // is an empty vector.
        if (out_) out_->insert(out_->end(), chunk_.begin() + passStart_, chunk_.end());
        return std::move(out_);
    }

  private:
    // In these modes no byte of 0x20-0x7F changes the mode. The escape modes are left out because
    // a backslash or bracket matters there.
    static bool hasFastPath(Mode mode) {
        return mode == Mode::ground || mode == Mode::report || mode == Mode::osc ||
               mode == Mode::string;
    }

    // UTF-8 tracking: true when the byte is an 8-bit C1 control rather than part of a character.
    bool trackC1(std::uint8_t byte) {
        // Continuation bytes share values with C1 controls. In E2 80 9C, a left double quotation
        // mark, the count goes 2, 1, 0 and the 9C is not taken for ST8, so a quotation mark in a
        // title does not end the string.
        if (state_.utf8Remaining > 0 && byte >= 0x80 && byte <= 0xBF) {
            --state_.utf8Remaining;
            return false;
        }
        const bool sequenceOpen = state_.utf8Remaining > 0;
        // A lead byte sets how many continuation bytes may follow, even when it interrupts an
        // unfinished character. C0, C1 and F5-FF cannot start valid UTF-8 and leave the count at
        // 0.
        state_.utf8Remaining = byte >= 0xC2 && byte <= 0xDF   ? 1
                               : byte >= 0xE0 && byte <= 0xEF ? 2
                               : byte >= 0xF0 && byte <= 0xF4 ? 3
                                                              : 0;
        return !sequenceOpen && byte >= 0x80 && byte <= 0x9F;
    }

    void consume(std::size_t index) { consumeRun(index, 1); }

    // Indexes must come in ascending order. For "ab" followed by ESC, consuming index 2 copies
    // "ab" and moves passStart_ to 3; consuming index 3 next copies nothing.
    void consumeRun(std::size_t index, std::size_t count) {
        if (!out_) out_.emplace();
        out_->insert(out_->end(), chunk_.begin() + passStart_, chunk_.begin() + index);
        passStart_ = index + count;
    }

    // The held bytes turned out not to start a report. The caller must have consumed this byte
    // first: that creates out_ and puts earlier passed bytes ahead of the held ones, which may
    // come from a previous chunk.
    void release(std::uint8_t byte) {
        out_->insert(out_->end(), state_.pending.begin(), state_.pending.end());
        out_->push_back(byte);
        state_.pending.clear();
    }

    void hold(std::uint8_t byte) {
        state_.pending.push_back(byte);
        // Taken at the ESC, not at the end of the introducer, so input noted anywhere between a
        // report's first byte and its terminator makes complete discard it.
        state_.frameGeneration = state_.inputGeneration;
    }

    void appendToFrame(std::uint8_t byte) {
        if (state_.frame.size() < maximumFrameBytes) {
            state_.frame.push_back(byte);
        } else {
            state_.overflowed = true;
        }
    }

    void appendRun(std::size_t index, std::size_t count) {
        consumeRun(index, count);
        // Space left in the frame: with 10 bytes free, a run of 25 stores 10 and sets overflowed,
        // and all 25 are still removed from the output.
        const std::size_t room =
            maximumFrameBytes - std::min(maximumFrameBytes, state_.frame.size());
        const std::size_t taken = std::min(room, count);
        state_.frame.insert(state_.frame.end(), chunk_.begin() + index,
                            chunk_.begin() + index + taken);
        if (taken < count) state_.overflowed = true;
    }

    void step(std::size_t index) {
        const std::uint8_t byte = chunk_[index];
        // Runs for each stepped byte, even in modes that ignore c1, so that the UTF-8 count stays
        // in step with the stream.
        const bool c1 = trackC1(byte);
        Mode& mode = state_.mode;
        switch (mode) {
            case Mode::ground:
                if (byte == ESC) {
                    consume(index);
                    hold(ESC);
                    mode = Mode::escape;
                } else if (c1 && byte == OSC8) {
                    mode = Mode::osc;
                } else if (c1 && (byte == 0x90 || byte == 0x98 || byte == 0x9E || byte == 0x9F)) {
                    // The 8-bit forms of ESC P, ESC X, ESC ^ and ESC _.
                    mode = Mode::string;
                }
                break;
            case Mode::escape:
                consume(index);
                if (byte == ']') {
                    state_.pending.push_back(byte);
                    mode = Mode::prefix;
                } else if (byte == ESC) {
                    // The first ESC is passed on and the second becomes the possible start, so ESC
                    // ESC ]7502; still opens a report.
                    out_->push_back(ESC);
                    state_.pending.clear();
                    hold(ESC);
                } else {
                    release(byte);
                    mode = (byte == 'P' || byte == 'X' || byte == '^' || byte == '_')
                               ? Mode::string
                               : Mode::ground;
                }
                break;
            case Mode::prefix:
                consume(index);
                // With ESC ] held the size is 2, so the next byte is compared with '7'. The size
                // stays below 7 here, as a full match leaves this mode at once.
                if (byte == introducer[state_.pending.size()]) {
                    state_.pending.push_back(byte);
                    if (state_.pending.size() == sizeof introducer) {
                        state_.pending.clear();
                        state_.frame.clear();
                        state_.invalid = false;
                        state_.overflowed = false;
                        mode = Mode::report;
                    }
                } else {
                    // A mismatch gives everything back: for ESC ]7; the ';' differs from '5', and
                    // all four bytes reach the engine as an ordinary OSC. An ESC here may be the
                    // first half of that string's terminator.
                    release(byte);
                    mode = (byte == BEL || byte == CAN || byte == SUB) ? Mode::ground
                           : byte == ESC                               ? Mode::oscEscape
                                                                       : Mode::osc;
                }
                break;
            case Mode::report:
                consume(index);
                if (byte == BEL || (c1 && byte == ST8)) {
                    complete();
                } else if (byte == CAN || byte == SUB) {
                    // Spoils the report without ending it, unlike in the other strings: bytes are
                    // still consumed until a terminator, so the rest of the payload does not show
                    // up on the screen.
                    state_.invalid = true;
                } else if (byte == ESC) {
                    mode = Mode::reportEscape;
                } else {
                    appendToFrame(byte);
                }
                break;
            case Mode::reportEscape:
                consume(index);
                if (byte == BEL || (c1 && byte == ST8) || byte == '\\') {
                    complete();
                } else if (byte != ESC) {
                    state_.invalid = true;
                    if (byte != CAN && byte != SUB) appendToFrame(byte);
                    mode = Mode::report;
                }
                break;
            case Mode::osc:
            case Mode::oscEscape:
                // Nothing is consumed in these strings; they are followed just to find their end.
                if (byte == BEL || byte == CAN || byte == SUB || (c1 && byte == ST8) ||
                    (mode == Mode::oscEscape && byte == '\\')) {
                    mode = Mode::ground;
                } else {
                    mode = byte == ESC ? Mode::oscEscape : Mode::osc;
                }
                break;
            case Mode::string:
            case Mode::stringEscape:
                // BEL is absent because it does not end these strings. An ESC ]7502; that follows
                // one inside a DCS therefore remains string content.
                if (byte == CAN || byte == SUB || (c1 && byte == ST8) ||
                    (mode == Mode::stringEscape && byte == '\\')) {
                    mode = Mode::ground;
                } else {
                    mode = byte == ESC ? Mode::stringEscape : Mode::string;
                }
                break;
        }
    }

    // The terminator of a report arrived.
    void complete() {
        state_.mode = Mode::ground;
        // A report overtaken by input is skipped, but its frame and flags are still cleared below.
        if (state_.frameGeneration == state_.inputGeneration) judgeFrame();
        state_.frame.clear();
        state_.invalid = false;
        state_.overflowed = false;
    }

    void judgeFrame() {
        // Tested before invalid, so a report with both flags counts as oversized; its frame is cut
        // short and not worth parsing.
        if (state_.overflowed) {
            state_.observation = Observation{Unavailable::oversized};
            return;
        }
        if (state_.invalid) {
            state_.observation = Observation{Unavailable::invalidReport};
            return;
        }
        auto report = ShellBufferReport::read(state_.frame, id_, state_.prompt, state_.revision);
        using Verdict = ShellBufferReport::Verdict;
        switch (report.verdict) {
            case Verdict::dropped:
                // The current observation stands, since the report says nothing new about this
                // shell.
                return;
            case Verdict::invalid:
                state_.observation = Observation{Unavailable::invalidReport};
                return;
            case Verdict::inactive:
            case Verdict::unsupported:
            case Verdict::active:
                break;
        }
        // Inactive and unsupported reports advance the pair too. Invalid ones return earlier, so a
        // well-formed report may still use the same pair.
        state_.prompt = report.prompt;
        state_.revision = report.revision;
        if (report.verdict == Verdict::inactive) {
            state_.observation = Observation{Unavailable::inactive};
        } else if (report.verdict == Verdict::unsupported) {
            state_.observation = Observation{Unavailable::unsupported};
        } else {
            state_.observation = Observation{ShellBufferSnapshot{
                id_, std::move(report.text), report.continuationUTF8Count, report.cursorUTF8Offset,
                report.prompt, report.revision, state_.frameGeneration}};
        }
    }

    State& state_;
    const std::string& id_;
    std::span<const std::uint8_t> chunk_;
    // Index of the first byte neither copied to out_ nor consumed.
    std::size_t passStart_ = 0;
    std::optional<Bytes> out_;
};

std::optional<ShellBufferStream::Bytes> ShellBufferStream::filter(
    std::span<const std::uint8_t> chunk) {
    return state_.withLock([&](State& state) -> std::optional<Bytes> {
        // An empty vector swallows the chunk; nullopt would tell the caller to pass it on.
        if (state.ended) return Bytes{};
        return Walk(state, id_, chunk).run();
    });
}

}  // namespace TermShell
