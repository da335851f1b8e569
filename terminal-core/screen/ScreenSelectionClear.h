// Dropping a screen's selection: its ends untracked and the change marked for rendering.
#pragma once

#include <cstdint>

#include "screen/Screen.h"

namespace zaririrovi {

// The screen's render-dirty bit that says its selection changed.
inline constexpr uint8_t selectionChangedBit = 1;

void clearSelection(Screen& screen) noexcept;

}  // namespace zaririrovi
