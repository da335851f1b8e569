// Working-directory reports (OSC 7 and friends) turned into plain paths.
#include "TermShell/integration/ShellIntegration.h"
#include "TermShell/text/ShellText.h"

namespace TermShell::ShellIntegration {

namespace {

bool isSchemeCharacter(char c, bool first) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (first) return letter;
    return letter || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

// The scheme of a URL ("scheme:..."), or none when the text does not start with one.
std::optional<std::string_view> scheme(std::string_view text) {
    const auto colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0) return std::nullopt;
    for (std::size_t i = 0; i < colon; ++i) {
        if (!isSchemeCharacter(text[i], i == 0)) return std::nullopt;
    }
    return text.substr(0, colon);
}

// The path of a hierarchical URL: after "//authority" when present, up to "?" or "#".
std::string_view urlPath(std::string_view rest) {
    if (rest.starts_with("//")) {
        const auto slash = rest.find('/', 2);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
    }
    return rest.substr(0, rest.find_first_of("?#"));
}

}  // namespace

std::optional<std::string> workingDirectory(std::string_view report) {
    const auto urlScheme = scheme(report);
    if (urlScheme && (*urlScheme == "file" || *urlScheme == "kitty-shell-cwd")) {
        const auto path = ShellText::percentDecoded(urlPath(report.substr(urlScheme->size() + 1)));
        if (path) return path->empty() ? std::nullopt : path;
    }
    if (report.starts_with('/')) return std::string(report);
    return std::nullopt;
}

}  // namespace TermShell::ShellIntegration
