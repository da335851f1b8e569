/*
 * Turns an archived command output into the bytes of a text or HTML file and writes them to a
 * local path. make lets only pure text archives through, data renders in memory, and write
 * resolves the URL first, then renders, then hands the bytes to the history export's writer. The
 * object holds nothing but its text, which these methods leave unchanged, so one export can be
 * written several times.
 */
#include "OmbryLibrary/archive/ArchiveTextExport.h"

#include <algorithm>
#include <cctype>

#include "OmbryLibrary/history/HistoryExport.h"
#include "OmbryLibrary/remote/RemoteFileURL.h"
#include "common/HtmlEscape.h"

namespace OmbryLibrary {
namespace {

// The length is compared first because std::equal reads as many characters from the literal as the
// scheme has. Only the scheme's side is lowered, so "FILE" matches too.
bool isFileScheme(std::string_view scheme) {
    return scheme.size() == 4 && std::equal(scheme.begin(), scheme.end(), "file",
                                            [](char a, char b) { return std::tolower(a) == b; });
}

// The path of a local file URL ("file:///path" or "file://localhost/path"), else nothing.
std::optional<std::filesystem::path> localFilePath(std::string_view url) {
    const auto parsed = RemoteFileURL::parse(url);
    if (!parsed || !isFileScheme(parsed->scheme) || (parsed->host && *parsed->host != "localhost"))
        return std::nullopt;
    // A folder, or a path cut short by an encoded NUL, names no file.
    const auto& path = parsed->path;
    if (path.empty() || path.front() != '/' || path.back() == '/' ||
        path.find('\0') != std::string::npos)
        return std::nullopt;
    return std::filesystem::path(parsed->path);
}

// HTML's escapes, and a carriage return as a reference: a parser reads a bare one as a line feed.
void appendEscaped(std::string& out, std::string_view text) {
    std::size_t from = 0;
    for (std::size_t at = text.find('\r'); at != std::string_view::npos;
         at = text.find('\r', from)) {
        OmbryCommon::appendHtmlEscaped(out, text.substr(from, at - from));
        out += "&#13;";
        from = at + 1;
    }
    // When the text ends with a carriage return, from equals its size and substr yields an empty
    // rest instead of throwing.
    OmbryCommon::appendHtmlEscaped(out, text.substr(from));
}

}  // namespace

const char* ArchiveTextExport::Failure::what() const noexcept {
    switch (failureCase()) {
        case Case::unrepresentableHTML:
            return "This archived text contains a NUL character. Choose plain text to preserve "
                   "it.";
        case Case::invalidDestination:
            return "Choose a file destination for the archive export.";
    }
    // Reached only for a value outside the enum, as both cases return above.
    return "The archive could not be exported.";
}

std::optional<ArchiveTextExport::Format> ArchiveTextExport::formatFromRawValue(int rawValue) {
    // Searching the list instead of casting keeps unknown numbers from becoming a Format; a new
    // format must therefore be added to allFormats.
    for (const auto format : allFormats)
        if (static_cast<int>(format) == rawValue) return format;
    return std::nullopt;
}

std::string_view ArchiveTextExport::fileExtension(Format format) {
    return format == Format::html ? "html" : "txt";
}

std::optional<ArchiveTextExport> ArchiveTextExport::make(const SessionArchivePayload& payload) {
    if (payload.engineBuild != engineBuild || !payload.terminalState.empty()) return std::nullopt;
    return ArchiveTextExport(payload.fallbackText);
}

std::string ArchiveTextExport::data(Format format) const {
    if (format == Format::plainText) return text_;
    // HTML cannot carry a NUL, not even as a character reference, so the text is refused rather
    // than altered.
    if (text_.find('\0') != std::string::npos) throw Failure(Failure::Case::unrepresentableHTML);
    std::string page(htmlPrefix);
    // A lower bound, since each escape makes the page longer; the string grows further when
    // needed.
    page.reserve(htmlPrefix.size() + text_.size() + htmlSuffix.size());
    appendEscaped(page, text_);
    page += htmlSuffix;
    return page;
}

void ArchiveTextExport::write(std::string_view destinationURL, Format format) const {
    write(destinationURL, format, [] {});
}

void ArchiveTextExport::write(std::string_view destinationURL, Format format,
                              const std::function<void()>& beforeSecondInspection) const {
    const auto destination = localFilePath(destinationURL);
    if (!destination) throw Failure(Failure::Case::invalidDestination);
    // data runs before the writer is entered, so text that HTML cannot represent leaves the
    // destination untouched.
    HistoryExport::writeOwnerOnly(data(format), *destination, temporaryTemplate,
                                  beforeSecondInspection);
}

}  // namespace OmbryLibrary
