// Ticket identities and their canonical account names.
#include <algorithm>

#include "VarekSecurity/tickets/SessionDaemonTickets.h"

namespace VarekSecurity {
namespace {

constexpr char hexDigits[] = "0123456789abcdef";
constexpr std::size_t uuidTextLength = 36;
// Offsets in the text. They match the byte indexes 4, 6, 8 and 10 in Identity::account: 6 bytes
// are 12 digits and one earlier hyphen, which puts the second hyphen at 13.
constexpr std::array<std::size_t, 4> hyphenPositions = {8, 13, 18, 23};

// Plain ASCII ranges, independent of the locale. Bytes from 0x80 up fall outside them whether char
// is signed or not.
bool isLeafByte(char byte) {
    return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
           (byte >= '0' && byte <= '9') || byte == '_' || byte == '-';
}

// Accepts both letter cases; fromAccount refuses upper case afterwards by comparing the whole
// text.
std::optional<std::uint8_t> hexValue(char digit) {
    if (digit >= '0' && digit <= '9') return static_cast<std::uint8_t>(digit - '0');
    if (digit >= 'a' && digit <= 'f') return static_cast<std::uint8_t>(digit - 'a' + 10);
    if (digit >= 'A' && digit <= 'F') return static_cast<std::uint8_t>(digit - 'A' + 10);
    return std::nullopt;
}

// Two hexadecimal digits as a byte.
std::optional<std::uint8_t> byteOf(char high, char low) {
    const auto first = hexValue(high);
    const auto second = hexValue(low);
    if (!first || !second) return std::nullopt;
    // "6" and "c" give 6 << 4 | 12 = 0x6c, the letter "l".
    return static_cast<std::uint8_t>(*first << 4 | *second);
}

// Always two digits, high half first: 0x0a becomes "0a". The fixed account length depends on it.
void appendHex(std::string& text, std::uint8_t byte) {
    text += hexDigits[byte >> 4];
    text += hexDigits[byte & 0x0F];
}

// A UUID text (either letter case) as its 16 bytes.
std::optional<SessionDaemonTickets::SessionID> parseUUID(std::string_view text) {
    // This check also keeps text[at + 1] in range below: the groups have even lengths, so the last
    // pair starts at 34.
    if (text.size() != uuidTextLength) return std::nullopt;
    SessionDaemonTickets::SessionID bytes{};
    std::size_t filled = 0;
    for (std::size_t at = 0; at < text.size();) {
        if (std::find(hyphenPositions.begin(), hyphenPositions.end(), at) != hyphenPositions.end()) {
            if (text[at] != '-') return std::nullopt;
            ++at;
            continue;
        }
        const auto byte = byteOf(text[at], text[at + 1]);
        // 36 characters less 4 hyphens are 32 digits, or 16 bytes. The count check keeps the write
        // within the array even if the layout constants change.
        if (!byte || filled == bytes.size()) return std::nullopt;
        bytes[filled++] = *byte;
        at += 2;
    }
    if (filled != bytes.size()) return std::nullopt;
    return bytes;
}

}  // namespace

std::optional<SessionDaemonTickets::Identity> SessionDaemonTickets::Identity::make(
    const SessionID& sessionID, std::string_view launcherLeaf) {
    // The constructor is private and used only here, so every identity has a leaf of this form,
    // and its account has exactly 69 characters.
    if (launcherLeaf.size() != launcherLeafLength ||
        !std::all_of(launcherLeaf.begin(), launcherLeaf.end(), isLeafByte)) {
        return std::nullopt;
    }
    return Identity(sessionID, std::string(launcherLeaf));
}

std::optional<SessionDaemonTickets::Identity> SessionDaemonTickets::Identity::fromAccount(
    std::string_view account) {
    if (account.size() != accountLength) return std::nullopt;
    const auto dot = account.find('.');
    // Exactly one dot may occur, so the split into UUID and leaf is unambiguous.
    if (dot == std::string_view::npos || account.find('.', dot + 1) != std::string_view::npos) {
        return std::nullopt;
    }
    const auto sessionID = parseUUID(account.substr(0, dot));
    const auto leafHex = account.substr(dot + 1);
    if (!sessionID || leafHex.size() != 2 * launcherLeafLength) return std::nullopt;
    std::string leaf;
    for (std::size_t at = 0; at < leafHex.size(); at += 2) {
        const auto byte = byteOf(leafHex[at], leafHex[at + 1]);
        if (!byte) return std::nullopt;
        leaf += static_cast<char>(*byte);
    }
    auto identity = make(*sessionID, leaf);
    // Rebuilding the text refuses what the lenient digit parsing let through: a leaf written "6C"
    // comes back as "6c". Each identity thus has a single account name, and a session cannot have
    // a second item under another spelling.
    if (!identity || identity->account() != account) return std::nullopt;
    return identity;
}

std::string SessionDaemonTickets::Identity::account() const {
    std::string text;
    for (std::size_t index = 0; index < sessionID_.size(); ++index) {
        if (index == 4 || index == 6 || index == 8 || index == 10) text += '-';
        appendHex(text, sessionID_[index]);
    }
    text += '.';
    for (const auto byte : launcherLeaf_) appendHex(text, static_cast<std::uint8_t>(byte));
    return text;
}

}  // namespace VarekSecurity
