/*
 * Splits the URL into its parts first and decodes percent escapes afterwards, so an escaped
 * delimiter cannot move a boundary. Parsing works on views of the input and copies text only into
 * the result. Any failed step gives up the whole URL rather than returning part of it.
 */
#include "OmbryLibrary/remote/RemoteFileURL.h"

#include <algorithm>
#include <cctype>

#include "OmbryLibrary/remote/ReplacedUTF8.h"

namespace OmbryLibrary {

namespace {

bool isURLCharacter(unsigned char c) {
    if (c <= 0x20 || c == 0x7F) return false;  // non-ASCII is taken as it stands
    switch (c) {
        case '"':
        case '<':
        case '>':
        case '\\':
        case '^':
        case '`':
        case '{':
        case '|':
        case '}':
            return false;
        default:
            return true;
    }
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool isValidScheme(std::string_view scheme) {
    // The cast to unsigned char is needed because isalpha is undefined for negative char values.
    if (scheme.empty() || !std::isalpha(static_cast<unsigned char>(scheme.front()))) return false;
    for (char c : scheme) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.')
            return false;
    }
    return true;
}

}  // namespace

std::optional<std::string> RemoteFileURL::percentDecoded(std::string_view text) {
    auto percent = text.find('%');
    if (percent == std::string_view::npos) return replacedUTF8(text);
    std::string bytes;
    bytes.reserve(text.size());
    while (percent != std::string_view::npos) {
        bytes.append(text.substr(0, percent));
        // Both digits must be present: "%4" stops here, while "%41" goes on to give 4 * 16 + 1 =
        // 65, the letter A.
        if (percent + 2 >= text.size()) return std::nullopt;
        int high = hexValue(text[percent + 1]);
        int low = hexValue(text[percent + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        bytes += static_cast<char>(high * 16 + low);
        // The decoded byte is not searched again, so "%2541" becomes "%41" and not "A".
        text.remove_prefix(percent + 3);
        percent = text.find('%');
    }
    bytes.append(text);
    // UTF-8 is checked only once all bytes are joined, since one scalar may span several escapes,
    // as in "%C3%A9".
    return replacedUTF8(bytes);
}

std::optional<RemoteFileURL> RemoteFileURL::parse(std::string_view text) {
    for (char c : text) {
        if (!isURLCharacter(static_cast<unsigned char>(c))) return std::nullopt;
    }
    auto colon = text.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    RemoteFileURL url;
    url.scheme = std::string(text.substr(0, colon));
    if (!isValidScheme(url.scheme)) return std::nullopt;
    std::string_view rest = text.substr(colon + 1);
    // One pass, not a search of the two-byte set per character.
    rest = rest.substr(0, std::find_if(rest.begin(), rest.end(), [](char c) {
                              // The query and fragment are cut before the authority is read, so a
                              // "?" or "#" ends the host too.
                              return c == '?' || c == '#';
                          }) - rest.begin());
    std::string_view path = rest;
    if (rest.starts_with("//")) {
        rest.remove_prefix(2);
        auto slash = rest.find('/');
        std::string_view authority = rest.substr(0, slash);
        // With no slash after the authority the path is empty, and the text still counts as a URL.
        // "file:/tmp" skips this branch and keeps "/tmp" with no host.
        path = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
        if (auto at = authority.rfind('@'); at != std::string_view::npos)
            authority.remove_prefix(at + 1);
        std::string_view host = authority;
        // Brackets come before the port search because an IPv6 address holds colons itself:
        // "[::1]:22" gives "::1".
        if (host.starts_with('[')) {
            auto close = host.find(']');
            if (close == std::string_view::npos) return std::nullopt;
            host = host.substr(1, close - 1);
        } else if (auto port = host.find(':'); port != std::string_view::npos) {
            host = host.substr(0, port);
        }
        auto decodedHost = percentDecoded(host);
        if (!decodedHost) return std::nullopt;
        if (!decodedHost->empty()) url.host = std::move(*decodedHost);
    }
    auto decodedPath = percentDecoded(path);
    if (!decodedPath) return std::nullopt;
    url.path = std::move(*decodedPath);
    return url;
}

}  // namespace OmbryLibrary
