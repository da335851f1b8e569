// For tests: a small file system the test can fill, to see what a store does on a full disk.
// The body runs in a forked child that owns a user and mount namespace of its own (no privilege
// is needed where the system allows unprivileged user namespaces) with a tmpfs of the given size
// mounted at the folder; nothing of it is seen outside the child.
#pragma once

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace OmbryCommon::Testing {

struct SmallFileSystemRun {
    bool available = false;  // false: the system allows no user namespace or tmpfs mount here
    std::string failure;     // what the body reported; empty when it passed
};

// Makes this (single-threaded) process the owner of a user and mount namespace of its own and
// mounts a tmpfs of size bytes at the folder; an empty text when it worked, else why not.
inline std::string enterSmallFileSystem(const std::filesystem::path& folder, std::size_t bytes) {
    const uid_t uid = ::getuid();
    const gid_t gid = ::getgid();
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
        return std::string("no user namespace: ") + std::strerror(errno);
    std::ofstream("/proc/self/setgroups") << "deny";
    std::ofstream("/proc/self/uid_map") << uid << " " << uid << " 1";
    std::ofstream("/proc/self/gid_map") << gid << " " << gid << " 1";
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) != 0)
        return std::string("no tmpfs: ") + std::strerror(errno);
    return {};
}

// Writes a file of zeros at the path until the file system has no room left.
inline void fillUp(const std::filesystem::path& filler) {
    const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return;
    static const char zeros[4096] = {};
    while (::write(fd, zeros, sizeof zeros) > 0) {
    }
    ::close(fd);
}

// Runs body in a child with the small file system at the folder; body answers its failure (an
// empty text when everything held).
inline SmallFileSystemRun withSmallFileSystem(const std::filesystem::path& folder,
                                              std::size_t bytes,
                                              const std::function<std::string()>& body) {
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) return {true, "no pipe"};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(report[0]);
        std::string said = enterSmallFileSystem(folder, bytes);
        char kind = 'u';  // unavailable
        if (said.empty()) {
            said = body();
            kind = said.empty() ? 'p' : 'f';
        }
        std::string message = kind + said;
        (void)!::write(report[1], message.data(), message.size());
        ::_exit(0);
    }
    ::close(report[1]);
    std::string message;
    char buffer[4096];
    for (ssize_t got; (got = ::read(report[0], buffer, sizeof buffer)) != 0;) {
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) break;
        message.append(buffer, std::size_t(got));
    }
    ::close(report[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (message.empty()) return {true, "the child ended without a word (status " +
                                           std::to_string(status) + ")"};
    if (message[0] == 'u') return {false, message.substr(1)};
    return {true, message.substr(1)};
}

}  // namespace OmbryCommon::Testing
