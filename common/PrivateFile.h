// The one writer of files whose bytes their owner alone may read: a hidden temporary sibling
// (created 0600, beside the file so the rename stays on one file system) takes the bytes, is
// flushed, given its mode and renamed over the file. A reader sees the old file or the new one,
// never a part of either.
//
// Invariants: the file at the path is untouched until commit() renames; a writer that did not
// commit removes its sibling when destroyed; failures are errno values, never exceptions, so
// each caller says them in its own failure.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <filesystem>
#include <string_view>

namespace OmbryCommon {

class PrivateFileWriter final {
  public:
    struct Options {
        // The file's mode once written; the sibling is 0600 until then.
        mode_t mode = 0600;
        // A word in the sibling's name (".<name>.<mark>XXXXXX"), so a leftover tells what made it.
        std::string_view mark = {};
        // Whether the folder is flushed after the rename too, so the new name survives a crash.
        // A failed folder flush is not reported: the file is in place either way.
        bool syncFolder = false;
    };

    // Makes the sibling; error() says why when it could not.
    explicit PrivateFileWriter(std::filesystem::path file);
    PrivateFileWriter(std::filesystem::path file, Options options);
    ~PrivateFileWriter();
    PrivateFileWriter(const PrivateFileWriter&) = delete;
    PrivateFileWriter& operator=(const PrivateFileWriter&) = delete;

    // The sibling's descriptor, for a writer of its own (-1 when it could not be made).
    int descriptor() const { return descriptor_; }
    // The errno value of the first failure, or 0.
    int error() const { return error_; }
    const std::filesystem::path& temporary() const { return temporary_; }

    // Appends the bytes, retrying interrupted writes: 0 or an errno value.
    int write(std::string_view bytes);
    // Flushes the sibling, sets its mode and renames it over the file: 0 or an errno value. The
    // sibling's status after the flush goes to `written` when given.
    int commit(struct stat* written = nullptr);
    // Closes and removes the sibling; the file stays as it was.
    void discard();

  private:
    std::filesystem::path file_;
    Options options_;
    std::filesystem::path temporary_;
    int descriptor_ = -1;
    int error_ = 0;
    bool committed_ = false;
};

// The bytes as the whole new content of the file: 0 or an errno value.
int writePrivateFile(const std::filesystem::path& file, std::string_view bytes,
                     PrivateFileWriter::Options options = {}, struct stat* written = nullptr);

}  // namespace OmbryCommon
