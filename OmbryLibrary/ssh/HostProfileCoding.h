// The JSON form of host profiles, environments and forwards, and the decoding table of saved
// profiles: a missing or null key takes its default; a wrong-typed "destination" or scalar
// fails the profile; a bad "environment", "transport" or "persistence" falls back to its
// default; one bad forward empties the "forwards" list. A failing profile fails its list.
#pragma once

#include "OmbryLibrary/ssh/HostProfile.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <vector>

namespace OmbryLibrary {

nlohmann::json encodeHostProfile(const HostProfile& profile);
std::optional<HostProfile> decodeHostProfile(const nlohmann::json& object);
// Nothing when the value is not an array or any element fails to decode.
std::optional<std::vector<HostProfile>> decodeHostProfiles(const nlohmann::json& array);

nlohmann::json encodeHostEnvironment(const HostEnvironment& environment);
std::optional<HostEnvironment> decodeHostEnvironment(const nlohmann::json& object);

nlohmann::json encodePortForward(const PortForward& forward);
std::optional<PortForward> decodePortForward(const nlohmann::json& object);

// A JSON number holding a whole value that fits a signed 64-bit integer.
std::optional<std::int64_t> wholeNumber(const nlohmann::json& value);

}  // namespace OmbryLibrary
