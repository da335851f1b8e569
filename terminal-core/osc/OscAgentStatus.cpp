/*
 * Validates an agent status payload in parseAgentStatus and later extracts its fields in
 * agentStatusReport. Both rest on forEachField, which walks the ':'-separated fields, and on
 * agentStatusField, which picks the last acceptable value of a key. Validation decodes title and
 * message into scratch space just to judge them; extraction decodes them again into the caller's
 * buffers. Extraction therefore expects a payload that has already passed, together with the state
 * found then.
 */
#include "osc/OscAgentStatus.h"

#include <array>

#include "base/Base64.h"
#include "osc/OscUtf8.h"

namespace zaririrovi {
namespace {

constexpr std::string_view kScope = "osc_program_status";
constexpr std::string_view kWhitespace = "\t\n\v\f\r ";
constexpr std::size_t kDecodeBuffer = 2048;

// stateOf casts the index to AgentStatusState, so the order here must match that enum's values.
constexpr std::array<std::string_view, 6> kStateWords = {"idle",    "working", "done",
                                                         "blocked", "error",   "clear"};
// kindOf adds 1 to the index, since 0 is AgentStatusKind::none; the order must follow the enum.
constexpr std::array<std::string_view, 3> kKindWords = {"permission", "question", "auth"};

bool isAlnum(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}
bool isValueChar(char c) {
    return isAlnum(c) || c == '+' || c == ',' || c == '-' || c == '.' || c == '/' || c == '=' ||
           c == '_';
}
// Leaves out '/', which separates id segments, as well as the ',' and '=' that isValueChar admits.
bool isIdChar(char c) {
    return isAlnum(c) || c == '+' || c == '-' || c == '.' || c == '_';
}

template <typename Predicate>
bool allOf(std::string_view text, Predicate predicate) {
    // Empty text passes, so callers that need at least one character must test for that
    // themselves.
    for (char c : text) {
        if (!predicate(c)) return false;
    }
    return true;
}

std::string_view trimWhitespace(std::string_view text) {
    const std::size_t first = text.find_first_not_of(kWhitespace);
    // Text made up of whitespace alone becomes an empty view; without this return, first would be
    // npos and substr would throw.
    if (first == std::string_view::npos) return {};
    const std::size_t last = text.find_last_not_of(kWhitespace);
    return text.substr(first, last - first + 1);
}

// Calls `visit(key, value)` for every non-empty ':'-separated field holding '=', key and value
// trimmed; stops when `visit` returns a value.
template <typename Visit>
std::optional<AgentStatusError> forEachField(std::string_view payload, Visit&& visit) {
    bool more = true;
    // The flag is set before the prefix is removed, so the last field, which has no ':' after it,
    // is still visited. For "id=a::state=idle" the visitor sees id and state, and the empty field
    // between them is skipped.
    while (more) {
        const std::size_t end = payload.find(':');
        const std::string_view field = payload.substr(0, end);
        more = end != std::string_view::npos;
        if (more) payload.remove_prefix(end + 1);
        const std::size_t equals = field.find('=');
        if (field.empty() || equals == std::string_view::npos) continue;
        if (const auto error = visit(trimWhitespace(field.substr(0, equals)),
                                     trimWhitespace(field.substr(equals + 1)))) {
            return error;
        }
    }
    return std::nullopt;
}

struct Decoded {
    std::optional<AgentStatusError> error;
    std::size_t size = 0;
};

// Decodes strict base64 (padded when it ends with '=', unpadded otherwise, no whitespace) into
// `out` and checks the text is escape-code-safe UTF-8 of at most `limit` bytes.
Decoded decodeText(std::string_view text, std::span<char> out, std::size_t limit) {
    const bool padded = !text.empty() && text.back() == '=';
    // Padded text must come in groups of four. Unpadded text may end in a group of two or three
    // characters, but a single leftover one holds just 6 bits and cannot make a byte, so 5
    // characters are refused.
    if (padded ? text.size() % 4 != 0 : text.size() % 4 == 1) {
        return {AgentStatusError::invalidText};
    }
    const std::size_t size = simd_base64_max_length(text.data(), text.size());
    // Checked before decoding, because the decoder is given no output size and would otherwise
    // write past the end of out.
    if (size > kDecodeBuffer || size > out.size()) return {AgentStatusError::tooLong};
    const std::ptrdiff_t written =
        simd_base64_decode(text.data(), text.size(), reinterpret_cast<std::uint8_t*>(out.data()),
                           Base64Whitespace::refuse);
    if (written < 0) return {AgentStatusError::invalidText};
    const auto length = static_cast<std::size_t>(written);
    if (!isEscapeCodeSafeUtf8(std::string_view(out.data(), length))) {
        return {AgentStatusError::invalidText};
    }
    // Measured on the decoded bytes, as the encoded limit is not exact: 2732 characters are 683
    // groups of four, up to 2049 bytes, one more than a message may have. Unacceptable text is
    // reported as invalidText ahead of this test.
    if (length > limit) return {AgentStatusError::tooLong};
    return {std::nullopt, length};
}

std::optional<AgentStatusError> checkId(std::string_view value) {
    if (value.size() > kAgentStatusMaxId) return AgentStatusError::tooLong;
    std::size_t segments = 0;
    bool more = true;
    while (more) {
        const std::size_t end = value.find('/');
        const std::string_view segment = value.substr(0, end);
        more = end != std::string_view::npos;
        if (more) value.remove_prefix(end + 1);
        // Count and size are tested before the characters, so a ninth segment gives tooLong
        // whatever it holds.
        if (++segments > kAgentStatusMaxIdSegments || segment.size() > kAgentStatusMaxIdSegment) {
            return AgentStatusError::tooLong;
        }
        // An empty id, a leading or trailing '/' and a doubled '/' all produce an empty segment
        // and fail here.
        if (segment.empty() || !allOf(segment, isIdChar)) return AgentStatusError::invalidId;
    }
    return std::nullopt;
}

// Every field `key` whose value is longer than `limit` fails.
std::optional<AgentStatusError> checkLength(std::string_view payload, std::string_view key,
                                            std::size_t limit) {
    // Goes through the raw fields rather than agentStatusField, so an overlong earlier duplicate,
    // or one with unacceptable characters, is refused too.
    return forEachField(
        payload, [&](std::string_view k, std::string_view v) -> std::optional<AgentStatusError> {
            if (k == key && v.size() > limit) return AgentStatusError::tooLong;
            return std::nullopt;
        });
}

std::optional<AgentStatusError> checkText(std::string_view payload, std::string_view key,
                                          std::size_t limit) {
    const auto text = agentStatusField(payload, key);
    // A field that agentStatusField does not find is no error; title and msg are optional.
    if (!text) return std::nullopt;
    std::array<char, kDecodeBuffer> scratch;
    // The decoded text is dropped with scratch; only the verdict is kept.
    return decodeText(*text, scratch, limit).error;
}

std::optional<AgentStatusState> stateOf(std::string_view word) {
    for (std::size_t i = 0; i < kStateWords.size(); ++i) {
        if (word == kStateWords[i]) return static_cast<AgentStatusState>(i);
    }
    return std::nullopt;
}

// Checks a report in the order of its rules; the first failure decides.
std::optional<AgentStatusError> checkReport(std::string_view payload, AgentStatusState& state) {
    // Each rule runs over the whole payload before the next begins, so rule order outweighs field
    // order. In "id=:averyveryverylongkey=1" the 20-character key gives tooLong although the empty
    // id stands first.
    auto error = forEachField(payload, [](std::string_view k, std::string_view) {
        return k.size() > kAgentStatusMaxKey ? std::optional(AgentStatusError::tooLong)
                                             : std::nullopt;
    });
    if (!error) {
        // Every id field is checked, not just the last, which is why agentStatusReport can use the
        // id without testing it again.
        error = forEachField(payload, [](std::string_view k, std::string_view v) {
            return k == "id" ? checkId(v) : std::nullopt;
        });
    }
    // For app only the length counts here; unsuitable characters do not refuse the report but make
    // agentStatusReport drop the name.
    if (!error) error = checkLength(payload, "app", kAgentStatusMaxApp);
    if (!error) error = checkLength(payload, "title", kAgentStatusMaxTitleText);
    if (!error) error = checkLength(payload, "msg", kAgentStatusMaxMessageText);
    if (!error) error = checkText(payload, "title", kAgentStatusMaxTitle);
    if (!error) error = checkText(payload, "msg", kAgentStatusMaxMessage);
    if (error) return error;
    const auto word = agentStatusField(payload, "state");
    const auto parsed = word ? stateOf(*word) : std::nullopt;
    // A missing state and an unknown word are the same error. The caller's state is written only
    // once every rule has passed.
    if (!parsed) return AgentStatusError::invalidState;
    state = *parsed;
    return std::nullopt;
}

std::uint8_t progressOf(std::optional<std::string_view> text) {
    if (!text || text->empty()) return kAgentStatusNoProgress;
    unsigned value = 0;
    for (char c : *text) {
        if (c < '0' || c > '9') return kAgentStatusNoProgress;
        value = value * 10 + static_cast<unsigned>(c - '0');
        // Leaving as soon as the value passes 100 also keeps a long run of digits from
        // overflowing. "250" goes 2, 25, 250 and yields no progress, while "007" yields 7.
        if (value > 100) return kAgentStatusNoProgress;
    }
    return static_cast<std::uint8_t>(value);
}

AgentStatusKind kindOf(std::optional<std::string_view> text) {
    // Testing text in the loop condition makes a missing field skip the loop and end as none, like
    // an unknown word.
    for (std::size_t i = 0; text && i < kKindWords.size(); ++i) {
        if (*text == kKindWords[i]) return static_cast<AgentStatusKind>(i + 1);
    }
    return AgentStatusKind::none;
}

std::string_view decodedField(std::string_view payload, std::string_view key,
                              std::span<char> buffer) {
    const auto text = agentStatusField(payload, key);
    if (!text) return {};
    const Decoded decoded = decodeText(*text, buffer, buffer.size());
    // A decoding error turns into an empty view. On success the view points into buffer, so the
    // caller must keep that alive as long as the result.
    if (decoded.error) return {};
    return {buffer.data(), decoded.size};
}

}  // namespace

std::string_view agentStatusErrorName(AgentStatusError error) {
    switch (error) {
        case AgentStatusError::tooLong:
            return "TooLong";
        case AgentStatusError::invalidId:
            return "InvalidId";
        case AgentStatusError::invalidText:
            return "InvalidText";
        case AgentStatusError::invalidState:
            return "InvalidState";
    }
    return "Unknown";
}

std::optional<std::string_view> agentStatusField(std::string_view payload, std::string_view key) {
    std::optional<std::string_view> found;
    forEachField(payload, [&](std::string_view k, std::string_view v) {
        // A later value with a forbidden character does not displace an earlier good one:
        // "app=a:app=b c" gives "a". The empty optional returned below keeps the walk going to the
        // last field.
        if (k == key && allOf(v, isValueChar)) found = v;
        return std::optional<AgentStatusError>{};
    });
    return found;
}

std::optional<osc::ProgramStatus> parseAgentStatus(std::string_view payload, bool terminatedByBel) {
    if (payload.size() > kAgentStatusMaxPayload) {
        logFormatted(LogLevel::warning, kScope, [&](LogWriter& line) {
            line << "OSC 7501 sequence too long len=" << std::uint64_t{payload.size()};
        });
        return std::nullopt;
    }
    // The query must be exactly "?", and unlike a report it carries terminatedByBel along.
    if (payload == "?") {
        return osc::ProgramStatus{false, terminatedByBel, {}, AgentStatusState::idle};
    }
    AgentStatusState state = AgentStatusState::idle;
    if (const auto error = checkReport(payload, state)) {
        logFormatted(LogLevel::warning, kScope, [&](LogWriter& line) {
            line << "invalid OSC 7501 report err=error." << agentStatusErrorName(*error);
        });
        return std::nullopt;
    }
    return osc::ProgramStatus{true, false, payload, state};
}

AgentStatusReport agentStatusReport(std::string_view payload, AgentStatusState state,
                                    std::span<char, kAgentStatusMaxTitle> titleBuffer,
                                    std::span<char, kAgentStatusMaxMessage> messageBuffer) {
    AgentStatusReport report;
    report.state = state;
    report.id = agentStatusField(payload, "id").value_or(std::string_view{});
    report.app = agentStatusField(payload, "app").value_or(std::string_view{});
    // The value may still hold ',', '/' or '=' at this point; such an app name is emptied while
    // the rest of the report stands.
    if (!allOf(report.app, isIdChar)) report.app = {};
    report.title = decodedField(payload, "title", titleBuffer);
    report.message = decodedField(payload, "msg", messageBuffer);
    // Kind is read for blocked alone, and progress below for working or blocked. In other states
    // these fields are ignored and the defaults, none and 255, remain.
    if (state == AgentStatusState::blocked) {
        report.kind = kindOf(agentStatusField(payload, "kind"));
    }
    if (state == AgentStatusState::working || state == AgentStatusState::blocked) {
        report.progress = progressOf(agentStatusField(payload, "progress"));
    }
    return report;
}

}  // namespace zaririrovi
