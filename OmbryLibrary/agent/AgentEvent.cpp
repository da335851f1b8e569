// Agent events and their JSON form.
#include "OmbryLibrary/agent/AgentEvent.h"

#include <array>

namespace OmbryLibrary {
namespace {

using namespace AgentRecordJSON;

// The position of each name is the numeric value of its Source enumerator, so both must keep the
// same order: Source::terminal is 1 and picks "terminal". rawValue does no bounds check, so a new
// enumerator needs its name here too.
constexpr std::array<std::string_view, 3> sourceNames = {"hook", "terminal", "process"};

}  // namespace

std::string_view AgentEvent::rawValue(Source source) {
    return sourceNames[static_cast<std::size_t>(source)];
}

// Inverts rawValue by turning the matching position back into an enumerator. The match is exact,
// so "Hook" gives nothing.
std::optional<AgentEvent::Source> AgentEvent::sourceFromRawValue(std::string_view text) {
    for (std::size_t index = 0; index < sourceNames.size(); ++index)
        if (sourceNames[index] == text) return static_cast<Source>(index);
    return std::nullopt;
}

std::optional<AgentEvent> AgentEvent::read(const Json& object) {
    const auto pane = requiredString(object, "pane");
    const auto agent = requiredString(object, "agent");
    const auto state = requiredString(object, "state");
    const auto source = requiredString(object, "source");
    const auto time = requiredTimeStamp(object, "time");
    // All five must be present before the dereferences below.
    if (!pane || !agent || !state || !source || !time) return std::nullopt;
    AgentEvent event;
    event.pane = *pane;
    const auto kind = AgentKinds::fromRawValue(*agent);
    const auto reported = AgentStates::fromRawValue(*state);
    const auto from = sourceFromRawValue(*source);
    // An unknown kind rejects the whole event; it does not fall back to AgentKind::other, which is
    // read only from its own raw value.
    if (!kind || !reported || !from) return std::nullopt;
    event.agent = *kind;
    event.state = *reported;
    event.source = *from;
    event.time = *time;
    // A number in "tool", for example, fails the event. The message is kept at full length here
    // and is cut when AgentStatusBoard::apply merges it.
    if (!readOptionalString(object, "message", event.message) ||
        !readOptionalString(object, "sessionID", event.sessionID) ||
        !readOptionalString(object, "directory", event.directory) ||
        !readOptionalString(object, "tool", event.tool))
        return std::nullopt;
    return event;
}

Json AgentEvent::json() const {
    Json object = {{"pane", pane},
                   {"agent", AgentKinds::rawValue(agent)},
                   {"state", AgentStates::rawValue(state)},
                   {"source", rawValue(source)},
                   {"time", timeStampJSON(time)}};
    writeOptionalString(object, "message", message);
    writeOptionalString(object, "sessionID", sessionID);
    writeOptionalString(object, "directory", directory);
    writeOptionalString(object, "tool", tool);
    return object;
}

}  // namespace OmbryLibrary
