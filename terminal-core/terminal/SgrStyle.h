#pragma once

// The style an SGR sequence makes of the cursor's current style.

#include "page/Style.h"
#include "parser/CsiSequence.h"
#include "parser/SgrAttribute.h"

namespace zaririrovi {

// Applies every attribute of the parameters, in order, to `style`; unknown and malformed
// attributes change nothing. The result is that of applying each attribute SgrParser yields.
Style applySgrAttributes(Style style, const CsiParameters& parameters) noexcept;

// Applies one attribute.
void applySgrAttribute(Style& style, const SgrAttribute& attribute) noexcept;

}  // namespace zaririrovi
