// The parser of `ombry edit`'s arguments.
#include "OmbryLibrary/editor/EditArguments.h"

#include <charconv>
#include <cstdlib>

namespace OmbryLibrary {
namespace {

// Cuts at every colon and keeps empty pieces, so "/a::3" gives "/a", "" and "3". Text without a
// colon comes back as one piece; the result is never empty.
std::vector<std::string> splitAtColons(const std::string& text) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (true) {
        const std::size_t colon = text.find(':', start);
        // With no colon left, colon is npos and the count becomes huge; substr cuts it off at the
        // end of the text. After a trailing colon start equals the size, which substr still
        // allows, and the last piece is empty.
        pieces.push_back(text.substr(start, colon - start));
        if (colon == std::string::npos) return pieces;
        start = colon + 1;
    }
}

// Puts back the colons between the first count pieces, so a file name that itself contains colons
// survives the split. count must not exceed the number of pieces.
std::string joined(const std::vector<std::string>& pieces, std::size_t count) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i) {
        if (i) out += ':';
        out += pieces[i];
    }
    return out;
}

std::string homeFolder() {
    const char* home = std::getenv("HOME");
    // An unset and an empty HOME both fall back to the root, so the expanded path is never
    // relative for want of a value.
    return home && *home ? home : "/";
}

}  // namespace

EditArguments::ParseError::ParseError(Case failureCase, std::string argument)
    : CaseFailure(failureCase, argument),
      text_(failureCase == Case::unknownOption ? "unknown option " + argument : "no file given") {}

std::optional<std::int64_t> EditArguments::integer(std::string_view text) {
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        // from_chars reads a minus but no plus, so the plus is removed by hand. Without this test
        // "+-5" would then be read as -5.
        if (!text.empty() && text.front() == '-') return std::nullopt;
    }
    if (text.empty()) return std::nullopt;
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character it cannot use: for "12a" it reports success with end
    // at the "a", so end must be checked as well as the error.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::string EditArguments::standardizedPath(const std::string& path) {
    std::string expanded = path;
    // With HOME=/home/u, "~/x" becomes "/home/u/x". A form such as "~name" is left alone as an
    // ordinary component.
    if (expanded == "~" || expanded.starts_with("~/")) expanded = homeFolder() + expanded.substr(1);
    const bool absolute = expanded.starts_with('/');
    std::vector<std::string> components;
    std::size_t start = 0;
    // The last component sets start to size + 1, which ends the loop. A trailing slash yields one
    // more empty component, dropped below.
    while (start <= expanded.size()) {
        std::size_t slash = expanded.find('/', start);
        if (slash == std::string::npos) slash = expanded.size();
        std::string component = expanded.substr(start, slash - start);
        start = slash + 1;
        if (component.empty() || component == ".") continue;
        // Resolved in the text alone, without asking the file system about symbolic links. At the
        // root there is nothing to remove, so "/a/../../b" gives "/b". A relative path keeps its
        // "..", since the folder it starts from is not known here.
        if (component == ".." && absolute) {
            if (!components.empty()) components.pop_back();
            continue;
        }
        components.push_back(std::move(component));
    }
    std::string out = absolute ? "/" : "";
    for (std::size_t i = 0; i < components.size(); ++i) {
        if (i) out += '/';
        out += components[i];
    }
    // Empty only for a relative path with no components left, such as "./"; the root keeps its
    // slash.
    return out.empty() ? "." : out;
}

EditArguments EditArguments::parse(const std::vector<std::string>& arguments,
                                   const std::string& currentDirectory, const FileExists& exists) {
    EditArguments out;
    std::optional<std::int64_t> pendingLine;
    bool optionsEnded = false;
    for (const std::string& argument : arguments) {
        if (!optionsEnded) {
            if (argument == "-w" || argument == "--wait") {
                out.wait = true;
                continue;
            }
            if (argument == "--") {
                optionsEnded = true;
                continue;
            }
            if (argument.starts_with('+')) {
                // "+12" is held for the next file, and a second one before that file replaces it.
                // "+abc" is not a number and falls through to be taken as a file name.
                if (auto line = integer(std::string_view(argument).substr(1))) {
                    pendingLine = line;
                    continue;
                }
            }
            // A lone "-" is not an option and is treated as a file name.
            if (argument.starts_with('-') && argument.size() > 1)
                throw ParseError(ParseError::Case::unknownOption, argument);
        }
        const std::string path = standardizedPath(
            argument.starts_with('/') ? argument : currentDirectory + "/" + argument);
        File file{path, pendingLine, std::nullopt};
        // An existing path wins: a file really named "a:3" is opened as such, and only a path that
        // does not exist is searched for a location suffix.
        if (!exists(path)) {
            const auto pieces = splitAtColons(path);
            const std::size_t count = pieces.size();
            const auto last = count >= 2 ? integer(pieces[count - 1]) : std::nullopt;
            if (last) {
                const auto secondLast = count > 2 && !pieces[count - 2].empty()
                                            ? integer(pieces[count - 2])
                                            : std::nullopt;
                if (secondLast)
                    file = {joined(pieces, count - 2), secondLast, last};
                else
                    file = {joined(pieces, count - 1), last, std::nullopt};
            }
        }
        out.files.push_back(std::move(file));
        // A "+N" applies to one file only; one that follows the last file has no effect.
        pendingLine.reset();
    }
    if (out.files.empty()) throw ParseError(ParseError::Case::noFile, {});
    return out;
}

}  // namespace OmbryLibrary
