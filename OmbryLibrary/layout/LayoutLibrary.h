// The folder of saved layouts ("layouts" beside the settings file), one TOML file per layout:
// lists and reads every file afresh on each call, saves a layout under a file name made from its
// name, keeps each shortcut digit on one layout, finds a layout by its digit and deletes one by
// name. The library holds no state beside its folder; every call blocks on file input and
// output on the caller's thread.
//
// Files are read only when they are regular files, without blocking, and never beyond
// LayoutTOML::maximumFileSize + 1 bytes. Created folders are 0700 and written files 0600, each
// written whole to a temporary sibling and renamed into place.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "OmbryLibrary/layout/LayoutSpec.h"

namespace OmbryLibrary {

class LayoutLibrary {
  public:
    static constexpr std::size_t maximumFileNameCharacters = 80;
    static constexpr const char* fallbackFileName = "Layout";
    static constexpr const char* notRegularDescription = "The layout file is not a regular file.";

    struct Entry {
        std::filesystem::path url;
        LayoutSpec spec;
        friend bool operator==(const Entry&, const Entry&) = default;
    };
    struct LoadResult {
        std::vector<Entry> entries;       // sorted by name, digits by value, stable
        std::vector<std::string> errors;  // "<file name>: <description>", in listing order
    };

    explicit LayoutLibrary(std::filesystem::path directory) : directory_(std::move(directory)) {}
    const std::filesystem::path& directory() const { return directory_; }

    // Never fails: a folder that cannot be listed lists nothing.
    LoadResult load() const;
    // Writes the layout's file, then takes its shortcut off every other layout that had it.
    // Answers the file; throws std::system_error.
    std::filesystem::path save(const LayoutSpec& spec) const;
    // The first layout in sorted order with that shortcut digit.
    std::optional<LayoutSpec> layout(int shortcut) const;
    // Removes the file fileName(name) names; throws std::system_error.
    void deleteLayout(const std::string& name) const;

    // Separators, colons, NUL and line breaks as "-", white space trimmed, leading dots
    // dropped, "Layout" for nothing left, at most 80 characters, then ".toml".
    static std::string fileName(const std::string& name);

  private:
    std::filesystem::path directory_;
};

}  // namespace OmbryLibrary
