#pragma once

#include <cstdint>

#include "osc/OscCommandParser.h"
#include "parser/Parser.h"
#include "unicode/Utf8Decoder.h"

namespace zaririrovi {

// Steps a parser over bytes without carrying anything out, to tell which bytes of an unfinished
// sequence matter: the canonical form of pending bytes is built with it.
class SequenceScanner final {
public:
    enum class Step : uint8_t {
        nothing = 0,     // the byte committed nothing
        committed = 1,   // it committed something
        unchanged = 254  // it committed something and left parser and decoder states as they were
    };

    SequenceScanner() : parser_(nullptr) {}
    SequenceScanner(const SequenceScanner&) = delete;
    SequenceScanner& operator=(const SequenceScanner&) = delete;

    Step next(uint8_t byte);

    // The letter of an 8-bit introducer (0x90 'P', 0x98 'X', 0x9B '[', 0x9D ']', 0x9E '^',
    // 0x9F '_') that the last byte was and that entered its state; 0 otherwise.
    char introducer() const noexcept { return introducer_; }

    const Parser& parser() const noexcept { return parser_; }
    const Utf8Decoder& decoder() const noexcept { return utf8_; }

private:
    Step groundStep(uint8_t byte);
    Step sequenceStep(uint8_t byte);
    bool decoderEquals(const Utf8Decoder& before) const noexcept {
        return before.state == utf8_.state && before.codepoint == utf8_.codepoint;
    }

    Parser parser_;
    OscCommandParser commands_;
    Utf8Decoder utf8_;
    char introducer_ = 0;
};

}  // namespace zaririrovi
