// Encoding and decoding of host profiles.
#include "OmbryLibrary/ssh/HostProfileCoding.h"

#include "OmbryLibrary/ssh/WholeSecondDate.h"

#include <array>
#include <cmath>
#include <limits>

namespace OmbryLibrary {
namespace {

using Json = nlohmann::json;

// A key's value, or nothing when it is missing or null.
const Json* present(const Json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end() || found->is_null()) return nullptr;
    // Points into the object, so it may be used only while that object lives unchanged.
    return &*found;
}

// Thrown inside decoding when a key fails its profile.
struct ProfileRejected {};

// The exception never leaves the file: decodeHostProfile catches it and gives nothing, so one
// value of the wrong type rejects its whole profile.
std::string requiredString(const Json& value) {
    if (!value.is_string()) throw ProfileRejected{};
    return value.get<std::string>();
}

// Missing and null both mean no value, but a value of another type, such as a number, rejects the
// profile.
std::optional<std::string> optionalString(const Json& object, const char* key) {
    const Json* value = present(object, key);
    if (!value) return std::nullopt;
    return requiredString(*value);
}

// A missing list is empty; a value that is no array, or a single element that is no string,
// rejects the profile instead of being dropped.
std::vector<std::string> stringList(const Json& object, const char* key) {
    const Json* value = present(object, key);
    if (!value) return {};
    if (!value->is_array()) throw ProfileRejected{};
    std::vector<std::string> out;
    for (const auto& element : *value) out.push_back(requiredString(element));
    return out;
}

// The fallback covers a missing or null key only. 0, 1 and "true" are not booleans and reject the
// profile.
bool boolean(const Json& object, const char* key, bool fallback) {
    const Json* value = present(object, key);
    if (!value) return fallback;
    if (!value->is_boolean()) throw ProfileRejected{};
    return value->get<bool>();
}

// A text of a small set; the fallback for anything else.
template <typename Enum, std::size_t N>
Enum oneOf(const Json& object, const char* key, const std::array<std::pair<const char*, Enum>, N>& names,
           Enum fallback) {
    // Lenient where the helpers above are strict: it never throws, so a profile naming an unknown
    // transport still loads, with ssh. The comparison is exact, so "MOSH" falls back too.
    const Json* value = present(object, key);
    if (!value || !value->is_string()) return fallback;
    for (const auto& [name, item] : names)
        if (*value == name) return item;
    return fallback;
}

// Read by oneOf when decoding and by nameOf when encoding, so the two directions cannot drift
// apart. A new enumerator needs an entry here, or it is saved under the first name.
constexpr std::array<std::pair<const char*, HostProfile::Transport>, 2> transportNames{
    {{"ssh", HostProfile::Transport::ssh}, {"mosh", HostProfile::Transport::mosh}}};
constexpr std::array<std::pair<const char*, HostProfile::Persistence>, 2> persistenceNames{
    {{"none", HostProfile::Persistence::none}, {"tmux", HostProfile::Persistence::tmux}}};

template <typename Enum, std::size_t N>
const char* nameOf(Enum item, const std::array<std::pair<const char*, Enum>, N>& names) {
    for (const auto& [name, candidate] : names)
        if (candidate == item) return name;
    // Reached only for a value the table does not list.
    return names.front().first;
}

// All or nothing, but without rejecting the profile: one forward that does not decode empties the
// whole list, so a profile never loads with just some of its forwards.
std::vector<PortForward> forwards(const Json& object) {
    const Json* value = present(object, "forwards");
    if (!value || !value->is_array()) return {};
    std::vector<PortForward> out;
    for (const auto& element : *value) {
        auto forward = decodePortForward(element);
        if (!forward) return {};
        out.push_back(std::move(*forward));
    }
    return out;
}

// A missing environment and one that does not decode both become none; neither rejects the
// profile.
HostEnvironment environment(const Json& object) {
    const Json* value = present(object, "environment");
    if (!value) return HostEnvironment::none();
    return decodeHostEnvironment(*value).value_or(HostEnvironment::none());
}

}  // namespace

std::optional<std::int64_t> wholeNumber(const Json& value) {
    if (value.is_number_integer()) return value.get<std::int64_t>();
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
        return static_cast<std::int64_t>(number);
    }
    // A float counts when it has no fraction: 22.0 gives 22, 22.5 gives nothing. NaN fails the
    // first test because it differs from itself, and the infinities fail the range tests. The
    // range must be checked before the cast, which is undefined for a value that does not fit.
    if (value.is_number_float()) {
        const double number = value.get<double>();
        // 2^63 is the first double past the range.
        if (std::trunc(number) != number || number < -9223372036854775808.0 || number >= 9223372036854775808.0)
            return std::nullopt;
        return static_cast<std::int64_t>(number);
    }
    return std::nullopt;
}

Json encodeHostEnvironment(const HostEnvironment& environment) {
    // Indexed by the enumerator's value, so the order must match HostEnvironment::Kind exactly;
    // reordering either one alone would save hosts under the wrong environment.
    static constexpr const char* kinds[] = {"none", "development", "staging", "production", "custom"};
    Json out = Json::object();
    out["kind"] = kinds[static_cast<int>(environment.kind())];
    if (environment.kind() == HostEnvironment::Kind::custom) {
        // Label and colour are written as typed, not normalised, so a decoded environment equals
        // the one saved.
        out["label"] = environment.label();
        out["color"] = environment.customColor();
    }
    return out;
}

std::optional<HostEnvironment> decodeHostEnvironment(const Json& object) {
    if (!object.is_object()) return std::nullopt;
    const Json* kind = present(object, "kind");
    if (!kind || !kind->is_string()) return std::nullopt;
    if (*kind == "development") return HostEnvironment::development();
    if (*kind == "staging") return HostEnvironment::staging();
    if (*kind == "production") return HostEnvironment::production();
    // An unknown kind is read as none, whereas a kind that is missing or no string gives nothing.
    if (*kind != "custom") return HostEnvironment::none();
    const Json* label = present(object, "label");
    const Json* color = present(object, "color");
    // Both keys must be texts, but the colour need not be valid: "blue" decodes, and colorHex()
    // then gives nothing for it.
    if (!label || !label->is_string() || !color || !color->is_string()) return std::nullopt;
    return HostEnvironment::custom(label->get<std::string>(), color->get<std::string>());
}

Json encodePortForward(const PortForward& forward) {
    // Each inner list is a pair beginning with a string, which makes the library build an object
    // and not an array.
    return Json{{"kind", PortForward::name(forward.kind)}, {"spec", forward.spec}, {"enabled", forward.enabled}};
}

std::optional<PortForward> decodePortForward(const Json& object) {
    if (!object.is_object()) return std::nullopt;
    const Json* kind = present(object, "kind");
    const Json* spec = present(object, "spec");
    const Json* enabled = present(object, "enabled");
    // All three keys are required; there is no default for enabled. The null tests come first in
    // each pair because present() may give no pointer.
    if (!kind || !kind->is_string() || !spec || !spec->is_string() || !enabled || !enabled->is_boolean())
        return std::nullopt;
    const auto item = PortForward::kindNamed(kind->get_ref<const std::string&>());
    if (!item) return std::nullopt;
    // The spec is taken unchecked; HostProfile::validationMessages() reports one that is not
    // valid.
    return PortForward{*item, spec->get<std::string>(), enabled->get<bool>()};
}

// Optional fields without a value are left out, not written as null; decoding treats both alike.
// Lists are written even when empty.
Json encodeHostProfile(const HostProfile& profile) {
    Json out = Json::object();
    out["destination"] = profile.destination;
    if (profile.displayName) out["displayName"] = *profile.displayName;
    if (profile.group) out["group"] = *profile.group;
    out["tags"] = profile.tags;
    out["environment"] = encodeHostEnvironment(profile.environment);
    if (profile.port) out["port"] = *profile.port;
    out["jumps"] = profile.jumps;
    // Set before the loop so that a profile without forwards still writes an empty array; the loop
    // alone would write no key.
    out["forwards"] = Json::array();
    for (const auto& forward : profile.forwards) out["forwards"].push_back(encodePortForward(forward));
    out["transport"] = nameOf(profile.transport, transportNames);
    out["persistence"] = nameOf(profile.persistence, persistenceNames);
    out["tmuxSession"] = profile.tmuxSession;
    out["remoteIntegration"] = profile.remoteIntegration;
    out["autoReconnect"] = profile.autoReconnect;
    if (profile.agentSocket) out["agentSocket"] = *profile.agentSocket;
    if (profile.notes) out["notes"] = *profile.notes;
    if (profile.lastConnected) out["lastConnected"] = wholeSecondDate(*profile.lastConnected);
    return out;
}

// Checks types, not meaning: a decoded profile may still have a bad destination, port or jump, so
// callers must consult validationMessages() before using it. Destination is the only required key.
std::optional<HostProfile> decodeHostProfile(const Json& object) {
    if (!object.is_object()) return std::nullopt;
    try {
        HostProfile profile;
        const Json* destination = present(object, "destination");
        if (!destination) return std::nullopt;
        profile.destination = requiredString(*destination);
        profile.displayName = optionalString(object, "displayName");
        profile.group = optionalString(object, "group");
        profile.tags = stringList(object, "tags");
        profile.environment = environment(object);
        if (const Json* port = present(object, "port")) {
            // A port that is present but no whole number rejects the profile, so that it never
            // connects to the default port unnoticed.
            profile.port = wholeNumber(*port);
            if (!profile.port) return std::nullopt;
        }
        profile.jumps = stringList(object, "jumps");
        profile.forwards = forwards(object);
        profile.transport = oneOf(object, "transport", transportNames, HostProfile::Transport::ssh);
        profile.persistence = oneOf(object, "persistence", persistenceNames, HostProfile::Persistence::none);
        // The default replaces only a missing or null name. An empty text is kept, and validation
        // then reports it.
        profile.tmuxSession = optionalString(object, "tmuxSession").value_or(HostProfile::defaultTmuxSession);
        profile.remoteIntegration = boolean(object, "remoteIntegration", true);
        profile.autoReconnect = boolean(object, "autoReconnect", true);
        profile.agentSocket = optionalString(object, "agentSocket");
        profile.notes = optionalString(object, "notes");
        // A date that is present but does not parse rejects the profile; a missing one means no
        // connection is recorded.
        if (const auto date = optionalString(object, "lastConnected")) {
            profile.lastConnected = parseWholeSecondDate(*date);
            if (!profile.lastConnected) return std::nullopt;
        }
        return profile;
    } catch (const ProfileRejected&) {
        // Only the file's own rejection ends here; other exceptions, such as a failed allocation,
        // pass through to the caller.
        return std::nullopt;
    }
}

// One element that does not decode fails the whole array, so callers must tell nothing
// (unreadable) from an empty list (no hosts). Order is kept, and profiles sharing a destination
// are not merged.
std::optional<std::vector<HostProfile>> decodeHostProfiles(const Json& array) {
    if (!array.is_array()) return std::nullopt;
    std::vector<HostProfile> out;
    out.reserve(array.size());
    for (const auto& element : array) {
        auto profile = decodeHostProfile(element);
        if (!profile) return std::nullopt;
        out.push_back(std::move(*profile));
    }
    return out;
}

}  // namespace OmbryLibrary
