// The history tab's phrase editor: the phrase as typed, whether the last one given to apply was
// understood, and its turning into a query plan.
#pragma once

#include <optional>
#include <string>

#include "OmbryLibrary/history/HistoryQueryPlan.h"

namespace OmbryLibrary {

class HistoryPhraseEditorForm final {
  public:
    const std::string& phrase() const { return phrase_; }
    bool invalidPhrase() const { return invalidPhrase_; }

    // Any change clears invalidPhrase.
    void setPhrase(std::string phrase);
    // Whether the phrase holds more than white space and line breaks.
    bool canApply() const;
    // The plan of the phrase against the calendar and now (seconds since 2001); nothing, with
    // invalidPhrase set, when it is not understood.
    std::optional<HistoryQueryPlan> submit(const icu::Calendar& calendar, double now);

  private:
    std::string phrase_;
    bool invalidPhrase_ = false;
};

}  // namespace OmbryLibrary
