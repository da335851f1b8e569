#pragma once

// The style an SGR sequence makes of the cursor's current style.

#include "CsiSequence.h"
#include "Style.h"

namespace zaririrovi {

// Applies every attribute of the parameters, in order, to `style`; unknown and malformed
// attributes change nothing.
Style applySgrAttributes(Style style, const CsiParameters& parameters) noexcept;

}  // namespace zaririrovi
