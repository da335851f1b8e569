// Names, summary and the spec rule of port forwards.
#include "OmbryLibrary/ssh/PortForward.h"

#include "OmbryLibrary/ssh/PortRule.h"

#include "ai-core/base/UnicodeText.h"

#include <algorithm>
#include <array>
#include <vector>

namespace OmbryLibrary {
namespace {

bool isSpecCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           std::string_view("*-./:[]_").find(c) != std::string_view::npos;
}

// By kind, in the enumeration's order.
struct KindText {
    std::string_view name;
    std::string_view flag;
};
constexpr std::array<KindText, 3> kindTexts{{{"local", "-L"}, {"remote", "-R"}, {"dynamic", "-D"}}};

std::vector<std::string_view> piecesAtColons(std::string_view text) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    for (std::size_t colon = text.find(':'); colon != std::string_view::npos; colon = text.find(':', start)) {
        pieces.push_back(text.substr(start, colon - start));
        start = colon + 1;
    }
    pieces.push_back(text.substr(start));
    return pieces;
}

}  // namespace

std::string_view PortForward::name(Kind kind) { return kindTexts[static_cast<std::size_t>(kind)].name; }

std::string_view PortForward::flag(Kind kind) { return kindTexts[static_cast<std::size_t>(kind)].flag; }

std::optional<PortForward::Kind> PortForward::kindNamed(std::string_view text) {
    for (std::size_t index = 0; index < kindTexts.size(); ++index)
        if (kindTexts[index].name == text) return static_cast<Kind>(index);
    return std::nullopt;
}

std::string PortForward::id() const { return std::string(name(kind)) + ":" + spec; }

std::string PortForward::summary() const { return std::string(flag(kind)) + " " + spec; }

bool PortForward::containsInvalidSpecCharacter(std::string_view text) {
    // The alphabet is ASCII: a byte walk sees every scalar.
    return !std::all_of(text.begin(), text.end(), isSpecCharacter);
}

bool PortForward::isValid() const {
    if (spec.empty() || spec.front() == '-' || containsInvalidSpecCharacter(spec)) return false;
    if (VarekAICore::graphemeCount(spec) > maximumSpecLength) return false;
    const auto pieces = piecesAtColons(spec);
    if (kind != Kind::dynamic) return pieces.size() >= 3 || spec.find('/') != std::string::npos;
    return pieces.size() <= 2 && isDecimalPort(pieces.back());
}

}  // namespace OmbryLibrary
