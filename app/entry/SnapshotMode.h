// The headless snapshot mode of the command line: runs one command in a fresh terminal of a
// given size without any window, optionally selects, hovers a link, re-applies folding or
// captures the screenshot view (redaction, hidden commands, style, text), writes a PNG and ends
// the process: status 0 after the image was written, 1 after a failure ("snapshot failed: "
// and the reason on standard error).
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "app/entry/SnapshotOptions.h"
#include "common/CaseFailure.h"

namespace Ombry {

class SnapshotMode {
  public:
    enum class FailureCase {
        noOpenGLDevice,
        commandTimedOut,
        renderFailed,
        couldNotWrite,
        nothingToCapture,
        passedOn,  // another part's failure, with its own description
    };
    class Failure final : public OmbryCommon::CaseFailure<FailureCase> {
      public:
        Failure(FailureCase failureCase, std::string description)
            : CaseFailure(failureCase), description_(std::move(description)) {}
        static Failure of(FailureCase failureCase, const std::string& path = {});
        const std::string& description() const { return description_; }
        const char* what() const noexcept override { return description_.c_str(); }

      private:
        std::string description_;
    };

    static constexpr std::chrono::seconds commandTimeout{20};
    static constexpr double pointSize = 13;
    static constexpr double scale = 2;
    static constexpr double paddingX = 28;
    static constexpr double paddingY = 20;
    static constexpr std::int64_t scrollbackBytes = 67'108'864;
    static constexpr std::int64_t textRowLimit = 100'000;

    // False when the command line is not for this mode; otherwise ends the process.
    static bool run(const std::vector<std::string>& arguments);
    // The mode's work: the exit status, after printing its lines. Needs no application object
    // (it makes its own, windowless).
    static int execute(const SnapshotOptions& options);
};

}  // namespace Ombry
