// OSC 52: [clipboard letter] ';' base64 data. Decoding the data is the handler's.
#pragma once

#include <optional>

#include "osc/OscCollected.h"
#include "osc/OscCommand.h"

namespace zaririrovi {

std::optional<osc::ClipboardContents> parseClipboard(OscPayload& payload, bool terminatedByBel);

}  // namespace zaririrovi
