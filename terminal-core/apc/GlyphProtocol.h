#pragma once

#include <cstdint>
#include <string_view>

#include "apc/GlyphRegistry.h"
#include "base/Allocator.h"
#include "base/CoreError.h"
#include "base/ReplyBuffer.h"

namespace zaririrovi {

enum class GlyphVerb : uint8_t { support = 's', query = 'q', registration = 'r', clear = 'c' };
enum class GlyphReplyMode : uint8_t { none = 0, all = 1, failures = 2 };

// The answer of one glyph command, before framing.
struct GlyphReply {
    GlyphVerb kind = GlyphVerb::support;
    uint32_t codepoint = 0;
    uint8_t status = 0;  // 0 success, 1 failure
    std::string_view reason;  // empty: none
    bool registered = false;  // query: the codepoint has a glyph
    bool send = true;
};

// The glyph-registration protocol: verbs on the terminal's registry, answered as
// ESC _ 25a1; body ESC \.
namespace GlyphProtocol {

inline constexpr size_t maxDecodedPayload = 65'536;

// The command bytes after "25a1;" as collected (one byte gets a ';' appended): the verb, or
// InvalidFormat when the framing is wrong (too short, no ';' second, an unknown letter, a
// registration without control part).
Result<GlyphVerb> verbOf(std::string_view command) noexcept;

// Runs a framed command; redraw is set for every registration and clear.
GlyphReply execute(GlyphVerb verb, std::string_view command, Allocator& allocator,
                   GlyphRegistry& registry, bool& redraw) noexcept;

// The registration verb: every failure is carried in the reply.
GlyphReply registerGlyph(std::string_view command, Allocator& allocator,
                         GlyphRegistry& registry) noexcept;

// The reason word of a registration failure.
std::string_view reasonOf(CoreError error) noexcept;

// ESC _ 25a1; body ESC \ into out; nothing is written for a reply not to be sent.
void encode(const GlyphReply& reply, ReplyBuilder& out) noexcept;

}  // namespace GlyphProtocol

}  // namespace zaririrovi
