#pragma once

#include <string>
#include <vector>

namespace TermPrivacy {

// What screenshot mode hides. The defaults hide credentials and the identity words.
struct ScreenshotRedaction {
    // Credentials and whole private-key blocks.
    bool secrets = true;
    // The identityWords (login and full name, host name), supplied by the caller.
    bool identity = true;
    std::vector<std::string> identityWords;
    // IPv4, MAC and IPv6 addresses.
    bool network = false;
    bool emails = false;
    // Further words, always hidden.
    std::vector<std::string> words;

    // Nothing would be hidden.
    bool isEmpty() const {
        return !secrets && !network && !emails && words.empty() && (!identity || identityWords.empty());
    }
    friend bool operator==(const ScreenshotRedaction&, const ScreenshotRedaction&) = default;
};

}  // namespace TermPrivacy
