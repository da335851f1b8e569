/*
 * Wraps toml++ so that callers see one failure type, NotValid, for bad syntax and for wrong types
 * alike. The readers share one pattern: look up the key, answer with an empty result when it is
 * absent, and throw when the value has another type. Nothing is converted.
 */
#include "OmbryLibrary/config/UserFileTOML.h"

namespace OmbryLibrary::UserFileTOML {

toml::table parse(std::string_view text) {
    try {
        return toml::parse(text);
    } catch (const toml::parse_error&) {
        throw NotValid{};
    }
}

// The type must match exactly: schema_version = "1" or 1.0 throws and is not read as 1.
std::optional<std::int64_t> integer(const toml::table& table, std::string_view key) {
    const toml::node* node = table.get(key);
    if (!node) return std::nullopt;
    const auto* value = node->as_integer();
    if (!value) throw NotValid{};
    return value->get();
}

std::optional<std::string> string(const toml::table& table, std::string_view key) {
    const toml::node* node = table.get(key);
    if (!node) return std::nullopt;
    const auto* value = node->as_string();
    if (!value) throw NotValid{};
    return value->get();
}

std::optional<bool> boolean(const toml::table& table, std::string_view key) {
    const toml::node* node = table.get(key);
    if (!node) return std::nullopt;
    const auto* value = node->as_boolean();
    if (!value) throw NotValid{};
    return value->get();
}

// A single item that is not a string refuses the whole list; none is skipped.
std::vector<std::string> strings(const toml::table& table, std::string_view key) {
    std::vector<std::string> values;
    const toml::node* node = table.get(key);
    if (!node) return values;
    const auto* list = node->as_array();
    if (!list) throw NotValid{};
    for (const toml::node& item : *list) {
        const auto* value = item.as_string();
        if (!value) throw NotValid{};
        values.push_back(value->get());
    }
    return values;
}

// The pointer leads into the table passed in and is valid only while that table lives and is not
// changed.
const toml::table* table(const toml::table& table, std::string_view key) {
    const toml::node* node = table.get(key);
    if (!node) return nullptr;
    const auto* found = node->as_table();
    if (!found) throw NotValid{};
    return found;
}

// Keeps the order of the array. A key written as [action] instead of [[action]] is a table and not
// an array, so it throws. The pointers are borrowed as in table().
std::vector<const toml::table*> tables(const toml::table& table, std::string_view key) {
    std::vector<const toml::table*> found;
    const toml::node* node = table.get(key);
    if (!node) return found;
    const auto* list = node->as_array();
    if (!list) throw NotValid{};
    for (const toml::node& item : *list) {
        const auto* each = item.as_table();
        if (!each) throw NotValid{};
        found.push_back(each);
    }
    return found;
}

}  // namespace OmbryLibrary::UserFileTOML
