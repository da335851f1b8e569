// OSC 5522: metadata [';' payload], the kitty clipboard protocol. Carried out by its handler.
#pragma once

#include "osc/OscCommand.h"

namespace zaririrovi {

osc::KittyClipboardProtocol parseKittyClipboard(std::string_view payload, bool terminatedByBel);

}  // namespace zaririrovi
