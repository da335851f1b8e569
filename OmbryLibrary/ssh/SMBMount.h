// An SMB file share for "Connect to SMB Server": the check and completion of the address the user
// typed, and the failures of mounting it (the mount itself goes through the desktop's virtual
// file system, platform/smb). A password is never handled here: an address that carries one is
// refused.
//
// Invariants: an address given out has the smb scheme, a non-empty host and no password; its
// text is the typed text (with "smb://" put in front when no scheme was typed), letter case kept.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/CaseFailure.h"

namespace OmbryLibrary {

enum class SMBMountFailureCase { failed, invalidURL, cancelled, unavailable };

namespace SMBMount {

struct Address {
    std::string text;  // the absolute address, e.g. "smb://server/share"
    std::string host;
    std::optional<std::string> user;
    friend bool operator==(const Address&, const Address&) = default;
};

inline constexpr const char* scheme = "smb";
inline constexpr const char* lastAddressKey = "smb.last";  // user default of the dialog
// The packages without which no share can be mounted here.
inline constexpr const char* requiredPackages = "gvfs-backends and gvfs-fuse";

class Failure final : public OmbryCommon::CaseFailure<SMBMountFailureCase, std::int32_t> {
  public:
    static Failure failed(std::int32_t code) { return Failure(Case::failed, code); }
    static Failure invalidURL() { return Failure(Case::invalidURL, 0); }
    static Failure cancelled() { return Failure(Case::cancelled, 0); }
    // No virtual file system with SMB and a local folder for its mounts (or no session bus).
    static Failure unavailable() { return Failure(Case::unavailable, 0); }

    std::int32_t code() const { return payload(); }
    const char* what() const noexcept override { return sentence_.c_str(); }

  private:
    Failure(Case failureCase, std::int32_t code);
    std::string sentence_;
};

// The share's address, or nothing when the typed text is refused (another scheme, no host, a
// password, a text that does not parse as a URL).
std::optional<Address> url(std::string_view from);

}  // namespace SMBMount

}  // namespace OmbryLibrary
