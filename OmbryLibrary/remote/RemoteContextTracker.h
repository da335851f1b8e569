// One pane's record of the host its output says it stands on: the host and folder of the last
// working-directory report and the host current when the last command started. Written from the
// pane's output queue, read from the main thread.
// Invariants: every operation holds the tracker's own lock for its whole duration and blocks on
// nothing else; readers get copies.
#pragma once

#include <mutex>
#include <optional>
#include <string>

#include "OmbryLibrary/remote/RemoteStreamScanner.h"

namespace OmbryLibrary {

class RemoteContextTracker {
  public:
    RemoteContextTracker() = default;
    RemoteContextTracker(const RemoteContextTracker&) = delete;
    RemoteContextTracker& operator=(const RemoteContextTracker&) = delete;

    void apply(const RemoteStreamScanner::Event& event);
    void reset();

    // Absent for this machine or before any report.
    std::optional<std::string> currentHost() const;
    std::optional<std::string> hostAtCommandStart() const;
    std::optional<std::string> currentPath() const;
    bool sawDirectory() const;

  private:
    mutable std::mutex lock_;
    std::optional<std::string> current_;
    std::optional<std::string> currentPath_;
    std::optional<std::string> atCommandStart_;
    bool sawDirectory_ = false;
};

}  // namespace OmbryLibrary
