// Turns key events into the bytes the program in the terminal expects, under the keyboard modes
// the program has chosen. Keeps no state between events.
#pragma once

#include <cstdint>

#include "input/KeyEvent.h"
#include "input/KeyOutputSink.h"

namespace zaririrovi {

// Which Option (Alt) keys act as Alt rather than composing characters.
enum class OptionAsAlt : uint32_t { never = 0, both = 1, leftOnly = 2, rightOnly = 3 };

namespace KittyKeyFlags {
constexpr uint8_t Disambiguate = 1;
constexpr uint8_t ReportEvents = 2;
constexpr uint8_t ReportAlternates = 4;
constexpr uint8_t ReportAll = 8;
constexpr uint8_t ReportText = 16;
constexpr uint8_t All = 31;
}  // namespace KittyKeyFlags

struct KeyEncoderOptions {
    OptionAsAlt optionAsAlt = OptionAsAlt::never;
    bool cursorKeyApplication = false;      // DEC private mode 1
    bool keypadApplication = false;         // DEC private mode 66
    bool backarrowSendsBackspace = false;   // DEC private mode 67
    bool keypadApplicationIgnored = false;  // DEC private mode 1035
    bool altSendsEscape = false;            // DEC private mode 1036
    bool modifyOtherKeys2 = false;          // modifyOtherKeys level 2
    uint8_t kittyFlags = 0;                 // kitty keyboard protocol flags, low 5 bits

    // Whether the Alt (Option) key held in mods acts as Alt under optionAsAlt.
    bool altActsAsAlt(uint16_t mods) const;
};

class KeyEncoder {
  public:
    KeyEncoderOptions options;

    // Writes the bytes for the event (possibly none) into the sink.
    void encode(const KeyEvent& event, KeyOutputSink& out) const;
};

}  // namespace zaririrovi
