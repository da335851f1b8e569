/*
 * Takes the real user's home from the passwd database, doubling the buffer from 4096 bytes up to 1
 * MiB while getpwuid_r reports ERANGE, then falls back to $HOME and finally to "/".
 */
#include "OmbryLibrary/ssh/UserHome.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace OmbryLibrary {

std::string userHome() {
    std::vector<char> buffer(4096);
    passwd entry{};
    passwd* found = nullptr;
    while (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == ERANGE && buffer.size() < (1u << 20))
        buffer.resize(buffer.size() * 2);
    if (found && found->pw_dir && *found->pw_dir) return found->pw_dir;
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    return "/";
}

}  // namespace OmbryLibrary
