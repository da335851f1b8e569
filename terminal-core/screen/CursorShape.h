#pragma once

#include <cstdint>

namespace zaririrovi {

// The shape the cursor is drawn with. The hollow block is chosen only by the host.
enum class CursorShape : uint8_t { bar = 0, block = 1, underline = 2, hollowBlock = 3 };

}  // namespace zaririrovi
