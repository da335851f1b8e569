// OSC 72: head [';' tail]. Their meaning is the handler's.
#pragma once

#include "osc/OscCommand.h"

namespace zaririrovi {

osc::DragAndDrop parseDragAndDrop(std::string_view payload, bool terminatedByBel);

}  // namespace zaririrovi
