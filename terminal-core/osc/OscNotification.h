// Desktop notifications: OSC 777 "notify;title;body" and OSC 99, the kitty notification
// protocol (validated only). Title and body are data for the host and are never interpreted.
#pragma once

#include <optional>

#include "base/CoreLog.h"
#include "osc/OscCollected.h"
#include "osc/OscCommand.h"

namespace zaririrovi {

inline constexpr std::size_t kKittyNotificationMaxPayload = 2048;
inline constexpr std::size_t kKittyNotificationMaxBase64Payload = 4096;

std::optional<osc::ShowDesktopNotification> parseRxvtExtension(OscPayload& payload);

std::optional<osc::KittyNotification> parseKittyNotification(std::string_view payload,
                                                             bool terminatedByBel);

}  // namespace zaririrovi
