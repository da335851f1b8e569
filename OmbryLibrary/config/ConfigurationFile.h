// The settings file ombry.toml: where it lives, how it is read into ConfigurationValues with
// every value checked, what a new file holds, and how one setting is changed in place so that
// comments, blank lines, key order, unknown keys and tables and the layout of every other line
// stay byte for byte. Keeps no state between calls: every operation reads the file afresh.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include "OmbryLibrary/config/ConfigurationKey.h"
#include "OmbryLibrary/config/ConfigurationValues.h"
#include "OmbryLibrary/files/EditorDocument.h"

namespace OmbryLibrary {

class ConfigurationFile {
public:
    static constexpr const char* fileName = "ombry.toml";
    static constexpr const char* folderName = "ombry";

    // OMBRY_CONFIG when absolute, else $XDG_CONFIG_HOME/ombry/ombry.toml when absolute, else
    // ~/.config/ombry/ombry.toml; read from the environment at each call.
    static std::filesystem::path defaultURL();

    explicit ConfigurationFile(std::filesystem::path url) : url_(std::move(url)) {}
    const std::filesystem::path& url() const { return url_; }

    // All defaults when the file does not exist (nothing is created).
    ConfigurationValues load() const;
    // The file opened for editing (a missing file in an existing folder: a new empty document).
    // Not UTF-8: invalid "UTF-8 encoding"; larger than 128 KB: tooLarge (read no further);
    // EditorDocument failures pass through.
    EditorDocument readDocument() const;
    // Changes one setting in the file; writes nothing when the value is already in effect or
    // when any check fails. Creates the folder (0700) when missing.
    void set(const ConfigurationValue& value, ConfigurationKey key) const;

    // The text of a new file: a comment, "schema_version = 1" and every key as dotted
    // top-level keys, with the given values or the defaults.
    static std::string initialText(const std::map<ConfigurationKey::Case, ConfigurationValue>& values);
    // The text with one setting changed (the same text when nothing needs to change); throws
    // the parse error of the text, invalid for a bad value, ambiguousEdit when the edit cannot
    // be made safely.
    static std::string edited(std::string_view text, ConfigurationKey key, const ConfigurationValue& value);

    // Makes the folder and missing parents with 0700; an existing folder is left as it is.
    // Throws std::filesystem::filesystem_error.
    static void createFolder(const std::filesystem::path& folder);

private:
    std::filesystem::path url_;
};

}  // namespace OmbryLibrary
