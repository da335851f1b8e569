// The SMB address rules (parsed by libcurl's URL parser) and the failures' sentences.
#include "OmbryLibrary/ssh/SMBMount.h"

#include <curl/curl.h>

#include <memory>

#include "OmbryLibrary/ssh/AsciiLowered.h"
#include "OmbryLibrary/ssh/TextLines.h"

namespace OmbryLibrary::SMBMount {
namespace {

std::string sentence(SMBMountFailureCase failureCase, std::int32_t code) {
    switch (failureCase) {
        case SMBMountFailureCase::failed:
            return "The share could not be mounted (error " + std::to_string(code) + ").";
        case SMBMountFailureCase::invalidURL:
            return "Enter a server address like smb://server/share (no password in the address).";
        case SMBMountFailureCase::cancelled:
            return "Cancelled.";
        case SMBMountFailureCase::unavailable:
            return std::string("SMB shares need the desktop's virtual file system: install ") +
                   requiredPackages + " and run Ombry in a desktop session.";
    }
    return {};
}

struct URLHandleRelease {
    void operator()(CURLU* handle) const { curl_url_cleanup(handle); }
};
using URLHandle = std::unique_ptr<CURLU, URLHandleRelease>;

// One part of a parsed URL, or nothing when the URL has none.
std::optional<std::string> part(CURLU* handle, CURLUPart which) {
    char* value = nullptr;
    if (curl_url_get(handle, which, &value, 0) != CURLUE_OK || value == nullptr)
        return std::nullopt;
    std::string text(value);
    curl_free(value);
    return text;
}

// Whether the address names a host before its path: libcurl reads "smb:///share" as the host
// "share", which a URL does not.
bool authorityNamesHost(std::string_view text) {
    const std::size_t start = text.find("://") + 3;
    std::string_view authority = text.substr(start, text.find_first_of("/?#", start) - start);
    if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos)
        authority.remove_prefix(at + 1);
    return !authority.empty() && authority.front() != ':';
}

}  // namespace

Failure::Failure(Case failureCase, std::int32_t code)
    : CaseFailure(failureCase, code), sentence_(sentence(failureCase, code)) {}

std::optional<Address> url(std::string_view from) {
    const std::string_view trimmed = trimmingWhiteSpace(from);
    std::string text;
    if (asciiLowered(trimmed.substr(0, 6)) == "smb://")
        text = std::string(trimmed);
    else if (trimmed.find("://") != std::string_view::npos)
        return std::nullopt;
    else
        text = "smb://" + std::string(trimmed);
    if (text.find('\0') != std::string::npos || !authorityNamesHost(text)) return std::nullopt;

    URLHandle handle(curl_url());
    if (!handle) return std::nullopt;
    if (curl_url_set(handle.get(), CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME) !=
        CURLUE_OK)
        return std::nullopt;
    const auto parsedScheme = part(handle.get(), CURLUPART_SCHEME);
    if (!parsedScheme || asciiLowered(*parsedScheme) != scheme) return std::nullopt;
    const auto host = part(handle.get(), CURLUPART_HOST);
    if (!host || host->empty()) return std::nullopt;
    if (part(handle.get(), CURLUPART_PASSWORD)) return std::nullopt;
    return Address{std::move(text), *host, part(handle.get(), CURLUPART_USER)};
}

}  // namespace OmbryLibrary::SMBMount
