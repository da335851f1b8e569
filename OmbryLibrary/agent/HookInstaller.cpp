// The hook installer's texts: status of a settings text, the install and removal plans for both
// agents, the Codex notify line and the settings JSON writer.
#include "OmbryLibrary/agent/HookInstaller.h"

#include <toml++/toml.h>

#include "OmbryLibrary/agent/AgentFiles.h"
#include "OmbryLibrary/agent/LineDiff.h"
#include "OmbryLibrary/agent/StrictJSONObject.h"
#include "ai-core/base/UnicodeText.h"
#include "common/RawValueLookup.h"

namespace OmbryLibrary {
namespace {

using Json = nlohmann::json;
using Target = HookInstaller::Target;

// Works purely on texts: status judges a settings text, and planInstall and planRemoval turn it
// into a Plan of before, after and diff without touching the disk. The JSON side parses the whole
// document, edits its "hooks" object and writes it anew, while the TOML side adds or drops single
// lines and leaves the others as they are. Both recognise their own entries by the marker, so a
// changed marker would orphan the entries already installed. Each new text passes checkedJSON or
// checkedTOML before planOf wraps it, and problems leave as Failure exceptions.
bool isHorizontalSpace(char32_t scalar) {
    return scalar == U'\t' || scalar == U' ' || scalar == 0x00A0 || scalar == 0x1680 ||
           (scalar >= 0x2000 && scalar <= 0x200A) || scalar == 0x202F || scalar == 0x205F ||
           scalar == 0x3000;
}

// Without spaces, tabs and the other space separators at either end.
std::string_view trimmedHorizontally(std::string_view text) {
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t next = start;
        if (!isHorizontalSpace(VarekAICore::decodeScalar(text, next))) break;
        start = next;
    }
    std::size_t end = text.size();
    while (end > start) {
        // Walks back over UTF-8 continuation bytes to the start of the last character. A no-break
        // space is the bytes C2 A0, so the walk goes from A0 to C2 before decoding.
        std::size_t lead = end - 1;
        while (lead > start && (static_cast<unsigned char>(text[lead]) & 0xC0) == 0x80) --lead;
        std::size_t next = lead;
        // The decoded character must end exactly at the end of the text; otherwise stray bytes
        // after a space would be cut off with it.
        if (!isHorizontalSpace(VarekAICore::decodeScalar(text, next)) || next != end) break;
        end = lead;
    }
    return text.substr(start, end - start);
}

bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

// Callers check this before they call find on the items, so the loops that follow can treat each
// item as an object. An empty array passes.
bool isListOfObjects(const Json& value) {
    if (!value.is_array()) return false;
    for (const auto& item : value)
        if (!item.is_object()) return false;
    return true;
}

// A non-empty entry whose "command" is a string holding the marker.
bool isOurEntry(const Json& entry) {
    if (entry.empty()) return false;
    const auto command = entry.find("command");
    return command != entry.end() && command->is_string() &&
           contains(command->get_ref<const std::string&>(), HookInstaller::marker);
}

// Whether an event's groups already hold one of the installer's entries.
bool hasOurEntry(const Json& groups) {
    if (!isListOfObjects(groups)) return false;
    for (const auto& group : groups) {
        const auto hooks = group.find("hooks");
        // A group of another shape is skipped instead of ending the search, since a later group
        // may still hold the entry.
        if (hooks == group.end() || !isListOfObjects(*hooks)) continue;
        for (const auto& entry : *hooks)
            if (isOurEntry(entry)) return true;
    }
    return false;
}

Json ourGroup(std::string_view event) {
    Json entry = {{"type", "command"}, {"command", std::string(HookInstaller::claudeCommand)}};
    // Only the permission hook carries a timeout; entries for the other events have no such
    // member.
    if (event == "PermissionRequest") entry["timeout"] = HookInstaller::permissionRequestTimeout;
    return Json{{"matcher", ""}, {"hooks", Json::array({entry})}};
}

// The document's top-level object; invalidJSON for anything else.
Json objectOf(std::string_view text) {
    auto document = StrictJSONObject::readDocument(text);
    if (!document || !document->is_object()) throw HookInstaller::Failure::invalidJSON();
    return std::move(*document);
}

Json hooksOf(const Json& object) {
    const auto hooks = object.find("hooks");
    return hooks != object.end() && hooks->is_object() ? *hooks : Json::object();
}

// An after text is offered only when an independent reader takes it.
std::string checkedJSON(std::string text) {
    if (!Json::accept(text)) throw HookInstaller::Failure::invalidJSON();
    return text;
}

std::string checkedTOML(std::string text) {
    try {
        (void)toml::parse(text);
    } catch (const toml::parse_error&) {
        throw HookInstaller::Failure::invalidTOML();
    }
    return text;
}

HookInstaller::Plan planOf(Target target, std::string before, std::string after) {
    HookInstaller::Plan plan{target, std::move(before), std::move(after), {}};
    // The diff is taken from the plan's own copies because the parameters have been moved from by
    // now.
    plan.diff = HookInstaller::diff(plan.before, plan.after);
    return plan;
}

struct TargetRow {
    Target target;
    std::string_view rawValue;
    std::string_view displayName;
    std::string_view relativePath;
};

// Rows must stand in the order of the Target enum, since rowOf uses the enum value as the index. A
// new target needs its row at the matching place.
constexpr std::array<TargetRow, 2> targetRows = {{
    {Target::claudeCode, "claudeCode", "Claude Code", ".claude/settings.json"},
    {Target::codex, "codex", "Codex", ".codex/config.toml"},
}};

const TargetRow& rowOf(Target target) {
    return targetRows[static_cast<std::size_t>(target)];
}

std::string failureDescription(HookInstallerFailureCase failureCase, const std::string& payload) {
    switch (failureCase) {
        case HookInstallerFailureCase::conflict:
            return payload;
        case HookInstallerFailureCase::invalidJSON:
            return "The settings file is not valid JSON; Ombry will not touch it.";
        case HookInstallerFailureCase::changedSinceReview:
            return "The file changed after you reviewed the change. Review it again.";
        case HookInstallerFailureCase::invalidTOML:
            return "The settings file is not valid TOML; Ombry will not touch it.";
        case HookInstallerFailureCase::unsafeFile:
            return "The settings file is " + payload + "; Ombry will not touch it.";
    }
    // Reached only for a value outside the enum; each named case returns above.
    return {};
}

}  // namespace

// The description reads the payload through this->payload() because the parameter has already been
// moved into the base class.
HookInstaller::Failure::Failure(Case failureCase, std::string payload)
    : CaseFailure(failureCase, std::move(payload)),
      description_(failureDescription(failureCase, this->payload())) {}

std::string_view HookInstaller::rawValue(Target target) {
    return rowOf(target).rawValue;
}

std::optional<HookInstaller::Target> HookInstaller::targetWithRawValue(std::string_view raw) {
    return OmbryCommon::caseWithRawValue(allTargets, raw, &HookInstaller::rawValue);
}

std::string_view HookInstaller::displayName(Target target) {
    return rowOf(target).displayName;
}

std::filesystem::path HookInstaller::settingsURL(Target target) {
    return settingsURL(target, AgentFiles::homeFolder());
}

std::filesystem::path HookInstaller::settingsURL(Target target, const std::filesystem::path& home) {
    return home / rowOf(target).relativePath;
}

std::string HookInstaller::codexAddition() {
    std::string addition(codexComment);
    addition += '\n';
    addition += codexNotifyLine;
    addition += '\n';
    return addition;
}

std::optional<std::string> HookInstaller::topLevelNotifyLine(std::string_view text) {
    for (const auto line : LineDiff::linesOf(text)) {
        const auto trimmed = trimmedHorizontally(line);
        // In TOML, keys after a table header belong to that table, so a notify found later would
        // not be the top-level one.
        if (trimmed.starts_with('[')) return std::nullopt;
        // The text after the six letters must begin with "=" once trimmed: "notify = [" passes,
        // while "notify_all = 1" leaves "_all = 1" and is passed over.
        if (trimmed.starts_with("notify") &&
            trimmedHorizontally(trimmed.substr(6)).starts_with('='))
            return std::string(trimmed);
    }
    return std::nullopt;
}

HookInstaller::Status HookInstaller::status(Target target, const std::optional<std::string>& text) {
    // A missing file and an empty one count alike, so an empty settings file is not reported as
    // unreadable.
    if (!text || text->empty()) return Status::notInstalled();
    if (target == Target::codex) {
        const auto notify = topLevelNotifyLine(*text);
        if (!notify) return Status::notInstalled();
        if (contains(*notify, marker)) return Status::installed();
        return Status::conflict(std::string(conflictPrefix) + *notify);
    }
    const auto document = StrictJSONObject::readDocument(*text);
    if (!document || !document->is_object())
        return Status::unreadable(std::string(unreadableReason));
    const Json hooks = hooksOf(*document);
    std::vector<std::string> missing;
    for (const auto event : claudeEvents) {
        const auto groups = hooks.find(event);
        if (groups == hooks.end() || !hasOurEntry(*groups)) missing.emplace_back(event);
    }
    // With six events, a text holding entries for Stop and SessionEnd alone is partial with four
    // missing; six missing means not installed.
    if (missing.size() == claudeEvents.size()) return Status::notInstalled();
    if (missing.empty()) return Status::installed();
    return Status::partial(std::move(missing));
}

HookInstaller::Plan HookInstaller::planInstall(Target target,
                                               const std::optional<std::string>& text) {
    std::string before = text.value_or("");
    if (target == Target::codex) {
        const auto current = status(target, before);
        if (current.statusCase == Status::Case::conflict) throw Failure::conflict(current.text);
        // Equal before and after texts make a plan that apply accepts without writing or backing
        // up, so installing twice adds no second line.
        if (current.statusCase == Status::Case::installed) return planOf(target, before, before);
        // The addition goes in front because a line appended at the end could fall inside the last
        // table and no longer be a top-level key.
        return planOf(target, before, checkedTOML(codexAddition() + before));
    }
    // A blank file is not valid JSON, so it starts from an empty object instead of failing in
    // objectOf.
    Json object =
        VarekAICore::trimWhitespaceAndNewlines(before).empty() ? Json::object() : objectOf(before);
    Json hooks = hooksOf(object);
    for (const auto event : claudeEvents) {
        const std::string key(event);
        Json groups =
            hooks.contains(key) && isListOfObjects(hooks[key]) ? hooks[key] : Json::array();
        // Adds a group only where none of ours is found, which completes a partial installation
        // without doubling the entries already there. Groups already in the list stay ahead of the
        // new one.
        if (!hasOurEntry(groups)) groups.push_back(ourGroup(event));
        hooks[key] = std::move(groups);
    }
    object["hooks"] = std::move(hooks);
    // The document is serialized as a whole, so the diff can also show changes in spacing and key
    // order outside the hooks.
    return planOf(target, std::move(before), checkedJSON(settingsJSON(object)));
}

HookInstaller::Plan HookInstaller::planRemoval(Target target,
                                               const std::optional<std::string>& text) {
    std::string before = text.value_or("");
    if (target == Target::codex) {
        std::string after;
        bool first = true;
        for (const auto line : LineDiff::linesOf(before)) {
            // Both tests are needed: the marker alone could match an unrelated line, and "notify"
            // alone could match the user's own program.
            const bool ours =
                contains(line, marker) && trimmedHorizontally(line).starts_with("notify");
            if (ours || line.starts_with(codexCommentPrefix)) continue;
            // A flag is used rather than a test for empty text, because the first kept line may
            // itself be empty and still needs a line feed after it.
            if (!first) after += '\n';
            first = false;
            after += line;
        }
        if (after == before) return planOf(target, before, before);
        return planOf(target, before, checkedTOML(std::move(after)));
    }
    if (before.empty()) return planOf(target, before, before);
    Json object = objectOf(before);
    Json hooks = hooksOf(object);
    Json kept = Json::object();
    for (auto& [event, groups] : hooks.items()) {
        // A value that is not a list of objects cannot hold an entry of ours, so it is carried
        // over untouched.
        if (!isListOfObjects(groups)) {
            kept[event] = groups;
            continue;
        }
        Json survivors = Json::array();
        for (auto group : groups) {
            const auto found = group.find("hooks");
            const bool hadHooks = found != group.end();
            Json remaining = Json::array();
            if (hadHooks && isListOfObjects(*found))
                for (const auto& entry : *found)
                    if (!isOurEntry(entry)) remaining.push_back(entry);
            // Drops a group that has nothing left in it, so removing our only entry leaves no
            // empty shell. A group that still holds other entries stays with those.
            if (remaining.empty() && hadHooks) continue;
            group["hooks"] = std::move(remaining);
            survivors.push_back(std::move(group));
        }
        if (!survivors.empty()) kept[event] = std::move(survivors);
    }
    // When no event is left, the "hooks" member goes too, instead of staying behind as an empty
    // object.
    if (kept.empty())
        object.erase("hooks");
    else
        object["hooks"] = std::move(kept);
    return planOf(target, std::move(before), checkedJSON(settingsJSON(object)));
}

std::string HookInstaller::diff(std::string_view before, std::string_view after) {
    return LineDiff::difference(before, after);
}

std::string HookInstaller::settingsJSON(const Json& object) {
    return object.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

}  // namespace OmbryLibrary
