// The failure of reading, checking or rewriting highlights.toml, with the sentence shown to the
// user ("highlights.toml: " and the message for invalid).
#pragma once

#include <string>

#include "common/CaseFailure.h"

namespace OmbryLibrary {

enum class HighlightRulesErrorCase { invalid, tooLarge, unsupportedVersion };

class HighlightRulesError final
    : public OmbryCommon::CaseFailure<HighlightRulesErrorCase, std::string> {
  public:
    static HighlightRulesError invalid(std::string message) {
        return HighlightRulesError(Case::invalid, std::move(message));
    }
    static HighlightRulesError tooLarge() { return HighlightRulesError(Case::tooLarge, {}); }
    static HighlightRulesError unsupportedVersion() {
        return HighlightRulesError(Case::unsupportedVersion, {});
    }
    // The message of invalid; empty for the other cases.
    const std::string& message() const { return payload(); }
    const char* what() const noexcept override { return sentence_.c_str(); }

  private:
    HighlightRulesError(Case failureCase, std::string message);
    std::string sentence_;
};

}  // namespace OmbryLibrary
