// Watches a started child for its end through the dispatch process-exit source and reaps it.
// The watch raises a descriptor the runner's poll loop waits on, so one loop serves the output
// pipes and the exit. Until reap() the child stays a zombie once it ends, so its process id, and
// the process group it leads, cannot be taken by another process while the runner signals them.
#pragma once

#include <sys/types.h>

#include <memory>

#include "common/OwnedDescriptor.h"

namespace OmbryLibrary {

class ExitWatch final {
public:
    struct Ending {
        int code = 0;  // the exit status, or the number of the signal that ended the child
        bool bySignal = false;
    };

    explicit ExitWatch(pid_t pid);
    ~ExitWatch();
    ExitWatch(const ExitWatch&) = delete;
    ExitWatch& operator=(const ExitWatch&) = delete;

    // Readable once the child has ended; -1 when the source could not watch it (then the
    // caller polls hasEnded on its own).
    int descriptor() const;
    bool hasEnded();
    // Waits for the child's end and collects its status.
    Ending reap();

private:
    struct State;
    pid_t pid_;
    std::shared_ptr<State> state_;
};

}  // namespace OmbryLibrary
