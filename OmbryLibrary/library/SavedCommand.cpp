// Saved commands: equality, hashing, rendering and the JSON form.
#include "OmbryLibrary/library/SavedCommand.h"

#include <charconv>
#include <iterator>
#include <limits>

#include "OmbryLibrary/library/LibraryText.h"
#include "OmbryLibrary/ssh/HashCombine.h"
#include "OmbryLibrary/ssh/WholeSecondDate.h"
#include "ai-core/base/UnicodeText.h"

namespace OmbryLibrary {
namespace {

using Json = nlohmann::json;

// Why a record cannot be read; caught by fromJSON alone.
struct Unreadable {};

// The member, or nothing when it is missing or null.
const Json* member(const Json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end() || found->is_null()) return nullptr;
    return &*found;
}

// Missing and null fail alike, because member folds both into a null pointer. The returned
// reference points into `object`, so it is good only while that JSON lives.
const Json& required(const Json& object, const char* key) {
    const Json* value = member(object, key);
    if (!value) throw Unreadable{};
    return *value;
}

std::string text(const Json& value) {
    if (!value.is_string()) throw Unreadable{};
    return value.get<std::string>();
}

SavedCommand::Date date(const Json& value) {
    const auto parsed = parseWholeSecondDate(text(value));
    if (!parsed) throw Unreadable{};
    return *parsed;
}

// Absence means false, but a present value must be a real JSON boolean: 1 or "true" rejects the
// whole record.
bool flag(const Json* value) {
    if (!value) return false;
    if (!value->is_boolean()) throw Unreadable{};
    return value->get<bool>();
}

// The JSON library reports unsigned numbers as integers too, so the first branch must exclude them
// and leave them to the range check below. -3 passes unchanged, 9223372036854775808 is one too
// large and throws, and 3.0 throws because it is stored as a float.
std::int64_t wholeNumber(const Json* value) {
    if (!value) return 0;
    if (value->is_number_integer() && !value->is_number_unsigned())
        return value->get<std::int64_t>();
    if (value->is_number_unsigned()) {
        const auto unsignedValue = value->get<std::uint64_t>();
        if (unsignedValue > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            throw Unreadable{};
        return static_cast<std::int64_t>(unsignedValue);
    }
    throw Unreadable{};
}

// A single element that is not a string makes the whole list unreadable; nothing is skipped.
std::vector<std::string> texts(const Json* value) {
    std::vector<std::string> list;
    if (!value) return list;
    if (!value->is_array()) throw Unreadable{};
    list.reserve(value->size());
    for (const Json& element : *value) list.push_back(text(element));
    return list;
}

// Hashes the full tick count, not the whole second that JSON keeps, in step with operator==, which
// compares the time points exactly.
std::size_t dateHash(SavedCommand::Date date) {
    return std::hash<std::int64_t>{}(date.time_since_epoch().count());
}

// The text as a JSON string; plain ASCII, the usual case, is copied as it stands.
void appendJSONText(std::string& out, std::string_view text) {
    for (const char c : text) {
        // Plain char may be signed, which would make bytes from 0x80 up negative and defeat the
        // range tests.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte >= 0x80 || c == '"' || c == '\\') {
            // Nothing has been appended at this point, so the general writer can take the entire
            // text from its start, quotes included.
            VarekAICore::appendJSONString(out, text);
            return;
        }
    }
    out += '"';
    out += text;
    out += '"';
}

// The date as wholeSecondDate writes it ("2024-05-01T09:30:00Z"), without a formatting pass.
void appendDate(std::string& out, SavedCommand::Date date) {
    using namespace std::chrono;
    // floor rounds towards the past, where a cast would round towards zero. Half a second before
    // 1970 becomes second -1, hence day -1 and second 86399 of that day, so the time digits never
    // see a negative number.
    const auto secondsSinceEpoch = floor<seconds>(date.time_since_epoch());
    const auto days = floor<std::chrono::days>(secondsSinceEpoch);
    const year_month_day ymd{sys_days(days)};
    const auto second = (secondsSinceEpoch - days).count();
    const int year = int(ymd.year());
    // The digit writer below has room for four digits and no sign, so other years take the slower
    // general route.
    if (year < 0 || year > 9999) {
        appendJSONText(out, wholeSecondDate(date));
        return;
    }
    // Fills the buffer from the right, which supplies the leading zeros: 9 at width 2 gives "09".
    // Digits beyond the width would be dropped and `width` must not exceed 4.
    const auto digits = [&](long value, int width) {
        char text[4];
        for (int index = width - 1; index >= 0; --index, value /= 10)
            text[index] = static_cast<char>('0' + value % 10);
        out.append(text, static_cast<std::size_t>(width));
    };
    out += '"';
    digits(year, 4);
    out += '-';
    digits(long(unsigned(ymd.month())), 2);
    out += '-';
    digits(long(unsigned(ymd.day())), 2);
    out += 'T';
    // For second 34200 of the day: 34200 / 3600 = 9, 34200 / 60 % 60 = 570 % 60 = 30, and 34200 %
    // 60 = 0, giving 09:30:00.
    digits(second / 3600, 2);
    out += ':';
    digits(second / 60 % 60, 2);
    out += ':';
    digits(second % 60, 2);
    out += "Z\"";
}

}  // namespace

std::vector<CommandTemplate::Field> SavedCommand::fields() const {
    return CommandTemplate::fields(commandTemplate);
}

std::string SavedCommand::tagText() const {
    std::string text;
    for (const auto& tag : tags) {
        // The test looks at the text so far, not at the index, so empty tags at the front leave no
        // leading space.
        if (!text.empty()) text += ' ';
        text += tag;
    }
    return text;
}

std::string SavedCommand::renderedCommand(const CommandTemplate::Values& values) const {
    std::string rendered = CommandTemplate::fill(commandTemplate, values, false);
    // The first secret field settles it: one space is added however many secrets there are. The
    // result carries the secret values in the clear.
    for (const auto& field : fields())
        if (field.kind.kindCase == CommandTemplate::Kind::Case::secret) return " " + rendered;
    return rendered;
}

// The key order is kept by hand, so a new key must be inserted at its alphabetical place, and
// fromJSON must read it under the same name. The opening brace gets no indent; the caller has
// already placed the cursor.
void SavedCommand::appendJSON(std::string& out, std::size_t depth) const {
    // At depth 1 the keys stand four spaces in and the closing brace two.
    const std::string indent((depth + 1) * 2, ' ');
    bool first = true;
    // The opening brace is written together with the first key, so the commas come out right
    // whether or not "abbreviation" is present. Names are copied without escaping and must be
    // plain literals.
    const auto key = [&](std::string_view name) {
        out += first ? "{\n" : ",\n";
        first = false;
        out += indent;
        out += '"';
        out += name;
        out += "\" : ";
    };
    const auto string = [&](std::string_view name, std::string_view value) {
        key(name);
        appendJSONText(out, value);
    };
    if (abbreviation) string("abbreviation", *abbreviation);
    key("createdAt");
    appendDate(out, createdAt);
    string("details", details);
    string("id", id.text());
    key("isFavorite");
    out += isFavorite ? "true" : "false";
    key("isStarter");
    out += isStarter ? "true" : "false";
    if (lastUsed) {
        key("lastUsed");
        appendDate(out, *lastUsed);
    }
    key("tags");
    if (tags.empty()) {
        out += "[]";
    } else {
        out += "[\n";
        for (std::size_t index = 0; index < tags.size(); ++index) {
            if (index > 0) out += ",\n";
            out += indent;
            out += "  ";
            appendJSONText(out, tags[index]);
        }
        out += '\n';
        out += indent;
        out += ']';
    }
    string("template", commandTemplate);
    string("title", title);
    key("useCount");
    // The longest value, -9223372036854775808, takes 20 characters, so the conversion always fits
    // and its error code needs no check.
    char digits[24];
    const auto written = std::to_chars(std::begin(digits), std::end(digits), useCount);
    out.append(digits, written.ptr);
    out += '\n';
    out.append(depth * 2, ' ');
    out += '}';
}

// The helpers throw Unreadable from any depth and the catch turns that into nothing, so a caller
// never sees a half-read command. Keys not asked for here are ignored.
std::optional<SavedCommand> SavedCommand::fromJSON(const nlohmann::json& object, Date now) {
    if (!object.is_object()) return std::nullopt;
    try {
        SavedCommand command;
        const auto id = VarekAICore::UUID::parse(text(required(object, "id")));
        if (!id) return std::nullopt;
        command.id = *id;
        command.title = text(required(object, "title"));
        command.commandTemplate = text(required(object, "template"));
        if (const Json* details = member(object, "details")) command.details = text(*details);
        command.tags = texts(member(object, "tags"));
        // An empty string is kept as a present abbreviation, which equality and hashing tell apart
        // from none.
        if (const Json* abbreviation = member(object, "abbreviation"))
            command.abbreviation = text(*abbreviation);
        const Json* created = member(object, "createdAt");
        // `now` stands in only for an absent or null date; a malformed one still rejects the
        // record.
        command.createdAt = created ? date(*created) : now;
        command.useCount = wholeNumber(member(object, "useCount"));
        if (const Json* lastUsed = member(object, "lastUsed")) command.lastUsed = date(*lastUsed);
        command.isStarter = flag(member(object, "isStarter"));
        command.isFavorite = flag(member(object, "isFavorite"));
        return command;
    } catch (const Unreadable&) {
        return std::nullopt;
    }
}

bool operator==(const SavedCommand& a, const SavedCommand& b) {
    // Presence is compared first, so by the time both are dereferenced, a set `a` guarantees a set
    // `b`.
    const auto sameAbbreviation =
        a.abbreviation.has_value() == b.abbreviation.has_value() &&
        (!a.abbreviation || canonicallyEqual(*a.abbreviation, *b.abbreviation));
    return a.id == b.id && canonicallyEqual(a.title, b.title) &&
           canonicallyEqual(a.commandTemplate, b.commandTemplate) &&
           canonicallyEqual(a.details, b.details) && canonicallyEqual(a.tags, b.tags) &&
           sameAbbreviation && a.createdAt == b.createdAt && a.useCount == b.useCount &&
           a.lastUsed == b.lastUsed && a.isStarter == b.isStarter && a.isFavorite == b.isFavorite;
}

}  // namespace OmbryLibrary

// Each string must go through canonicalHash because equality is canonical: "é" as one code point
// or as "e" plus an accent compares equal, and hashing raw bytes would separate the two. A field
// added to operator== may be left out here, but one that equality ignores must not be added.
std::size_t std::hash<OmbryLibrary::SavedCommand>::operator()(
    const OmbryLibrary::SavedCommand& command) const noexcept {
    using OmbryLibrary::canonicalHash;
    using OmbryLibrary::hashCombine;
    std::size_t seed = 0;
    for (const auto byte : command.id.bytes) hashCombine(seed, byte);
    hashCombine(seed, canonicalHash(command.title));
    hashCombine(seed, canonicalHash(command.commandTemplate));
    hashCombine(seed, canonicalHash(command.details));
    // The count goes in ahead of the tags, so where the list ends is part of the hash.
    hashCombine(seed, command.tags.size());
    for (const auto& tag : command.tags) hashCombine(seed, canonicalHash(tag));
    hashCombine(seed, command.abbreviation.has_value());
    if (command.abbreviation) hashCombine(seed, canonicalHash(*command.abbreviation));
    hashCombine(seed, OmbryLibrary::dateHash(command.createdAt));
    hashCombine(seed, std::hash<std::int64_t>{}(command.useCount));
    hashCombine(seed, command.lastUsed.has_value());
    if (command.lastUsed) hashCombine(seed, OmbryLibrary::dateHash(*command.lastUsed));
    hashCombine(seed, command.isStarter);
    hashCombine(seed, command.isFavorite);
    return seed;
}
