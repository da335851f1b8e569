#include "OmbryLibrary/config/ConfigurationDocument.h"

#include <toml++/toml.h>

#include "OmbryLibrary/config/ConfigurationDecodeError.h"

namespace OmbryLibrary {

namespace {

using Kind = ConfigurationValue::Kind;

[[noreturn]] void fail(const std::string& description, const toml::source_region& where) {
    throw ConfigurationDecodeError(description + " (line " + std::to_string(where.begin.line) + ", column " +
                                   std::to_string(where.begin.column) + ")");
}

[[noreturn]] void wrongType(std::string_view path, const char* expected, const toml::node& node) {
    fail("Expected " + std::string(expected) + " for '" + std::string(path) + "'", node.source());
}

const toml::table* tableNamed(const toml::table& root, std::string_view name) {
    const toml::node* node = root.get(name);
    if (!node) return nullptr;
    if (const auto* table = node->as_table()) return table;
    wrongType(name, "a table", *node);
}

ConfigurationValue decodeValue(ConfigurationKey key, const toml::node& node) {
    switch (key.kind()) {
        case Kind::number:
            // Lenient: an integer literal stands for the same float.
            if (const auto* number = node.as_floating_point()) return ConfigurationValue::number(number->get());
            if (const auto* integer = node.as_integer())
                return ConfigurationValue::number(static_cast<double>(integer->get()));
            wrongType(key.rawValue(), "a float", node);
        case Kind::boolean:
            if (const auto* boolean = node.as_boolean()) return ConfigurationValue::boolean(boolean->get());
            wrongType(key.rawValue(), "a boolean", node);
        case Kind::integer:
            if (const auto* integer = node.as_integer()) return ConfigurationValue::integer(integer->get());
            wrongType(key.rawValue(), "an integer", node);
        case Kind::choice:
            if (const auto* string = node.as_string()) return ConfigurationValue::choice(string->get());
            wrongType(key.rawValue(), "a string", node);
        case Kind::text:
            if (const auto* string = node.as_string()) return ConfigurationValue::text(string->get());
            wrongType(key.rawValue(), "a string", node);
    }
    wrongType(key.rawValue(), "a value", node);
}

std::string requiredString(const toml::table& entry, std::string_view name, std::size_t position) {
    const std::string path = "keybind[" + std::to_string(position) + "]." + std::string(name);
    const toml::node* node = entry.get(name);
    if (!node) fail("Missing required key '" + path + "'", entry.source());
    if (const auto* string = node->as_string()) return string->get();
    wrongType(path, "a string", *node);
}

}  // namespace

ConfigurationDocument ConfigurationDocument::decode(std::string_view text) {
    toml::table root;
    try {
        root = toml::parse(text);
    } catch (const toml::parse_error& error) {
        fail(std::string(error.description()), error.source());
    }
    ConfigurationDocument document;
    if (const toml::node* version = root.get("schema_version")) {
        const auto* integer = version->as_integer();
        if (!integer) wrongType("schema_version", "an integer", *version);
        document.schemaVersion = integer->get();
    }
    if (const toml::node* keybind = root.get("keybind")) {
        const auto* entries = keybind->as_array();
        if (!entries) wrongType("keybind", "an array of tables", *keybind);
        std::size_t position = 0;
        for (const toml::node& element : *entries) {
            const auto* entry = element.as_table();
            if (!entry) wrongType("keybind", "an array of tables", element);
            document.keyBindings.push_back(
                {requiredString(*entry, "keys", position), requiredString(*entry, "action", position)});
            ++position;
        }
    }
    for (auto key : ConfigurationKey::allCases()) {
        const toml::table* table = tableNamed(root, key.table());
        if (!table) continue;
        if (const toml::node* node = table->get(key.name())) document.settings.emplace(key, decodeValue(key, *node));
    }
    return document;
}

}  // namespace OmbryLibrary
