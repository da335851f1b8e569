// One text file opened for editing: its decoded text, the encoding it was read in, and the exact
// bytes, device and inode it had when read, so that a save can prove the file is still the one
// that was read before it replaces it.
//
// Invariants: a document is either new (no original bytes, no device, no inode) or backed by a
// file (all three present). Opening never writes and never blocks on a special file. A save
// rewrites the file in place (keeping its inode, owner and permissions) under an exclusive lock,
// after a flushed recovery copy of the previous bytes was written beside it; when the write fails
// the previous bytes are put back and the copy is kept and named.
#pragma once

#include <sys/types.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "common/CaseFailure.h"

namespace OmbryLibrary {

enum class EditorDocumentFailureCase {
    io,
    backupUnavailable,
    recovery,
    unsupportedEncoding,
    binary,
    tooLarge,
    notRegular,
    changed,
    unrepresentable,
    // The destination of a copy exists already (the platform's file-exists write error).
    fileExists
};

class EditorDocument {
  public:
    enum class Encoding { utf8, utf8BOM, utf16LE, utf16BE, latin1 };

    class Failure final : public OmbryCommon::CaseFailure<EditorDocumentFailureCase, int> {
      public:
        explicit Failure(Case failureCase, int error = 0);
        // `recovery`: the copy that holds the original bytes after a failed save.
        static Failure recovery(const std::filesystem::path& recoveryCopy);
        // The system error number of `io` and `backupUnavailable`, else 0.
        int error() const { return payload(); }
        const std::filesystem::path& recoveryCopy() const { return recoveryCopy_; }
        const char* what() const noexcept override { return sentence_.c_str(); }

      private:
        std::string sentence_;
        std::filesystem::path recoveryCopy_;
    };

    // What proves a file is still the one that was opened: its resolved path, the SHA-256 of
    // its bytes, its device and inode (the last three absent for a new document).
    struct Revision {
        std::filesystem::path resolvedPath;
        std::optional<std::array<std::uint8_t, 32>> digest;
        std::optional<dev_t> device;
        std::optional<ino_t> inode;
        friend bool operator==(const Revision&, const Revision&) = default;
    };

    // The largest file opened or saved: 20 MB.
    static constexpr std::size_t maximumBytes = 20 * 1024 * 1024;
    // The size of one read.
    static constexpr std::size_t readChunk = 65536;

    // Opens a file; with no encoding given it is detected from a byte-order mark (else UTF-8).
    // A missing file in an existing folder gives a new empty document. byteLimit (at most
    // maximumBytes) bounds how much is read: a larger file throws tooLarge without being read
    // further.
    static EditorDocument open(const std::filesystem::path& path,
                               std::optional<Encoding> encoding = std::nullopt,
                               std::size_t byteLimit = maximumBytes);

    // Replaces the file's contents with the text, in the given encoding or the document's own.
    // A new document creates the file (0600) and fails with `changed` when one appeared
    // meanwhile; an existing file must still be the same regular file holding the bytes read,
    // else `changed` and nothing is written. On failure the document is unchanged.
    void save(std::string_view text, std::optional<Encoding> encoding = std::nullopt);

    // Writes the text to a destination that does not exist yet (created 0600); an existing one
    // throws fileExists and is left untouched. The document itself does not change.
    void saveCopy(std::string_view text, const std::filesystem::path& destination,
                  std::optional<Encoding> encoding = std::nullopt) const;

    const std::filesystem::path& path() const { return path_; }
    const std::filesystem::path& resolvedPath() const { return resolvedPath_; }
    const std::string& text() const { return text_; }
    Encoding encoding() const { return encoding_; }
    bool isNew() const { return !original_.has_value(); }
    Revision revision() const;

    static std::string_view byteOrderMark(Encoding encoding);
    // The stored name of an encoding ("utf8", "utf8BOM", "utf16LE", "utf16BE", "latin1") and back;
    // any other name makes no encoding.
    static std::string_view rawValue(Encoding encoding);
    static std::optional<Encoding> encodingNamed(std::string_view rawValue);
    static constexpr std::array<Encoding, 5> allEncodings{
        Encoding::utf8, Encoding::utf8BOM, Encoding::utf16LE, Encoding::utf16BE, Encoding::latin1};

  private:
    EditorDocument() = default;

    std::filesystem::path path_;
    std::filesystem::path resolvedPath_;
    std::string text_;
    Encoding encoding_ = Encoding::utf8;
    std::optional<std::string> original_;
    std::optional<std::array<std::uint8_t, 32>> originalDigest_;
    std::optional<dev_t> device_;
    std::optional<ino_t> inode_;
};

}  // namespace OmbryLibrary
