// The sentence told when a store could not write into its folder: what was not saved, the folder,
// the system's words for the cause ("No space left on device") and what became of the change.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace OmbryCommon {

// "<what> could not be saved in “<folder>”: <cause>. <outcome>"
inline std::string unsavedText(std::string_view what, const std::filesystem::path& folder,
                               int error, std::string_view outcome) {
    std::string text(what);
    text += " could not be saved in \u201C" + folder.string() + "\u201D: ";
    text += std::generic_category().message(error);
    text += ".";
    if (!outcome.empty()) text += " " + std::string(outcome);
    return text;
}

// "In “<folder>”: <cause>." — for a failure whose own sentence names neither (it gives an errno).
inline std::string causeText(const std::filesystem::path& folder, int error) {
    return "In \u201C" + folder.string() + "\u201D: " + std::generic_category().message(error) +
           ".";
}

}  // namespace OmbryCommon
