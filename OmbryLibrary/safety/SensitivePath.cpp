// CommandRisk's word tests: sensitive paths, credential variable names and the fingerprint.
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>
#include <span>

#include "OmbryLibrary/safety/ArgumentTests.h"
#include "OmbryLibrary/safety/CommandRisk.h"
#include "OmbryLibrary/safety/DigestHex.h"

namespace OmbryLibrary {

namespace {

using ArgumentTests::isOneOf;

bool isAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char byte) { return static_cast<unsigned char>(byte) < 0x80; });
}

// Unicode case mapping (root locale), with a plain byte loop for ASCII text.
std::string caseMapped(std::string_view text, bool upper) {
    // Both ASCII branches skip ICU. Text with a byte of 0x80 or above goes through UTF-16 and
    // back, and its length may change: "straße" upper-cased becomes "STRASSE".
    if (isAscii(text) && !upper) return ArgumentTests::asciiLowercased(text);
    if (isAscii(text)) {
        std::string mapped(text);
        for (auto& byte : mapped) {
            if (byte >= 'a' && byte <= 'z') byte = static_cast<char>(byte - 'a' + 'A');
        }
        return mapped;
    }
    auto unicode = icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
    // The root locale gives the same result whatever the user's language. With Turkish rules an
    // "i" in a non-ASCII name would become a dotted capital, and "CREDENTIAL" would not be found
    // in it.
    if (upper) {
        unicode.toUpper(icu::Locale::getRoot());
    } else {
        unicode.toLower(icu::Locale::getRoot());
    }
    std::string mapped;
    unicode.toUTF8String(mapped);
    return mapped;
}

bool containsAnyOf(std::string_view text, std::initializer_list<std::string_view> fragments) {
    return std::any_of(fragments.begin(), fragments.end(), [text](std::string_view fragment) {
        return text.find(fragment) != std::string_view::npos;
    });
}

bool endsWithAnyOf(std::string_view text, std::initializer_list<std::string_view> suffixes) {
    return std::any_of(suffixes.begin(), suffixes.end(),
                       [text](std::string_view suffix) { return text.ends_with(suffix); });
}

// Tests the start of the name, so "id_rsa_work" matches, and so does "id_rsa.pub"; callers must
// ask isPublicKeyName as well.
bool isPrivateKeyName(std::string_view base) {
    return base.starts_with("id_rsa") || base.starts_with("id_ed25519") ||
           base.starts_with("id_ecdsa") || base.starts_with("id_dsa");
}

bool isPublicKeyName(std::string_view base) {
    return isPrivateKeyName(base) && base.ends_with(".pub");
}

// Drops each "~/" wherever it stands, not just at the start: "~/.aws/config" becomes
// ".aws/config".
std::string withoutHomePrefixes(std::string_view path) {
    std::string stripped;
    for (std::size_t at = 0; at < path.size();) {
        if (path.substr(at, 2) == "~/") {
            at += 2;
            continue;
        }
        stripped += path[at++];
    }
    return stripped;
}

}  // namespace

bool CommandRisk::isSensitivePath(std::string_view word) {
    const auto first = word.find_first_not_of("\"'");
    // A word that is empty or all quotes stops here; past this line find_last_not_of is sure to
    // find a character.
    if (first == std::string_view::npos) return false;
    word = word.substr(first, word.find_last_not_of("\"'") - first + 1);
    const auto p = caseMapped(word, false);
    // The text after the last "/" (empty for a path that ends with one).
    const auto slash = p.rfind('/');
    const auto b = slash == std::string::npos ? std::string_view(p)
                                              : std::string_view(p).substr(slash + 1);
    // The added slash lets a relative ".aws/config" match "/.aws/". Both forms are searched
    // because stripping can join names: "backup~/.aws/x" becomes "/backup.aws/x" in q, while r
    // still holds "/.aws/".
    const auto q = "/" + withoutHomePrefixes(p);
    const auto r = "/" + p;
    // Fragments are lower case, like p. One that ends in a slash needs something inside the
    // folder; one without also matches longer names, such as "/.netrc.bak".
    const auto secretFolders = {"/.aws/",       "/.gnupg/",          "/.config/gh/",
                                "/.kube/",      "/.docker/config.json", "/library/keychains",
                                "/.netrc",      "/.npmrc",           "/.pypirc",
                                "/.git-credentials", "/.config/gcloud", "/.azure/",
                                "/.terraform.d/credentials", "/.vault-token", "/.password-store",
                                "/.cargo/credentials"};
    for (const std::string_view fragment : secretFolders) {
        if (q.find(fragment) != std::string::npos || r.find(fragment) != std::string::npos) {
            return true;
        }
    }
    if (q.find("/.ssh/") != std::string::npos && !isPublicKeyName(b)) return true;
    // Catches the folder itself: "~/.ssh" has no closing slash, so the "/.ssh/" test misses it. A
    // bare ".aws" with neither tilde nor slash does not count.
    if (isOneOf(b, {".ssh", ".aws", ".gnupg", ".kube", ".password-store"}) &&
        (p.starts_with('~') || p.find('/') != std::string::npos)) {
        return true;
    }
    if (b == ".env") return true;
    if (b.starts_with(".env.") && !isOneOf(b, {".env.example", ".env.sample", ".env.template"})) {
        return true;
    }
    // Returns either way, so "id_rsa.pub" is settled as not sensitive here and the later lists are
    // not consulted.
    if (isPrivateKeyName(b)) return !isPublicKeyName(b);
    if (endsWithAnyOf(b, {".pem", ".key", ".p12", ".pfx", ".keychain", ".keychain-db", ".kdbx",
                          ".asc", ".gpg"})) {
        return true;
    }
    return isOneOf(b, {"credentials", "credentials.json", "secrets.json", "secrets.yml",
                       "secrets.yaml", "service-account.json", "token.json", ".htpasswd", "shadow",
                       "master.key"});
}

// Matches fragments anywhere in the upper-cased name, so "github_token" and "TOKEN_FILE" both
// count.
bool CommandRisk::isCredentialName(std::string_view name) {
    return containsAnyOf(caseMapped(name, true),
                         {"TOKEN", "SECRET", "PASSWORD", "PASSWD", "API_KEY", "APIKEY",
                          "ACCESS_KEY", "PRIVATE_KEY", "CREDENTIAL"});
}

// Hashes the bytes exactly as given, so a change of case or one extra blank gives another
// fingerprint.
std::string CommandRisk::fingerprint(std::string_view line) {
    const auto digest = OmbryCrypto::Sha256::digest(
        {std::span(reinterpret_cast<const std::uint8_t*>(line.data()), line.size())});
    std::string text;
    for (const auto& byte : digestHexBytes(digest)) text += byte;
    return text;
}

}  // namespace OmbryLibrary
