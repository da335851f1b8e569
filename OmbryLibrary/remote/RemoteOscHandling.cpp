// What a completed OSC body means: working directory, command start, notifications and the
// kitty notification table.
#include "OmbryLibrary/remote/RemoteFileURL.h"
#include "OmbryLibrary/remote/RemoteStreamScanner.h"
#include "OmbryLibrary/remote/ReplacedUTF8.h"
#include "ai-core/base/UnicodeText.h"
#include "platform/crypto/Base64.h"

namespace OmbryLibrary {

namespace {

// Splits at a separator; empty pieces kept unless dropEmpty; at most maxPieces pieces (the last
// holds the remainder).
std::vector<std::string_view> split(std::string_view text, char separator, bool dropEmpty,
                                    std::size_t maxPieces = SIZE_MAX) {
    std::vector<std::string_view> pieces;
    while (true) {
        // The piece limit is tested before searching, so separators in the remainder survive. The
        // pieces are views, and the text must outlive them.
        if (pieces.size() + 1 == maxPieces) {
            if (!(dropEmpty && text.empty())) pieces.push_back(text);
            return pieces;
        }
        auto at = text.find(separator);
        std::string_view piece = text.substr(0, at);
        if (!(dropEmpty && piece.empty())) pieces.push_back(piece);
        if (at == std::string_view::npos) return pieces;
        text.remove_prefix(at + 1);
    }
}

}  // namespace

// Removes C0 and C1 controls and DEL, tabs and line breaks included, then cuts the text at a
// grapheme boundary so that no cluster is split.
std::string RemoteStreamScanner::clean(std::string_view text) {
    std::string kept;
    kept.reserve(text.size());
    VarekAICore::forEachScalar(text, [&](char32_t scalar) {
        if (scalar < 0x20 || (scalar >= 0x7F && scalar <= 0x9F)) return;
        VarekAICore::appendScalar(kept, scalar);
    });
    std::vector<std::size_t> boundaries = VarekAICore::graphemeBoundaries(kept);
    if (boundaries.size() > textCharacterLimit + 1) kept.resize(boundaries[textCharacterLimit]);
    return kept;
}

// Chooses by the number before the first semicolon; a body without one is ignored. Codes 9 and 777
// count only in the scanner that handlePassthrough creates for the inner stream, and that method
// forwards nothing but notifications.
void RemoteStreamScanner::handleOsc(std::string_view body, std::vector<Event>& events) {
    auto semicolon = body.find(';');
    if (semicolon == std::string_view::npos) return;
    std::string_view code = body.substr(0, semicolon);
    std::string_view rest = body.substr(semicolon + 1);
    if (code == "7") {
        handleDirectory(rest, events);
    } else if (code == "133") {
        if (!rest.empty() && rest.front() == 'C') events.push_back(Event::commandStarted());
    } else if (code == "9" && fromPassthrough_) {
        std::string text = replacedUTF8(rest);
        // OSC 9;4 carries a progress report, not a message.
        if (text.starts_with("4;")) return;
        events.push_back(Event::notification("", clean(text), Source::passthrough));
    } else if (code == "777" && fromPassthrough_) {
        std::string text = replacedUTF8(rest);
        // Three pieces at most, so a body may hold semicolons: "notify;Done;a;b" gives the title
        // "Done" and the body "a;b".
        std::vector<std::string_view> parts = split(text, ';', false, 3);
        if (parts.size() < 2 || parts[0] != "notify") return;
        events.push_back(Event::notification(clean(parts[1]),
                                             parts.size() > 2 ? clean(parts[2]) : std::string(),
                                             Source::passthrough));
    } else if (code == "99") {
        handleKitty(rest, events);
    }
}

void RemoteStreamScanner::handleDirectory(std::string_view rest, std::vector<Event>& events) const {
    // The view of a temporary string is enough here, as the parsed result owns its text.
    auto url = VarekAICore::isValidUTF8(rest) ? RemoteFileURL::parse(rest)
                                              : RemoteFileURL::parse(replacedUTF8(rest));
    if (!url || (url->scheme != "file" && url->scheme != "kitty-shell-cwd")) return;
    std::optional<std::string> host;
    if (url->host) {
        std::string lower = VarekAICore::lowercased(*url->host);
        // Matches whole names only: for a machine named "mac.lan", both "mac" and "mac.lan" are
        // local but "mac.home" is not.
        if (!localHosts_.contains(lower)) host = std::move(lower);
    }
    // A local directory is still reported, with the host absent, so that the tracker can drop an
    // earlier remote host.
    events.push_back(Event::directory(std::move(host), std::move(url->path)));
}

// Merges one piece of a notification into the entry waiting under its identifier, then either
// stores the entry again or reports it.
void RemoteStreamScanner::handleKitty(std::string_view rest, std::vector<Event>& events) {
    auto semicolon = rest.find(';');
    if (semicolon == std::string_view::npos) return;
    std::string metadata = replacedUTF8(rest.substr(0, semicolon));
    std::string_view rawPayload = rest.substr(semicolon + 1);

    std::map<std::string, std::string, std::less<>> keys;
    for (std::string_view piece : split(metadata, ':', true)) {
        // Splitting stops at the first "=", so "i=a=b" gives the value "a=b". A key with an empty
        // value is skipped, and a repeated key keeps its last value.
        std::vector<std::string_view> pair = split(piece, '=', true, 2);
        if (pair.size() == 2) keys[std::string(pair[0])] = std::string(pair[1]);
    }
    auto value = [&](std::string_view key) -> std::optional<std::string> {
        auto found = keys.find(key);
        if (found == keys.end()) return std::nullopt;
        return found->second;
    };

    std::string payload;
    if (value("e") == "1") {
        auto decoded = OmbryCrypto::Base64::decode(rawPayload);
        // Undecodable Base64 drops this piece alone; an entry already waiting stays as it was.
        if (!decoded) return;
        payload = replacedUTF8(
            std::string_view(reinterpret_cast<const char*>(decoded->data()), decoded->size()));
    } else {
        payload = replacedUTF8(rawPayload);
    }

    // Pieces without an identifier share the entry under the empty string.
    std::string identifier = value("i").value_or("");
    std::string part = value("p").value_or("title");
    if (part != "title" && part != "body") return;

    KittyEntry entry;
    if (auto pending = kittyPending_.find(identifier); pending != kittyPending_.end())
        entry = pending->second;
    std::string& half = part == "title" ? entry.title : entry.body;
    // Cleaning the earlier text before appending bounds growth: a stored half holds at most the
    // character limit plus the newest payload.
    half = clean(half) + payload;

    // "d=0" means more will follow. "i=1:d=0;Build" is stored, and "i=1:p=body;done" then reports
    // the title "Build" with the body "done".
    if (value("d") == "0") {
        // When the table is full, new identifiers are not stored, but those already waiting can
        // still grow.
        if (kittyPending_.size() < kittyPendingLimit || kittyPending_.contains(identifier))
            kittyPending_[identifier] = std::move(entry);
        return;
    }
    kittyPending_.erase(identifier);
    // The newest payload has not been cleaned yet, so both halves go through clean once more.
    events.push_back(Event::notification(clean(entry.title), clean(entry.body), Source::kitty));
}

}  // namespace OmbryLibrary
