#pragma once

#include <sys/types.h>

#include <string>

#include "pty/wire/SessionDaemonSocket.h"

// The identity checks shared by the listener and the client connect.
namespace TermPTY::SessionDaemonSocket {

Identity identityOf(dev_t device, ino_t inode);

// The private folder: opened without following links, owned by owner, mode exactly 0700, no
// extended ACL, and the same file as lstat of the path. Throws unsafeDirectory.
Identity checkDirectory(const std::string& path, uid_t owner);

// The private socket: lstat shows a socket owned by owner with mode exactly 0600. Throws
// unsafeSocket.
Identity checkSocket(const std::string& path, uid_t owner);

// The identity lstat gives for the path, if it succeeds.
std::optional<Identity> lstatIdentity(const std::string& path);

}  // namespace TermPTY::SessionDaemonSocket
