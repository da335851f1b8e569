#pragma once

#include <cstdint>

#include "apc/GlyphOutline.h"
#include "base/Allocator.h"
#include "base/CoreError.h"

namespace zaririrovi {

enum class GlyphSizeMode : uint8_t { height = 0, advance = 1, contain = 2, cover = 3, stretch = 4 };
enum class GlyphHAlign : uint8_t { start = 0, center = 1, end = 2 };
enum class GlyphVAlign : uint8_t { start = 0, center = 1, end = 2, baseline = 3 };

// One registration: the outline (owned) and how the program asked it to be laid out.
struct RegisteredGlyph {
    GlyphOutline outline;
    double pad[4] = {0, 0, 0, 0};
    GlyphSizeMode size = GlyphSizeMode::height;
    GlyphVAlign verticalAlign = GlyphVAlign::center;
    GlyphHAlign horizontalAlign = GlyphHAlign::center;
    uint32_t upm = 1000;
    uint32_t advanceWidth = 1000;
    uint32_t lineHeight = 1000;
    uint8_t width = 1;
};

// The glyphs a terminal's programs registered, one per codepoint, in the order they were last
// registered (oldest first). At most maxGlyphs: a new codepoint beyond that drops the oldest.
// Lookups scan a packed array of codepoints (at most 1,024 of them). Memory comes from the
// allocator given to each call, which must be the same one (the terminal's) every time.
class GlyphRegistry final {
public:
    static constexpr uint32_t maxGlyphs = 1'024;

    GlyphRegistry() noexcept = default;
    GlyphRegistry(const GlyphRegistry&) = delete;
    GlyphRegistry& operator=(const GlyphRegistry&) = delete;

    // Takes the glyph over as the newest entry; re-registering a codepoint replaces it (and
    // frees the old outline). OutOfMemory leaves the registry as it was and the glyph with the
    // caller.
    Status put(Allocator& allocator, uint32_t codepoint, const RegisteredGlyph& glyph) noexcept;
    bool contains(uint32_t codepoint) const noexcept { return find(codepoint) >= 0; }
    const RegisteredGlyph* get(uint32_t codepoint) const noexcept;
    void remove(Allocator& allocator, uint32_t codepoint) noexcept;
    // Frees every entry and the storage.
    void clear(Allocator& allocator) noexcept;

    uint32_t size() const noexcept { return count_; }
    // The i-th codepoint, oldest first.
    uint32_t codepointAt(uint32_t i) const noexcept { return codepoints_[i]; }

private:
    int64_t find(uint32_t codepoint) const noexcept;
    void eraseAt(Allocator& allocator, uint32_t index) noexcept;
    bool reserve(Allocator& allocator, uint32_t needed) noexcept;

    uint32_t* codepoints_ = nullptr;
    RegisteredGlyph* glyphs_ = nullptr;
    uint32_t count_ = 0;
    uint32_t capacity_ = 0;
};

}  // namespace zaririrovi
