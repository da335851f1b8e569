// Decoding a reply into a result or a failure. A typed decoder reads a reply of its type; a
// STATUS reply goes through checkStatus first (a code other than ok fails with status), and a
// STATUS ok or any other type fails with unexpected. Bytes after a decoded value are ignored.
#pragma once

#include <vector>

#include "OmbryLibrary/sftp/SFTPWireTypes.h"

namespace OmbryLibrary::SFTP {

// The reply must be a STATUS with code 0; an unreadable message counts as empty.
void checkStatus(const SFTPReply& reply);
Bytes handle(const SFTPReply& reply);
Bytes data(const SFTPReply& reply);
Attributes attributes(const SFTPReply& reply);
// "name count" above maximumNameCount.
std::vector<Entry> names(const SFTPReply& reply);

}  // namespace OmbryLibrary::SFTP
