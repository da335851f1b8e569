/*
 * Splits the payload at its first '=', checks the key against a table and turns a usable "Copy" or
 * "CurrentDir" value into a command. Other keys, known or not, end in no command, so supporting
 * another one takes a branch in parseOsc1337 as well as a table entry.
 */
#include "osc/Osc1337.h"

#include <array>

namespace zaririrovi {
namespace {

constexpr std::array<std::string_view, 36> kKnownKeys = {
    "AddAnnotation",
    "AddHiddenAnnotation",
    "Block",
    "Button",
    "ClearCapturedOutput",
    "ClearScrollback",
    "Copy",
    "CopyToClipboard",
    "CurrentDir",
    "CursorShape",
    "Custom",
    "Disinter",
    "EndCopy",
    "File",
    "FileEnd",
    "FilePart",
    "HighlightCursorLine",
    "MultipartFile",
    "OpenURL",
    "PopKeyLabels",
    "PushKeyLabels",
    "RemoteHost",
    "ReportCellSize",
    "ReportVariable",
    "RequestAttention",
    "RequestUpload",
    "SetBackgroundImageFile",
    "SetBadgeFormat",
    "SetColors",
    "SetKeyLabel",
    "SetMark",
    "SetProfile",
    "SetUserVar",
    "ShellIntegrationVersion",
    "StealFocus",
    "UnicodeVersion",
};

// Folds A-Z alone, independent of the locale; other bytes compare as they are.
char lowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
    }
    return true;
}

}  // namespace

bool isKnownOsc1337Key(std::string_view key) {
    for (std::string_view known : kKnownKeys) {
        if (equalsIgnoringCase(key, known)) return true;
    }
    return false;
}

std::optional<OscCommandData> parseOsc1337(OscPayload& payload) {
    // The NUL must come before any view is taken, because making room for it may replace the
    // buffer that payload.data points to.
    if (!payload.appendNul()) {
        return std::nullopt;
    }
    const std::string_view text = payload.bytes();
    const std::size_t equals = text.find('=');
    const std::string_view key = text.substr(0, equals);
    if (equals == std::string_view::npos || !isKnownOsc1337Key(key)) {
        return std::nullopt;  // an unknown key, or no value: nothing to do
    }
    const std::string_view value = text.substr(equals + 1);
    if (equalsIgnoringCase(key, "Copy")) {
        // The value needs a ':' and at least one byte after it, and the query form ":?" is
        // refused. "Copy=:aGk=" gives clipboard 'c' with data "aGk=", its padding kept because the
        // split was at the first '='.
        if (value.size() < 2 || value[0] != ':' || value == ":?") return std::nullopt;
        return osc::ClipboardContents{'c', value.substr(1), false};
    }
    if (equalsIgnoringCase(key, "CurrentDir")) {
        if (value.empty()) return std::nullopt;
        return osc::ReportPwd{value};
    }
    return std::nullopt;
}

}  // namespace zaririrovi
