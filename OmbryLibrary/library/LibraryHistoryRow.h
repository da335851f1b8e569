// What one row of the library's history tab says: the outcome mark and its spoken label, the
// host badge, the folder with the home folder as "~", the duration and the relative age.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "OmbryLibrary/history/HistoryEntry.h"

namespace OmbryLibrary::LibraryHistoryRow {

enum class Outcome { unknown, succeeded, failed };

Outcome outcome(const HistoryEntry& entry);
// "Unknown status", "Succeeded" or "Failed with code N".
std::string outcomeLabel(const HistoryEntry& entry);
// The host shown as a badge: the entry's host when it differs from the local host.
std::optional<std::string> hostBadge(const HistoryEntry& entry,
                                     const std::optional<std::string>& localHost);
// "On " and the host.
std::string hostBadgeLabel(std::string_view host);
// The home folder itself as "~", paths inside it as "~/…", others unchanged.
std::string abbreviatedPath(std::string_view path, std::string_view home);
// Below a second "250 ms", below a minute "12.3 s", else "2 min".
std::string durationText(double seconds);
// The start as a narrow numeric relative date ("5 min. ago", "in 2 days") in the locale;
// now and startedAt count seconds since 2001.
std::string ageText(double startedAt, double now);

}  // namespace OmbryLibrary::LibraryHistoryRow
