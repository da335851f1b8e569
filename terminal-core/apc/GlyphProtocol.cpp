#include "apc/GlyphProtocol.h"

#include <algorithm>
#include <charconv>

#include "apc/GlyphCommandText.h"
#include "apc/GlyphOutline.h"
#include "base/Base64.h"

namespace zaririrovi::GlyphProtocol {

namespace {

using GlyphCommandText::findValue;
using GlyphCommandText::parseCodepointHex;

// A payload's decoded bytes, from the heap for one registration: a thread_local array of the
// largest payload took 64 KiB of every thread's memory, though only the parser ever used it.
class DecodeBuffer final {
public:
    explicit DecodeBuffer(size_t size) noexcept
        : size_(size), bytes_(heapAllocator().allocateArray<uint8_t>(size)) {}
    ~DecodeBuffer() { heapAllocator().deallocateArray(bytes_, size_); }
    DecodeBuffer(const DecodeBuffer&) = delete;
    DecodeBuffer& operator=(const DecodeBuffer&) = delete;
    // Null when the memory could not be had.
    uint8_t* data() const noexcept { return bytes_; }

private:
    size_t size_;
    uint8_t* bytes_;
};

bool inNamespace(uint32_t cp) noexcept {
    return (cp >= 0xE000 && cp <= 0xF8FF) || (cp >= 0xF0000 && cp <= 0xFFFFD) ||
           (cp >= 0x100000 && cp <= 0x10FFFD);
}

void appendHex(ReplyBuilder& out, uint32_t value) noexcept {
    char digits[8];
    const auto end = std::to_chars(digits, digits + sizeof digits, value, 16).ptr;
    out.append(std::string_view(digits, static_cast<size_t>(end - digits)));
}

// The decimal metric of a key, or fallback when absent.
Status metric(std::string_view control, std::string_view key, uint32_t fallback,
              uint32_t& out) noexcept {
    const auto text = findValue(control, key);
    if (!text) {
        out = fallback;
        return Status::success();
    }
    return GlyphCommandText::parseDecimalU32(*text, out) ? Status::success()
                                                         : Status(CoreError::invalidOptions);
}

Status parseSize(std::optional<std::string_view> text, GlyphSizeMode& out) noexcept {
    constexpr std::string_view names[] = {"height", "advance", "contain", "cover", "stretch"};
    if (!text) return Status::success();
    for (size_t i = 0; i < std::size(names); ++i) {
        if (*text == names[i]) {
            out = static_cast<GlyphSizeMode>(i);
            return Status::success();
        }
    }
    return CoreError::invalidOptions;
}

Status parseAlign(std::optional<std::string_view> text, RegisteredGlyph& glyph) noexcept {
    constexpr std::string_view names[] = {"start", "center", "end", "baseline"};
    if (!text) return Status::success();
    const size_t comma = text->find(',');
    if (comma == std::string_view::npos) return CoreError::invalidOptions;
    const std::string_view h = text->substr(0, comma);
    const std::string_view v = text->substr(comma + 1);
    int hi = -1;
    int vi = -1;
    for (int i = 0; i < 4; ++i) {
        if (i < 3 && h == names[i]) hi = i;
        if (v == names[i]) vi = i;
    }
    if (hi < 0 || vi < 0) return CoreError::invalidOptions;
    glyph.horizontalAlign = static_cast<GlyphHAlign>(hi);
    glyph.verticalAlign = static_cast<GlyphVAlign>(vi);
    return Status::success();
}

Status parsePad(std::optional<std::string_view> text, double (&pad)[4]) noexcept {
    if (!text) return Status::success();
    std::string_view rest = *text;
    for (int i = 0; i < 4; ++i) {
        const size_t comma = rest.find(',');
        if ((i < 3) != (comma != std::string_view::npos)) return CoreError::invalidOptions;
        const auto value = GlyphCommandText::parseUnitFraction(rest.substr(0, comma));
        if (!value) return CoreError::invalidOptions;
        pad[i] = *value;
        rest = i < 3 ? rest.substr(comma + 1) : std::string_view{};
    }
    if (pad[0] + pad[2] >= 1 || pad[1] + pad[3] >= 1) {
        pad[0] = pad[1] = pad[2] = pad[3] = 0;
    }
    return Status::success();
}

// Steps 2 to 16 of a registration; the decoded glyph is stored under cp on success.
Status registerSteps(std::string_view control, std::string_view payload, Allocator& allocator,
                     GlyphRegistry& registry, uint32_t& cp) noexcept {
    const auto cpText = findValue(control, "cp");
    if (!cpText || !parseCodepointHex(*cpText, cp)) return CoreError::malformedPayload;
    const auto fmt = findValue(control, "fmt");
    if (fmt && *fmt != "glyf" && *fmt != "colrv0" && *fmt != "colrv1") {
        return CoreError::invalidOptions;
    }
    RegisteredGlyph glyph;
    if (Status s = metric(control, "upm", 1000, glyph.upm); !s) return s;
    if (Status s = metric(control, "aw", glyph.upm, glyph.advanceWidth); !s) return s;
    if (Status s = metric(control, "lh", glyph.upm, glyph.lineHeight); !s) return s;
    if (glyph.upm == 0 || glyph.advanceWidth == 0 || glyph.lineHeight == 0) {
        return CoreError::invalidOptions;
    }
    if (const auto width = findValue(control, "width")) {
        if (*width != "1" && *width != "2") return CoreError::invalidOptions;
        glyph.width = static_cast<uint8_t>((*width)[0] - '0');
    }
    if (Status s = parseSize(findValue(control, "size"), glyph.size); !s) return s;
    if (Status s = parseAlign(findValue(control, "align"), glyph); !s) return s;
    if (Status s = parsePad(findValue(control, "pad"), glyph.pad); !s) return s;
    if (fmt && *fmt != "glyf") return CoreError::unsupportedFormat;

    if (payload.size() % 4 != 0) return CoreError::malformedPayload;
    size_t decodedSize = payload.size() / 4 * 3;
    for (size_t i = payload.size() >= 2 ? payload.size() - 2 : 0; i < payload.size(); ++i) {
        if (payload[i] == '=') decodedSize -= 1;
    }
    if (decodedSize > maxDecodedPayload) return CoreError::payloadTooLarge;
    const DecodeBuffer scratch(std::max<size_t>(decodedSize, 1));
    if (scratch.data() == nullptr) return CoreError::outOfMemory;
    const ptrdiff_t decoded = simd_base64_decode(payload.data(), payload.size(), scratch.data(),
                                                 Base64Whitespace::refuse);
    if (decoded < 0) return CoreError::malformedPayload;

    Result<GlyphOutline> outline = GlyphOutline::decodeGlyf(
        std::span<const uint8_t>(scratch.data(), static_cast<size_t>(decoded)), allocator);
    if (!outline) return outline.error();
    glyph.outline = *outline;
    if (!inNamespace(cp)) {
        glyph.outline.release(allocator);
        return CoreError::outOfNamespace;
    }
    if (Status s = registry.put(allocator, cp, glyph); !s) {
        glyph.outline.release(allocator);
        return s;
    }
    return Status::success();
}

}  // namespace

Result<GlyphVerb> verbOf(std::string_view command) noexcept {
    if (command.size() < 2 || command[1] != ';') return CoreError::invalidFormat;
    switch (command[0]) {
        case 's': return GlyphVerb::support;
        case 'q': return GlyphVerb::query;
        case 'c': return GlyphVerb::clear;
        case 'r':
            if (command.find(';', 2) == std::string_view::npos) return CoreError::invalidFormat;
            return GlyphVerb::registration;
        default: return CoreError::invalidFormat;
    }
}

std::string_view reasonOf(CoreError error) noexcept {
    switch (error) {
        case CoreError::outOfNamespace: return "out_of_namespace";
        case CoreError::payloadTooLarge: return "payload_too_large";
        case CoreError::malformedPayload:
        case CoreError::invalidOptions:
        case CoreError::unsupportedFormat: return "malformed_payload";
        case CoreError::compositeUnsupported: return "composite_unsupported";
        case CoreError::hintingUnsupported: return "hinting_unsupported";
        default: return "out_of_memory";
    }
}

GlyphReply registerGlyph(std::string_view command, Allocator& allocator,
                         GlyphRegistry& registry) noexcept {
    const size_t last = command.rfind(';');
    const std::string_view control = command.substr(2, last - 2);
    const std::string_view payload = command.substr(last + 1);
    GlyphReply reply;
    reply.kind = GlyphVerb::registration;
    GlyphReplyMode mode = GlyphReplyMode::all;
    if (const auto text = findValue(control, "reply"); text && text->size() == 1 &&
                                                        (*text)[0] >= '0' && (*text)[0] <= '2') {
        mode = static_cast<GlyphReplyMode>((*text)[0] - '0');
    }
    uint32_t cp = 0;
    const Status status = registerSteps(control, payload, allocator, registry, cp);
    if (status) {
        reply.codepoint = cp;
        reply.send = mode == GlyphReplyMode::all;
        return reply;
    }
    reply.status = 1;
    reply.reason = reasonOf(status.error());
    const auto cpText = findValue(control, "cp");
    if (!cpText || !parseCodepointHex(*cpText, reply.codepoint)) reply.codepoint = 0;
    reply.send = mode != GlyphReplyMode::none;
    return reply;
}

GlyphReply execute(GlyphVerb verb, std::string_view command, Allocator& allocator,
                   GlyphRegistry& registry, bool& redraw) noexcept {
    GlyphReply reply;
    reply.kind = verb;
    const std::string_view control = command.substr(2);
    switch (verb) {
        case GlyphVerb::support: return reply;
        case GlyphVerb::query: {
            const auto cpText = findValue(control, "cp");
            if (!cpText || !parseCodepointHex(*cpText, reply.codepoint)) {
                reply.send = false;
                return reply;
            }
            reply.registered = registry.contains(reply.codepoint);
            return reply;
        }
        case GlyphVerb::clear: {
            redraw = true;
            const auto cpText = findValue(control, "cp");
            uint32_t cp = 0;
            if (!cpText) {
                registry.clear(allocator);
            } else if (!parseCodepointHex(*cpText, cp)) {
                reply.status = 1;
                reply.reason = "malformed_payload";
            } else if (!inNamespace(cp)) {
                reply.status = 1;
                reply.reason = "out_of_namespace";
            } else {
                registry.remove(allocator, cp);
            }
            return reply;
        }
        case GlyphVerb::registration:
            redraw = true;
            return registerGlyph(command, allocator, registry);
    }
    return reply;
}

void encode(const GlyphReply& reply, ReplyBuilder& out) noexcept {
    if (!reply.send) return;
    out.append("\x1b_25a1;");
    switch (reply.kind) {
        case GlyphVerb::support: out.append("s;fmt=glyf"); break;
        case GlyphVerb::query:
            out.append("q;cp=");
            appendHex(out, reply.codepoint);
            out.append(reply.registered ? ";status=glossary" : ";status=");
            break;
        case GlyphVerb::clear:
            out.append("c;status=");
            out.appendDecimal(reply.status);
            break;
        case GlyphVerb::registration:
            out.append("r;cp=");
            appendHex(out, reply.codepoint);
            out.append(";status=");
            out.appendDecimal(reply.status);
            break;
    }
    if (!reply.reason.empty()) {
        out.append(";reason=");
        out.append(reply.reason);
    }
    out.append("\x1b\\");
}

}  // namespace zaririrovi::GlyphProtocol
