/*
 * Finds the settings file, reads it under a size and encoding check, and writes changes back. The
 * environment alone decides the default path, and nothing is kept between calls, so a change made
 * on disk shows up at the next load. Both load and set read through readDocument and so refuse the
 * same files. In set the folder is made first, then the file is read, the new text is worked out
 * in memory by edited, and only a text that passed its checks is saved.
 */
#include "OmbryLibrary/config/ConfigurationFile.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "OmbryLibrary/config/ConfigurationError.h"
#include "common/PrivateFolder.h"

namespace OmbryLibrary {

namespace {

std::optional<std::filesystem::path> absoluteVariable(const char* name) {
    const char* value = std::getenv(name);
    // An empty or relative value counts as unset, so OMBRY_CONFIG=ombry.toml falls through to the
    // next choice instead of depending on the working directory.
    if (!value || value[0] != '/') return std::nullopt;
    return std::filesystem::path(value);
}

std::filesystem::path homeFolder() {
    if (const char* home = std::getenv("HOME"); home && home[0] == '/') return home;
    // The user database is asked only when HOME is missing or relative; with neither, the path
    // starts at the root.
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir) return entry->pw_dir;
    return "/";
}

}  // namespace

std::filesystem::path ConfigurationFile::defaultURL() {
    if (auto path = absoluteVariable("OMBRY_CONFIG")) return *path;
    if (auto root = absoluteVariable("XDG_CONFIG_HOME")) return *root / folderName / fileName;
    return homeFolder() / ".config" / folderName / fileName;
}

void ConfigurationFile::createFolder(const std::filesystem::path& folder) {
    std::filesystem::path failedAt;
    // A nonzero result is the errno value, and failedAt names the folder in the chain that could
    // not be made.
    if (const int error = OmbryCommon::makePrivateFolders(folder, &failedAt))
        throw std::filesystem::filesystem_error("Could not create the folder", failedAt,
                                                std::error_code(error, std::generic_category()));
}

EditorDocument ConfigurationFile::readDocument() const {
    // Room for a byte-order mark before the text limit.
    constexpr std::size_t byteLimit = ConfigurationValues::maximumBytes + 3;
    try {
        auto document = EditorDocument::open(url_, std::nullopt, byteLimit);
        using Encoding = EditorDocument::Encoding;
        if (document.encoding() != Encoding::utf8 && document.encoding() != Encoding::utf8BOM)
            throw ConfigurationError::invalid("UTF-8 encoding");
        // The three spare bytes also let a file without a mark open slightly over the limit, so
        // the text itself is measured again.
        if (document.text().size() > ConfigurationValues::maximumBytes) throw ConfigurationError::tooLarge();
        return document;
    } catch (const EditorDocument::Failure& failure) {
        if (failure.failureCase() == EditorDocument::Failure::Case::tooLarge) throw ConfigurationError::tooLarge();
        if (failure.failureCase() == EditorDocument::Failure::Case::unsupportedEncoding)
            throw ConfigurationError::invalid("UTF-8 encoding");
        throw;
    }
}

ConfigurationValues ConfigurationFile::load() const {
    struct stat info {};
    // lstat does not follow links, so a link to a missing target does not count as an absent file
    // and goes on to readDocument. Errors other than ENOENT go there too, rather than turning
    // silently into defaults.
    if (::lstat(url_.c_str(), &info) != 0 && errno == ENOENT) return {};
    return ConfigurationValues::parse(readDocument().text());
}

void ConfigurationFile::set(const ConfigurationValue& value, ConfigurationKey key) const {
    createFolder(url_.parent_path());
    auto document = readDocument();
    const std::string text = edited(document.text(), key, value);
    // If edited throws, save is never reached and the file keeps its old content. An equal text is
    // not saved either.
    if (text != document.text()) document.save(text);
}

std::string ConfigurationFile::initialText(const std::map<ConfigurationKey::Case, ConfigurationValue>& values) {
    std::string text = "# Ombry settings. Unknown keys and comments are preserved.\nschema_version = 1\n";
    for (auto key : ConfigurationKey::allCases()) {
        const auto found = values.find(key);
        // A key absent from the map gets its default, so every key has a line, such as font.size =
        // 13.0.
        const auto value = found == values.end() ? key.defaultValue() : found->second;
        text += std::string(key.rawValue()) + " = " + value.tomlText() + "\n";
    }
    return text;
}

}  // namespace OmbryLibrary
