// The file that carries a command line to an editor application of the user's choice and back:
// "command.sh" alone in a freshly made private folder "ombry-command-" + 12 random characters,
// written once, read back after every change with checks that it is still the same private,
// single-link regular file of bounded size holding UTF-8 text, and removed with its folder at
// the end.
//
// Invariants: the folder descriptor is held for the object's whole life and every access goes
// through it; read() never returns partial or unchecked text; a failed initialiser leaves
// nothing behind.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "common/CaseFailure.h"

namespace OmbryLibrary {

class ExternalCommandFile final {
  public:
    // The largest command, in UTF-8 bytes, in both directions.
    static constexpr std::size_t maximumBytes = 65536;
    static constexpr std::size_t randomCharacters = 12;
    static constexpr int folderNameAttempts = 16;
    static constexpr std::size_t readChunkBytes = 4096;
    static constexpr const char* fileName = "command.sh";
    static constexpr const char* folderPrefix = "ombry-command-";

    enum class FailureCase { io, cleanup, tooLarge, unsafeFile, invalidUTF8, changed };
    struct FailurePayload {
        int errorNumber = 0;           // io
        std::filesystem::path folder;  // cleanup
        bool operator==(const FailurePayload&) const = default;
    };
    class Failure final : public OmbryCommon::CaseFailure<FailureCase, FailurePayload> {
      public:
        explicit Failure(Case failureCase);
        Failure(Case failureCase, FailurePayload payload);
        static Failure io(int errorNumber) { return Failure(Case::io, {errorNumber, {}}); }
        static Failure cleanup(std::filesystem::path folder) {
            return Failure(Case::cleanup, {0, std::move(folder)});
        }
        const char* what() const noexcept override { return text_.c_str(); }

      private:
        std::string text_;
    };

    // Makes the folder inside `parent` and writes the command. Throws Failure.
    ExternalCommandFile(const std::string& command, const std::filesystem::path& parent);
    // remove() with its error ignored, then the folder descriptor is closed.
    ~ExternalCommandFile();
    ExternalCommandFile(const ExternalCommandFile&) = delete;
    ExternalCommandFile& operator=(const ExternalCommandFile&) = delete;

    const std::filesystem::path& directoryURL() const { return directoryURL_; }
    const std::filesystem::path& fileURL() const { return fileURL_; }
    int directoryDescriptor() const { return directoryDescriptor_; }

    // The file's current text exactly as stored, after every check. Throws Failure.
    std::string read() const;
    // A new close-on-exec duplicate of the folder descriptor; the caller closes it.
    int watchDescriptor() const;
    // The file opened only to follow it (a path descriptor: no reading, never blocks), after
    // checking it is a private single-link regular file; the caller closes it.
    int openForEvents() const;
    // Deletes the file and the folder; a folder that was replaced by another is left alone
    // (cleanup). Later calls find nothing and succeed.
    void remove() const;

    // Called after each chunk read() takes, with the bytes read so far (tests change the file
    // in the middle of a read through it).
    static std::function<void(std::size_t bytesRead)>& readObserver();

  private:
    // The folder descriptor and the folder's path still name one private directory of this user.
    void checkFolder() const;

    std::filesystem::path directoryURL_;
    std::filesystem::path fileURL_;
    int directoryDescriptor_ = -1;
};

}  // namespace OmbryLibrary
