// The library context's ordering of the window's logs and their history rows.
#include "OmbryLibrary/library/LibraryContext.h"

#include <algorithm>

namespace OmbryLibrary {

namespace {

// Turns the window's logged commands into the form the history tab works with: one function puts
// the collected logs in start order, the other builds a history row from a single log. The row's
// start passes through the Unix epoch to reach seconds since 2001.
double secondsSince2001(LibraryContext::Clock::time_point time) {
    const auto unix = std::chrono::duration<double>(time.time_since_epoch()).count();
    return HistoryEntry::fromUnix(unix);
}

}  // namespace

std::vector<LibraryContext::LoggedCommand> LibraryContext::orderedByStart(
    std::vector<LoggedCommand> entries) {
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto& a, const auto& b) { return a.started < b.started; });
    return entries;
}

HistoryEntry LibraryContext::historyEntry(const LoggedCommand& logged) const {
    HistoryEntry entry;
    entry.command = logged.command;
    entry.cwd = logged.directory;
    entry.exitCode = logged.exitCode;
    // A command without a finish time gets no duration here; a finish 2.5 s after the start gives
    // 2.5.
    if (logged.finished)
        entry.duration = std::chrono::duration<double>(*logged.finished - logged.started).count();
    entry.startedAt = secondsSince2001(logged.started);
    entry.host = localHost;
    entry.source = HistoryEntry::Source::ombry;
    return entry;
}

}  // namespace OmbryLibrary
