#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace TermEngine::PathDetector {

// Finds the stretch of a row's text, around one offset, that names an existing file or
// directory. Offsets and lengths are UTF-16 code units. Nothing is opened or run: the only
// contact with the file system is the existence check, once per variant tried.

// Nothing when nothing exists at the path, else whether it is a directory. Called on the thread
// that asks for the path.
using FileExists = std::function<std::optional<bool>(const std::string& path)>;

// Follows symbolic links, as opening the path would.
std::optional<bool> defaultFileExists(const std::string& path);

// The user's home directory: $HOME when set and absolute, else the password entry's.
std::string homeDirectoryPath();

struct Range {
    std::int64_t location = 0;
    std::int64_t length = 0;
    friend bool operator==(const Range&, const Range&) = default;
};

struct Hit {
    // The path text inside the row text, without stripped punctuation or the line suffix.
    Range range;
    std::string path;
    bool isDirectory = false;
    std::optional<std::int64_t> line;
    std::optional<std::int64_t> column;
    friend bool operator==(const Hit&, const Hit&) = default;
};

// The first candidate around `offset` (the sub-token between delimiters, the whitespace token,
// then spans of two to four tokens, longest first) that names an existing path.
std::optional<Hit> detect(std::u16string_view text, std::int64_t offset,
                          const std::optional<std::string>& workingDirectory,
                          const std::string& homeDirectory, const FileExists& fileExists);

// One candidate stretch: punctuation trimmed, the line/column suffix split off, and each variant
// (as written; without a diff's "a/" or "b/"; without an ls -F type mark) checked in turn.
std::optional<Hit> evaluate(std::u16string_view text, std::int64_t location, std::int64_t length,
                            const std::optional<std::string>& workingDirectory,
                            const std::string& homeDirectory, const FileExists& fileExists);

// Whitespace as path detection sees it: tab and space separators; a surrogate counts as a space.
bool isWhitespace(char16_t unit);
// Whitespace and the punctuation that ends a name inside a token.
bool isDelimiter(char16_t unit);

}  // namespace TermEngine::PathDetector
