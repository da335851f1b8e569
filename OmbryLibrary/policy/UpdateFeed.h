// Whether this build offers updates at all, and which release a feed verification accepts: the
// application's own checks around the update framework (pure; the framework itself is not part
// of the Linux build, where the package manager updates the program).
//
// Invariants: a feed is given only for the release bundle identifier, the exact fixed feed
// address and a public key that is canonical padded Base64 of exactly 32 bytes; a release is
// accepted only through OmbryUpdateAttestation's checks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace OmbryLibrary {

// The maker's web host, shared by the feed address and the release folder.
struct UpdateSite {
    std::string host = "vareklab.com";

    std::string feedAddress() const { return "https://" + host + "/ombry/appcast.xml"; }
    std::string releaseFolder() const { return "https://" + host + "/ombry/"; }
};

// A release that passed every check. Made only through make().
class OmbryUpdateAttestation {
  public:
    static constexpr std::size_t maximumVersionBytes = 32;
    static constexpr std::size_t maximumURLBytes = 2048;
    static constexpr std::uint64_t maximumByteLength = 1'073'741'824;  // 1 GiB

    // None unless the build version is dotted digits, the size lies in 1 byte ... 1 GiB and the
    // download is a ".dmg" under the release folder with only plain path parts.
    static std::optional<OmbryUpdateAttestation> make(std::string_view buildVersion,
                                                      const std::optional<std::string>& downloadURL,
                                                      std::uint64_t byteLength,
                                                      const UpdateSite& site = {});

    const std::string& buildVersion() const { return buildVersion_; }
    const std::string& downloadURL() const { return downloadURL_; }
    std::uint64_t byteLength() const { return byteLength_; }
    friend bool operator==(const OmbryUpdateAttestation&, const OmbryUpdateAttestation&) = default;

  private:
    OmbryUpdateAttestation(std::string version, std::string url, std::uint64_t length)
        : buildVersion_(std::move(version)), downloadURL_(std::move(url)), byteLength_(length) {}
    std::string buildVersion_;
    std::string downloadURL_;
    std::uint64_t byteLength_;
};

namespace UpdateFeed {

inline constexpr std::string_view releaseBundleIdentifier = "com.vareklab.ombry";
inline constexpr std::size_t publicKeyBytes = 32;
// The framework's value of a valid signature, and its kind of an update-information check.
inline constexpr int validSignature = 1;
inline constexpr int informationCheck = 2;

// The feed address, or none: this build has no updater.
std::optional<std::string> feed(const std::optional<std::string>& bundleIdentifier,
                                const std::optional<std::string>& feedURL,
                                const std::optional<std::string>& publicKey,
                                const UpdateSite& site = {});

// "Verify Update Feed…" is offered only when both signing settings are a Boolean true.
bool canVerifyFeed(std::optional<bool> requireSignedFeed,
                   std::optional<bool> verifyBeforeExtraction);

// A valid update the framework found, as its feed item describes it.
struct FeedItem {
    std::string versionString;
    std::optional<std::string> fileURL;
    std::uint64_t contentLength = 0;
    std::string installationType;  // "application" for a full application update
    bool isDelta = false;
    bool isInformationOnly = false;
    int signingValidationStatus = 0;
};

// The release a verification selects from the item: none unless it is an eligible full
// application update of a verified feed that passes the attestation's checks.
std::optional<OmbryUpdateAttestation> selectedRelease(const FeedItem& item,
                                                      bool feedSignatureVerified,
                                                      const UpdateSite& site = {});

}  // namespace UpdateFeed
}  // namespace OmbryLibrary
