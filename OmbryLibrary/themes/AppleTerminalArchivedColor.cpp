// One archived colour of a Terminal.app profile: the exact shape of a one-colour keyed archive,
// its colour space and its components text.
#include <array>
#include <charconv>
#include <cstring>
#include <string_view>

#include "OmbryLibrary/themes/AppleTerminalThemePreview.h"
#include "OmbryLibrary/themes/KeyedArchiveUID.h"
#include "OmbryLibrary/themes/PropertyList.h"
#include "OmbryLibrary/themes/ThemeColorComponents.h"

namespace OmbryLibrary {
namespace {

constexpr std::uint64_t archiveVersion = 100000;
// "$archiver", "$version", "$top" and "$objects". As colorObject checks each of them, the exact
// count leaves no room for another key.
constexpr std::uint32_t archiveEntries = 4;
// In this order: the "$null" string, the colour and its class.
constexpr std::uint32_t archiveObjects = 3;
// "$class", "NSColorSpace" and one components entry, which archivedColor looks up by the colour
// space.
constexpr std::uint32_t colorObjectEntries = 3;
constexpr std::uint32_t classObjectEntries = 2;

bool isString(plist_t node, std::string_view expected) {
    return PropertyList::string(node) == expected;
}

bool hasSize(plist_t node, std::uint32_t expected) {
    return PropertyList::size(node) == expected;
}

// The colour object (object 1) once the archive around it has the one accepted shape.
plist_t colorObject(plist_t archive) {
    if (!archive || plist_get_node_type(archive) != PLIST_DICT || !hasSize(archive, archiveEntries))
        return nullptr;
    if (!isString(PropertyList::item(archive, "$archiver"), "NSKeyedArchiver")) return nullptr;
    if (PropertyList::integer(PropertyList::item(archive, "$version")) != archiveVersion)
        return nullptr;
    const plist_t top = PropertyList::item(archive, "$top");
    // The root must refer to object 1, which is what allows the colour to be taken from that fixed
    // index below.
    if (!top || plist_get_node_type(top) != PLIST_DICT || !hasSize(top, 1) ||
        !KeyedArchiveUID::matches(PropertyList::item(top, "root"), KeyedArchiveUID::uid1()))
        return nullptr;
    const plist_t objects = PropertyList::item(archive, "$objects");
    // The count is checked before the items are fetched, so indexes 0 to 2 exist.
    if (!objects || plist_get_node_type(objects) != PLIST_ARRAY ||
        !hasSize(objects, archiveObjects))
        return nullptr;
    if (!isString(plist_array_get_item(objects, 0), "$null")) return nullptr;
    const plist_t color = plist_array_get_item(objects, 1);
    // The class reference must be object 2, the one whose names are checked next.
    if (!color || plist_get_node_type(color) != PLIST_DICT || !hasSize(color, colorObjectEntries) ||
        !KeyedArchiveUID::matches(PropertyList::item(color, "$class"), KeyedArchiveUID::uid2()))
        return nullptr;
    const plist_t colorClass = plist_array_get_item(objects, 2);
    if (!colorClass || plist_get_node_type(colorClass) != PLIST_DICT ||
        !hasSize(colorClass, classObjectEntries) ||
        !isString(PropertyList::item(colorClass, "$classname"), "NSColor"))
        return nullptr;
    const plist_t classes = PropertyList::item(colorClass, "$classes");
    if (!classes || plist_get_node_type(classes) != PLIST_ARRAY || !hasSize(classes, 2) ||
        !isString(plist_array_get_item(classes, 0), "NSColor") ||
        !isString(plist_array_get_item(classes, 1), "NSObject"))
        return nullptr;
    // The node still belongs to the archive's tree, so the caller must keep the property list
    // alive while using it.
    return color;
}

// A decimal number filling the whole piece; a leading "+" is allowed.
std::optional<double> decimal(std::string_view piece) {
    // from_chars accepts no leading "+", so it is removed first: "+0.5" is read as 0.5. A second
    // sign keeps the "+" and fails; otherwise "+-0" would become "-0" and pass the range check as
    // a negative zero.
    if (piece.size() > 1 && piece.front() == '+' && piece[1] != '-' && piece[1] != '+')
        piece.remove_prefix(1);
    double value = 0;
    const auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
    // Parsing stops at the first character that does not fit, so "1.0.5" ends after "1.0" and is
    // refused here. A number too large for a double sets the error instead.
    if (error != std::errc() || end != piece.data() + piece.size()) return std::nullopt;
    return value;
}

}  // namespace

std::optional<std::vector<double>> AppleTerminalThemePreview::components(
    std::span<const std::uint8_t> data, std::size_t count) {
    // The empty case comes first because back() needs at least one byte. A lone NUL passes and
    // fails later for having no numbers.
    if (data.empty() || data.size() > maximumComponentsBytes || data.back() != 0)
        return std::nullopt;
    const std::string_view text(reinterpret_cast<const char*>(data.data()), data.size() - 1);
    // Besides other separators and inner NULs, this keeps out "nan" and "inf", which from_chars
    // would accept.
    if (text.find_first_not_of("0123456789+-.Ee ") != std::string_view::npos) return std::nullopt;
    std::vector<double> numbers;
    std::size_t start = 0;
    while (start < text.size()) {
        // Without another space find gives npos, which min turns into the end of the text.
        const std::size_t end = std::min(text.find(' ', start), text.size());
        // Leading, trailing and doubled spaces give empty pieces, which are skipped.
        if (end > start) {
            const auto number = decimal(text.substr(start, end - start));
            if (!number || !(*number >= 0.0 && *number <= 1.0)) return std::nullopt;
            numbers.push_back(*number);
            // One number more than count may still be the alpha; a second one cannot be valid, so
            // reading stops.
            if (numbers.size() > count + 1) return std::nullopt;
        }
        start = end + 1;
    }
    if (numbers.size() != count && numbers.size() != count + 1) return std::nullopt;
    // With count 3, "0 0.5 1 1" gives 0, 0.5 and 1, and the alpha is dropped. With count 1, "0
    // 0.5" is refused because 0.5 is not an opaque alpha.
    if (numbers.size() == count + 1) {
        if (numbers.back() != 1.0) return std::nullopt;
        numbers.pop_back();
    }
    return numbers;
}

std::optional<TermEngine::RGB> AppleTerminalThemePreview::archivedColor(plist_t value) {
    const auto archive = PropertyList::data(value);
    constexpr std::string_view header = "bplist00";
    // The lower size limit comes before memcmp, which reads all eight header bytes. An XML archive
    // fails the comparison.
    if (!archive || archive->size() > maximumArchiveBytes || archive->size() < header.size() ||
        std::memcmp(archive->data(), header.data(), header.size()) != 0)
        return std::nullopt;
    // Owns the nodes used below, so it has to live until the components are read.
    const auto list = PropertyList::read(*archive);
    if (!list) return std::nullopt;
    const plist_t color = colorObject(list->root());
    if (!color) return std::nullopt;

    // 1 and 2: calibrated and device RGB; 3 and 4: calibrated and device white. Both kinds are
    // taken as sRGB components.
    const auto space = PropertyList::integer(PropertyList::item(color, "NSColorSpace"));
    if (!space || *space < 1 || *space > 4) return std::nullopt;
    const bool isRGB = *space <= 2;
    // The colour space alone decides the key; a white space with an "NSRGB" entry finds nothing
    // and gives no colour.
    const auto entry = PropertyList::data(PropertyList::item(color, isRGB ? "NSRGB" : "NSWhite"));
    if (!entry) return std::nullopt;
    const auto numbers = components(*entry, isRGB ? 3 : 1);
    if (!numbers) return std::nullopt;
    if (isRGB) return ThemeColorComponents::rgb((*numbers)[0], (*numbers)[1], (*numbers)[2]);
    // White has a single component, repeated to make a grey: 0.5 gives 0.5 for red, green and
    // blue.
    return ThemeColorComponents::rgb((*numbers)[0], (*numbers)[0], (*numbers)[0]);
}

}  // namespace OmbryLibrary
