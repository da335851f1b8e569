// Whether a socket file that a process of ours left in the runtime folder is abandoned: it is a
// socket owned by this user, the process named by its owner id has ended, and nobody answers on
// it. Bridge sockets a killed instance left behind are swept with it at the next start.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string_view>

namespace OmbryLibrary::AbandonedSocket {

bool isAbandoned(const std::filesystem::path& socket, pid_t owner);

// Whether the process has ended (a process of another user counts as living).
bool processEnded(pid_t pid);

// The process id written in a name between prefix and suffix ("edit-" 1234 ".sock"), when the
// name is exactly that.
std::optional<pid_t> ownerInName(std::string_view name, std::string_view prefix,
                                 std::string_view suffix);

}  // namespace OmbryLibrary::AbandonedSocket
