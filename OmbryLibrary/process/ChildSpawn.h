// Starts a program for the process runner: no shell, no PATH search, a session of its own, the
// default disposition of every signal and an empty signal mask, and only its three standard
// streams open. Standard output and standard error are pipes; standard input is /dev/null or a
// stream socket the parent feeds (sent with MSG_NOSIGNAL, so a program that stops reading gives
// EPIPE, never a SIGPIPE in the application).
#pragma once

#include "OmbryLibrary/process/OwnedDescriptor.h"

#include <sys/types.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace OmbryLibrary {

struct ChildSpawn {
    pid_t pid = -1;
    OwnedDescriptor input;  // the parent's end of standard input; none when it is /dev/null
    OwnedDescriptor output;
    OwnedDescriptor error;

    // Throws ProcessRunner::Failure with the system's reason when the program cannot start.
    // discardsError: standard error goes to /dev/null and `error` stays empty.
    static ChildSpawn start(const std::string& executable, const std::vector<std::string>& arguments,
                            const std::optional<std::map<std::string, std::string>>& environment, bool feedsInput,
                            bool discardsError = false);
};

}  // namespace OmbryLibrary
