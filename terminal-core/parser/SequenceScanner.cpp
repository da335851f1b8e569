/*
 * Classifies each byte by whether it commits something, running the real decoder and parser but
 * discarding the actions they produce. In ground, bytes go through the UTF-8 decoder alone, and an
 * ESC moves the parser into its escape state by hand; in the other states the parser steps the
 * byte itself. The answer depends on the bytes before it, so they must be fed in order.
 */
#include "parser/SequenceScanner.h"

namespace zaririrovi {
namespace {

constexpr uint8_t ESC = 0x1B;

// The state an 8-bit introducer enters and the letter of its 7-bit form.
struct Introducer {
    uint8_t byte;
    Parser::State state;
    char letter;
};
constexpr Introducer introducers[] = {
    {0x90, Parser::State::dcsEntry, 'P'},       {0x98, Parser::State::sosPmApcString, 'X'},
    {0x9B, Parser::State::csiEntry, '['},       {0x9D, Parser::State::oscString, ']'},
    {0x9E, Parser::State::sosPmApcString, '^'}, {0x9F, Parser::State::sosPmApcString, '_'},
};

}  // namespace

SequenceScanner::Step SequenceScanner::next(uint8_t byte) {
    introducer_ = 0;
    if (parser_.state == Parser::State::ground) return groundStep(byte);
    const Parser::State before = parser_.state;
    const Step step = sequenceStep(byte);
    // The state must have changed, because the same byte can be payload: 0x9B inside an OSC string
    // is no introducer, while in csiParam it enters csiEntry and gives '['.
    if (parser_.state != before) {
        for (const Introducer& introducer : introducers) {
            if (introducer.byte == byte && introducer.state == parser_.state) {
                introducer_ = introducer.letter;
            }
        }
    }
    return step;
}

SequenceScanner::Step SequenceScanner::groundStep(uint8_t byte) {
    // Read before the step, which alters it: a rejected byte is retried only if it broke off a
    // sequence already begun.
    const bool wasInSequence = utf8_.inSequence();
    uint8_t state = utf8_.step(byte);
    if (state == Utf8Decoder::accept) {
        const uint32_t cp = utf8_.codepoint;
        utf8_.reset();
        if (cp == ESC) {
            // The parser is not stepped in ground, so this repeats what its own transition on ESC
            // does: clear, then enter escape.
            parser_.clear();
            parser_.state = Parser::State::escape;
            return Step::nothing;
        }
        return Step::committed;
    }
    if (state != Utf8Decoder::reject) return Step::nothing;
    utf8_.reset();
    if (!wasInSequence) return Step::committed;  // a replacement character
    // The sequence broke off: U+FFFD, then the same byte from the start.
    const Utf8Decoder before = utf8_;
    state = utf8_.step(byte);
    if (state == Utf8Decoder::accept) {
        const uint32_t cp = utf8_.codepoint;
        utf8_.reset();
        if (cp == ESC) {
            parser_.clear();
            parser_.state = Parser::State::escape;
        }
        // Committed even for ESC, since the broken sequence before it already produced a
        // replacement character: E2 then 1B commits U+FFFD and enters escape.
        return Step::committed;
    }
    if (state == Utf8Decoder::reject) {
        utf8_.reset();
        return Step::committed;
    }
    return decoderEquals(before) ? Step::unchanged : Step::committed;
}

SequenceScanner::Step SequenceScanner::sequenceStep(uint8_t byte) {
    const Parser::State before = parser_.state;
    const Utf8Decoder decoderBefore = utf8_;
    const Parser::Step step = parser_.next(byte);
    bool significant = false;
    for (const Parser::Action& action : step.view()) {
        using Kind = Parser::Action::Kind;
        switch (action.kind) {
            case Kind::dcsHook:
            case Kind::dcsPut:
            case Kind::apcStart:
            // Openings and payload commit nothing yet; the actions that close them, dcsUnhook and
            // apcEnd, fall to the default and count.
            case Kind::apcPut: break;
            case Kind::oscDispatch:
                commands_.reset();
                // An OSC string counts only if the command parser gets a command from it.
                if (commands_.end(*action.osc, static_cast<uint8_t>(action.value)) != nullptr) {
                    significant = true;
                }
                break;
            default: significant = true; break;
        }
    }
    if (!significant) return Step::nothing;
    // A line feed inside csiParam is such a case: it is executed, while the state and the
    // parameters read so far stay as they were.
    return parser_.state == before && decoderEquals(decoderBefore) ? Step::unchanged
                                                                    : Step::committed;
}

}  // namespace zaririrovi
