#include "apc/GlyphRegistry.h"

#include <algorithm>

namespace zaririrovi {

int64_t GlyphRegistry::find(uint32_t codepoint) const noexcept {
    for (uint32_t i = 0; i < count_; ++i) {
        if (codepoints_[i] == codepoint) return i;
    }
    return -1;
}

const RegisteredGlyph* GlyphRegistry::get(uint32_t codepoint) const noexcept {
    const int64_t at = find(codepoint);
    return at < 0 ? nullptr : &glyphs_[at];
}

bool GlyphRegistry::reserve(Allocator& allocator, uint32_t needed) noexcept {
    if (needed <= capacity_) return true;
    const uint32_t capacity = std::min(maxGlyphs + 1, std::max(needed, capacity_ * 2 + 8));
    uint32_t* codepoints = allocator.allocateArray<uint32_t>(capacity);
    RegisteredGlyph* glyphs = allocator.allocateArray<RegisteredGlyph>(capacity);
    if (codepoints == nullptr || glyphs == nullptr) {
        allocator.deallocateArray(codepoints, capacity);
        allocator.deallocateArray(glyphs, capacity);
        return false;
    }
    std::copy(codepoints_, codepoints_ + count_, codepoints);
    std::copy(glyphs_, glyphs_ + count_, glyphs);
    allocator.deallocateArray(codepoints_, capacity_);
    allocator.deallocateArray(glyphs_, capacity_);
    codepoints_ = codepoints;
    glyphs_ = glyphs;
    capacity_ = capacity;
    return true;
}

void GlyphRegistry::eraseAt(Allocator& allocator, uint32_t index) noexcept {
    glyphs_[index].outline.release(allocator);
    std::copy(codepoints_ + index + 1, codepoints_ + count_, codepoints_ + index);
    std::copy(glyphs_ + index + 1, glyphs_ + count_, glyphs_ + index);
    count_ -= 1;
}

Status GlyphRegistry::put(Allocator& allocator, uint32_t codepoint,
                          const RegisteredGlyph& glyph) noexcept {
    if (!reserve(allocator, count_ + 1)) {
        return CoreError::outOfMemory;
    }
    if (const int64_t at = find(codepoint); at >= 0) {
        eraseAt(allocator, static_cast<uint32_t>(at));
    }
    codepoints_[count_] = codepoint;
    glyphs_[count_] = glyph;
    count_ += 1;
    if (count_ > maxGlyphs) {
        eraseAt(allocator, 0);
    }
    return Status::success();
}

void GlyphRegistry::remove(Allocator& allocator, uint32_t codepoint) noexcept {
    if (const int64_t at = find(codepoint); at >= 0) {
        eraseAt(allocator, static_cast<uint32_t>(at));
    }
}

void GlyphRegistry::clear(Allocator& allocator) noexcept {
    for (uint32_t i = 0; i < count_; ++i) {
        glyphs_[i].outline.release(allocator);
    }
    allocator.deallocateArray(codepoints_, capacity_);
    allocator.deallocateArray(glyphs_, capacity_);
    codepoints_ = nullptr;
    glyphs_ = nullptr;
    count_ = 0;
    capacity_ = 0;
}

}  // namespace zaririrovi
