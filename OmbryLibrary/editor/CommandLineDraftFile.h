// A private file that carries a command line to a terminal editor and back: "command-" + eight
// random hexadecimal characters + ".sh", created exclusively with mode 0600 in a private
// folder, holding the command line and one line feed in UTF-8.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

#include "common/CaseFailure.h"

namespace OmbryLibrary {

struct CommandLineDraftFile {
    // The largest draft read back, in bytes.
    static constexpr std::size_t maximumBytes = 65536;

    // folder: the folder could not be made (errno); unsafeFolder: it is not a private folder of
    // this user; fileWriteUnknown: the file could not be created; write: writing or closing
    // failed (errno); read: reading failed (errno); readTooLarge: over maximumBytes;
    // inapplicableEncoding: not UTF-8.
    enum class FailureCase {
        folder,
        unsafeFolder,
        fileWriteUnknown,
        write,
        read,
        readTooLarge,
        inapplicableEncoding
    };
    class Failure final : public OmbryCommon::CaseFailure<FailureCase, int> {
      public:
        explicit Failure(Case failureCase, int errorNumber = 0)
            : CaseFailure(failureCase, errorNumber) {}
        const char* what() const noexcept override;
    };

    std::filesystem::path url;

    // Throws Failure; nothing is left behind on failure.
    static CommandLineDraftFile create(const std::string& text,
                                       const std::filesystem::path& folder);
    // The text with one trailing line terminator (CR LF, or LF) removed. Throws Failure.
    std::string read() const;
    // Errors are ignored.
    void remove() const;
};

}  // namespace OmbryLibrary
