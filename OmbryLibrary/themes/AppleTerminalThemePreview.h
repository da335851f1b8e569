// The colours of a profile exported from Terminal.app (a ".terminal" property list, XML or
// binary). Each colour is a keyed archive of one colour object; the reader never unarchives it
// in general but checks the exact shape of a one-colour archive and takes only plain RGB or
// white colours. Whatever it cannot take is counted in `skipped`, not reported as an error.
// Calibrated and device components are taken as sRGB components.
//
// Invariants: nothing is kept between calls; property lists from the file are read on a large
// stack and binary ones only after their shape check.
#pragma once

#include <plist/plist.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

#include "TermFrame/frame/TerminalThemeColors.h"
#include "common/CaseFailure.h"

namespace OmbryLibrary {

struct AppleTerminalThemePreview {
    // An archived colour's bytes, and its components entry's.
    static constexpr std::size_t maximumArchiveBytes = 4096;
    static constexpr std::size_t maximumComponentsBytes = 128;

    enum class FailureCase { wrongFileType, invalidProfile, tooLarge };
    class Failure final : public OmbryCommon::CaseFailure<FailureCase> {
      public:
        explicit Failure(Case failureCase) : CaseFailure(failureCase) {}
        Case kind() const { return failureCase(); }
        const char* what() const noexcept override {
            return "The Terminal.app profile cannot be read.";
        }
    };

    TermEngine::TerminalThemeColors colors;
    // Top-level entries neither known nor a colour that was read.
    std::int64_t skipped = 0;

    // The extension must be "terminal" (any case); throws Failure or the failure of
    // TesseltConfigurationPreview::readSource.
    static AppleTerminalThemePreview fromFile(const std::filesystem::path& path);
    explicit AppleTerminalThemePreview(std::span<const std::uint8_t> data);

    // The colour of one profile value (null: the key is missing), or none.
    static std::optional<TermEngine::RGB> archivedColor(plist_t value);
    // n numbers in 0...1 from a components entry ("0 0.5 1" and a NUL), with an optional last
    // alpha that must be exactly 1; none otherwise.
    static std::optional<std::vector<double>> components(std::span<const std::uint8_t> data,
                                                         std::size_t count);

    friend bool operator==(const AppleTerminalThemePreview&,
                           const AppleTerminalThemePreview&) = default;

  private:
    AppleTerminalThemePreview() = default;
    void read(plist_t profile);
};

}  // namespace OmbryLibrary
