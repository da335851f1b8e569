// The history database's failure sentences.
#include "OmbryLibrary/history/HistoryStoreError.h"

namespace OmbryLibrary {

// The sql case returns a pointer into this error's own string, valid only while the error lives.
// For open, SQLite's text is available through message() alone.
const char* HistoryStoreError::what() const noexcept {
    switch (failureCase()) {
        case Case::open:
            return "History could not be opened. Existing files have been retained.";
        case Case::sql:
            return std::get<std::string>(payload()).c_str();
        case Case::unsupportedVersion:
            return "This history requires a newer Ombry version.";
        case Case::encryptionRequired:
            return "The history encryption key is unavailable. No plaintext fallback is permitted.";
    }
    return "";
}

// The static empty string gives payloads without text something lasting to refer to.
const std::string& HistoryStoreError::message() const {
    static const std::string none;
    const auto* text = std::get_if<std::string>(&payload());
    return text ? *text : none;
}

}  // namespace OmbryLibrary
