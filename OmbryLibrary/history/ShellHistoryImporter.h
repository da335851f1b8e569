// The commands a user ran before: the zsh, bash and fish history files read, parsed into
// history entries and stored once per shell per database.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "OmbryLibrary/history/HistoryEntry.h"

namespace OmbryLibrary {

class HistoryStore;

namespace ShellHistoryImporter {

inline constexpr std::size_t maximumFileBytes = 67'108'864;  // 64 MiB
inline constexpr std::size_t readChunkBytes = 65'536;
// Seconds before now of the last untimed item, beyond its index offset.
inline constexpr double untimedBaseSeconds = 86'400;

inline constexpr const char* cannotOpenText = "Shell history could not be opened read-only.";
inline constexpr const char* notRegularText =
    "Shell history must be a regular file no larger than 64 MiB.";
inline constexpr const char* cannotReadText = "Shell history could not be read.";
inline constexpr const char* grewText = "Shell history grew beyond the 64 MiB import limit.";

// The shell's history file under home (zsh honours this process's HISTFILE); none for ombry.
std::optional<std::filesystem::path> defaultURL(HistoryEntry::Source source,
                                                const std::filesystem::path& home);

// Reads, parses, filters and stores; returns the count stored (0 for ombry or a source imported
// before). now counts seconds from 2001. Throws HistoryStoreError::sql with the file texts above
// and whatever the store's import throws.
std::size_t importHistory(HistoryEntry::Source source, const std::filesystem::path& url,
                          const std::optional<std::string>& host, HistoryStore& store, double now);

// The entries of a file's bytes in file order, not filtered.
std::vector<HistoryEntry> parse(std::span<const char> bytes, HistoryEntry::Source source,
                                const std::optional<std::string>& host, double now);

// A finite decimal number (digits, one optional point, optional sign and exponent); nothing for
// "inf", "nan", hexadecimal floats or anything else.
std::optional<double> decimalTime(std::string_view text);

}  // namespace ShellHistoryImporter
}  // namespace OmbryLibrary
