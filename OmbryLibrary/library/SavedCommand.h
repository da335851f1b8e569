// One entry of the user's command library: a titled shell command line with notes, tags and an
// optional abbreviation, whose text may hold placeholders (CommandTemplate.h) filled in just
// before it is put on a command line. The library inserts commands; it never runs them.
//
// Invariants: equality compares all eleven fields in declaration order, strings by canonical
// equivalence, dates exactly; hashing combines the same fields the same way, so equal commands
// hash equally.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "OmbryLibrary/library/CommandTemplate.h"
#include "ai-core/base/UUID.h"

namespace OmbryLibrary {

struct SavedCommand {
    using Date = std::chrono::system_clock::time_point;

    VarekAICore::UUID id;
    std::string title;
    // The command line with its placeholders ("template" in the JSON form).
    std::string commandTemplate;
    std::string details;
    std::vector<std::string> tags;
    std::optional<std::string> abbreviation;
    Date createdAt;
    std::int64_t useCount = 0;
    std::optional<Date> lastUsed;
    bool isStarter = false;
    bool isFavorite = false;

    // The fields the template asks for, in order of first appearance.
    std::vector<CommandTemplate::Field> fields() const;
    // The tags joined with single spaces, as search and the secret check read them.
    std::string tagText() const;
    // The text put on the command line: the template filled without redaction, with one leading
    // space when a field is a secret, so the shell keeps the line out of its history.
    std::string renderedCommand(const CommandTemplate::Values& values) const;

    // Appends the JSON object of the library file, pretty-printed at the given nesting depth
    // (two spaces a level), keys sorted; "abbreviation" and "lastUsed" only when present, dates to
    // the whole second in UTC.
    void appendJSON(std::string& out, std::size_t depth) const;
    // Nothing when the object is not a command: a required key ("id", "title", "template")
    // missing, a malformed UUID or date, or any value of the wrong JSON type. Missing or null
    // optional keys take their defaults; a missing "createdAt" becomes `now`.
    static std::optional<SavedCommand> fromJSON(const nlohmann::json& object, Date now);

    friend bool operator==(const SavedCommand& a, const SavedCommand& b);
};

}  // namespace OmbryLibrary

template <>
struct std::hash<OmbryLibrary::SavedCommand> {
    std::size_t operator()(const OmbryLibrary::SavedCommand& command) const noexcept;
};
