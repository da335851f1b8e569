// The phrase editor's parse of a typed phrase.
#include "OmbryLibrary/library/HistoryPhraseEditorForm.h"

#include "ai-core/base/UnicodeText.h"

namespace OmbryLibrary {

// Clears the flag even when the new phrase equals the old one.
void HistoryPhraseEditorForm::setPhrase(std::string phrase) {
    phrase_ = std::move(phrase);
    invalidPhrase_ = false;
}

bool HistoryPhraseEditorForm::canApply() const {
    return !VarekAICore::trimWhitespaceAndNewlines(phrase_).empty();
}

// Parses the phrase untrimmed and without asking canApply. The flag is rewritten on each call, so
// a phrase that parses also clears an earlier failure.
std::optional<HistoryQueryPlan> HistoryPhraseEditorForm::submit(const icu::Calendar& calendar,
                                                                double now) {
    auto plan = HistoryQueryPlan::parse(phrase_, calendar, now);
    invalidPhrase_ = !plan;
    return plan;
}

}  // namespace OmbryLibrary
