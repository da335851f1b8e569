#pragma once

#include "apc/KittyCommand.h"

namespace zaririrovi {

class Terminal;

// The delete action on the active screen: placements chosen by the request's target, and with
// the upper-case target the images left without placements. Invalid coordinates are logged
// and delete nothing; a delete never fails and is never answered.
namespace KittyDelete {

void run(Terminal& terminal, const DeleteRequest& request) noexcept;

}  // namespace KittyDelete

}  // namespace zaririrovi
