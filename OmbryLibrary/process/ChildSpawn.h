// Starts a program for the process runner: no shell, no PATH search, a session of its own, the
// default disposition of every signal and an empty signal mask, and only its three standard
// streams open. Standard output and standard error are pipes; standard input is /dev/null or a
// stream socket the parent feeds (sent with MSG_NOSIGNAL, so a program that stops reading gives
// EPIPE, never a SIGPIPE in the application). A pipeline stage is started instead in a process
// group (a new one led by the first stage, joined by the others) with the streams its caller
// gives it.
#pragma once

#include <sys/types.h>

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/OwnedDescriptor.h"

namespace OmbryLibrary {

struct ChildSpawn {
    pid_t pid = -1;
    OmbryCommon::OwnedDescriptor
        input;  // the parent's end of standard input; none when it is /dev/null
    OmbryCommon::OwnedDescriptor output;
    OmbryCommon::OwnedDescriptor error;

    // Throws ProcessRunner::Failure with the system's reason when the program cannot start.
    // discardsError: standard error goes to /dev/null and `error` stays empty.
    static ChildSpawn start(const std::string& executable, const std::vector<std::string>& arguments,
                            const std::optional<std::map<std::string, std::string>>& environment, bool feedsInput,
                            bool discardsError = false);

    // A pipe whose ends both close on exec: (read end, write end). Throws ProcessRunner::Failure
    // naming the executable it was for.
    static std::pair<OmbryCommon::OwnedDescriptor, OmbryCommon::OwnedDescriptor> pipe(
        const std::string& executable);

    // A pipeline stage's standard streams and process group.
    struct StageStreams {
        int input = -1;               // read as standard input; -1: /dev/null
        int output = -1;              // written as standard output
        bool discardsErrors = false;  // standard error to /dev/null, else the application's
        pid_t group = 0;              // the process group to join; 0: a new group the stage leads
    };
    // Returns the stage's process id; throws ProcessRunner::Failure when it cannot start.
    static pid_t startStage(const std::string& executable,
                            const std::vector<std::string>& arguments,
                            const std::optional<std::map<std::string, std::string>>& environment,
                            const StageStreams& streams);
};

}  // namespace OmbryLibrary
