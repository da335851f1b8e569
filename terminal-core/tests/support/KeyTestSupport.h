// Helpers shared by the key encoder tests.
#pragma once

#include <string>
#include <string_view>

#include "input/KeyEncoder.h"

namespace zaririrovi::test {

inline std::string encodeKey(const KeyEvent& event, const KeyEncoderOptions& options) {
    KeyEncoder encoder;
    encoder.options = options;
    KeyOutputSink counter(nullptr, 0);
    encoder.encode(event, counter);
    std::string bytes(counter.length(), '\0');
    KeyOutputSink sink(reinterpret_cast<uint8_t*>(bytes.data()), bytes.size());
    encoder.encode(event, sink);
    return bytes;
}

// Bytes in a readable form for failure messages: ESC and other controls by name or in hex.
inline std::string readable(std::string_view bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        if (!out.empty()) out += ' ';
        if (c == 0x1b) {
            out += "ESC";
        } else if (c < 0x20 || c >= 0x7f) {
            static constexpr char hex[] = "0123456789abcdef";
            out += "0x";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

inline KeyEvent keyEvent(Key key, uint16_t mods = 0, std::string_view text = {},
                         char32_t unshifted = 0) {
    KeyEvent event;
    event.key = key;
    event.mods = mods;
    event.text = text;
    event.unshiftedCodepoint = unshifted;
    return event;
}

// Short names for modifier sets in tables.
namespace M {
constexpr uint16_t S = KeyMods::Shift;
constexpr uint16_t C = KeyMods::Control;
constexpr uint16_t A = KeyMods::Alt;
constexpr uint16_t U = KeyMods::Super;
}  // namespace M

// The xterm modifier parameter, written out from its definition for the tests' own use.
inline unsigned modifierParameter(uint16_t mods) {
    return 1 + ((mods & M::S) ? 1 : 0) + ((mods & M::A) ? 2 : 0) + ((mods & M::C) ? 4 : 0) +
           ((mods & M::U) ? 8 : 0);
}

}  // namespace zaririrovi::test
