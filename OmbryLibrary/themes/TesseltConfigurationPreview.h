// The Tesselt terminal's configuration file (key = value lines) translated into the few settings
// of ombry.toml that have an exact counterpart, with every line it does not translate listed and
// why. Nothing is written: the result renders as TOML text. Its bounded file read, readSource,
// is the one door through which every foreign theme file is read.
//
// Invariants: at most maximumDiagnosticCount diagnostics are listed, the rest only counted;
// `proposed` holds only values that ConfigurationValues::set accepts, and no key bindings.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "OmbryLibrary/config/ConfigurationValues.h"
#include "common/CaseFailure.h"

namespace OmbryLibrary {

struct TesseltConfigurationPreview {
    static constexpr std::size_t maximumSourceBytes = 131072;
    static constexpr std::size_t maximumDiagnosticCount = 64;
    // One read asks for at most this much.
    static constexpr std::size_t readChunkBytes = 8192;

    struct Diagnostic {
        enum class Reason {
            malformed,
            unsupportedSetting,
            unsupportedValue,
            sourceDefault,
            skippedInclude
        };
        int line = 0;  // 1-based, blank and comment lines counted
        Reason reason = Reason::malformed;
        // The sentence shown for a reason.
        static std::string_view text(Reason reason);
        friend bool operator==(const Diagnostic&, const Diagnostic&) = default;
    };

    enum class FailureCase { unreadable, notRegular, tooLarge, invalidUTF8 };
    class Failure final : public OmbryCommon::CaseFailure<FailureCase> {
      public:
        explicit Failure(Case failureCase) : CaseFailure(failureCase) {}
        Case kind() const { return failureCase(); }
        const char* what() const noexcept override;
    };

    ConfigurationValues proposed;
    std::vector<Diagnostic> diagnostics;
    std::int64_t omittedDiagnosticCount = 0;

    // Reads the file with readSource and builds the preview; throws Failure.
    static TesseltConfigurationPreview fromFile(const std::filesystem::path& path);
    // Throws tooLarge or invalidUTF8.
    explicit TesseltConfigurationPreview(std::span<const std::uint8_t> data);

    // The bytes of a regular file of at most maximumSourceBytes, opened without following a
    // last-component symbolic link and without blocking (a FIFO or device fails at once as
    // notRegular); throws unreadable, notRegular or tooLarge. The size is checked before and
    // during the read.
    static std::vector<std::uint8_t> readSource(const std::filesystem::path& path);

    // The preview as TOML text in the form of ombry.toml, ending with a line feed.
    std::string text() const;

  private:
    void readLine(std::string_view line, int lineNumber);
    void record(int line, Diagnostic::Reason reason);
};

}  // namespace OmbryLibrary
