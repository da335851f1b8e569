// The check of the folder that holds the persistent sessions' endpoint folders, made the way the
// session daemon checks it: the folder is its own real path, opens as a folder without following
// a link, belongs to the effective user, has mode 0700 and no extended ACL entries, and holds no
// entry of the probe's name; the probe's socket path fits the endpoint limit. Also where a
// session's socket is and where the daemon program is.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace TermSession::PersistentSessionsFolder {

// A name as long as a launcher leaf, never created: only tested for.
inline constexpr const char* probeName = ".ombry-check-000";

// Throws the daemon layer's socket or bootstrap failure when the folder fails a check.
void check(const std::string& folder);

// The session of this launcher leaf has ended: its socket path (not followed when a link) does
// not exist, or it is a socket that nothing listens on any more (a killed daemon leaves its
// socket behind). Anything else, a live socket, some other file in its place or a path that
// cannot be examined, is not an end.
bool sessionEnded(const std::string& folder, const std::string& launcherLeaf);
// The same for several sessions, the kernel's socket table read once.
std::vector<bool> sessionsEnded(const std::string& folder, const std::vector<std::string>& leaves);

// Removes what an ended session left in the folder (its socket and endpoint folder, each only
// while it is what the daemon made); nothing while the session has not ended or the folder
// fails its checks. Never throws.
void removeEndedSession(const std::string& folder, const std::string& launcherLeaf);

// The session daemon installed beside this program, when it is an executable file.
std::optional<std::string> daemonExecutablePath();

}  // namespace TermSession::PersistentSessionsFolder
