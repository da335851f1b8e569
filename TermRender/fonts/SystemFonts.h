#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "TermRender/fonts/FontSource.h"

namespace TermRender {

// The system's installed fonts, found through fontconfig: faces of a named family, the
// monospaced family, and fallback faces for characters a font lacks. Font files are read once
// per process and shared. Safe from any thread.
class SystemFonts {
  public:
    struct Style {
        bool bold = false;
        bool italic = false;
        auto operator<=>(const Style&) const = default;
    };

    // Fallback answers are forgotten beyond this many distinct requests.
    static constexpr std::size_t fallbackCacheLimit = 100'000;

    static SystemFonts& shared();

    // The face of `family` in exactly `style`, absent when the system has no such family (names
    // compared ignoring case) or the family has no face of that style.
    std::optional<FontSource> face(std::string_view family, Style style);
    // The family the system gives for "monospace".
    std::optional<std::string> monospacedFamily();
    // What the system has of a family: none of it, only faces of varying width, or faces whose
    // characters are all one width (or two, as CJK monospaced faces have).
    enum class FamilyKind { missing, proportional, monospaced };
    FamilyKind familyKind(std::string_view family);
    // The installed monospaced families that draw text (colour emoji faces left out), sorted and
    // without repeats.
    std::vector<std::string> monospacedFamilies();
    // A face holding every one of codePoints, in or near `style`; colour faces first when
    // preferColor. Answers are remembered for the process.
    std::optional<FontSource> fallbackFace(std::span<const char32_t> codePoints, Style style,
                                           bool preferColor);
    // The shared bytes of a font file; absent when it cannot be read.
    std::optional<FontSource> fileSource(const std::filesystem::path& path, unsigned faceIndex);

  private:
    SystemFonts();
    std::optional<FontSource> fileSourceLocked(const std::filesystem::path& path,
                                               unsigned faceIndex);

    struct FileFace {
        std::filesystem::path path;
        unsigned index = 0;
    };
    using FallbackKey = std::tuple<std::vector<char32_t>, Style, bool>;

    std::mutex lock_;
    std::map<std::filesystem::path, std::shared_ptr<const FontBytes>> files_;
    std::map<FallbackKey, std::optional<FileFace>> fallbacks_;
};

}  // namespace TermRender
