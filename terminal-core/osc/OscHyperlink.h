// OSC 8: params ';' URI, starting or ending a hyperlink.
#pragma once

#include <optional>
#include <variant>

#include "base/CoreLog.h"
#include "osc/OscCollected.h"
#include "osc/OscCommand.h"

namespace zaririrovi {

// `hyperlink_start` or `hyperlink_end`, or none when the OSC is invalid.
std::optional<std::variant<osc::HyperlinkStart, osc::HyperlinkEnd>> parseHyperlink(
    OscPayload& payload);

}  // namespace zaririrovi
