// Reading and checking actions.toml.
#include "OmbryLibrary/config/UserActionsDocument.h"

#include <optional>

#include "OmbryLibrary/config/QuotedText.h"
#include "OmbryLibrary/config/UserActionsError.h"
#include "OmbryLibrary/config/UserFileTOML.h"
#include "ai-core/base/UnicodeText.h"
#include "common/TextPieces.h"

namespace OmbryLibrary {

namespace {

// One [[action]] table as written, before checking. The optionals keep an absent key apart from an
// empty or false value; checked() needs that to count insert and open and to fill in the defaults.
struct RawAction {
    std::string id;
    std::string title;
    std::optional<std::string> insert;
    std::optional<std::string> open;
    std::vector<std::string> when;
    std::optional<bool> menu;
    std::optional<bool> palette;
};

struct RawFile {
    std::optional<std::int64_t> schemaVersion;
    std::vector<std::string> hide;
    std::vector<RawAction> actions;
};

// Throws UserFileTOML::NotValid, also for an action without id or title.
RawFile decode(std::string_view text) {
    namespace TOML = UserFileTOML;
    const toml::table root = TOML::parse(text);
    RawFile file;
    file.schemaVersion = TOML::integer(root, "schema_version");
    if (const toml::table* menu = TOML::table(root, "context_menu"))
        file.hide = TOML::strings(*menu, "hide");
    // The pointers from tables() lead into root, so the strings are copied into RawAction while
    // root is still alive.
    for (const toml::table* table : TOML::tables(root, "action")) {
        RawAction action;
        auto id = TOML::string(*table, "id");
        auto title = TOML::string(*table, "title");
        // Only absence is refused here. An id or title that is present but empty passes, and
        // checked() refuses it later with a message of its own.
        if (!id || !title) throw TOML::NotValid{};
        action.id = std::move(*id);
        action.title = std::move(*title);
        action.insert = TOML::string(*table, "insert");
        action.open = TOML::string(*table, "open");
        action.when = TOML::strings(*table, "when");
        action.menu = TOML::boolean(*table, "menu");
        action.palette = TOML::boolean(*table, "palette");
        file.actions.push_back(std::move(action));
    }
    return file;
}

// Plain ASCII ranges, so the locale has no say, and a byte of a multi-byte UTF-8 character fails.
bool isIdCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || c == '.';
}

// The first `count` characters (grapheme clusters) of the text.
std::string firstCharacters(std::string_view text, std::size_t count) {
    // The offsets are taken to include both the start and the end of the text, so n characters
    // give n + 1 entries. For "abc" and a count of 2 there are four entries, more than 3, and the
    // cut falls at boundaries[2], which gives "ab".
    const auto boundaries = VarekAICore::graphemeBoundaries(text);
    if (boundaries.size() <= count + 1) return std::string(text);
    return std::string(text.substr(0, boundaries[count]));
}

bool holdsLineBreak(std::string_view text) {
    // The marks are searched as strings because the last three take more than one byte each in
    // UTF-8.
    for (const std::string_view mark : {"\n", "\v", "\f", "\r", "\u0085", "\u2028", "\u2029"})
        if (text.find(mark) != std::string_view::npos) return true;
    return false;
}

// Turns a raw action into a usable one or throws at the first rule broken. The id is checked first
// because the later messages quote it. `seen` is shared by the calls of one parse and gains each
// id that passes.
UserAction checked(const RawAction& raw, std::set<std::string>& seen) {
    const std::string& id = raw.id;
    const auto idLength = VarekAICore::graphemeCount(id);
    // An id that is refused is quoted only up to the permitted length, so an overlong one cannot
    // swell the message.
    if (id.empty() || idLength > UserAction::maximumIdCharacters ||
        !std::all_of(id.begin(), id.end(), isIdCharacter))
        throw UserActionsError::invalid(
            "action " + curlyQuoted(firstCharacters(id, UserAction::maximumIdCharacters)) +
            " must use letters, digits, - _ .");
    // insert() answers false in `second` when the id is already held. The comparison is exact, so
    // "Run" and "run" are two ids.
    if (!seen.insert(id).second)
        throw UserActionsError::invalid("duplicate action id " + curlyQuoted(id));

    // The trimmed title is the one measured and stored. Line breaks at the ends therefore do no
    // harm, while one between words is refused.
    const std::string title(VarekAICore::trimWhitespaceAndNewlines(raw.title));
    if (title.empty() || VarekAICore::graphemeCount(title) > UserAction::maximumTitleCharacters ||
        holdsLineBreak(title))
        throw UserActionsError::invalid("action " + curlyQuoted(id) +
                                        " needs a one-line title of at most 80 characters");
    // The two flags are equal when both keys are present and also when both are absent, so one
    // comparison refuses both cases.
    if (raw.insert.has_value() == raw.open.has_value())
        throw UserActionsError::invalid("action " + curlyQuoted(id) +
                                        " needs exactly one of insert or open");

    UserAction action;
    action.id = id;
    action.title = title;
    if (raw.open) {
        const std::string& url = *raw.open;
        const auto pieces = OmbryCommon::nonEmptyPieces(url, ':');
        if (url.size() > UserAction::maximumTextBytes || pieces.empty() ||
            !UserAction::isAllowedURL(std::string(pieces.front()) + ":x"))
            throw UserActionsError::invalid(
                "action " + curlyQuoted(id) +
                ": open needs a web, mail or app URL (file: is refused)");
        action.kind = UserAction::Kind::open;
        action.text = url;
    } else {
        const std::string& text = *raw.insert;
        if (text.empty() || text.size() > UserAction::maximumTextBytes)
            throw UserActionsError::invalid("action " + curlyQuoted(id) +
                                            ": insert is empty or too long");
        action.kind = UserAction::Kind::insert;
        action.text = text;
    }
    for (const std::string& entry : raw.when) {
        // One unknown name refuses the whole document, and the message lists the names that are
        // accepted.
        const auto context = ActionContexts::fromRawValue(entry);
        if (!context) {
            std::string known;
            for (const ActionContext each : ActionContexts::allCases())
                known += (known.empty() ? "" : ", ") + std::string(ActionContexts::rawValue(each));
            throw UserActionsError::invalid("action " + curlyQuoted(id) + ": unknown when " +
                                            curlyQuoted(entry) + " (use " + known + ")");
        }
        action.when.insert(*context);
    }
    // An action without these keys appears in both places; only an explicit false takes it out.
    action.menu = raw.menu.value_or(true);
    action.palette = raw.palette.value_or(true);
    return action;
}

}  // namespace

UserActionsDocument UserActionsDocument::parse(std::string_view text) {
    // The limit is inclusive: 65536 bytes are parsed, 65537 are not.
    if (text.size() > maxBytes) throw UserActionsError::tooLarge();
    RawFile file;
    try {
        file = decode(text);
    } catch (const UserFileTOML::NotValid&) {
        throw UserActionsError::invalid("not valid TOML");
    }
    // A missing version is accepted like 1. This comes before the actions are checked, so a file
    // of another version is reported as such and not as a bad action.
    if (file.schemaVersion && *file.schemaVersion != 1)
        throw UserActionsError::unsupportedVersion();
    if (file.actions.size() > maxActions) throw UserActionsError::invalid("more than 200 actions");

    UserActionsDocument document;
    std::set<std::string> seen;
    // The first action refused ends the parse, so a caller never gets a partly filled document.
    for (const RawAction& raw : file.actions) document.actions.push_back(checked(raw, seen));
    document.hiddenBuiltins.insert(file.hide.begin(), file.hide.end());
    return document;
}

}  // namespace OmbryLibrary
