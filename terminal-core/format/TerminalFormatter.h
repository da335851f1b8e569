// One terminal as formatter output: the content of its active screen (ScreenFormatter) and,
// around it, the terminal-wide state the extras ask for: the palette (VT: OSC 4; HTML: CSS
// variables for the palette references of the content), and in VT the modes that differ from
// their defaults, tab stops, margins, modifyOtherKeys, the working directory and the screen
// extras. A terminal replaying the VT output ends with the same state. The terminal is only
// read.
#pragma once

#include <cstdint>
#include <optional>

#include "base/CoreError.h"
#include "format/FormatSink.h"
#include "format/PageFormatter.h"
#include "page-list/Selection.h"

namespace zaririrovi {

class Terminal;

// Bits of the extras set; bits 6-11, shifted down by 6, are the screen extras (ScreenExtra).
enum FormatterExtra : uint16_t {
    formatterExtraPalette = 1 << 0,
    formatterExtraModes = 1 << 1,
    formatterExtraScrollingRegion = 1 << 2,
    formatterExtraTabstops = 1 << 3,
    formatterExtraPwd = 1 << 4,
    formatterExtraKeyboard = 1 << 5,
    formatterExtraCursor = 1 << 6,
    formatterExtraStyle = 1 << 7,
    formatterExtraHyperlink = 1 << 8,
    formatterExtraProtection = 1 << 9,
    formatterExtraKittyKeyboard = 1 << 10,
    formatterExtraCharsets = 1 << 11,
};
inline constexpr uint16_t formatterExtrasMask = 0xFFF;
inline constexpr uint16_t formatterExtrasDefault =
    formatterExtraPalette | formatterExtraStyle | formatterExtraHyperlink;

struct TerminalFormatterOptions {
    Terminal* terminal = nullptr;
    PageOptionsHead head;
    std::optional<Selection> selection;  // absent: the whole active screen with its scrollback
    uint16_t extras = formatterExtrasDefault;
};

class TerminalFormatter final {
  public:
    // WriteFailed at the first write the sink refuses (what was written stays written);
    // OutOfMemory when a compressed page cannot be read back.
    [[nodiscard]] static Status format(const TerminalFormatterOptions& options,
                                       FormatSink& sink) noexcept;
};

}  // namespace zaririrovi
