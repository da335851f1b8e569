#pragma once

#include <spawn.h>

// The posix_spawn pieces the children of this module are started with, each owned for one
// spawn. Failures are error numbers, so each caller throws its own failure.
namespace TermPTY {

class SpawnFileActions final {
  public:
    SpawnFileActions() : error_(::posix_spawn_file_actions_init(&actions_)) {}
    ~SpawnFileActions() {
        if (error_ == 0) ::posix_spawn_file_actions_destroy(&actions_);
    }
    SpawnFileActions(const SpawnFileActions&) = delete;
    SpawnFileActions& operator=(const SpawnFileActions&) = delete;
    // The error number of the initialisation; 0 when it worked.
    int error() const { return error_; }
    posix_spawn_file_actions_t* get() { return &actions_; }

  private:
    posix_spawn_file_actions_t actions_{};
    int error_;
};

class SpawnAttributes final {
  public:
    SpawnAttributes() : error_(::posix_spawnattr_init(&attributes_)) {}
    ~SpawnAttributes() {
        if (error_ == 0) ::posix_spawnattr_destroy(&attributes_);
    }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;
    int error() const { return error_; }
    posix_spawnattr_t* get() { return &attributes_; }

  private:
    posix_spawnattr_t attributes_{};
    int error_;
};

// An empty signal mask, the default action for SIGTERM, SIGINT, SIGPIPE and SIGHUP, and a
// session of its own. Answers the first failing call's error number, 0 when all applied.
int applyCleanSignalState(posix_spawnattr_t* attributes);

// Moves the descriptor to a close-on-exec one at or above 3 (never a standard stream) and closes
// the original; -1 with errno set on failure (the original is closed then too).
int raiseAboveStandardStreams(int descriptor);

}  // namespace TermPTY
