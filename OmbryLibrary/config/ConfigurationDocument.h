// The decoded shape of the settings file, before the settings' own checks: the schema version,
// the key-binding entries and the typed values of the keys that the file sets, in
// whichever TOML form they were written. Tables and keys not listed are ignored.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "OmbryLibrary/config/ConfigurationKey.h"
#include "OmbryLibrary/config/ConfigurationValue.h"

namespace OmbryLibrary {

struct ConfigurationDocument {
    struct KeyBindingEntry {
        std::string keys;
        std::string action;
    };

    std::optional<std::int64_t> schemaVersion;
    std::vector<KeyBindingEntry> keyBindings;
    std::map<ConfigurationKey::Case, ConfigurationValue> settings;

    // Throws ConfigurationDecodeError: the reader's syntax errors, a value of the wrong TOML
    // type, a table that is not one, an entry without "keys" or "action".
    static ConfigurationDocument decode(std::string_view text);
};

}  // namespace OmbryLibrary
