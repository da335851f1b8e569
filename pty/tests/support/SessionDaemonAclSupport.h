#pragma once

#include <acl/libacl.h>
#include <sys/acl.h>

#include <cerrno>
#include <string>

namespace TermPTY::Testing::Daemon {

enum class AclResult { set, unsupported, failed };

// Sets an ACL given in text form on a path (access or default ACL).
inline AclResult setAcl(const std::string& path, const char* text,
                        acl_type_t type = ACL_TYPE_ACCESS) {
    acl_t acl = acl_from_text(text);
    if (acl == nullptr) {
        return AclResult::failed;
    }
    const int result = acl_set_file(path.c_str(), type, acl);
    const int error = errno;
    acl_free(acl);
    if (result == 0) {
        return AclResult::set;
    }
    return error == ENOTSUP ? AclResult::unsupported : AclResult::failed;
}

// An entry for another user, as a folder that lets someone else in would carry.
inline constexpr const char* othersAllowedAcl = "u::rwx,g::---,o::---,u:65534:rwx,m::rwx";
// A named entry whose rights the mask holds back: the mode bits still read 0700.
inline constexpr const char* maskedOtherUserAcl = "u::rwx,g::---,o::---,u:65534:rwx,m::---";

}  // namespace TermPTY::Testing::Daemon

// Skips the test when the filesystem of the temporary folder refuses ACLs.
#define SET_ACL_OR_SKIP(path, text, ...)                                                          \
    do {                                                                                          \
        const auto aclResult = TermPTY::Testing::Daemon::setAcl((path), (text)__VA_OPT__(, ) __VA_ARGS__);    \
        if (aclResult == TermPTY::Testing::Daemon::AclResult::unsupported) {                                  \
            GTEST_SKIP() << "the temporary folder's filesystem refuses POSIX ACLs";               \
        }                                                                                         \
        ASSERT_EQ(aclResult, TermPTY::Testing::Daemon::AclResult::set) << "could not set the ACL " << (text); \
    } while (false)
