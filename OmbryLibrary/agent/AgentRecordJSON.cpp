// Shared member readers of the agent records.
#include "OmbryLibrary/agent/AgentRecordJSON.h"

#include <limits>

#include "ai-core/base/UnicodeText.h"

namespace OmbryLibrary::AgentRecordJSON {
namespace {

// Returns a pointer into the object, valid only while the object lives and the member stays in
// place. A value that is not an object counts as having no members.
const Json* memberOf(const Json& object, std::string_view key) {
    if (!object.is_object()) return nullptr;
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

}  // namespace

std::optional<std::string> requiredString(const Json& object, std::string_view key) {
    const Json* member = memberOf(object, key);
    if (!member || !member->is_string()) return std::nullopt;
    return member->get<std::string>();
}

bool readOptionalString(const Json& object, std::string_view key,
                        std::optional<std::string>& field) {
    // Cleared first, so no earlier value survives a missing, null or wrongly typed member.
    field.reset();
    const Json* member = memberOf(object, key);
    if (!member || member->is_null()) return true;
    if (!member->is_string()) return false;
    field = member->get<std::string>();
    return true;
}

void writeOptionalString(Json& object, std::string_view key,
                         const std::optional<std::string>& field) {
    // An absent field writes no member at all rather than null; readOptionalString reads both as
    // absent.
    if (field) object[std::string(key)] = *field;
}

Json timeStampJSON(TimeStamp time) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch()).count();
}

std::optional<TimeStamp> requiredTimeStamp(const Json& object, std::string_view key) {
    const Json* member = memberOf(object, key);
    // Floating-point numbers are refused even when whole, so 5.0 is no time stamp.
    if (!member || !member->is_number_integer()) return std::nullopt;
    // An unsigned value above the signed maximum, such as 9223372036854775808, would turn negative
    // in the conversion below.
    if (member->is_number_unsigned() &&
        member->get<std::uint64_t>() > std::uint64_t(std::numeric_limits<std::int64_t>::max()))
        return std::nullopt;
    const auto since = std::chrono::nanoseconds(member->get<std::int64_t>());
    return TimeStamp(std::chrono::duration_cast<TimeStamp::duration>(since));
}

// The comparison takes the offsets to include both ends of the text, so n clusters give n + 1 of
// them. With limit 2, three clusters give 4 offsets, more than 3, and the cut falls at
// boundaries[2], where the third begins.
std::string firstCharacters(std::string_view text, std::size_t limit) {
    const auto boundaries = VarekAICore::graphemeBoundaries(text);
    if (boundaries.size() <= limit + 1) return std::string(text);
    return std::string(text.substr(0, boundaries[limit]));
}

}  // namespace OmbryLibrary::AgentRecordJSON
