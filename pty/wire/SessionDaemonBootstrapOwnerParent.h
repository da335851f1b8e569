#pragma once

#include <cstdint>
#include <string>

#include "pty/wire/SessionDaemonSocket.h"

namespace TermPTY::SessionDaemonBootstrap {

// The folder that will hold a session's socket folder, proven private to the user: its own real
// path, owned by the effective user, mode exactly 0700, no extended ACL entries.
struct OwnerParent {
    std::string path;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;

    // The parent of a folder that is about to be created (and must not exist yet). Throws
    // invalidLaunch when any check fails.
    static OwnerParent resolve(const std::string& directory);

    // The parent of the endpoint's folder.
    explicit OwnerParent(const SessionDaemonSocket::Endpoint& endpoint);

    bool operator==(const OwnerParent&) const = default;

  private:
    OwnerParent() = default;
};

}  // namespace TermPTY::SessionDaemonBootstrap
