// The folders one pane's shell has been in: a trail with a current position to step back and
// forward along, a staged step that waits for the shell to arrive, and a decaying visit weight
// per folder from which the most relevant recent folders are listed.
// Invariants: the trail holds at most maximumTrailEntries folders and index designates one of
// them (0 while empty); a pending step designates an existing trail entry; at most
// maximumVisits folders are weighed. Folders are compared as Unicode text (canonically
// equivalent paths are one folder) but kept in the form the shell reported.
// A plain value, changed only by its owner (the pane, on the main thread).
#pragma once

#include <chrono>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace OmbryLibrary {

class DirectoryHistory {
  public:
    using Clock = std::chrono::system_clock;
    using Time = Clock::time_point;

    static constexpr std::size_t maximumTrailEntries = 128;
    static constexpr std::size_t maximumVisits = 512;
    static constexpr std::size_t maximumPathBytes = 4096;
    // Seconds after which a visit's weight has halved.
    static constexpr double weightHalfLifeSeconds = 1'209'600;

    enum class Direction { back, forward };

    struct Recent {
        std::string path;
        // The visit weight decayed to the moment asked for.
        double score = 0;
        Time lastVisit;
        bool operator==(const Recent&) const = default;
    };

    const std::vector<std::string>& trail() const { return trail_; }
    std::size_t index() const { return index_; }
    std::optional<std::string> current() const;
    // The entry one step back or forward from the current one; none at either end.
    std::optional<std::string> destination(Direction direction) const;
    // Marks a staged step when the entry in that direction still is the path.
    void beginNavigation(Direction direction, std::string_view path, Time deadline);
    bool hasPendingNavigation() const { return pending_.has_value(); }
    // Records the shell's arrival in a folder; paths that are not absolute, too long or hold
    // unsafe characters are ignored.
    void record(std::string_view path, Time at);
    // Up to limit folders, most relevant first.
    std::vector<Recent> recent(Time at, int limit) const;
    void clear();

    // Whether a reported folder may be recorded at all.
    static bool isRecordablePath(std::string_view path);

  private:
    struct Visit {
        std::string path;
        double weight = 0;
        Time lastVisit;
    };
    struct Pending {
        std::size_t index = 0;
        Time deadline;
    };

    void arrive(std::string_view path, Time at, std::optional<Pending> pending);
    void countVisit(std::string_view path, Time at);

    std::vector<std::string> trail_;
    std::size_t index_ = 0;
    std::optional<Pending> pending_;
    // Keyed by the path's canonical composition.
    std::map<std::string, Visit> visits_;
};

}  // namespace OmbryLibrary
