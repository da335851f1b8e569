// A private folder of the test's own, removed afterwards, and small file helpers for it.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>

namespace OmbryLibrary::Testing {

// Makes a uniquely named folder under the system's temporary directory and deletes it with its
// contents on destruction. Copying is forbidden because two owners would both delete the same
// folder.
class TemporaryFolder final {
  public:
    explicit TemporaryFolder(const std::string& prefix = "ombry-library") {
        std::string pattern =
            (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
        // mkdtemp replaces the six X's in place, so `pattern` holds the real name afterwards.
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path = pattern;
    }
    ~TemporaryFolder() {
        std::error_code ignored;
        // A test may have taken away the owner's access to the folder, which would block the
        // removal. Errors are ignored because a destructor must not throw.
        std::filesystem::permissions(path, std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(path, ignored);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    std::filesystem::path path;
};

// A file that is missing or cannot be opened reads as an empty string, which lets callers poll a
// log before it exists.
inline std::string contentsOf(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

inline void writeFile(const std::filesystem::path& file, const std::string& bytes) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// Writes a shell script and makes it executable by its owner.
inline void writeScript(const std::filesystem::path& file, const std::string& body) {
    writeFile(file, "#!/bin/sh\n" + body);
    std::filesystem::permissions(file, std::filesystem::perms::owner_all);
}

}  // namespace OmbryLibrary::Testing
