// Names, summary and the spec rule of port forwards.
#include "ssh/PortForward.h"

#include "ssh/PortRule.h"

#include "base/UnicodeText.h"

#include <algorithm>
#include <vector>

namespace OmbryLibrary {
namespace {

bool isSpecCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           std::string_view("*-./:[]_").find(c) != std::string_view::npos;
}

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

std::string_view PortForward::name(Kind kind) {
    switch (kind) {
        case Kind::local: return "local";
        case Kind::remote: return "remote";
        case Kind::dynamic: return "dynamic";
    }
    return "local";
}

std::string_view PortForward::flag(Kind kind) {
    switch (kind) {
        case Kind::local: return "-L";
        case Kind::remote: return "-R";
        case Kind::dynamic: return "-D";
    }
    return "-L";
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
