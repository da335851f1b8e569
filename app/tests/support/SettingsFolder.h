// A private settings folder for one test: ombry.toml's place, its own user defaults, and a
// configuration made on them (not yet started).
#pragma once

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "app/settings/AppConfiguration.h"
#include "app/tests/support/TestWorkspace.h"
#include "app/window/TerminalWindowPanes.h"
#include "platform/defaults/UserDefaults.h"

namespace Ombry::Testing {

// Makes a fresh temporary directory and hands out configurations that read and write inside it,
// then deletes the whole tree. The configurations get plain pointers to the defaults and panes
// held here, and their alerts are collected here too, so this object must outlive them. The config
// folder does not exist until write() makes it, which lets a test begin with no settings file.
struct SettingsFolder {
    SettingsFolder() {
        // mkdtemp replaces the six X's in place, so the pattern must be a modifiable string.
        std::string pattern =
            (std::filesystem::temp_directory_path() / "ombry-settings-XXXXXX").string();
        root = ::mkdtemp(pattern.data());
        folder = root / "config" / "ombry";
        file = folder / "ombry.toml";
        defaults = std::make_unique<OmbryDefaults::UserDefaults>(root / "defaults.json");
    }
    ~SettingsFolder() {
        // The error code keeps a failed removal from throwing out of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }

    std::unique_ptr<Ombry::AppConfiguration> configuration(bool isTestHost = false) const {
        Ombry::AppConfiguration::Options options;
        options.isTestHost = isTestHost;
        options.defaults = defaults.get();
        options.panes = &openPanes;
        auto made = std::make_unique<Ombry::AppConfiguration>(OmbryLibrary::ConfigurationFile(file),
                                                              options);
        made->statusAlert = [this](const std::string& message) { alerts.push_back(message); };
        return made;
    }

    void write(const std::string& text) const {
        std::filesystem::create_directories(folder);
        // The temporary stream closes at the end of the statement, so the text has left its buffer
        // when write() returns.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
    }
    // A missing file reads as an empty string, the same as an empty one.
    std::string contents() const {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }
    static mode_t modeOf(const std::filesystem::path& path) {
        struct stat info {};
        ::stat(path.c_str(), &info);
        // Drops the file type bits: 0100600 gives 0600. A path that can't be read gives 0, as info
        // starts zeroed.
        return info.st_mode & 07777;
    }

    std::filesystem::path root, folder, file;
    std::unique_ptr<OmbryDefaults::UserDefaults> defaults;
    // The terminal windows' panes, which an apply updates.
    mutable Ombry::TerminalWindowPanes openPanes{Ombry::Testing::testWorkspace()};
    mutable std::vector<std::string> alerts;
};

}  // namespace Ombry::Testing
