// A valid isolated QA profile tree in a private temporary folder, removed at the end.
#pragma once

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/profile/AppValidationProfile.h"

namespace Ombry::Testing {

namespace fs = std::filesystem;
using Ombry::AppValidationProfile;

// Builds a throwaway profile on disk and hands its root to the profile resolver through an
// environment map, not the process's own environment. The same UUID goes into the bundle name and
// profile.json, so the two agree when resolve() is called. The tree exists from construction to
// destruction, and a test may alter files under root in between to see how resolving reacts.
inline constexpr const char* kUUID = "1B4E28BA-2FA1-11D2-883F-0016D3CCA427";
inline const std::string kBundle = std::string(AppValidationProfile::bundlePrefix) + kUUID;

inline void writeFile(const fs::path& path, const std::string& bytes) {
    // The temporary stream is closed at the end of this statement, so the bytes are written before
    // the permissions change.
    std::ofstream(path, std::ios::binary) << bytes;
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
}

// A valid profile tree in a private temporary folder, removed at the end.
struct ProfileTree {
    fs::path root;
    ProfileTree() {
        std::string pattern = (fs::temp_directory_path() / "ombry-qa-XXXXXX").string();
        // mkdtemp replaces the X's in place, which is why the pattern is a mutable string.
        root = ::mkdtemp(pattern.data());
        ::chmod(root.c_str(), 0700);
        writeFile(root / "profile.json",
                  std::string(R"({"version":1,"id":")") + kUUID + R"(","extra":true})");
        writeFile(root / "fixture-key.bin", std::string(32, 'k'));
        for (auto name : {"home", "config", "support", "runtime"}) {
            fs::create_directory(root / name);
            ::chmod((root / name).c_str(), 0700);
        }
    }
    ~ProfileTree() { fs::remove_all(root); }
    AppValidationProfile::Environment environment() const {
        return {{AppValidationProfile::rootVariable, root.string()}};
    }
    std::optional<AppValidationProfile> resolve() const {
        return AppValidationProfile::resolve(environment(), kBundle,
                                             {"/usr/bin/ombry", "--isolated-validation"});
    }
};

}  // namespace Ombry::Testing
