// The colours of one profile exported from iTerm2 as JSON: a single profile with one shared
// colour set, colours given explicitly in sRGB. A collection of profiles ("Profiles") and a
// profile with separate light and dark colours are refused; every colour entry met but not
// taken is counted in `skipped`.
//
// Invariants: nothing is kept between calls; a JSON number is taken only where a number is
// expected (no strings or Booleans read as numbers).
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

#include "TermFrame/frame/TerminalThemeColors.h"
#include "common/CaseFailure.h"

namespace OmbryLibrary {

struct ITerm2ThemePreview {
    enum class FailureCase { wrongFileType, invalidProfile, unsupportedAppearance, tooLarge };
    class Failure final : public OmbryCommon::CaseFailure<FailureCase> {
      public:
        explicit Failure(Case failureCase) : CaseFailure(failureCase) {}
        Case kind() const { return failureCase(); }
        const char* what() const noexcept override { return "The iTerm2 profile cannot be read."; }
    };

    // Colour entries of the profile read: foreground, background, cursor and "Ansi 0 Color" up
    // to this index.
    static constexpr int lastPaletteIndex = 15;

    TermEngine::TerminalThemeColors colors;
    std::int64_t skipped = 0;

    // The extension must be "json" (any case); throws Failure or the failure of
    // TesseltConfigurationPreview::readSource.
    static ITerm2ThemePreview fromFile(const std::filesystem::path& path);
    explicit ITerm2ThemePreview(std::span<const std::uint8_t> data);

    friend bool operator==(const ITerm2ThemePreview&, const ITerm2ThemePreview&) = default;
};

}  // namespace OmbryLibrary
