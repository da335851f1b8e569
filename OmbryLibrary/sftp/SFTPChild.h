// The ssh child that carries one SFTP session: started without a shell in a session of its own
// (it never prompts on a terminal the application was started from), its standard input and
// output connected to the client and its standard error on /dev/null. The child is watched by
// the process-exit source and reaped as soon as it ends, whether it ended by itself or was
// terminated, so a session leaves no zombie; terminate() follows SIGTERM with SIGKILL when the
// child is still there after killGrace.
//
// Invariants: the process id is signalled only before the child was reaped, so it can never
// reach another process that took the id.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/OwnedDescriptor.h"

namespace OmbryLibrary {

class SFTPChild final {
  public:
    static constexpr std::chrono::seconds killGrace{3};

    struct Started;
    // Throws ProcessRunner::Failure with the system's reason when the program cannot start.
    static Started start(const std::string& executable, const std::vector<std::string>& arguments,
                         const std::optional<std::map<std::string, std::string>>& environment);

    pid_t pid() const;
    bool hasEnded() const;  // ended and reaped
    void terminate();

  private:
    struct State;
    explicit SFTPChild(std::shared_ptr<State> state) : state_(std::move(state)) {}
    std::shared_ptr<State> state_;
};

struct SFTPChild::Started {
    std::shared_ptr<SFTPChild> child;
    OmbryCommon::OwnedDescriptor input;   // written by the client
    OmbryCommon::OwnedDescriptor output;  // read by the client's reader
};

}  // namespace OmbryLibrary
