// A configuration's settings file made unreadable for one test (a font size out of range), with
// its former text put back afterwards; the configuration's alerts are collected meanwhile.
#pragma once

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "app/settings/AppConfiguration.h"

namespace Ombry::Testing {

// Construction saves the file's text and the alert handler before replacing both, and destruction
// puts both back, so the object's scope bounds the broken state. The configuration is held by
// reference and must outlive this object.
struct UnreadableSettingsFile {
    static constexpr const char* brokenText = "[font]\nsize = 300.0\n";

    explicit UnreadableSettingsFile(AppConfiguration& configuration)
        : configuration(configuration), file(configuration.file().url()) {
        // Read before the truncating write below. A missing file leaves previous unset, while an
        // empty one sets it to an empty string.
        if (std::ifstream in(file, std::ios::binary); in)
            previous.emplace(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        std::filesystem::create_directories(file.parent_path());
        // The temporary stream closes at the end of this statement, so the text is flushed before
        // anyone reads the file.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << brokenText;
        savedAlert = configuration.statusAlert;
        configuration.statusAlert = [this](const std::string& message) {
            alerts.push_back(message);
        };
    }
    ~UnreadableSettingsFile() {
        configuration.statusAlert = savedAlert;
        std::error_code ignored;
        // An unset previous means there was no file, so the broken one is removed; the error_code
        // overload keeps a failed removal from throwing in a destructor.
        if (previous)
            std::ofstream(file, std::ios::binary | std::ios::trunc) << *previous;
        else
            std::filesystem::remove(file, ignored);
    }
    // The installed handler captures this, so a copy would not receive the alerts and would
    // restore everything a second time.
    UnreadableSettingsFile(const UnreadableSettingsFile&) = delete;
    UnreadableSettingsFile& operator=(const UnreadableSettingsFile&) = delete;

    std::string contents() const {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    AppConfiguration& configuration;
    std::filesystem::path file;
    std::optional<std::string> previous;
    std::function<void(const std::string&)> savedAlert;
    std::vector<std::string> alerts;
};

}  // namespace Ombry::Testing
