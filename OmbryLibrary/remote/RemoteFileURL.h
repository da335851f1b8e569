// The reading of a working-directory URL ("scheme://authority/path") as pane output reports it:
// the scheme, the host of the authority (user, port and IPv6 brackets removed) and the path,
// both percent-decoded. Text holding characters a URL may not hold, or a malformed percent
// escape, is no URL.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace OmbryLibrary {

struct RemoteFileURL {
    std::string scheme;
    std::optional<std::string> host;  // absent when the URL has no authority or an empty host
    std::string path;

    static std::optional<RemoteFileURL> parse(std::string_view text);
    // Decodes %XX escapes; nothing when an escape is malformed. Invalid UTF-8 is replaced.
    static std::optional<std::string> percentDecoded(std::string_view text);
};

}  // namespace OmbryLibrary
