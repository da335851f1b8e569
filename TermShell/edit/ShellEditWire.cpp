/*
 * Builds the request line and the expected greeting, and interprets the shell's reply. An exchange
 * makes a fresh identifier, puts it into the request and hands the same one to reply(), which ties
 * the answer to that request. Texts travel as hexadecimal escapes, so a ";" or LF inside a command
 * line cannot be taken for a separator. The functions keep no state between calls.
 */
#include "TermShell/edit/ShellEditWire.h"

#include <sys/random.h>

#include <array>
#include <charconv>

namespace TermShell::ShellEditWire {

namespace {

constexpr char hexDigits[] = "0123456789abcdef";

void appendDecimal(std::string& out, std::int64_t value) {
    // The longest 64-bit value, with its minus sign, has 20 characters, so the conversion cannot
    // run out of room.
    std::array<char, 24> digits{};
    const auto [end, error] = std::to_chars(digits.data(), digits.data() + digits.size(), value);
    out.append(digits.data(), end);
}

}  // namespace

std::string greeting(std::string_view reportingID) {
    return "1;" + std::string(reportingID) + ";READY";
}

// For example "a;" becomes x\x61\x3b. An empty text still gives "x", so the field is never empty.
std::string escapedBytes(std::string_view bytes) {
    std::string out;
    out.reserve(1 + 4 * bytes.size());
    out.push_back('x');
    for (const char c : bytes) {
        // Without the cast a byte above 0x7F could be negative and index outside the digit table.
        const auto byte = static_cast<unsigned char>(c);
        out += "\\x";
        out.push_back(hexDigits[byte >> 4]);
        out.push_back(hexDigits[byte & 0x0F]);
    }
    return out;
}

std::string request(const ShellBufferEdit& edit, std::string_view requestID,
                    std::int64_t issuedAtMilliseconds) {
    const ShellBufferSnapshot& expected = edit.expected();
    const std::string& buffer = edit.editableBuffer();
    // The new cursor is sent as the text before it, not as a number: for "ls -l" with the cursor
    // at 2, the last field holds "ls".
    const auto prefixLength =
        std::min(buffer.size(), static_cast<std::size_t>(edit.cursorUTF8Offset()));
    std::string line = "1;" + expected.reportingID + ";" + std::string(requestID) + ";";
    for (const std::int64_t number :
         {static_cast<std::int64_t>(expected.prompt), static_cast<std::int64_t>(expected.revision),
          issuedAtMilliseconds, issuedAtMilliseconds + expiryMilliseconds,
          expected.continuationUTF8Count, expected.cursorUTF8Offset}) {
        appendDecimal(line, number);
        line.push_back(';');
    }
    line += escapedBytes(expected.text) + ";" + escapedBytes(buffer) + ";" +
            escapedBytes(std::string_view(buffer).substr(0, prefixLength)) + "\n";
    return line;
}

std::optional<ShellEditResult> reply(std::string_view line, std::string_view reportingID,
                                     std::string_view requestID) {
    const std::string prefix = "1;" + std::string(reportingID) + ";" + std::string(requestID) + ";";
    // Exactly one character may follow the prefix, which also makes back() valid below.
    if (!line.starts_with(prefix) || line.size() != prefix.size() + 1) return std::nullopt;
    using Refusal = ShellEditResult::Refusal;
    switch (line.back()) {
        case 'A':
            return ShellEditResult::applied();
        case 'S':
            return ShellEditResult::refused(Refusal::stale);
        case 'U':
            return ShellEditResult::refused(Refusal::unsupported);
        case 'D':
            return ShellEditResult::refused(Refusal::expired);
        case 'X':
            return ShellEditResult::refused(Refusal::invalid);
        default:
            return std::nullopt;
    }
}

std::string newRequestID() {
    std::array<unsigned char, 16> bytes{};
    std::size_t filled = 0;
    // getrandom may fail or return fewer bytes than asked, so the loop goes on until all 16 are
    // filled.
    while (filled < bytes.size()) {
        const auto got = ::getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        if (got > 0) filled += static_cast<std::size_t>(got);
    }
    // A byte of 0xA7 becomes 0x47, so the thirteenth digit is always 4.
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);  // version 4
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
    std::string id;
    for (const unsigned char byte : bytes) {
        id.push_back(hexDigits[byte >> 4]);
        id.push_back(hexDigits[byte & 0x0F]);
    }
    return id;
}

}  // namespace TermShell::ShellEditWire
