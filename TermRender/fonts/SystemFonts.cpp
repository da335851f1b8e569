/*
 * Answers font questions through fontconfig: a face by family and style, which families are
 * monospaced, and a fallback face for given characters. A query builds a pattern, has it matched,
 * sorted or listed, and reads the properties of what comes back. Faces found go through
 * fileSourceLocked(), which keeps loaded files in files_; fallback choices are kept in fallbacks_.
 * The queries hold lock_ from start to end, as they share these caches.
 */
#include "TermRender/fonts/SystemFonts.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <strings.h>

namespace TermRender {

namespace {

// Owns one fontconfig object and destroys it with its own function.
template <typename T, void (*destroy)(T*)>
struct FcHandle {
    T* value = nullptr;
    explicit FcHandle(T* v) : value(v) {}
    ~FcHandle() {
        // Matching and listing may return null, which has nothing to destroy.
        if (value) destroy(value);
    }
    // A copy would destroy the same object twice.
    FcHandle(const FcHandle&) = delete;
    FcHandle& operator=(const FcHandle&) = delete;
};
using Pattern = FcHandle<FcPattern, FcPatternDestroy>;
using FontSet = FcHandle<FcFontSet, FcFontSetDestroy>;
using CharSet = FcHandle<FcCharSet, FcCharSetDestroy>;

constexpr int boldWeight = FC_WEIGHT_BOLD;
constexpr int demiBoldWeight = FC_WEIGHT_DEMIBOLD;

void addStyle(FcPattern* pattern, SystemFonts::Style style) {
    FcPatternAddInteger(pattern, FC_WEIGHT, style.bold ? boldWeight : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, style.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
}

// A face can carry several family names, so they are tried until the index runs out. Sizes are
// compared first: strncasecmp alone would let "Noto" match a face named "Noto Sans".
bool hasFamily(FcPattern* pattern, std::string_view family) {
    FcChar8* value = nullptr;
    for (int i = 0; FcPatternGetString(pattern, FC_FAMILY, i, &value) == FcResultMatch; ++i) {
        const std::string name(reinterpret_cast<const char*>(value));
        if (name.size() == family.size() &&
            strncasecmp(name.c_str(), family.data(), family.size()) == 0) {
            return true;
        }
    }
    return false;
}

// A property the pattern lacks keeps its default, regular or roman. Weights from demi-bold up
// count as bold, and a slant other than roman, oblique included, counts as italic.
bool hasStyle(FcPattern* pattern, SystemFonts::Style style) {
    int weight = FC_WEIGHT_REGULAR;
    int slant = FC_SLANT_ROMAN;
    FcPatternGetInteger(pattern, FC_WEIGHT, 0, &weight);
    FcPatternGetInteger(pattern, FC_SLANT, 0, &slant);
    return (weight >= demiBoldWeight) == style.bold && (slant != FC_SLANT_ROMAN) == style.italic;
}

std::optional<std::pair<std::filesystem::path, unsigned>> fileOf(FcPattern* pattern) {
    FcChar8* file = nullptr;
    int index = 0;
    if (FcPatternGetString(pattern, FC_FILE, 0, &file) != FcResultMatch) {
        return std::nullopt;
    }
    FcPatternGetInteger(pattern, FC_INDEX, 0, &index);
    return std::pair{std::filesystem::path(reinterpret_cast<const char*>(file)),
                     static_cast<unsigned>(index)};
}

bool coversAll(FcPattern* pattern, std::span<const char32_t> codePoints) {
    // Borrowed from the pattern, so it is not destroyed here.
    FcCharSet* charset = nullptr;
    if (FcPatternGetCharSet(pattern, FC_CHARSET, 0, &charset) != FcResultMatch) {
        return false;
    }
    for (char32_t c : codePoints) {
        if (!FcCharSetHasChar(charset, c)) {
            return false;
        }
    }
    return true;
}

bool isColor(FcPattern* pattern) {
    FcBool color = FcFalse;
    return FcPatternGetBool(pattern, FC_COLOR, 0, &color) == FcResultMatch && color;
}

// The best match for a pattern after the configuration's substitutions.
FcPattern* matchPattern(FcPattern* pattern) {
    // The configuration's rules run first, then the defaults fill in what is still unset. Both
    // change the pattern passed in; the caller owns the match returned.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    return FcFontMatch(nullptr, pattern, &result);
}

}  // namespace

SystemFonts& SystemFonts::shared() {
    static SystemFonts fonts;
    return fonts;
}

SystemFonts::SystemFonts() {
    FcInit();
}

std::optional<FontSource> SystemFonts::face(std::string_view family, Style style) {
    std::lock_guard guard(lock_);
    Pattern pattern(FcPatternCreate());
    const std::string name(family);
    FcPatternAddString(pattern.value, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
    addStyle(pattern.value, style);
    Pattern match(matchPattern(pattern.value));
    // fontconfig answers with its nearest face even when the family is not installed, so the match
    // counts just when family and style are both right. A bold request met by a regular face gives
    // nothing.
    if (!match.value || !hasFamily(match.value, family) || !hasStyle(match.value, style)) {
        return std::nullopt;
    }
    const auto file = fileOf(match.value);
    return file ? fileSourceLocked(file->first, file->second) : std::nullopt;
}

std::optional<std::string> SystemFonts::monospacedFamily() {
    std::lock_guard guard(lock_);
    Pattern pattern(FcPatternCreate());
    // A generic name: substitution turns it into the configured families, and the first family
    // name of the match is returned.
    FcPatternAddString(pattern.value, FC_FAMILY, reinterpret_cast<const FcChar8*>("monospace"));
    addStyle(pattern.value, {});
    Pattern match(matchPattern(pattern.value));
    FcChar8* family = nullptr;
    if (!match.value || FcPatternGetString(match.value, FC_FAMILY, 0, &family) != FcResultMatch) {
        return std::nullopt;
    }
    return std::string(reinterpret_cast<const char*>(family));
}

namespace {

// Every installed face with the family, spacing and colour properties.
FontSet listFaces(FcPattern* pattern) {
    // Listed patterns carry just these properties. One that isMonospaced() or isColor() reads must
    // be named here, or it would seem absent.
    FcObjectSet* properties = FcObjectSetBuild(FC_FAMILY, FC_SPACING, FC_COLOR, nullptr);
    FcFontSet* faces = FcFontList(nullptr, pattern, properties);
    FcObjectSetDestroy(properties);
    return FontSet(faces);
}

bool isMonospaced(FcPattern* face) {
    int spacing = FC_PROPORTIONAL;
    // The values rise from proportional through dual and mono to charcell, so one comparison takes
    // the last three. A face that states no spacing counts as proportional.
    return FcPatternGetInteger(face, FC_SPACING, 0, &spacing) == FcResultMatch &&
           spacing >= FC_DUAL;
}

}  // namespace

SystemFonts::FamilyKind SystemFonts::familyKind(std::string_view family) {
    std::lock_guard guard(lock_);
    Pattern pattern(FcPatternCreate());
    const std::string name(family);
    FcPatternAddString(pattern.value, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
    // Listing does no substitution, so a name that is just an alias comes out as missing.
    const FontSet faces = listFaces(pattern.value);
    if (!faces.value || faces.value->nfont == 0) return FamilyKind::missing;
    for (int i = 0; i < faces.value->nfont; ++i) {
        // One proportional or coloured face is enough to disqualify the family.
        if (!isMonospaced(faces.value->fonts[i]) || isColor(faces.value->fonts[i]))
            return FamilyKind::proportional;
    }
    return FamilyKind::monospaced;
}

std::vector<std::string> SystemFonts::monospacedFamilies() {
    std::lock_guard guard(lock_);
    Pattern pattern(FcPatternCreate());
    FcPatternAddInteger(pattern.value, FC_SPACING, FC_MONO);
    std::vector<std::string> families;
    for (const int spacing : {FC_DUAL, FC_MONO, FC_CHARCELL}) {
        // Adding a value appends to those present, so the previous spacing has to be deleted
        // first.
        FcPatternDel(pattern.value, FC_SPACING);
        FcPatternAddInteger(pattern.value, FC_SPACING, spacing);
        const FontSet faces = listFaces(pattern.value);
        for (int i = 0; faces.value && i < faces.value->nfont; ++i) {
            FcPattern* face = faces.value->fonts[i];
            FcChar8* family = nullptr;
            if (isColor(face) || FcPatternGetString(face, FC_FAMILY, 0, &family) != FcResultMatch)
                continue;
            families.emplace_back(reinterpret_cast<const char*>(family));
        }
    }
    // unique() drops just neighbours, so equal names must be sorted together; a family may turn up
    // in more than one spacing pass.
    std::sort(families.begin(), families.end());
    families.erase(std::unique(families.begin(), families.end()), families.end());
    // A family listed as monospaced may hold other faces too (a variable or a sans face).
    std::vector<std::string> whole;
    for (auto& family : families) {
        Pattern named(FcPatternCreate());
        FcPatternAddString(named.value, FC_FAMILY,
                           reinterpret_cast<const FcChar8*>(family.c_str()));
        const FontSet faces = listFaces(named.value);
        bool monospaced = faces.value && faces.value->nfont > 0;
        for (int i = 0; monospaced && i < faces.value->nfont; ++i)
            monospaced = isMonospaced(faces.value->fonts[i]) && !isColor(faces.value->fonts[i]);
        if (monospaced) whole.push_back(std::move(family));
    }
    return whole;
}

std::optional<FontSource> SystemFonts::fallbackFace(std::span<const char32_t> codePoints,
                                                    Style style, bool preferColor) {
    std::lock_guard guard(lock_);
    FallbackKey key{std::vector<char32_t>(codePoints.begin(), codePoints.end()), style,
                    preferColor};
    auto known = fallbacks_.find(key);
    // Tested on a miss, before inserting, so the cache can reach fallbackCacheLimit + 1 choices;
    // the next miss then empties it whole.
    if (known == fallbacks_.end() && fallbacks_.size() > fallbackCacheLimit) {
        fallbacks_.clear();
    }
    if (known == fallbacks_.end()) {
        Pattern pattern(FcPatternCreate());
        CharSet charset(FcCharSetCreate());
        for (char32_t c : codePoints) {
            FcCharSetAddChar(charset.value, c);
        }
        FcPatternAddCharSet(pattern.value, FC_CHARSET, charset.value);
        addStyle(pattern.value, style);
        if (preferColor) {
            FcPatternAddBool(pattern.value, FC_COLOR, FcTrue);
        }
        FcConfigSubstitute(nullptr, pattern.value, FcMatchPattern);
        FcDefaultSubstitute(pattern.value);
        FcResult result = FcResultNoMatch;
        // The first FcFalse keeps faces that add no characters to those before them. Trimming
        // could drop the one face that is needed: for A and B, a face with A and a face with B
        // would hide a later one that has both.
        FontSet sorted(FcFontSort(nullptr, pattern.value, FcFalse, nullptr, &result));
        std::optional<FileFace> chosen;
        // Colour faces first when asked for, then any face that has every character.
        for (int pass = preferColor ? 0 : 1; pass < 2 && !chosen && sorted.value; ++pass) {
            // Faces come best match first, so the first that fits wins. Without preferColor the
            // passes start at 1, where colour makes no difference.
            for (int i = 0; i < sorted.value->nfont && !chosen; ++i) {
                FcPattern* font = sorted.value->fonts[i];
                if ((pass == 0 && !isColor(font)) || !coversAll(font, codePoints)) {
                    continue;
                }
                if (const auto file = fileOf(font)) {
                    chosen = FileFace{file->first, file->second};
                }
            }
        }
        // A failed search is stored too, as an empty choice, so characters that no font has are
        // not searched for again while the entry lasts.
        known = fallbacks_.emplace(std::move(key), chosen).first;
    }
    if (!known->second) {
        return std::nullopt;
    }
    return fileSourceLocked(known->second->path, known->second->index);
}

std::optional<FontSource> SystemFonts::fileSource(const std::filesystem::path& path,
                                                  unsigned faceIndex) {
    std::lock_guard guard(lock_);
    return fileSourceLocked(path, faceIndex);
}

// The caller must hold lock_. The same path gives the same FontBytes object, so two sources for
// one face compare equal, and the faces of one collection share its bytes.
std::optional<FontSource> SystemFonts::fileSourceLocked(const std::filesystem::path& path,
                                                        unsigned faceIndex) {
    auto known = files_.find(path);
    if (known == files_.end()) {
        auto data = FontBytes::ofFile(path);
        // The failure is not stored, so the file is tried again on the next request.
        if (!data) {
            return std::nullopt;
        }
        known = files_.emplace(path, std::move(data)).first;
    }
    return FontSource{known->second, faceIndex, path.string()};
}

}  // namespace TermRender
