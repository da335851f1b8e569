// The xterm colour requests (OSC 4, 5, 10 to 19, 104, 105, 110 to 119) as lists of colour
// operations.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory_resource>
#include <optional>
#include <string_view>
#include <vector>

#include "osc/OscColor.h"

namespace zaririrovi {

enum class ColorTargetKind : std::uint8_t { palette = 0, special = 1, dynamic = 2 };

enum class ColorOperationTag : std::uint8_t {
    set = 0,
    query = 1,
    reset = 2,
    resetPalette = 3,
    resetSpecial = 4,
};

// One step of a colour request. The target index is a palette entry (0-255), a special
// colour (0-4) or the OSC number of a dynamic colour (10-19).
struct ColorOperation {
    ColorRgb value;  // set only
    ColorTargetKind targetKind = ColorTargetKind::palette;
    std::uint8_t targetIndex = 0;
    ColorOperationTag tag = ColorOperationTag::set;

    friend bool operator==(const ColorOperation&, const ColorOperation&) = default;
};

// The OSC number a colour request came with: 0 OSC 4, 1 OSC 5, 2-11 OSC 10-19, 12 OSC 104,
// 13 OSC 105, 14-23 OSC 110-119.
enum class ColorSource : std::uint8_t {};

// The operations of one request in order; the first two are held inline, the rest in memory
// from the parser's allocator.
class ColorOperationList {
  public:
    explicit ColorOperationList(std::pmr::memory_resource* memory) : overflow_(memory) {}

    // Appends an operation; throws std::bad_alloc when memory runs out.
    void push(const ColorOperation& operation);
    void clear();

    std::size_t size() const { return inlineCount_ + overflow_.size(); }
    bool empty() const { return size() == 0; }
    const ColorOperation& operator[](std::size_t i) const {
        return i < kInline ? inline_[i] : overflow_[i - kInline];
    }

  private:
    static constexpr std::size_t kInline = 2;
    std::array<ColorOperation, kInline> inline_{};
    std::size_t inlineCount_ = 0;
    std::pmr::vector<ColorOperation> overflow_;
};

// The source of an OSC number, or none when the number is no xterm colour request.
std::optional<ColorSource> colorSourceFor(unsigned oscNumber);
unsigned oscNumberOf(ColorSource source);

// Parses the payload of an xterm colour request into `operations`. The first malformed token
// ends the parse and keeps what came before. Throws std::bad_alloc when the list cannot grow.
void parseColorRequest(std::string_view payload, ColorSource source,
                       ColorOperationList& operations);

}  // namespace zaririrovi
