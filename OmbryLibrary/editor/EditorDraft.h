// The sealed recovery draft of one editor window: the unsaved text, the revision of the file it
// was based on and the encodings, with its compact JSON record.
//
// Invariants: a draft that passed validate() has version 1, an absolute path without NUL of at
// most maximumPathBytes, a text of at most maximumTextBytes and a finite time. The store
// validates before sealing and after opening.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "OmbryLibrary/files/EditorDocument.h"
#include "ai-core/base/UUID.h"

namespace OmbryLibrary {

struct EditorDraft {
    static constexpr std::int64_t currentVersion = 1;
    static constexpr std::size_t maximumPathBytes = 4'096;
    static constexpr std::size_t maximumTextBytes = 20'971'520;

    std::int64_t version = currentVersion;
    VarekAICore::UUID id;
    std::string path;
    EditorDocument::Revision baseline;
    EditorDocument::Encoding originalEncoding = EditorDocument::Encoding::utf8;
    EditorDocument::Encoding encoding = EditorDocument::Encoding::utf8;
    std::string text;
    double updatedAt = 0;  // seconds since 2001-01-01 00:00:00 UTC

    // A draft of a document's text; the encoding is the document's own when none is given.
    static EditorDraft make(const VarekAICore::UUID& id, const EditorDocument& document,
                            std::string text, std::optional<EditorDocument::Encoding> encoding,
                            double updatedAt);

    // The same path as opened, and the document still the revision the text was based on.
    bool matches(const EditorDocument& document) const;

    // invalidDraft (EditorDraftFailure) unless the invariants above hold.
    void validate() const;

    // The compact JSON record, keys in field order.
    std::string encoded() const;
    // The record read back; invalidDraft when a key is missing, of the wrong type or unknown in
    // value (other keys are ignored). Not validated here.
    static EditorDraft decoded(std::string_view json);

    friend bool operator==(const EditorDraft&, const EditorDraft&) = default;
};

// The current time as seconds since 2001-01-01 00:00:00 UTC.
double editorDraftNow();

}  // namespace OmbryLibrary
