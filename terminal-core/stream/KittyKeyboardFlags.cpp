/*
 * Works on the ring of keyboard flags stored in a Screen, where the index marks the current entry
 * and moves modulo 8. Reads mask both the index and the flags, so a stored value outside the range
 * cannot reach past the ring or into the reply.
 */
#include "stream/KittyKeyboardFlags.h"

#include "base/ReplyBuffer.h"

namespace zaririrovi {

namespace {

constexpr uint8_t flagMask = 31;
constexpr uint8_t ringMask = 7;

}  // namespace

uint8_t currentKittyKeyboardFlags(const Screen& screen) noexcept {
    return screen.kittyKeyboardStack[screen.kittyKeyboardIndex & ringMask] & flagMask;
}

void setKittyKeyboard(Screen& screen, uint8_t flags, CsiCommand::KittyKeyboardSetMode mode) noexcept {
    uint8_t& entry = screen.kittyKeyboardStack[screen.kittyKeyboardIndex & ringMask];
    switch (mode) {
        case CsiCommand::KittyKeyboardSetMode::replace:
            entry = flags;
            break;
        case CsiCommand::KittyKeyboardSetMode::add:
            entry = static_cast<uint8_t>(flags | (entry & flagMask));
            break;
        case CsiCommand::KittyKeyboardSetMode::remove:
            // The XOR inverts the five flag bits: removing 5 from 7 gives 7 & (31 ^ 5) = 7 & 26 =
            // 2.
            entry = static_cast<uint8_t>(entry & (flagMask ^ flags));
            break;
    }
}

void pushKittyKeyboard(Screen& screen, uint8_t flags) noexcept {
    screen.kittyKeyboardIndex = static_cast<uint8_t>((screen.kittyKeyboardIndex + 1) & ringMask);
    screen.kittyKeyboardStack[screen.kittyKeyboardIndex] = flags;
}

void popKittyKeyboard(Screen& screen, uint16_t n) noexcept {
    if (n == 0) {
        return;
    }
    if (n >= screen.kittyKeyboardStack.size()) {
        screen.kittyKeyboardStack = {};
        screen.kittyKeyboardIndex = 0;
        return;
    }
    const unsigned index = screen.kittyKeyboardIndex & ringMask;
    for (unsigned k = 0; k < n; ++k) {
        // Popped entries are zeroed, so wrapping back onto one reads no flags. From index 1,
        // popping 3 clears entries 1, 0 and 7 and leaves index 6; the unsigned subtraction wraps
        // and the mask brings it into range.
        screen.kittyKeyboardStack[(index - k) & ringMask] = 0;
    }
    screen.kittyKeyboardIndex = static_cast<uint8_t>((index - n) & ringMask);
}

void replyKittyKeyboardFlags(const Screen& screen, const ReplySink& reply) noexcept {
    // The longest reply, with flags 31, takes 6 bytes, so the buffer cannot overflow.
    ReplyBuffer<32> out;
    out.append("\x1b[?");
    out.appendDecimal(currentKittyKeyboardFlags(screen));
    out.append('u');
    reply(out.view());
}

}  // namespace zaririrovi
