// Recognising pam_faillock's lockout note, from its message format and Linux-PAM's translation.
#include "VarekSecurity/auth/FaillockNotice.h"

#include <libintl.h>

#include <algorithm>
#include <cctype>
#include <string>

namespace VarekSecurity {
namespace {

// The format pam_faillock fills in, and the message domain its translations live in.
constexpr std::string_view lockedFormat = "The account is locked due to %u failed logins.";
constexpr const char* pamTextDomain = "Linux-PAM";
constexpr std::string_view countField = "%u";

// Whether the message is the format with a decimal count in place of its one count field.
bool fills(std::string_view format, std::string_view message) {
    const auto field = format.find(countField);
    if (field == std::string_view::npos) return false;
    const auto before = format.substr(0, field);
    const auto after = format.substr(field + countField.size());
    if (message.size() <= before.size() + after.size()) return false;
    if (!message.starts_with(before) || !message.ends_with(after)) return false;
    const auto count = message.substr(before.size(), message.size() - before.size() - after.size());
    return std::all_of(count.begin(), count.end(),
                       [](unsigned char character) { return std::isdigit(character) != 0; });
}

}  // namespace

bool isFaillockNotice(std::string_view message) {
    if (fills(lockedFormat, message)) return true;
    const std::string english(lockedFormat);
    const char* translated = ::dgettext(pamTextDomain, english.c_str());
    return translated != nullptr && translated != english && fills(translated, message);
}

}  // namespace VarekSecurity
