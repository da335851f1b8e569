#pragma once

#include "apc/KittyCommand.h"
#include "apc/KittyResponse.h"

namespace zaririrovi {

class Terminal;

// The display action: one placement of a stored image on the active screen, anchored at the
// cursor (which then moves past it), virtual (drawn through placeholder cells) or relative to
// a parent placement. Parent chains are at most maxChainLength placements long and never
// cycle back to the new placement.
namespace KittyPlacements {

inline constexpr int maxChainLength = 8;

KittyResponse display(Terminal& terminal, const Display& request) noexcept;

}  // namespace KittyPlacements

}  // namespace zaririrovi
