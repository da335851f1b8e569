// The command line of the headless snapshot mode: every option is looked for anywhere on the
// command line and its first occurrence counts; a value option given as the last argument is
// treated as absent.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/screenshot/ScreenshotStyle.h"

namespace Ombry {

struct SnapshotOptions {
    static constexpr std::uint16_t defaultColumns = 100;
    static constexpr std::uint16_t defaultRows = 30;
    static constexpr const char* defaultCommand = "echo hello";

    std::string output;
    std::uint16_t columns = defaultColumns;
    std::uint16_t rows = defaultRows;
    std::string command = defaultCommand;
    bool bidi = true;
    // c1, r1, c2, r2: present only when exactly four integers were given.
    std::optional<std::array<std::int64_t, 4>> select;
    bool foldAll = false;
    // c, r: present only when exactly two integers were given.
    std::optional<std::array<std::int64_t, 2>> hover;
    bool screenshotMode = false;
    bool redactAll = false;
    // Split at commas, empty pieces dropped, pieces not trimmed.
    std::vector<std::string> redactWords;
    std::optional<std::string> hideMatching;
    // All off, background none, unless "--style" names them.
    ScreenshotStyle style{false, false, ScreenshotStyle::Background::none,
                          ScreenshotStyle::defaultTitle};
    std::optional<std::string> textPath;

    // None when the command line is not for the snapshot mode ("--snapshot" absent or last).
    static std::optional<SnapshotOptions> parse(const std::vector<std::string>& arguments);
};

}  // namespace Ombry
