// The text of a saved-layout file: a header line, the top-level keys version, name, shortcut and
// open_in, then one [[split]] or [[pane]] table per node of the tree, each placed by its path of
// "0" (first child) and "1" (second child) from the root's empty path. Writing is exact and
// never fails; reading accepts any TOML of the same keys in any order and checks every rule in a
// fixed order, the first problem ending the read with one sentence.
//
// Invariants: decode(encode(s)) == s for a spec the reader accepts whose ratios have at most four
// decimals and whose panes without a command do not run one; every ratio is written inside
// [minimumWrittenRatio, maximumWrittenRatio], so what is written always reads back.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "OmbryLibrary/layout/LayoutSpec.h"
#include "common/CaseFailure.h"

namespace OmbryLibrary {

class LayoutTOML {
  public:
    static constexpr std::size_t maximumFileSize = 65536;
    static constexpr std::size_t maximumPaneCount = 64;
    static constexpr std::size_t maximumPathLength = 16;  // so at most 16 splits deep
    // Written ratios stay inside these, so four decimals never round to 0 or 1.
    static constexpr double minimumWrittenRatio = 0.0001;
    static constexpr double maximumWrittenRatio = 0.9999;
    static constexpr std::string_view headerLine =
        "# Ombry saved layout. Edit freely; Ombry re-reads it when the list opens.";

    enum class FailureCase { tooLarge, unsupportedVersion, invalid };
    // invalid carries its detail ("missing node root"); the others carry nothing.
    class Failure final : public OmbryCommon::CaseFailure<FailureCase, std::string> {
      public:
        explicit Failure(Case failureCase, std::string detail = {});
        const char* what() const noexcept override { return sentence_.c_str(); }

      private:
        std::string sentence_;
    };

    static std::string encode(const LayoutSpec& spec);
    // Throws Failure.
    static LayoutSpec decode(std::string_view text);

    // The ratio as written: clamped into the written range, rounded to four decimals (halves
    // away from zero), in the shortest form that reads back, always with a decimal point.
    static std::string formatRatio(double ratio);
    // A TOML basic string: tab, line feed, carriage return, quote and backslash escaped, other
    // control characters and DEL as \uXXXX, everything else as UTF-8.
    static std::string quoted(std::string_view text);
};

}  // namespace OmbryLibrary
