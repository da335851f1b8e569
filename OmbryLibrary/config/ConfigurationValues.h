// The settings read from one settings file: the values it sets (a key left out has its
// default) and its key bindings in file order; and the reading of a whole file's text with
// every check, in this order: size, nesting, TOML decoding, schema version, key bindings,
// values. The first problem ends the reading with one ConfigurationError (or the TOML reader's
// error, a ConfigurationDecodeError) that names the offending entry.
#pragma once

#include <map>
#include <string_view>
#include <vector>

#include "OmbryLibrary/config/ConfigurationKey.h"
#include "OmbryLibrary/config/ConfigurationKeyBinding.h"
#include "OmbryLibrary/config/ConfigurationValue.h"

namespace OmbryLibrary {

struct ConfigurationValues {
    // The largest text read: 128 KB of UTF-8.
    static constexpr std::size_t maximumBytes = 131072;
    // Brackets and braces open at once; dots before a line's first equals sign.
    static constexpr int maximumNesting = 64;
    static constexpr int maximumKeyDots = 64;
    // The one schema version this build reads.
    static constexpr std::int64_t schemaVersion = 1;

    std::map<ConfigurationKey::Case, ConfigurationValue> values;
    std::vector<ConfigurationKeyBinding> keyBindings;

    // The stored value, else the key's default.
    ConfigurationValue value(ConfigurationKey key) const;
    // Stores the value when its TOML text reads back as the same value for the key; throws
    // ConfigurationError::invalid naming the key otherwise.
    void set(const ConfigurationValue& value, ConfigurationKey key);

    static ConfigurationValues parse(std::string_view text);
    // Throws invalid "nesting limit" or "key nesting limit".
    static void checkNesting(std::string_view text);

    bool operator==(const ConfigurationValues&) const = default;
};

}  // namespace OmbryLibrary
