#pragma once

// The kitty keyboard protocol flags of a screen: a ring of eight entries (only the low five
// bits are ever set) and the index of the current one.

#include <cstdint>

#include "base/ReplySink.h"
#include "parser/CsiCommand.h"
#include "screen/Screen.h"

namespace zaririrovi {

uint8_t currentKittyKeyboardFlags(const Screen& screen) noexcept;
// CSI = flags ; mode u, flags below 32: replace, add to or remove from the current entry.
void setKittyKeyboard(Screen& screen, uint8_t flags, CsiCommand::KittyKeyboardSetMode mode) noexcept;
// CSI > flags u: a new current entry; the ninth push overwrites the oldest.
void pushKittyKeyboard(Screen& screen, uint8_t flags) noexcept;
// CSI < n u: pops n entries (0 none; 8 or more empties the ring). Popping more than was
// pushed is not detected: the index wraps.
void popKittyKeyboard(Screen& screen, uint16_t n) noexcept;
// CSI ? u: ESC [ ? flags u.
void replyKittyKeyboardFlags(const Screen& screen, const ReplySink& reply) noexcept;

}  // namespace zaririrovi
