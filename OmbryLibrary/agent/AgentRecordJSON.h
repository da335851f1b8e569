// The member readers and writers the agent records share: optional strings (absent or JSON null
// read as absent, any other type fails), time stamps, and the cut of a message to its first
// user-perceived characters.
#pragma once

#include <chrono>
#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace OmbryLibrary::AgentRecordJSON {

using Json = nlohmann::json;
using TimeStamp = std::chrono::system_clock::time_point;

// The string member; nothing when missing or of another type.
std::optional<std::string> requiredString(const Json& object, std::string_view key);
// False when the member holds neither a string nor null; otherwise sets the field (absent for a
// missing or null member).
bool readOptionalString(const Json& object, std::string_view key,
                        std::optional<std::string>& field);
void writeOptionalString(Json& object, std::string_view key,
                         const std::optional<std::string>& field);

// A time stamp is written as whole nanoseconds since 1970 (a JSON integer), so it reads back to
// the same instant.
Json timeStampJSON(TimeStamp time);
std::optional<TimeStamp> requiredTimeStamp(const Json& object, std::string_view key);

// The text's first limit extended grapheme clusters.
std::string firstCharacters(std::string_view text, std::size_t limit);

}  // namespace OmbryLibrary::AgentRecordJSON
