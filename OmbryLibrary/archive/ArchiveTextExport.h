// The export of an archived command output: its text as a plain file, or as a minimal HTML page
// that shows it preformatted, written owner-only through the private-file writer.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "OmbryLibrary/archive/SessionArchivePayload.h"
#include "common/CaseFailure.h"

namespace OmbryLibrary {

enum class ArchiveTextExportFailureCase { unrepresentableHTML, invalidDestination };

class ArchiveTextExport {
  public:
    // The engineBuild of a text archive.
    static constexpr std::string_view engineBuild = "ombry-text-v1";
    // The writer's private folder beside the destination.
    static constexpr const char* temporaryTemplate = ".ombry-export-XXXXXX";
    static constexpr std::string_view htmlPrefix =
        "<!DOCTYPE html><html><head><meta charset=\"utf-8\" /><title>Ombry</title></head>"
        "<body><pre><span>";
    static constexpr std::string_view htmlSuffix = "</span></pre></body></html>";

    enum class Format { plainText = 0, html = 1 };
    static constexpr std::array<Format, 2> allFormats{Format::plainText, Format::html};
    // Nothing for a raw value other than 0 or 1.
    static std::optional<Format> formatFromRawValue(int rawValue);
    // "txt" or "html".
    static std::string_view fileExtension(Format format);

    class Failure final : public OmbryCommon::CaseFailure<ArchiveTextExportFailureCase> {
      public:
        explicit Failure(Case failureCase) : CaseFailure(failureCase) {}
        const char* what() const noexcept override;
    };

    // An export of a text archive only: engineBuild exactly "ombry-text-v1" and an empty
    // terminal state; its text is the fallback text.
    static std::optional<ArchiveTextExport> make(const SessionArchivePayload& payload);

    explicit ArchiveTextExport(std::string text) : text_(std::move(text)) {}

    // Plain text: the text's bytes unchanged. HTML: unrepresentableHTML when the text holds a
    // NUL; else the page frame around the text with & < > " ' and carriage return escaped.
    std::string data(Format format) const;

    // Renders and writes the file at a "file://" URL, owner-only (mode 0600, no ACL entries),
    // replacing an existing file only when it did not change meanwhile. Another URL gives
    // invalidDestination before anything is rendered; the writer's EditorDocument::Failure is
    // passed on and the destination then keeps its content. Blocks: never on the main thread.
    void write(std::string_view destinationURL, Format format) const;
    // The same with a call just before the writer looks at the destination again (tests change
    // it there).
    void write(std::string_view destinationURL, Format format,
               const std::function<void()>& beforeSecondInspection) const;

    const std::string& text() const { return text_; }

  private:
    std::string text_;
};

}  // namespace OmbryLibrary
