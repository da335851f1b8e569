// Whether an open file carries extended POSIX ACL entries: what the private-file and -folder
// checks refuse beside the mode bits.
#pragma once

namespace OmbryCommon {

// True when the open file carries no extended ACL entries (named users or groups, a mask, a
// default ACL; the three entries of the mode bits do not count), or when its file system has no
// ACLs at all.
bool hasNoExtendedACL(int descriptor);

}  // namespace OmbryCommon
