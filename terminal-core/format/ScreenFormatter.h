// One screen as formatter output: its content over a range of its page list, one PageFormatter
// call per page node with the trailing state handed from call to call, and (VT only) the screen
// extras that rebuild the cursor: position and pending wrap, pen style, open hyperlink,
// protection, kitty keyboard flags and character sets.
//
// The screen is only read: a compressed page is formatted from a private copy, so formatting
// never leaves scrollback uncompressed.
#pragma once

#include <cstdint>
#include <optional>

#include "base/CoreError.h"
#include "format/FormatSink.h"
#include "format/PageFormatter.h"
#include "page-list/Selection.h"

namespace zaririrovi {

class Screen;

// Screen extra bits.
enum ScreenExtra : uint8_t {
    screenExtraCursor = 1 << 0,
    screenExtraStyle = 1 << 1,
    screenExtraHyperlink = 1 << 2,
    screenExtraProtection = 1 << 3,
    screenExtraKittyKeyboard = 1 << 4,
    screenExtraCharsets = 1 << 5,
};

struct ScreenFormatterOptions {
    Screen* screen = nullptr;
    PageOptionsHead head;
    bool content = false;                 // write the content at all
    std::optional<Selection> selection;   // with content: absent means the whole screen
    uint16_t originX = 0;                 // subtracted from the cursor position
    uint16_t originY = 0;
    std::optional<uint16_t> rightLimit;   // where pending wrap is recognised; absent: last column
    uint8_t extras = 0;                   // ScreenExtra bits
};

class ScreenFormatter final {
  public:
    // WriteFailed when the sink refuses a write; OutOfMemory when a compressed page cannot be
    // read back.
    [[nodiscard]] static Status format(const ScreenFormatterOptions& options,
                                       FormatSink& sink) noexcept;
};

}  // namespace zaririrovi
