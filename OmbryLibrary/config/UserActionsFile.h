// actions.toml beside the settings file, read again only when its modification date changed:
// callers about to show actions ask reloadIfChanged(), which returns the last good document and,
// once per change that could not be used, a warning. Also writes the commented template.
//
// Invariants: the stamp is taken before the file is read, so a bad file is reported once and not
// read again until it changes; a failure never replaces the cached document. Any thread: one
// lock serialises examination, reading and the update of the state.
#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "OmbryLibrary/config/UserActionsDocument.h"

namespace OmbryLibrary {

class UserActionsFile {
  public:
    static constexpr const char* fileName = "actions.toml";
    static const std::string_view templateText;

    struct Reload {
        UserActionsDocument document;
        // Present only when this call found a changed file that could not be used.
        std::optional<std::string> warning;
    };

    explicit UserActionsFile(std::filesystem::path url) : url_(std::move(url)) {}
    const std::filesystem::path& url() const { return url_; }

    // Never throws; a FIFO or device at the path is refused without blocking.
    Reload reloadIfChanged();
    // The message of the last failed read; none after a good read or with no file.
    std::optional<std::string> lastError() const;
    // Writes the template (folder 0700, file 0600) when nothing is at the path. Throws the
    // folder's std::filesystem::filesystem_error, or UserActionsError::invalid("could not be
    // created").
    void createTemplateIfMissing() const;

  private:
    std::filesystem::path url_;
    mutable std::mutex state_;
    std::optional<std::int64_t> stamp_;
    UserActionsDocument cached_;
    std::optional<std::string> lastError_;
};

}  // namespace OmbryLibrary
