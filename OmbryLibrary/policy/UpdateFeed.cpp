// The updater's settings checks and the release attestation.
#include "OmbryLibrary/policy/UpdateFeed.h"

#include <algorithm>

#include "platform/crypto/Base64.h"

namespace OmbryLibrary {
namespace {

// Splits at the separator, keeping empty parts, and answers whether every part passes.
template <typename Check>
bool everyPart(std::string_view text, char separator, Check check) {
    // "1..2" gives "1", an empty part and "2"; empty text gives one empty part, and a trailing
    // separator gives a last empty one. The callers' checks refuse empty parts.
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find(separator, start);
        if (!check(text.substr(start, end == std::string_view::npos ? end : end - start)))
            return false;
        if (end == std::string_view::npos) return true;
        start = end + 1;
    }
}

// Compares ASCII directly, so the locale plays no part and a negative char is simply not a digit.
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The percent sign, question mark and hash are left out, so a path part can carry no escape, query
// or fragment.
bool isUnreserved(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || isDigit(c) || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

// "1.20.3" passes, while "1.", ".1" and "1.2b" do not. The number of parts is limited only by the
// byte length.
bool validVersion(std::string_view version) {
    if (version.empty() || version.size() > OmbryUpdateAttestation::maximumVersionBytes)
        return false;
    return everyPart(version, '.', [](std::string_view part) {
        return !part.empty() && std::all_of(part.begin(), part.end(), isDigit);
    });
}

// The folder ends in a slash, so the prefix test fixes the whole host name and what follows it is
// the relative path. That test must come before substr, which throws when the start lies beyond
// the end. After the folder, "1.2/Ombry.dmg" passes and "../Ombry.dmg" does not.
bool validDownload(std::string_view url, const UpdateSite& site) {
    const std::string folder = site.releaseFolder();
    if (url.size() > OmbryUpdateAttestation::maximumURLBytes || !url.starts_with(folder) ||
        !url.ends_with(".dmg"))
        return false;
    return everyPart(url.substr(folder.size()), '/', [](std::string_view part) {
        return !part.empty() && part != "." && part != ".." &&
               std::all_of(part.begin(), part.end(), isUnreserved);
    });
}

}  // namespace

std::optional<OmbryUpdateAttestation> OmbryUpdateAttestation::make(
    std::string_view buildVersion, const std::optional<std::string>& downloadURL,
    std::uint64_t byteLength, const UpdateSite& site) {
    if (!validVersion(buildVersion)) return std::nullopt;
    if (byteLength < 1 || byteLength > maximumByteLength) return std::nullopt;
    // The null test has to stay ahead of the dereference.
    if (!downloadURL || !validDownload(*downloadURL, site)) return std::nullopt;
    return OmbryUpdateAttestation(std::string(buildVersion), *downloadURL, byteLength);
}

namespace UpdateFeed {

std::optional<std::string> feed(const std::optional<std::string>& bundleIdentifier,
                                const std::optional<std::string>& feedURL,
                                const std::optional<std::string>& publicKey,
                                const UpdateSite& site) {
    // An absent optional never equals a value, so a missing identifier is refused here and a
    // missing feed address just below.
    if (bundleIdentifier != releaseBundleIdentifier) return std::nullopt;
    const std::string address = site.feedAddress();
    if (feedURL != address || !publicKey) return std::nullopt;
    // Decoding accepts only canonical padded Base64, so the text encodes back to itself.
    const auto key = OmbryCrypto::Base64::decode(*publicKey);
    if (!key || key->size() != publicKeyBytes || OmbryCrypto::Base64::encode(*key) != *publicKey)
        return std::nullopt;
    return address;
}

bool canVerifyFeed(std::optional<bool> requireSignedFeed,
                   std::optional<bool> verifyBeforeExtraction) {
    // Comparing with true treats an absent setting like false; testing has_value alone would
    // accept a stored false.
    return requireSignedFeed == true && verifyBeforeExtraction == true;
}

std::optional<OmbryUpdateAttestation> selectedRelease(const FeedItem& item,
                                                      bool feedSignatureVerified,
                                                      const UpdateSite& site) {
    // Every condition must hold; a valid signature on the item does not make up for an unverified
    // feed.
    const bool eligible = item.installationType == "application" && !item.isDelta &&
                          feedSignatureVerified && item.signingValidationStatus == validSignature &&
                          !item.isInformationOnly;
    if (!eligible) return std::nullopt;
    // Eligibility says nothing about the version, address or length, so make can still answer
    // none.
    return OmbryUpdateAttestation::make(item.versionString, item.fileURL, item.contentLength, site);
}

}  // namespace UpdateFeed
}  // namespace OmbryLibrary
