/*
 * Splits the request data at semicolons and writes one reply for each name that is not empty. TN
 * is built here because its value comes from the caller; the other names are looked up in the
 * table, whose replies are ready-made.
 */
#include "reply/XtgettcapRequest.h"

#include <cstring>

#include "base/ReplyBuffer.h"
#include "reply/XtgettcapTable.h"

namespace zaririrovi {
namespace {

constexpr std::string_view terminalNameHex = "544E";  // "TN"
constexpr std::string_view answerStart = "\x1bP1+r";
constexpr std::string_view answerEnd = "\x1b\\";

constexpr std::string_view failureAnswer = "\x1bP0+r\x1b\\";

void answerTerminalName(std::string_view terminalName, const ReplySink& reply) noexcept {
    // An overlong name is replaced whole, not cut, and the limit keeps the 268-byte buffer
    // sufficient at two hex digits per byte.
    if (terminalName.empty() || terminalName.size() > xtgettcapMaxTerminalNameLength) {
        terminalName = builtInTerminalName;
    }
    ReplyBuffer<answerStart.size() + terminalNameHex.size() + 1 +
                2 * xtgettcapMaxTerminalNameLength + answerEnd.size()>
        answer;
    answer.append(answerStart);
    answer.append(terminalNameHex);
    answer.append('=');
    answer.appendHexBytes(terminalName);
    answer.append(answerEnd);
    if (answer.status().ok()) reply(answer.view());
}

void answerSegment(std::string_view segment, std::string_view terminalName,
                   const ReplySink& reply) noexcept {
    if (segment == terminalNameHex) {
        answerTerminalName(terminalName, reply);
        return;
    }
    // Without this, an empty segment would find no entry and draw the failure answer.
    if (segment.empty()) return;
    const std::string_view answer = XtgettcapTable::find(segment);
    reply(answer.empty() ? failureAnswer : answer);
}

}  // namespace

void answerXtgettcap(std::span<uint8_t> data, std::string_view terminalName,
                     const ReplySink& reply) noexcept {
    if (!reply.installed()) return;
    // Upper-casing comes first because the comparisons below are exact: a request for 544e has to
    // match 544E.
    for (uint8_t& b : data) {
        if (b >= 'a' && b <= 'z') b = static_cast<uint8_t>(b - 'a' + 'A');
    }
    const char* p = reinterpret_cast<const char*>(data.data());
    size_t left = data.size();
    while (left > 0) {
        const void* found = std::memchr(p, ';', left);
        const size_t length =
            found ? static_cast<size_t>(static_cast<const char*>(found) - p) : left;
        answerSegment(std::string_view(p, length), terminalName, reply);
        if (found == nullptr) break;
        // For a trailing semicolon these steps bring left to 0, and the loop ends with no extra
        // segment.
        p += length + 1;
        left -= length + 1;
    }
}

}  // namespace zaririrovi
