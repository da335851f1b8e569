// The application's settings file made unreadable for one test (a font size out of range), with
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

// Breaks the file of AppConfiguration::shared() on construction and restores it on destruction,
// with the alert handler swapped over the same span. No configuration is passed in or held:
// shared() is asked each time, and the restore relies on it answering with the same object.
struct UnreadableSharedSettings {
    static constexpr const char* brokenText = "[font]\nsize = 300.0\n";

    UnreadableSharedSettings() : file(AppConfiguration::shared().file().url()) {
        // Whether this read opens the file decides the clean-up: opened, even if empty, means
        // rewrite; not opened means remove.
        if (std::ifstream in(file, std::ios::binary); in)
            previous.emplace(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary | std::ios::trunc) << brokenText;
        savedAlert = AppConfiguration::shared().statusAlert;
        // The handler writes into this object's alerts, so the destructor must replace it before
        // that vector is gone.
        AppConfiguration::shared().statusAlert = [this](const std::string& message) {
            alerts.push_back(message);
        };
    }
    ~UnreadableSharedSettings() {
        AppConfiguration::shared().statusAlert = savedAlert;
        std::error_code ignored;
        if (previous)
            std::ofstream(file, std::ios::binary | std::ios::trunc) << *previous;
        else
            std::filesystem::remove(file, ignored);
    }
    UnreadableSharedSettings(const UnreadableSharedSettings&) = delete;
    UnreadableSharedSettings& operator=(const UnreadableSharedSettings&) = delete;

    // Reads the disk afresh at each call, so a test can tell whether brokenText is still there or
    // was overwritten; a file that cannot be opened gives an empty string.
    std::string contents() const {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    std::filesystem::path file;
    std::optional<std::string> previous;
    std::function<void(const std::string&)> savedAlert;
    std::vector<std::string> alerts;
};

}  // namespace Ombry::Testing
