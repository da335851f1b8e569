/*
 * Turns the text of a settings file into checked values and key bindings, and guards later changes
 * with the same check. The parser runs a plain byte scan for nesting before it hands the text to
 * the decoder, then tests the version and fills a local result that is returned only when nothing
 * threw. Decoded values enter through the public setter, so a value from the file passes the same
 * round trip as one set by a caller. Defaults are filled in at reading time and are not stored in
 * the map.
 */
#include "OmbryLibrary/config/ConfigurationValues.h"

#include <algorithm>

#include "OmbryLibrary/config/ConfigurationDocument.h"
#include "OmbryLibrary/config/ConfigurationError.h"

namespace OmbryLibrary {

ConfigurationValue ConfigurationValues::value(ConfigurationKey key) const {
    const auto found = values.find(key);
    return found == values.end() ? key.defaultValue() : found->second;
}

void ConfigurationValues::set(const ConfigurationValue& value, ConfigurationKey key) {
    // The round trip rejects a wrong kind as well as a bad value: the integer 3 is written as 3,
    // and if the key reads that back as the number 3.0, the two are unequal. A NaN cannot be
    // stored, as it never equals itself.
    if (key.parseValue(value.tomlText()) != value) throw ConfigurationError::invalid(std::string(key.rawValue()));
    values.insert_or_assign(key, value);
}

void ConfigurationValues::checkNesting(std::string_view text) {
    bool inComment = false;
    char quote = 0;  // the quote byte of the open string, or 0
    bool tripleQuoted = false;
    bool equalsSeen = false;
    int dots = 0;
    int depth = 0;
    const std::size_t size = text.size();
    for (std::size_t index = 0; index < size; ++index) {
        const char byte = text[index];
        if (inComment) {
            if (byte == '\n') {
                inComment = false;
                equalsSeen = false;
                dots = 0;
            }
            continue;
        }
        if (quote != 0) {
            // Escapes exist in basic strings but not in literal ones. Skipping the byte after the
            // backslash keeps an escaped quote from closing the string.
            if (quote == '"' && byte == '\\') {
                ++index;
            } else if (byte == quote) {
                if (!tripleQuoted) {
                    quote = 0;
                } else if (index + 2 < size && text[index + 1] == quote && text[index + 2] == quote) {
                    quote = 0;
                    index += 2;
                }
            }
            continue;
        }
        switch (byte) {
            case '"':
            case '\'':
                quote = byte;
                tripleQuoted = index + 2 < size && text[index + 1] == byte && text[index + 2] == byte;
                if (tripleQuoted) index += 2;
                break;
            case '#': inComment = true; break;
            case '\n':
                equalsSeen = false;
                dots = 0;
                break;
            case '=': equalsSeen = true; break;
            case '.':
                // Dots in a table header count too. The 64th dot passes and the 65th throws; after
                // the equals sign nothing is counted, so a value such as 1.5 is free.
                if (!equalsSeen && ++dots > maximumKeyDots) throw ConfigurationError::invalid("key nesting limit");
                break;
            case '[':
            case '{':
                if (++depth > maximumNesting) throw ConfigurationError::invalid("nesting limit");
                break;
            case ']':
            case '}': --depth; break;
            default: break;
        }
    }
}

ConfigurationValues ConfigurationValues::parse(std::string_view text) {
    if (text.size() > maximumBytes) throw ConfigurationError::tooLarge();
    checkNesting(text);
    const auto document = ConfigurationDocument::decode(text);
    if (document.schemaVersion && *document.schemaVersion != schemaVersion)
        throw ConfigurationError::unsupportedVersion();

    ConfigurationValues result;
    for (std::size_t index = 0; index < document.keyBindings.size(); ++index) {
        const auto& entry = document.keyBindings[index];
        auto binding = ConfigurationKeyBinding::make(entry.keys, entry.action);
        // An action may be bound once. Two bindings with the same keys but different actions are
        // not compared here.
        const bool repeated = binding && std::any_of(result.keyBindings.begin(), result.keyBindings.end(),
                                                     [&](const auto& earlier) { return earlier.action == binding->action; });
        if (!binding || repeated) throw ConfigurationError::invalid("keybind [" + std::to_string(index + 1) + "]");
        result.keyBindings.push_back(std::move(*binding));
    }
    for (auto key : ConfigurationKey::allCases()) {
        const auto found = document.settings.find(key);
        if (found == document.settings.end()) continue;
        // The decoded value's text read back as the user would have typed it.
        result.set(found->second, key);
    }
    return result;
}

}  // namespace OmbryLibrary
