/*
 * Translates the payload of an xterm colour request into an ordered list of set, query and reset
 * operations. `parseColorRequest` turns the source back into its OSC number and picks a grammar:
 * index and colour pairs, a run of dynamic colours, or resets. The pair and reset grammars are
 * templates that take the index mapping as a function, so OSC 4 and 104 share one mapping and OSC
 * 5 and 105 the other. Results are appended to the caller's list, which should be empty on entry
 * because the reset grammar tests it for emptiness.
 */
#include "osc/OscColorRequest.h"

#include <optional>

namespace zaririrovi {
namespace {

constexpr unsigned kMaxIndex = 511;  // indices are 9-bit numbers
constexpr unsigned kPaletteSize = 256;
constexpr unsigned kSpecialCount = 5;  // OSC 4 reaches them as 256-260

// Splits at ';', skipping empty tokens.
class Tokens {
  public:
    explicit Tokens(std::string_view text) : rest_(text) {}

    std::optional<std::string_view> next() {
        while (!rest_.empty()) {
            const std::size_t end = rest_.find(';');
            const std::string_view token = rest_.substr(0, end);
            // `rest_` moves past the separator before the token is tested, so the loop always
            // advances, and ";1;;?" yields just "1" and "?". After the last token it becomes empty
            // and further calls return none.
            rest_ = end == std::string_view::npos ? std::string_view{} : rest_.substr(end + 1);
            if (!token.empty()) return token;
        }
        return std::nullopt;
    }

  private:
    std::string_view rest_;
};

std::optional<unsigned> parseIndex(std::string_view token) {
    unsigned value = 0;
    for (char c : token) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<unsigned>(c - '0');
        // Checking after each digit keeps the value from overflowing however long the token is,
        // since it is at most 511 * 10 + 9 before it is refused. Leading zeros are allowed. An
        // empty token would read as 0, but `Tokens` never returns one.
        if (value > kMaxIndex) return std::nullopt;
    }
    return value;
}

// A palette entry below 256, or a special colour reached as 256-260.
std::optional<ColorOperation> paletteOrSpecialTarget(unsigned index) {
    ColorOperation target;
    if (index < kPaletteSize) {
        target.targetKind = ColorTargetKind::palette;
        target.targetIndex = static_cast<std::uint8_t>(index);
    } else if (index < kPaletteSize + kSpecialCount) {
        // 256 maps to special colour 0 and 260 to 4, the same numbering `specialTarget` uses
        // directly. Indices from 261 to 511 parse as numbers but have no target.
        target.targetKind = ColorTargetKind::special;
        target.targetIndex = static_cast<std::uint8_t>(index - kPaletteSize);
    } else {
        return std::nullopt;
    }
    return target;
}

std::optional<ColorOperation> specialTarget(unsigned index) {
    if (index >= kSpecialCount) return std::nullopt;
    ColorOperation target;
    target.targetKind = ColorTargetKind::special;
    target.targetIndex = static_cast<std::uint8_t>(index);
    return target;
}

// "?" queries the target; anything else must be a colour to set it to.
bool applySpecification(std::string_view specification, ColorOperation& operation) {
    if (specification == "?") {
        operation.tag = ColorOperationTag::query;
        return true;
    }
    const auto rgb = OscColor::parse(specification);
    // On failure the operation is left unchanged, and callers drop it without pushing it.
    if (!rgb) return false;
    operation.tag = ColorOperationTag::set;
    operation.value = *rgb;
    return true;
}

// OSC 4 and 5: index and specification pairs.
template <typename Target>
void parsePairs(std::string_view payload, Target target, ColorOperationList& operations) {
    Tokens tokens(payload);
    while (const auto indexToken = tokens.next()) {
        const auto index = parseIndex(*indexToken);
        // An operation is pushed only once both halves of its pair are valid, and the first bad
        // half ends the parse. "1;?;999;?;3;?" therefore leaves a single query for entry 1.
        if (!index) return;
        auto operation = target(*index);
        if (!operation) return;
        const auto specification = tokens.next();
        if (!specification || !applySpecification(*specification, *operation)) return;
        operations.push(*operation);
    }
}

// OSC 10-19: consecutive dynamic colours from the OSC number up to 19.
void parseDynamicList(std::string_view payload, unsigned first, ColorOperationList& operations) {
    Tokens tokens(payload);
    // With `first` 10, "?;?" queries colours 10 and 11. An empty field holds no place because
    // `Tokens` skips it, and whatever follows the colour for 19 is ignored.
    for (unsigned number = first; number <= 19; ++number) {
        const auto specification = tokens.next();
        if (!specification) return;
        ColorOperation operation;
        operation.targetKind = ColorTargetKind::dynamic;
        operation.targetIndex = static_cast<std::uint8_t>(number);
        if (!applySpecification(*specification, operation)) return;
        operations.push(operation);
    }
}

// OSC 104 and 105: a reset per qualifying index, or the reset of all when none qualifies.
template <typename Target>
void parseResets(std::string_view payload, Target target, ColorOperationTag whole,
                 ColorOperationList& operations) {
    Tokens tokens(payload);
    while (const auto token = tokens.next()) {
        const auto index = parseIndex(*token);
        // Unlike in the pair grammar, a bad index is skipped and the parse goes on: "1;x;300;2"
        // for OSC 104 resets entries 1 and 2.
        if (!index) continue;
        auto operation = target(*index);
        if (!operation) continue;
        operation->tag = ColorOperationTag::reset;
        operations.push(*operation);
    }
    // Reached with nothing pushed for an empty payload and also for one with only unusable
    // indices, such as "x". Operations already in the list on entry would suppress the reset of
    // all.
    if (operations.empty()) {
        ColorOperation operation;
        operation.tag = whole;
        operations.push(operation);
    }
}

}  // namespace

void ColorOperationList::push(const ColorOperation& operation) {
    // The overflow vector is used only once the inline slots are full; `operator[]` relies on this
    // when it subtracts `kInline`. Requests of one or two operations thus need no allocation.
    if (inlineCount_ < kInline) {
        inline_[inlineCount_++] = operation;
    } else {
        overflow_.push_back(operation);
    }
}

void ColorOperationList::clear() {
    inlineCount_ = 0;
    overflow_.clear();
    // `clear` on a vector keeps its capacity, so this asks for the memory to be given back as
    // well.
    overflow_.shrink_to_fit();
}

std::optional<ColorSource> colorSourceFor(unsigned oscNumber) {
    if (oscNumber == 4) return ColorSource{0};
    if (oscNumber == 5) return ColorSource{1};
    // The ranges are packed without gaps: 10 becomes 2, 19 becomes 11, 110 becomes 14 and 119
    // becomes 23. `oscNumberOf` undoes this arithmetic, so the two must change together.
    if (oscNumber >= 10 && oscNumber <= 19) return ColorSource(oscNumber - 10 + 2);
    if (oscNumber == 104) return ColorSource{12};
    if (oscNumber == 105) return ColorSource{13};
    if (oscNumber >= 110 && oscNumber <= 119) return ColorSource(oscNumber - 110 + 14);
    return std::nullopt;
}

// Expects a value made by `colorSourceFor`; it does not check the upper bound, and a value above
// 23 would give a number beyond 119.
unsigned oscNumberOf(ColorSource source) {
    const auto value = static_cast<unsigned>(source);
    if (value == 0) return 4;
    if (value == 1) return 5;
    if (value <= 11) return value - 2 + 10;
    if (value == 12) return 104;
    if (value == 13) return 105;
    return value - 14 + 110;
}

void parseColorRequest(std::string_view payload, ColorSource source,
                       ColorOperationList& operations) {
    const unsigned number = oscNumberOf(source);
    if (number == 4) {
        parsePairs(payload, paletteOrSpecialTarget, operations);
    } else if (number == 5) {
        parsePairs(payload, specialTarget, operations);
    } else if (number >= 10 && number <= 19) {
        parseDynamicList(payload, number, operations);
    } else if (number == 104) {
        parseResets(payload, paletteOrSpecialTarget, ColorOperationTag::resetPalette, operations);
    } else if (number == 105) {
        parseResets(payload, specialTarget, ColorOperationTag::resetSpecial, operations);
    } else if (payload.find_first_not_of(';') == std::string_view::npos) {
        ColorOperation operation;
        operation.targetKind = ColorTargetKind::dynamic;
        operation.targetIndex = static_cast<std::uint8_t>(number - 100);
        operation.tag = ColorOperationTag::reset;
        operations.push(operation);
    }
}

}  // namespace zaririrovi
