#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/ReplyBuffer.h"
#include "page/Style.h"

namespace zaririrovi {

// The settings a DECRQSS request may ask for, as the terminal holds them when the request ends.
struct DecrqssSettings {
    // Cursor shape codes, as the cursor keeps them.
    static constexpr uint8_t shapeBar = 0;
    static constexpr uint8_t shapeBlock = 1;
    static constexpr uint8_t shapeUnderline = 2;
    static constexpr uint8_t shapeHostSelected = 3;

    Style cursorStyle;  // of the active screen's cursor
    // The scrolling region and the left/right margins: 0-based, inclusive.
    uint16_t topMargin = 0;
    uint16_t bottomMargin = 0;
    uint16_t leftMargin = 0;
    uint16_t rightMargin = 0;
    bool leftRightMarginMode = false;  // DEC mode 69
    bool cursorBlinking = false;       // DEC mode 12
    uint8_t cursorShape = shapeBlock;
};

// The whole DECRQSS answer for the request bytes (at most two): ESC "P1$r" body ESC "\" for a
// setting it knows, ESC "P0$r" ESC "\" for any other request.
void formatDecrqssReply(ReplyBuilder& out, std::string_view request,
                        const DecrqssSettings& settings) noexcept;

// The SGR form of a style as DECRQSS reports it: "0", the set attributes and colours, "m"
// (the underline colour is not reported).
void appendSgrReport(ReplyBuilder& out, const Style& style) noexcept;

}  // namespace zaririrovi
