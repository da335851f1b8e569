// Writing a layout file.
#include "OmbryLibrary/layout/LayoutTOML.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "ai-core/base/UnicodeText.h"

namespace OmbryLibrary {
namespace {

// The detail appears only in the sentence for invalid; the other two cases ignore it.
std::string sentenceFor(LayoutTOML::FailureCase failureCase, const std::string& detail) {
    switch (failureCase) {
        case LayoutTOML::FailureCase::tooLarge:
            // The 64 KB stands for maximumFileSize, 65536 bytes, and has to change with it.
            return "The layout file is larger than 64 KB.";
        case LayoutTOML::FailureCase::unsupportedVersion:
            return "This layout needs a newer Ombry.";
        case LayoutTOML::FailureCase::invalid:
            break;
    }
    return "The layout file is not valid: " + detail + ".";
}

// The value goes out as it is: strings must come through quoted, while numbers and booleans are
// passed bare.
void line(std::string& out, std::string_view key, std::string_view value) {
    out.append(key).append(" = ").append(value).push_back('\n');
}

// Writes a node before its children, the first child's subtree before the second's. A root split
// whose second child is also a split gives the paths "", "0", "1", "10" and "11" in that order.
void writeNode(std::string& out, const LayoutShape<PaneSpec>& node, std::string& path) {
    if (!node.isLeaf()) {
        out.append("\n[[split]]\n");
        line(out, "path", LayoutTOML::quoted(path));
        line(out, "axis", LayoutTOML::quoted(layoutAxisRawValue(node.axis())));
        line(out, "ratio", LayoutTOML::formatRatio(node.ratio()));
        // One path buffer serves the whole walk. At "1" it becomes "10", then "11", and the pop
        // restores "1" for the caller, which goes on to change its own last digit.
        path.push_back('0');
        writeNode(out, node.first(), path);
        path.back() = '1';
        writeNode(out, node.second(), path);
        path.pop_back();
        return;
    }
    const PaneSpec& pane = node.value();
    out.append("\n[[pane]]\n");
    line(out, "path", LayoutTOML::quoted(path));
    line(out, "id", LayoutTOML::quoted(pane.id));
    // An absent optional leaves its key out, and decode reads that as absent again; an optional
    // holding an empty string is still written, as "".
    if (pane.name) line(out, "name", LayoutTOML::quoted(*pane.name));
    if (pane.color) line(out, "color", LayoutTOML::quoted(paneColorRawValue(*pane.color)));
    if (pane.directory) line(out, "directory", LayoutTOML::quoted(*pane.directory));
    if (pane.command) {
        line(out, "command", LayoutTOML::quoted(*pane.command));
        line(out, "run_command", pane.runCommand ? "true" : "false");
    }
    if (pane.host) line(out, "host", LayoutTOML::quoted(*pane.host));
    if (pane.profile) line(out, "profile", LayoutTOML::quoted(*pane.profile));
}

}  // namespace

// The detail is copied into the base, not moved, because the sentence is built from it afterwards.
LayoutTOML::Failure::Failure(Case failureCase, std::string detail)
    : CaseFailure(failureCase, detail), sentence_(sentenceFor(failureCase, detail)) {}

// Clamps before rounding; both bounds have four decimals themselves, so rounding cannot leave the
// range. 0.33333 gives "0.3333", 0.00001 gives "0.0001" and 1.0 gives "0.9999".
std::string LayoutTOML::formatRatio(double ratio) {
    // A NaN is never written as nan: it becomes the middle, which at least reads back.
    const double inside =
        std::isnan(ratio) ? 0.5 : std::clamp(ratio, minimumWrittenRatio, maximumWrittenRatio);
    const double rounded = std::round(inside * 10000.0) / 10000.0;
    char buffer[64];
    // to_chars ignores the locale, so the decimal sign is always a point, and the fixed format
    // keeps 0.0001 from being written as 1e-04.
    auto result = std::to_chars(buffer, buffer + sizeof buffer, rounded, std::chars_format::fixed);
    std::string text(buffer, result.ptr);
    if (text.find('.') == std::string::npos) text += ".0";
    return text;
}

std::string LayoutTOML::quoted(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out.push_back('"');
    // A return inside the callback ends the work on one scalar only; the walk goes on with the
    // next.
    VarekAICore::forEachScalar(text, [&](char32_t scalar) {
        switch (scalar) {
            case U'\t':
                out += "\\t";
                return;
            case U'\n':
                out += "\\n";
                return;
            case U'\r':
                out += "\\r";
                return;
            case U'"':
                out += "\\\"";
                return;
            case U'\\':
                out += "\\\\";
                return;
            default:
                break;
        }
        if (scalar < 0x20 || scalar == 0x7F) {
            static constexpr char hex[] = "0123456789ABCDEF";
            out += "\\u00";
            out.push_back(hex[(scalar >> 4) & 0xF]);
            out.push_back(hex[scalar & 0xF]);
            return;
        }
        VarekAICore::appendScalar(out, scalar);
    });
    out.push_back('"');
    return out;
}

// The top-level keys must come before the tree, because in TOML a key written after a [[split]] or
// [[pane]] header belongs to that table.
std::string LayoutTOML::encode(const LayoutSpec& spec) {
    std::string out;
    out.reserve(256);
    // The line begins with "#", so the parser takes it as a comment.
    out.append(headerLine).push_back('\n');
    line(out, "version", std::to_string(spec.version));
    line(out, "name", quoted(spec.name));
    if (spec.shortcut) line(out, "shortcut", std::to_string(*spec.shortcut));
    line(out, "open_in", quoted(LayoutSpec::openTargetRawValue(spec.openIn)));
    std::string path;
    writeNode(out, spec.root, path);
    return out;
}

}  // namespace OmbryLibrary
