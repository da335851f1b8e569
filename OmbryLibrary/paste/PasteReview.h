// What pasted text holds before it reaches a shell: the text as pasted, its cleaned form, notices
// about characters that change what the terminal receives or what the user sees, and (when the
// user's risk warnings are on) the risks found in its commands. The paste path shows a review
// when one is needed. A value; holds no other state.
// Invariants: risks are ascending without repeats; riskScanIncomplete only with risk warnings on.
#pragma once

#include <cstddef>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "OmbryLibrary/paste/PasteCleaner.h"
#include "OmbryLibrary/paste/PasteRisk.h"

namespace OmbryLibrary {

struct PasteReview {
    enum class Notice { lineBreak, control, invisible, bidi };

    // Scalars a preview shows, and the size limit of the privileges-only case.
    static constexpr std::size_t previewLimit = 4096;

    PasteReview(std::string text, bool riskWarnings);

    std::string original;
    PasteCleaner::Result cleaned;
    std::set<Notice> notices;
    std::vector<PasteRisk::Kind> risks;
    // Risk warnings are on and the text runs past what the risk search reads: the tail was
    // never searched, so the text is reviewed.
    bool riskScanIncomplete = false;

    bool needsReview() const;
    // The only finding is a use of administrator privileges, in a text short enough to show.
    bool isPrivilegesOnly() const;
    bool isPossibleMalware() const;

    static bool exceedsPreviewLimit(std::string_view text);
    // The text for display: line feeds kept, control, invisible and direction characters shown
    // as "⟦U+1B⟧"; past previewLimit scalars a line feed and the note end it.
    static std::string preview(std::string_view text, std::string_view note);
    // "The preview shows the first 4096 characters of N (L lines); the rest is pasted unseen."
    static std::string truncationNote(std::string_view text);

  private:
    std::size_t scalarCount_ = 0;
};

}  // namespace OmbryLibrary
