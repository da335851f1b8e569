#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "apc/ApcPayload.h"
#include "apc/KittyControlParser.h"
#include "base/Allocator.h"

namespace zaririrovi {

// What one APC string turned out to be, decided from its first bytes.
enum class ApcKind : uint8_t { inactive = 0, ignore = 1, identify = 2, kitty = 3, glyph = 4, capture = 5 };

// The APC state of one terminal stream: sorts each string into kitty graphics ('G'), glyph
// registration ("25a1;"), a foreign APC captured for the host, or nothing, and collects its
// bytes within the limits. Until the kind is decided nothing is allocated. Failures are logged
// under "terminal_apc" and turn the rest of the string into ignore.
class ApcHandler final {
public:
    static constexpr uint64_t defaultKittyPayloadLimit = 0x4100000;  // 68,157,440 bytes
    static constexpr uint64_t defaultGlyphPayloadLimit = 0x100000;   // 1,048,576 bytes
    static constexpr uint8_t kittyEnabledBit = 1u << 0;
    static constexpr uint8_t glyphEnabledBit = 1u << 1;

    ApcHandler() noexcept = default;
    ApcHandler(const ApcHandler&) = delete;
    ApcHandler& operator=(const ApcHandler&) = delete;

    // --- configuration (the terminal options)

    // 0: foreign APCs are dropped.
    void setCaptureLimit(uint64_t limit) noexcept { captureLimit_ = limit; }
    uint64_t captureLimit() const noexcept { return captureLimit_; }
    // No value restores the default.
    void setKittyPayloadLimit(const uint64_t* limit) noexcept;
    void setGlyphPayloadLimit(const uint64_t* limit) noexcept;
    uint64_t kittyPayloadLimit() const noexcept;
    uint64_t glyphPayloadLimit() const noexcept;
    void setGlyphEnabled(bool on) noexcept;
    bool glyphEnabled() const noexcept { return (enabled_ & glyphEnabledBit) != 0; }
    bool kittyEnabled() const noexcept { return (enabled_ & kittyEnabledBit) != 0; }

    // --- one string

    // ESC _: releases what the previous string still holds and starts identifying.
    void start(Allocator& allocator) noexcept;
    void feed(uint8_t byte) noexcept;
    // Feeds a run of bytes free of CAN, SUB, ESC and bytes >= 0x80.
    void feedRun(std::string_view bytes) noexcept;
    // The longest prefix of bytes free of those stop bytes, fed; returns its length.
    size_t feedSlice(const uint8_t* bytes, size_t length) noexcept;

    ApcKind kind() const noexcept { return kind_; }
    KittyControlParser& kitty() noexcept { return kitty_; }
    // The glyph command bytes (after "25a1;") or the captured bytes.
    ApcPayload& collected() noexcept { return collected_; }
    bool truncated() const noexcept { return truncated_; }

    // Back to inactive with every buffer released.
    void clear() noexcept;

private:
    void identify(uint8_t byte) noexcept;
    void startCapture(uint8_t extra) noexcept;
    void capture(std::string_view bytes) noexcept;
    void appendGlyph(std::string_view bytes) noexcept;
    void feedKitty(std::string_view bytes) noexcept;

    Allocator* allocator_ = nullptr;
    ApcKind kind_ = ApcKind::inactive;
    char identifier_[4] = {};
    uint8_t identifierLength_ = 0;
    bool truncated_ = false;
    KittyControlParser kitty_;
    ApcPayload collected_;

    uint64_t captureLimit_ = 0;
    uint64_t kittyLimit_ = 0;
    uint64_t glyphLimit_ = 0;
    uint8_t limitsSet_ = 0;  // bit 0 kitty, bit 1 glyph
    uint8_t enabled_ = kittyEnabledBit;
};

}  // namespace zaririrovi
